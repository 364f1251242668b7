#include "editor/recovery_offer.hpp"

#include <gtest/gtest.h>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "spool/recording_texts.hpp"
#include "spool/spool_writer.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// 2023-11-14 22:13:20 UTC; each recording starts a day later than the one before.
constexpr std::int64_t kFirstStart = 1700000000000;
constexpr std::int64_t kDay = 24 * 3600 * 1000;

// A recording of `frames` frames of 1.5 s each that its run left behind.
std::string LeftBehind(const std::filesystem::path& folder, int day, int frames) {
  SpoolLease lease = SpoolLease::Create(folder, kFirstStart + day * kDay);
  SpoolWriter writer(lease);
  for (int i = 0; i < frames; ++i) {
    TScreenshot frame;
    frame.Dur = 1500;
    frame.CurType = "Arrow";
    writer.AppendFrame(frame, EncodePng(SolidImage(8, 8, Opaque(0, 0, 0))));
  }
  return lease.Id();
}

TEST(RecoveryOffer, AsksAboutEachNewestFirstAndRecoversTheChosenOne) {
  const TempDir folder;
  const std::string oldest = LeftBehind(folder.Path(), 0, 3);
  const std::string damaged = LeftBehind(folder.Path(), 1, 1);
  const std::string newest = LeftBehind(folder.Path(), 2, 1);
  WriteFileText(folder / (damaged + ".journal"),
                "scribbled over by something that keeps no journal");

  std::vector<RecoveryOffer> asked;
  const std::vector<RecoveryChoice> answers = {RecoveryChoice::kLater, RecoveryChoice::kDiscard,
                                               RecoveryChoice::kRecover};
  std::optional<RecoveredRecording> recovered =
      OfferInterruptedRecordings(folder.Path(), [&](const RecoveryOffer& offer) {
        asked.push_back(offer);
        return answers.at(asked.size() - 1);
      });

  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked[0].recoverable);
  EXPECT_EQ(asked[0].question.substr(0, 36), "A recording of 1 frame (0:01) from 2");
  EXPECT_FALSE(asked[1].recoverable);
  EXPECT_NE(asked[1].question.find(" was not saved, and cannot be recovered: its journal does not "
                                   "start like a recording journal. Discard it?"),
            std::string::npos)
      << asked[1].question;
  const std::string expected = "A recording of 3 frames (0:04) from " + StartTimeText(kFirstStart) +
                               " was not saved. Recover it?";
  EXPECT_EQ(asked[2].question, expected);

  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->lease.Id(), oldest);
  EXPECT_EQ(recovered->recording.Count(), 3u);
  EXPECT_TRUE(recovered->recording.Modified());
  EXPECT_FALSE(std::filesystem::exists(folder / (damaged + ".journal")));

  // The one left for later is asked about again at the next start; the recovered one is held.
  asked.clear();
  EXPECT_FALSE(OfferInterruptedRecordings(folder.Path(), [&](const RecoveryOffer& offer) {
    asked.push_back(offer);
    return RecoveryChoice::kLater;
  }));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(folder / (newest + ".journal")));
}

TEST(RecoveryOffer, ADamagedRecordingCannotBeRecovered) {
  const TempDir folder;
  const std::string id = LeftBehind(folder.Path(), 0, 2);
  std::filesystem::resize_file(folder / (id + ".pictures"), 0);
  EXPECT_FALSE(OfferInterruptedRecordings(
      folder.Path(), [](const RecoveryOffer&) { return RecoveryChoice::kRecover; }));
  EXPECT_TRUE(std::filesystem::exists(folder / (id + ".journal")));
}

}  // namespace
}  // namespace tesselink
