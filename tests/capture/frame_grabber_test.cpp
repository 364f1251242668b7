#include "capture/frame_grabber.hpp"

#include <gtest/gtest.h>

#include "capture/fake_desktop.hpp"
#include "capture/frame_spooler.hpp"
#include "model/png_codec.hpp"
#include "spool/spool_recovery.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

class FrameGrabberTest : public ::testing::Test {
 protected:
  // One timer tick `milliseconds` after the last one.
  bool TickAfter(int milliseconds, GrabTrigger trigger = GrabTrigger::kCaptureTimer) {
    clock.Advance(milliseconds);
    return grabber.GrabFrame(frames, area, skipIdle, trigger);
  }

  FakeDesktop desktop;
  FakeClock clock;
  FrameGrabber grabber{desktop, clock, 2};
  Recording frames;
  Rect area{-100, 50, 60, 150};  // 160 x 100, left of the primary monitor
  bool skipIdle = false;
};

TEST_F(FrameGrabberTest, FramesCarryTheCursorBoxPositionTypeAndPictureInOrder) {
  desktop.cursor = CursorImage{"xterm", 4, 8, PixelImage(8, 16)};
  desktop.cursor->image.Fill(Opaque(0, 0, 0));
  int polls = 0;
  grabber.SetButtonPollStarter([&] { ++polls; });
  for (int i = 0; i < 12; ++i) {
    desktop.mouse = {-100 + i, 50};
    desktop.screenGrey = static_cast<std::uint8_t>(i * 20);
    ASSERT_TRUE(TickAfter(40));
  }
  grabber.WaitForPictures(frames);
  ASSERT_EQ(frames.Count(), 12u);
  for (std::size_t i = 0; i < frames.Count(); ++i) {
    const TScreenshot& frame = frames[i];
    // The hot spot is the centre of the 64 x 64 box, in capture area coordinates.
    EXPECT_EQ(frame.CurX, static_cast<int>(i) - 32);
    EXPECT_EQ(frame.CurY, -32);
    EXPECT_EQ(frame.CurType, "Select");
    EXPECT_FALSE(frame.CurPic.has_value());
    const PixelImage picture = DecodePng(frame.Im);
    ASSERT_EQ(picture.Width(), 160);
    ASSERT_EQ(picture.Height(), 100);
    // Each picture is the one grabbed for its own frame, whatever order encoding finished in.
    EXPECT_EQ(picture.Pixel(7, 7), Opaque(i * 20, i * 20, i * 20)) << "frame " << i;
  }
  EXPECT_EQ(desktop.grabbedAreas.back(), area);
  EXPECT_EQ(polls, 12);
  EXPECT_EQ(grabber.Statistics().frames, 12u);
  EXPECT_GT(grabber.Statistics().pngBytes, 0u);
}

TEST_F(FrameGrabberTest, TimerDurationsAreTheTimesBetweenGrabsHotKeyFramesKeep360) {
  TickAfter(10);
  TickAfter(160);
  TickAfter(173);
  TickAfter(2000, GrabTrigger::kFrameHotKey);  // a hotkey frame leaves the previous duration
  TickAfter(50);
  grabber.WaitForPictures(frames);
  ASSERT_EQ(frames.Count(), 5u);
  EXPECT_EQ(frames[0].Dur, 160);
  EXPECT_EQ(frames[1].Dur, 173);
  EXPECT_EQ(frames[2].Dur, 360);
  EXPECT_EQ(frames[3].Dur, 50);
  EXPECT_EQ(frames[4].Dur, 360);  // the last frame keeps its start value

  Recording hotKeyMode;
  for (int i = 0; i < 3; ++i) {
    clock.Advance(5000);
    grabber.GrabFrame(hotKeyMode, area, false, GrabTrigger::kFrameHotKey);
  }
  grabber.WaitForPictures(hotKeyMode);
  for (const TScreenshot& frame : hotKeyMode.Frames()) EXPECT_EQ(frame.Dur, 360);
}

TEST_F(FrameGrabberTest, IdleSkippingCutsAPauseOutOfTheRecording) {
  skipIdle = true;
  desktop.idle = 0;
  ASSERT_TRUE(TickAfter(0));  // the first grab of all: "long ago", so never skipped
  desktop.idle = 100;         // the last input came 100 ms before this grab
  ASSERT_TRUE(TickAfter(160));
  // A minute without input: every tick is skipped, and each moves the mark forward.
  for (int i = 0; i < 375; ++i) {
    desktop.idle += 160;
    ASSERT_FALSE(TickAfter(160)) << "tick " << i;
  }
  desktop.idle = 30;  // input again
  ASSERT_TRUE(TickAfter(160));
  grabber.WaitForPictures(frames);
  ASSERT_EQ(frames.Count(), 3u);
  EXPECT_EQ(frames[0].Dur, 160);
  EXPECT_EQ(frames[1].Dur, 160);  // the frame before the pause gets one tick, not a minute
  EXPECT_EQ(grabber.Statistics().skippedTicks, 375u);

  // A negative idle time (the input clock wrapped) is input: the frame is taken.
  desktop.idle = -5;
  EXPECT_TRUE(TickAfter(160));
  // Idle time within the tick's slack of 16 ms still counts as input.
  desktop.idle = 170;
  EXPECT_TRUE(TickAfter(160));
  desktop.idle = 177;
  EXPECT_FALSE(TickAfter(160));
  grabber.WaitForPictures(frames);
}

