#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "spool/journal_format.hpp"
#include "spool/picture_file_map.hpp"
#include "spool/spool_lease.hpp"
#include "spool/spool_recovery.hpp"
#include "spool/spool_writer.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr std::int64_t kStarted = 1700000000000;

// A small picture whose noise keeps its PNG file some kilobytes large.
std::vector<std::uint8_t> Png(std::uint8_t seed) {
  PixelImage picture(40, 30);
  std::uint32_t state = seed + 1u;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      state = state * 1664525u + 1013904223u;
      picture.SetPixel(x, y, Opaque(seed, static_cast<std::uint8_t>(state >> 24), 255));
    }
  }
  return EncodePng(picture);
}

// Frames as a capture makes them: the middle ones with an application's own cursor picture,
// which stays the same for two frames.
std::vector<TScreenshot> CapturedFrames() {
  const SharedPicture hand = SolidImage(64, 64, Opaque(1, 2, 3));
  std::vector<TScreenshot> frames(4);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    TScreenshot& frame = frames[i];
    frame.Im = PictureBytes(Png(static_cast<std::uint8_t>(40 * i)));
    frame.CurX = static_cast<int>(i) * 10 - 32;
    frame.CurY = 7;
    frame.CurType = "Arrow";
    frame.Down = i == 2;
    frame.Dur = 100 + static_cast<int>(i);
  }
  frames[1].CurType = frames[2].CurType = "Undef";
  frames[1].CurPic = frames[2].CurPic = hand;
  frames[3].Dur = kNewFrameDuration;
  return frames;
}

// Writes the frames as a capture does: each frame as its picture is ready, with its duration
// once the next frame is taken. Leaves the spool without removing it, as a killed run does.
std::string SpoolFrames(const std::filesystem::path& folder, const std::vector<TScreenshot>& frames,
                        std::vector<PictureBytes>* spooled = nullptr) {
  SpoolLease lease = SpoolLease::Create(folder, kStarted);
  SpoolWriter writer(lease);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    TScreenshot taken = frames[i];
    taken.Dur = kNewFrameDuration;
    const PictureBytes bytes = writer.AppendFrame(taken, frames[i].Im);
    if (spooled) spooled->push_back(bytes);
    if (frames[i].Dur != kNewFrameDuration) writer.SetDuration(i, frames[i].Dur);
  }
  return lease.Id();
}

TEST(Spool, AnInterruptedRecordingIsListedAndRecoveredAsItWasTaken) {
  const TempDir folder;
  const std::vector<TScreenshot> frames = CapturedFrames();
  std::vector<PictureBytes> spooled;
  const std::string id = SpoolFrames(folder.Path(), frames, &spooled);
  ASSERT_TRUE(IsSpoolId(id)) << id;
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(spooled[i], frames[i].Im);

  const std::vector<InterruptedRecording> listed = FindInterruptedRecordings(folder.Path());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, id);
  EXPECT_EQ(listed[0].frames, 4u);
  EXPECT_EQ(listed[0].milliseconds, 100 + 101 + 102 + 360);
  EXPECT_EQ(listed[0].startedUnixMilliseconds, kStarted);
  EXPECT_EQ(listed[0].diskBytes, std::filesystem::file_size(folder / (id + ".journal")) +
                                     std::filesystem::file_size(folder / (id + ".pictures")));
  EXPECT_EQ(listed[0].damage, "");

  RecoveredRecording recovered = RecoverRecording(folder.Path(), id);
  EXPECT_TRUE(recovered.recording.Modified());
  EXPECT_EQ(recovered.framesLeftOut, 0u);
  EXPECT_FALSE(recovered.incompleteEnd);
  EXPECT_EQ(recovered.recording.Frames(), frames);
  EXPECT_TRUE(recovered.recording[1].CurPic.SharesPictureWith(recovered.recording[2].CurPic))
      << "one cursor picture for the frames that show it";
  // The cursor picture was stored once.
  EXPECT_EQ(std::filesystem::file_size(folder / (id + ".pictures")),
            frames[0].Im.size() + frames[1].Im.size() + frames[2].Im.size() + frames[3].Im.size() +
                EncodePng(*frames[1].CurPic).size());

  // Held, it is nobody else's to list or take; removed, its pictures stay readable.
  EXPECT_TRUE(FindInterruptedRecordings(folder.Path()).empty());
  EXPECT_THROW(RecoverRecording(folder.Path(), id), FileError);
  recovered.lease.Remove();
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  EXPECT_EQ(recovered.recording[3].Im, frames[3].Im);
}

