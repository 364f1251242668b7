/*
 * Tests recovery of recordings an earlier run left in a spool folder. LeftBehind writes a lease
 * with SpoolWriter and returns its id, whose files are id + ".journal" and id + ".pictures".
 * OfferInterruptedRecordings asks a callback about each one, newest first, and acts on the choice.
 * OfferRecoveryInWindow asks the same through UserDialogs with Recover, Discard and Later buttons,
 * loading a recovered recording and handing its lease to the spool. The tests check the questions,
 * which files remain and what the recording holds.
 */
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
// One day in milliseconds: 24 × 3600 × 1000 = 86,400,000.
constexpr std::int64_t kDay = 24 * 3600 * 1000;

// A recording of `frames` frames of 1.5 s each that its run left behind.
std::string LeftBehind(const std::filesystem::path& folder, int day, int frames) {
  // Day 2 starts at kFirstStart + 2 × kDay, so a higher day is a newer recording, and newer ones
  // are asked about first.
  SpoolLease lease = SpoolLease::Create(folder, kFirstStart + day * kDay);
  SpoolWriter writer(lease);
  for (int i = 0; i < frames; ++i) {
    TScreenshot frame;
    // Shown lengths drop the fraction: three frames make 4.5 s, shown as 0:04; two make 3 s, 0:03;
    // one makes 1.5 s, 0:01.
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
  // The overwritten journal makes the middle recording unrecoverable.
  WriteFileText(folder / (damaged + ".journal"),
                "scribbled over by something that keeps no journal");

  std::vector<RecoveryOffer> asked;
  const std::vector<RecoveryChoice> answers = {RecoveryChoice::kLater, RecoveryChoice::kDiscard,
                                               RecoveryChoice::kRecover};
  std::optional<RecoveredRecording> recovered =
      OfferInterruptedRecordings(folder.Path(), [&](const RecoveryOffer& offer) {
        asked.push_back(offer);
        // Answers follow the asking order: newest Later, damaged Discard, oldest Recover; at()
        // fails the test if a fourth question comes.
        return answers.at(asked.size() - 1);
      });

  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked[0].recoverable);
  // Only a prefix is compared, so the rest of the start time text is not pinned down.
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
  // Discard removed the damaged recording's journal.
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
  // An empty pictures file makes the recording damaged, so a Recover answer returns nothing and
  // the journal stays.
  std::filesystem::resize_file(folder / (id + ".pictures"), 0);
  EXPECT_FALSE(OfferInterruptedRecordings(
      folder.Path(), [](const RecoveryOffer&) { return RecoveryChoice::kRecover; }));
  EXPECT_TRUE(std::filesystem::exists(folder / (id + ".journal")));
}

// Answers the window's questions with one answer and notes them.
class AnsweringDialogs : public UserDialogs {
 public:
  explicit AnsweringDialogs(Answer answer) : answer_(answer) {}
  std::vector<Question> questions;
  std::vector<AnswerCaptions> captions;
  // These flows should only ask, so any message fails the test.
  void Tell(const Notice&) override { ADD_FAILURE() << "no message expected"; }
  Answer Ask(const Question& question) override {
    questions.push_back(question);
    captions.emplace_back();
    return answer_;
  }
  // Ask pushes a default captions entry, which this then overwrites with the shown captions,
  // keeping questions and captions index-aligned.
  Answer AskWithCaptions(const Question& question, const AnswerCaptions& shown) override {
    Ask(question);
    captions.back() = shown;
    return answer_;
  }
  std::optional<std::filesystem::path> ChooseFileToOpen(const FileChoice&) override { return {}; }
  std::optional<std::filesystem::path> ChooseFileToSave(const FileChoice&) override { return {}; }

 private:
  Answer answer_;
};

TEST(RecoveryOffer, TheWindowsQuestionRecoversDiscardsOrKeepsForLater) {
  const struct {
    Answer answer;  // the button: Recover, Discard, Later (or the question closed)
    bool opened;
    bool kept;
  } cases[] = {
      {Answer::kYes, true, true}, {Answer::kNo, false, false}, {Answer::kCancel, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    const TempDir folder;
    const std::string id = LeftBehind(folder.Path(), 0, 2);
    Recording recording;
    recording.Append(TScreenshot{});
    RecordingSpool spool;
    int resets = 0;
    ResetHooks hooks;
    hooks.clearEditorViews = [&] { ++resets; };
    hooks.spool = &spool;
    AnsweringDialogs dialogs(c.answer);

    // The result says whether a recording was opened.
    EXPECT_EQ(OfferRecoveryInWindow(folder.Path(), dialogs, "tesselink", recording, spool, hooks),
              c.opened);

    ASSERT_EQ(dialogs.questions.size(), 1u);
    const Question& question = dialogs.questions[0];
    EXPECT_EQ(question.text, "A recording of 2 frames (0:03) from " + StartTimeText(kFirstStart) +
                                 " was not saved. Recover it?");
    EXPECT_EQ(question.caption, "tesselink");
    EXPECT_EQ(dialogs.captions[0].yes, "Recover");
    EXPECT_EQ(dialogs.captions[0].no, "Discard");
    EXPECT_EQ(dialogs.captions[0].cancel, "Later");
    EXPECT_TRUE(dialogs.captions[0].yesOffered);
    EXPECT_EQ(std::filesystem::exists(folder / (id + ".journal")), c.kept);
    EXPECT_EQ(std::filesystem::exists(folder / (id + ".pictures")), c.kept);
    EXPECT_EQ(spool.Held(), c.opened);
    // Opening resets the editor once before the recovered frames replace the single frame already
    // there.
    EXPECT_EQ(resets, c.opened ? 1 : 0);
    if (c.opened) {
      EXPECT_EQ(spool.Id(), id);
      ASSERT_EQ(recording.Count(), 2u);
      EXPECT_TRUE(recording.Modified());
      EXPECT_EQ(recording[1].Dur, 1500);
      EXPECT_EQ(recording[1].CurType, "Arrow");
      EXPECT_EQ(DecodePng(recording[1].Im.Span()).Width(), 8);
      // Saved or discarded later, the recording takes its spool along.
      ResetRecording(recording, hooks);
      EXPECT_FALSE(std::filesystem::exists(folder / (id + ".journal")));
    } else {
      EXPECT_EQ(recording.Count(), 1u) << "the recording is as it was";
    }
  }
}

TEST(RecoveryOffer, TheWindowOffersNoRecoverForADamagedRecording) {
  const TempDir folder;
  const std::string id = LeftBehind(folder.Path(), 0, 1);
  WriteFileText(folder / (id + ".journal"), "scribbled over by something that keeps no journal");
  Recording recording;
  RecordingSpool spool;
  // Yes cannot be pressed; a dialog that returned it anyway changes nothing.
  AnsweringDialogs dialogs(Answer::kYes);
  // No hooks are given, since no recording should be opened.
  EXPECT_FALSE(OfferRecoveryInWindow(folder.Path(), dialogs, "tesselink", recording, spool, {}));
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_FALSE(dialogs.captions[0].yesOffered);
  EXPECT_TRUE(std::filesystem::exists(folder / (id + ".journal")));
  EXPECT_TRUE(recording.Empty());
}

}  // namespace
}  // namespace tesselink