TEST_F(FrameGrabberTest, AShortClickBetweenTicksIsLatchedForTheNextFrameOnly) {
  TickAfter(0);
  // A click of 20 ms between two 160 ms ticks, seen by the 8 ms poll.
  grabber.PollButtons();
  desktop.buttons = kLeftButton;
  grabber.PollButtons();
  grabber.PollButtons();
  desktop.buttons = 0;
  grabber.PollButtons();
  TickAfter(160);
  TickAfter(160);
  desktop.buttons = kSecondExtraButton;
  grabber.PollButtons();
  desktop.buttons = 0;
  TickAfter(160);
  grabber.WaitForPictures(frames);
  ASSERT_EQ(frames.Count(), 4u);
  EXPECT_FALSE(frames[0].Down);
  EXPECT_TRUE(frames[1].Down);
  EXPECT_FALSE(frames[2].Down);
  EXPECT_TRUE(frames[3].Down);
  EXPECT_FALSE(grabber.MouseDownLatch());
}

TEST_F(FrameGrabberTest, HiddenUnreadableAndOwnCursors) {
  desktop.mouse = {10, 60};
  desktop.cursor = CursorImage{"", 0, 0, PixelImage(16, 16)};  // all transparent
  TickAfter(0);
  desktop.cursor.reset();  // cannot be read
  TickAfter(10);
  desktop.cursor = CursorImage{"", 2, 3, PixelImage(5, 5)};
  desktop.cursor->image.Fill(Opaque(0, 128, 0));
  TickAfter(10);
  grabber.WaitForPictures(frames);
  EXPECT_EQ(frames[0].CurType, "None");
  EXPECT_EQ(frames[0].CurX, 110 - 32);  // the position is kept for a hidden cursor
  EXPECT_EQ(frames[0].CurY, 10 - 32);
  EXPECT_EQ(frames[1].CurType, "Arrow");
  EXPECT_FALSE(frames[1].CurPic.has_value());
  EXPECT_EQ(frames[2].CurType, "Undef");
  ASSERT_TRUE(frames[2].CurPic.has_value());
  EXPECT_EQ(frames[2].CurPic->Pixel(30, 29), Opaque(0, 128, 0));  // the cursor's (0, 0)
  EXPECT_EQ(frames[2].CurPic->Pixel(32, 32), Opaque(0, 128, 0));
}

TEST_F(FrameGrabberTest, TicksBeforeTheDesktopSendsANewPictureRepeatTheLastOneWithoutAGrab) {
  desktop.pictureSerial = 7;
  desktop.screenGrey = 10;
  desktop.mouse = {-100, 50};
  TickAfter(0);
  // The screen shows something else only once the serial changes: until then the desktop
  // would give the same pixels, so none are read.
  desktop.screenGrey = 99;
  desktop.mouse = {-90, 60};
  TickAfter(1);
  TickAfter(1);
  ASSERT_EQ(desktop.grabbedAreas.size(), 1u);
  desktop.pictureSerial = 8;
  TickAfter(1);
  TickAfter(1);
  ASSERT_EQ(desktop.grabbedAreas.size(), 2u);
  // Another area is another picture, whatever the serial.
  const Rect wider{-100, 50, 100, 150};
  clock.Advance(1);
  grabber.GrabFrame(frames, wider, false, GrabTrigger::kCaptureTimer);
  ASSERT_EQ(desktop.grabbedAreas.size(), 3u);
  grabber.WaitForPictures(frames);

  ASSERT_EQ(frames.Count(), 6u);
  EXPECT_EQ(grabber.Statistics().repeatedPictures, 3u);
  // Taking pictures is no edit: stopping asks nothing of the user until the frames are changed.
  EXPECT_FALSE(frames.Modified());
  EXPECT_TRUE(frames[1].Im.SharesBufferWith(frames[0].Im));
  EXPECT_TRUE(frames[2].Im.SharesBufferWith(frames[0].Im));
  EXPECT_TRUE(frames[4].Im.SharesBufferWith(frames[3].Im));
  EXPECT_EQ(DecodePng(frames[2].Im).Pixel(0, 0), Opaque(10, 10, 10));
  EXPECT_EQ(DecodePng(frames[3].Im).Pixel(0, 0), Opaque(99, 99, 99));
  EXPECT_EQ(DecodePng(frames[5].Im).Width(), 200);
  // The cursor is read for every frame, repeated picture or not.
  EXPECT_EQ(frames[1].CurX, 10 - 32);
  EXPECT_EQ(frames[1].CurY, 10 - 32);
  EXPECT_EQ(frames[1].Dur, 1);

  // Once a session has waited for its pictures, the next grab reads the screen again; a
  // desktop without serials is read at every tick.
  grabber.GrabFrame(frames, wider, false, GrabTrigger::kCaptureTimer);
  EXPECT_EQ(desktop.grabbedAreas.size(), 4u);
  desktop.pictureSerial.reset();
  grabber.GrabFrame(frames, wider, false, GrabTrigger::kCaptureTimer);
  grabber.GrabFrame(frames, wider, false, GrabTrigger::kCaptureTimer);
  EXPECT_EQ(desktop.grabbedAreas.size(), 6u);
  grabber.WaitForPictures(frames);
}