TEST(Spool, ASpoolInUseIsNeitherListedNorTakenAndAnEmptyOneIsSweptAway) {
  const TempDir folder;
  SpoolLease running = SpoolLease::Create(folder.Path(), kStarted);
  SpoolWriter writer(running);
  writer.AppendFrame(TScreenshot{}, Png(9));
  EXPECT_TRUE(FindInterruptedRecordings(folder.Path()).empty());
  try {
    RecoverRecording(folder.Path(), running.Id());
    ADD_FAILURE() << "took a recording in use";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("another run of the program is using it"),
              std::string::npos)
        << e.what();
  }

  // A run killed before its first frame leaves nothing worth offering.
  const std::string empty = SpoolLease::Create(folder.Path(), kStarted).Id();
  EXPECT_TRUE(std::filesystem::exists(folder / (empty + ".journal")));
  EXPECT_TRUE(FindInterruptedRecordings(folder.Path()).empty());
  EXPECT_FALSE(std::filesystem::exists(folder / (empty + ".journal")));
  EXPECT_FALSE(std::filesystem::exists(folder / (empty + ".pictures")));
  EXPECT_TRUE(std::filesystem::exists(running.JournalPath()));

  EXPECT_THROW(RecoverRecording(folder.Path(), "../../etc/passwd"), FileError);
  EXPECT_THROW(RecoverRecording(folder.Path(), "20240101-000000-zzzz"), FileError);
  EXPECT_TRUE(FindInterruptedRecordings(folder / "missing").empty());
}

// Changes one file of a spool of four frames; what a recovery makes of it.
struct SpoolChange {
  const char* name;
  const char* file;  // ".journal" or ".pictures"
  std::function<void(std::vector<std::uint8_t>&)> change;
  std::size_t frames;   // recovered; 0 with a message: refused
  const char* message;  // the reason given, when refused
};

TEST(Spool, ADamagedSpoolIsRefusedWithItsReasonAndAnEndCutShortIsDropped) {
  const std::vector<TScreenshot> frames = CapturedFrames();
  const std::size_t lastPicture = frames[3].Im.size();
  const SpoolChange changes[] = {
      {"journal header", ".journal", [](auto& b) { b[3] ^= 1; }, 0,
       "its journal does not start like a recording journal"},
      {"journal record", ".journal", [](auto& b) { b[kJournalHeaderSize + 12] ^= 1; }, 0,
       "its journal has a damaged record at byte 32"},
      {"no pictures", ".pictures", [](auto& b) { b.clear(); }, 0, "none of its 4 frames"},
      {"last picture cut short", ".pictures", [&](auto& b) { b.resize(b.size() - 1); }, 3, ""},
      {"last picture changed", ".pictures", [&](auto& b) { b[b.size() - lastPicture / 2] ^= 0x40; },
       3, ""},
      {"half the pictures", ".pictures", [&](auto& b) { b.resize(frames[0].Im.size() + 10); }, 1,
       ""},
  };
  for (const SpoolChange& test : changes) {
    SCOPED_TRACE(test.name);
    const TempDir folder;
    const std::string id = SpoolFrames(folder.Path(), frames);
    const std::filesystem::path file = folder / (id + test.file);
    std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    test.change(bytes);
    WriteFileBytes(file, bytes);

    const std::vector<InterruptedRecording> listed = FindInterruptedRecordings(folder.Path());
    ASSERT_EQ(listed.size(), 1u);
    if (*test.message) {
      EXPECT_NE(listed[0].damage.find(test.message), std::string::npos) << listed[0].damage;
      try {
        RecoverRecording(folder.Path(), id);
        ADD_FAILURE() << "recovered a damaged spool";
      } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("The recording \"" + id + "\""), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
      }
      EXPECT_TRUE(std::filesystem::exists(file)) << "a damaged spool is left for the user";
      continue;
    }
    EXPECT_EQ(listed[0].damage, "");
    const RecoveredRecording recovered = RecoverRecording(folder.Path(), id);
    ASSERT_EQ(recovered.recording.Count(), test.frames);
    EXPECT_EQ(recovered.framesLeftOut, frames.size() - test.frames);
    for (std::size_t i = 0; i < test.frames; ++i) EXPECT_EQ(recovered.recording[i], frames[i]);
  }
}

