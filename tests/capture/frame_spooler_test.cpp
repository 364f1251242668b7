#include "capture/frame_spooler.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "spool/disk_space.hpp"
#include "spool/spool_recovery.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

std::vector<std::uint8_t> Png(int shade) {
  return EncodePng(SolidImage(16, 8, Opaque(static_cast<std::uint8_t>(shade), 0, 0)));
}

// Five frames taken, whose pictures are not encoded yet.
Recording Taken() {
  Recording frames;
  for (int i = 0; i < 5; ++i) {
    TScreenshot frame;
    frame.CurX = i;
    frame.CurType = "Arrow";
    frames.Append(frame);
  }
  return frames;
}

// A free-space check that finds the disk short after the second frame written.
FrameSpooler::SpaceCheck DiskShortAtSecondFrame() {
  return [checks = 0]() mutable {
    if (++checks == 2) throw LowDiskSpace("only 1 MiB free");
  };
}

TEST(FrameSpooler, WritesFramesInTheOrderTakenWhateverOrderTheirPicturesComeIn) {
  const TempDir folder;
  Recording frames = Taken();
  SpoolLease lease = SpoolLease::Create(folder.Path(), 1);
  {
    SpoolWriter writer(lease);
    FrameSpooler spooler(writer, {});
    spooler.Store(frames, 1, Png(1));
    spooler.Store(frames, 2, Png(2));
    EXPECT_TRUE(frames[1].Im.empty()) << "waits for frame 0";
    EXPECT_EQ(writer.FrameCount(), 0u);
    frames.SetFrameDuration(0, 150);
    spooler.DurationChanged(frames, 0);  // frame 0 takes it along
    spooler.Store(frames, 0, Png(0));
    EXPECT_EQ(writer.FrameCount(), 3u);
    frames.SetFrameDuration(1, 170);
    spooler.DurationChanged(frames, 1);  // written already: a record of its own
    spooler.Store(frames, 4, Png(4));
    spooler.Store(frames, 3, {});  // a frame whose picture could not be made
    EXPECT_TRUE(spooler.Spooling());
  }
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(frames[static_cast<std::size_t>(i)].Im, Png(i));
  EXPECT_TRUE(frames[3].Im.empty());

  const RecoveredRecording recovered = ReadSpool(std::move(lease));
  EXPECT_EQ(recovered.recording.Frames(), frames.Frames());
  EXPECT_EQ(recovered.recording[0].Dur, 150);
  EXPECT_EQ(recovered.recording[1].Dur, 170);
}

// When the disk runs short the failure is raised once; the frames keep their pictures, those
// after it on the heap, and the spool keeps the frames before.
TEST(FrameSpooler, AShortDiskStopsTheSpoolAndKeepsEveryPicture) {
  const TempDir folder;
  Recording frames = Taken();
  SpoolLease lease = SpoolLease::Create(folder.Path(), 1);
  {
    SpoolWriter writer(lease);
    FrameSpooler spooler(writer, DiskShortAtSecondFrame());
    spooler.Store(frames, 0, Png(0));
    spooler.Store(frames, 2, Png(2));
    EXPECT_THROW(spooler.Store(frames, 1, Png(1)), LowDiskSpace);
    EXPECT_FALSE(spooler.Spooling());
    spooler.Store(frames, 3, Png(3));
    spooler.DurationChanged(frames, 0);
    EXPECT_EQ(writer.FrameCount(), 2u) << "the frame that found the disk short is written";
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[static_cast<std::size_t>(i)].Im, Png(i));
  EXPECT_EQ(ReadSpool(std::move(lease)).recording.Count(), 2u);
}

// Repeats name their source's picture in the spool; when the disk runs short, those still
// waiting get their source's picture on the heap, also when it is encoded only later.
TEST(FrameSpooler, RepeatsShareTheirSourcesPictureInTheSpoolAndOnTheHeap) {
  const TempDir folder;
  Recording frames = Taken();
  SpoolLease lease = SpoolLease::Create(folder.Path(), 1);
  {
    SpoolWriter writer(lease);
    FrameSpooler spooler(writer, DiskShortAtSecondFrame());
    spooler.StoreRepeat(frames, 1, 0);  // before its source is encoded
    spooler.Store(frames, 2, Png(2));
    EXPECT_THROW(spooler.Store(frames, 0, Png(0)), LowDiskSpace);  // after frame 1
    EXPECT_FALSE(spooler.Spooling());
    spooler.StoreRepeat(frames, 4, 3);  // on the heap, waiting for frame 3
    EXPECT_TRUE(frames[4].Im.empty());
    spooler.Store(frames, 3, Png(3));
    EXPECT_EQ(writer.FrameCount(), 2u);
  }
  for (const int i : {0, 1}) EXPECT_EQ(frames[static_cast<std::size_t>(i)].Im, Png(0)) << i;
  EXPECT_EQ(frames[2].Im, Png(2));
  for (const int i : {3, 4}) EXPECT_EQ(frames[static_cast<std::size_t>(i)].Im, Png(3)) << i;
  EXPECT_EQ(std::filesystem::file_size(lease.PicturesPath()), Png(0).size());
  const RecoveredRecording recovered = ReadSpool(std::move(lease));
  ASSERT_EQ(recovered.recording.Count(), 2u);
  EXPECT_EQ(recovered.recording[1].Im, Png(0));
  EXPECT_EQ(recovered.recording[1].CurX, 1);
}

TEST(FrameSpooler, AFailedWriteKeepsTheFrameOnTheHeap) {
  const TempDir folder;
  Recording frames = Taken();
  SpoolLease lease = SpoolLease::Create(folder.Path(), 1);
  {
    SpoolWriter writer(lease);
    FrameSpooler spooler(writer, {});
    spooler.Store(frames, 0, Png(0));
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit full{std::filesystem::file_size(lease.PicturesPath()), limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    EXPECT_THROW(spooler.Store(frames, 1, Png(1)), FileError);
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &previous, nullptr);
  }
  EXPECT_EQ(frames[1].Im, Png(1));
  EXPECT_EQ(ReadSpool(std::move(lease)).recording.Count(), 1u);
}

}  // namespace
}  // namespace tesselink