TEST_F(FrameGrabberTest, AFailedGrabLeavesTheFrameWithWhatWasSetAndPassesOn) {
  desktop.mouse = {0, 100};
  frames.Append(TScreenshot{});
  EXPECT_THROW(grabber.GrabFrame(frames, Rect{0, 0, 0, 10}, false, GrabTrigger::kCaptureTimer),
               std::invalid_argument);
  ASSERT_EQ(frames.Count(), 2u);
  EXPECT_EQ(frames[1].CurX, -32);
  EXPECT_EQ(frames[1].CurY, 68);
  EXPECT_TRUE(frames[1].Im.empty());
}

// With a spool, every frame reaches it as taken, a failed grab included, with the durations the
// later ticks set; the spool reads back as the recording the capture holds.
TEST_F(FrameGrabberTest, ASpooledCaptureReadsBackAsTheRecording) {
  const TempDir folder;
  SpoolLease lease = SpoolLease::Create(folder.Path(), 1);
  {
    SpoolWriter writer(lease);
    FrameSpooler spooler(writer, {});
    grabber.SetSpooler(&spooler);
    for (int i = 0; i < 6; ++i) {
      desktop.mouse = {-90 + i, 60};
      desktop.screenGrey = static_cast<std::uint8_t>(i * 30);
      if (i == 3) {
        clock.Advance(25);
        EXPECT_THROW(
            grabber.GrabFrame(frames, Rect{0, 0, 0, 10}, false, GrabTrigger::kCaptureTimer),
            std::invalid_argument);
      } else {
        ASSERT_TRUE(TickAfter(40 + i));
      }
    }
    grabber.WaitForPictures(frames);
    EXPECT_EQ(writer.FrameCount(), 6u);
  }
  ASSERT_EQ(frames.Count(), 6u);
  EXPECT_TRUE(frames[3].Im.empty());
  EXPECT_EQ(frames[2].Dur, 25);
  EXPECT_EQ(frames[3].Dur, 44);
  EXPECT_EQ(DecodePng(frames[5].Im).Pixel(0, 0), Opaque(150, 150, 150));
  const RecoveredRecording recovered = ReadSpool(std::move(lease));
  EXPECT_EQ(recovered.recording.Frames(), frames.Frames());
}

// A spooled capture on a desktop that tells when its picture changes: the ticks before a new
// picture are neither grabbed nor encoded nor stored again, and the spool reads back whole.
TEST_F(FrameGrabberTest, ASpoolStoresARepeatedPictureOnce) {
  const TempDir folder;
  SpoolLease lease = SpoolLease::Create(folder.Path(), 1);
  {
    SpoolWriter writer(lease);
    FrameSpooler spooler(writer, {});
    grabber.SetSpooler(&spooler);
    for (const std::uint64_t serial : {1, 1, 1, 2, 2, 3}) {
      desktop.pictureSerial = serial;
      desktop.screenGrey = static_cast<std::uint8_t>(serial * 40);
      ASSERT_TRUE(TickAfter(30));
    }
    grabber.WaitForPictures(frames);
    EXPECT_EQ(writer.FrameCount(), 6u);
  }
  EXPECT_EQ(desktop.grabbedAreas.size(), 3u);
  EXPECT_EQ(grabber.Statistics().repeatedPictures, 3u);
  ASSERT_EQ(frames.Count(), 6u);
  for (const std::size_t i : {1, 2}) EXPECT_EQ(frames[i].Im, frames[0].Im) << i;
  EXPECT_EQ(frames[4].Im, frames[3].Im);
  EXPECT_EQ(DecodePng(frames[2].Im).Pixel(0, 0), Opaque(40, 40, 40));
  EXPECT_EQ(DecodePng(frames[5].Im).Pixel(0, 0), Opaque(120, 120, 120));
  EXPECT_EQ(std::filesystem::file_size(lease.PicturesPath()),
            frames[0].Im.size() + frames[3].Im.size() + frames[5].Im.size())
      << "each picture is stored once";
  const RecoveredRecording recovered = ReadSpool(std::move(lease));
  EXPECT_EQ(recovered.recording.Frames(), frames.Frames());
}

}  // namespace
}  // namespace tesselink
