#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "editor/thumbnail_builder.hpp"
#include "editor/thumbnail_strip.hpp"
#include "model/drawing.hpp"
#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// A 160 x 90 picture whose left half has the shade `shade`.
PictureBytes Picture(std::uint8_t shade, int width = 160, int height = 90) {
  PixelImage picture = SolidImage(width, height, Opaque(255, 255, 255));
  for (int y = 0; y < height; ++y) std::fill_n(picture.Row(y), width / 2, Opaque(shade, shade, 0));
  return PictureBytes(EncodePng(picture));
}

const PictureBytes kBroken = PictureBytes({0x89, 'P', 'N', 'G', 1, 2, 3});

RecordingSnapshot Frames(const std::vector<PictureBytes>& pictures) {
  Recording recording;
  for (const PictureBytes& picture : pictures) {
    TScreenshot frame;
    frame.Im = picture;
    recording.Append(frame);
  }
  return recording.Snapshot();
}

void WaitUntilBuilt(ThumbnailStrip& strip) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (strip.Building() && std::chrono::steady_clock::now() < deadline) {
    strip.Collect();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(strip.Building());
}

TEST(Thumbnails, AreTheFramesScaledIntoTheirCell) {
  const PixelImage thumbnail = MakeThumbnail(Picture(40));
  ASSERT_EQ(thumbnail.Width(), 80);
  ASSERT_EQ(thumbnail.Height(), 45);
  PixelImage expected(80, 45);
  StretchDraw(expected, Rect{0, 0, 80, 45}, DecodePng(Picture(40).Span()));
  EXPECT_EQ(thumbnail, expected);
  EXPECT_EQ(MakeThumbnail(Picture(40, 600, 800)).Width(), 45);
  EXPECT_THROW(MakeThumbnail(kBroken), ImageFormatError);
}

TEST(Thumbnails, BuilderHandsThemOverInFrameOrderFromSeveralWorkers) {
  std::vector<PictureBytes> pictures;
  for (int i = 0; i < 40; ++i) pictures.push_back(Picture(static_cast<std::uint8_t>(i * 6)));
  ThumbnailBuilder builder(pictures, {}, 3);
  std::vector<ThumbnailPicture> received;
  while (!builder.Finished()) {
    ThumbnailBuilder::Batch batch = builder.TakeReady();
    EXPECT_EQ(batch.first, received.size()) << "no gaps, no repeats";
    for (auto& t : batch.thumbnails) received.push_back(std::move(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(received.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    ASSERT_NE(received[i], nullptr);
    EXPECT_EQ(*received[i], MakeThumbnail(pictures[i])) << i;
  }
  EXPECT_FALSE(builder.Failure().has_value());
}

TEST(Thumbnails, AnUndecodablePictureStopsTheStripAtItsFrame) {
  std::vector<PictureBytes> pictures;
  for (int i = 0; i < 12; ++i) pictures.push_back(i == 5 || i == 9 ? kBroken : Picture(i));
  ThumbnailStrip strip(2);
  strip.Build(Frames(pictures));
  WaitUntilBuilt(strip);
  ASSERT_TRUE(strip.Failure().has_value());
  EXPECT_EQ(strip.Failure()->frame, 5u);
  EXPECT_NE(strip.Failure()->message.find("Frame 5: Bad PNG data"), std::string::npos)
      << strip.Failure()->message;
  EXPECT_EQ(strip.Made(), 5u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(strip.HasCell(i), i < 5) << i;
    EXPECT_EQ(strip.Thumbnail(i) != nullptr, i < 5) << i;
  }
  // Deleting a frame before the failure moves it one place down.
  strip.Erase(1);
  EXPECT_EQ(strip.Failure()->frame, 4u);
  EXPECT_EQ(strip.Count(), 11u);
  EXPECT_TRUE(strip.HasCell(3));
  EXPECT_FALSE(strip.HasCell(4));
}

TEST(Thumbnails, StripRemembersThumbnailsSoThatARebuildDecodesOnlyNewPictures) {
  std::vector<PictureBytes> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(Picture(static_cast<std::uint8_t>(30 * i)));
  ThumbnailStrip strip(1);
  strip.Build(Frames(pictures));
  WaitUntilBuilt(strip);
  ASSERT_EQ(strip.Made(), 6u);
  const PixelImage* third = strip.Thumbnail(3);

  // The same pictures again, in another order and with a repeat: all there at once.
  strip.Build(Frames({pictures[3], pictures[0], pictures[3]}));
  EXPECT_FALSE(strip.Building());
  EXPECT_EQ(strip.Made(), 3u);
  EXPECT_EQ(strip.Thumbnail(0), third);
  EXPECT_EQ(strip.Thumbnail(2), third);

  // One new picture at the end: the others are in at once, the new one comes later (it is
  // large, so that it takes a while); meanwhile its frame has its place in the strip.
  pictures.push_back(Picture(255, 1600, 1600));
  strip.Build(Frames(pictures));
  EXPECT_TRUE(strip.Building());
  EXPECT_EQ(strip.Made(), 6u);
  EXPECT_EQ(strip.Thumbnail(6), nullptr);
  EXPECT_TRUE(strip.HasCell(6));
  WaitUntilBuilt(strip);
  EXPECT_EQ(*strip.Thumbnail(6), MakeThumbnail(pictures[6]));

  // A frame edited in another program gets its new thumbnail at once.
  strip.Replace(2, Picture(7));
  EXPECT_EQ(*strip.Thumbnail(2), MakeThumbnail(Picture(7)));
  EXPECT_THROW(strip.Replace(2, kBroken), ImageFormatError);
  EXPECT_EQ(*strip.Thumbnail(2), MakeThumbnail(Picture(7))) << "a bad picture changes nothing";

  // Deleting shifts the later thumbnails down.
  const PixelImage* fifth = strip.Thumbnail(5);
  strip.Erase(4);
  EXPECT_EQ(strip.Count(), 6u);
  EXPECT_EQ(strip.Thumbnail(4), fifth);
  strip.Clear();
  EXPECT_EQ(strip.Count(), 0u);
}

TEST(Thumbnails, DeletingWhileBuildingGoesOnWithTheFramesThatRemain) {
  std::vector<PictureBytes> pictures;
  for (int i = 0; i < 30; ++i) pictures.push_back(Picture(static_cast<std::uint8_t>(i), 320, 180));
  ThumbnailStrip strip(1);
  strip.Build(Frames(pictures));
  strip.Erase(0);
  strip.Erase(10);
  WaitUntilBuilt(strip);
  ASSERT_EQ(strip.Count(), 28u);
  EXPECT_EQ(strip.Made(), 28u);
  EXPECT_EQ(*strip.Thumbnail(0), MakeThumbnail(pictures[1]));
  EXPECT_EQ(*strip.Thumbnail(10), MakeThumbnail(pictures[12]));

  // A strip dropped in the middle of a build stops its workers.
  ThumbnailStrip dropped(2);
  dropped.Build(Frames(pictures));
}

}  // namespace
}  // namespace tesselink