// A journal cut at every byte of its last record, as a run killed while writing it leaves.
TEST(Spool, AJournalCutInItsLastRecordRecoversTheFramesBefore) {
  const TempDir folder;
  const std::vector<TScreenshot> frames = CapturedFrames();
  const std::string id = SpoolFrames(folder.Path(), frames);
  const std::filesystem::path journal = folder / (id + ".journal");
  const std::vector<std::uint8_t> whole = ReadFileBytes(journal);
  // The last record is frame 3's: no duration follows it.
  JournalFrame last;
  last.curType = frames[3].CurType;
  const std::size_t lastRecord = whole.size() - EncodeFrameRecord(3, last).size();
  for (std::size_t cut = lastRecord; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    std::filesystem::resize_file(journal, cut);
    const RecoveredRecording recovered = RecoverRecording(folder.Path(), id);
    EXPECT_EQ(recovered.incompleteEnd, cut != lastRecord);
    ASSERT_EQ(recovered.recording.Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(recovered.recording[i], frames[i]);
  }
}

// A write that fails (a full disk) takes nothing of the frame: the spool holds the frames
// before, and a later frame, once there is room, follows them.
TEST(Spool, AFailedWriteLeavesTheFramesBefore) {
  const TempDir folder;
  std::vector<TScreenshot> frames = CapturedFrames();
  SpoolLease lease = SpoolLease::Create(folder.Path(), kStarted);
  {
    SpoolWriter writer(lease);
    writer.AppendFrame(frames[0], frames[0].Im);
    const std::uintmax_t before = std::filesystem::file_size(lease.PicturesPath());

    // The file size limit makes the next write fail as a full disk does.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Room for the cursor picture and half the frame's picture.
    const rlimit small{before + EncodePng(*frames[1].CurPic).size() + frames[1].Im.size() / 2,
                       limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(writer.AppendFrame(frames[1], frames[1].Im), FileError);
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(std::filesystem::file_size(lease.PicturesPath()), before);
    EXPECT_EQ(writer.FrameCount(), 1u);
    writer.AppendFrame(frames[2], frames[2].Im);
  }
  const RecoveredRecording recovered = ReadSpool(std::move(lease));
  ASSERT_EQ(recovered.recording.Count(), 2u);
  EXPECT_EQ(recovered.recording[0], frames[0]);
  EXPECT_EQ(recovered.recording[1], frames[2]);
}

TEST(Spool, FolderFollowsTheXdgStateHome) {
  EXPECT_EQ(SpoolFolder("/state", "/home/u"), "/state/tesselink/recordings");
  EXPECT_EQ(SpoolFolder("relative/ignored", "/home/u"),
            "/home/u/.local/state/tesselink/recordings");
  EXPECT_EQ(SpoolFolder(nullptr, "/home/u"), "/home/u/.local/state/tesselink/recordings");
  EXPECT_EQ(SpoolFolder("", nullptr).parent_path().filename(), "tesselink");
}

// Pictures across the edge of two mapping windows read as well as those inside one; the file is
// sparse, so the test writes only the bytes it reads.
TEST(PictureFileMap, ReadsPicturesInsideAndAcrossItsWindows) {
  const TempDir folder;
  const std::filesystem::path path = folder / "pictures";
  const std::uint64_t edge = PictureFileMap::kWindowBytes;
  const std::vector<std::uint8_t> across = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<std::uint8_t> inside = {11, 12, 13};
  {
    const UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(::pwrite(out.Get(), across.data(), across.size(), static_cast<off_t>(edge - 4)), 10);
    ASSERT_EQ(::pwrite(out.Get(), inside.data(), inside.size(), 5), 3);
  }
  PictureFileMap map(UniqueFd(::open(path.c_str(), O_RDONLY)));
  const PictureBytes a = map.Bytes(edge - 4, across.size());
  const PictureBytes b = map.Bytes(5, inside.size());
  const PictureBytes c = map.Bytes(edge + 2, 4);
  EXPECT_EQ(a, across);
  EXPECT_EQ(b, inside);
  EXPECT_EQ(c, std::vector<std::uint8_t>(across.begin() + 6, across.end()));
  EXPECT_TRUE(map.Bytes(0, 0).empty());
}

}  // namespace
}  // namespace tesselink
