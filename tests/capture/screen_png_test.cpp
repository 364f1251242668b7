/*
 * Checks the screen PNG encoder and the queue that encodes many frames' pictures on worker
 * threads. NoisyPicture makes packed RGB pictures from a seeded generator, so each seed gives the
 * same bytes on each run. The first test decodes the encoder's output and compares every pixel,
 * and the second adds 21 pictures to a queue and collects them through TakeFinished and
 * WaitForAll.
 */
#include "capture/screen_png.hpp"

#include <gtest/gtest.h>

#include <random>

#include "capture/encoding_queue.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

ScreenPicture NoisyPicture(int width, int height, unsigned seed) {
  ScreenPicture picture{width, height, std::vector<std::uint8_t>(width * height * 3)};
  std::mt19937 random(seed);
  // Masking keeps the top two bits, so each byte is one of 0, 64, 128 or 192.
  for (auto& byte : picture.rgb) byte = static_cast<std::uint8_t>(random() & 0xC0);
  return picture;
}

TEST(ScreenPng, DecodesToTheSamePixelsAtAnySize) {
  ScreenPngEncoder encoder;
  // From a single pixel up to 640 x 2000, each picture seeded with its width.
  for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {640, 2000}}) {
    const ScreenPicture picture = NoisyPicture(width, height, static_cast<unsigned>(width));
    const PixelImage decoded = DecodePng(encoder.Encode(picture));
    ASSERT_EQ(decoded.Width(), width);
    ASSERT_EQ(decoded.Height(), height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* rgb = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        ASSERT_EQ(decoded.Pixel(x, y), Opaque(rgb[0], rgb[1], rgb[2])) << x << ", " << y;
      }
    }
  }
  // An empty picture and one whose buffer holds 11 bytes instead of 2 x 2 x 3 = 12 are both
  // refused.
  EXPECT_THROW(encoder.Encode(ScreenPicture{}), std::invalid_argument);
  EXPECT_THROW(encoder.Encode(ScreenPicture{2, 2, std::vector<std::uint8_t>(11)}),
               std::invalid_argument);
}

TEST(EncodingQueue, EveryPictureComesBackWithItsFrameAndFailuresAreKept) {
  EncodingQueue queue(3, 2);
  for (std::size_t frame = 0; frame < 20; ++frame) {
    const int side = 1 + static_cast<int>(frame) * 13;  // uneven work, so the order varies
    queue.Add(frame, NoisyPicture(side, side, static_cast<unsigned>(frame)));
  }
  // Frame 20 has an empty picture: its result must come back carrying an error rather than be
  // dropped.
  queue.Add(20, ScreenPicture{});
  // TakeFinished gives what is done so far and WaitForAll the rest; 21 results that cover all 21
  // frames means each frame came back exactly once.
  std::vector<EncodedFrame> done = queue.TakeFinished();
  for (EncodedFrame& more : queue.WaitForAll()) done.push_back(std::move(more));
  ASSERT_EQ(done.size(), 21u);
  EXPECT_EQ(queue.Outstanding(), 0u);
  std::vector<bool> seen(21);
  for (const EncodedFrame& result : done) {
    seen.at(result.frame) = true;
    if (result.frame == 20) {
      EXPECT_TRUE(result.error);
      continue;
    }
    ASSERT_FALSE(result.error);
    const int side = 1 + static_cast<int>(result.frame) * 13;
    EXPECT_EQ(PngSize(result.png), (PictureSize{side, side}));
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 21);
}

}  // namespace
}  // namespace tesselink
