#include "generator/gif_window_lives.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tesselink {
namespace {

// Changes `count` pixels of row-major positions from `first` in the 12 x 8 picture.
void Paint(PixelImage& picture, int first, int count, std::uint8_t shade) {
  for (int i = first; i < first + count; ++i)
    picture.SetPixel(i % 12, i / 12, Colour{shade, 0, 0, 255});
}

// Two windows: 8 x 8 on the left, the picture's last 4 x 8 on the right. A window counts as
// redrawn once half its pixels changed since it last was, in one picture or over several; a
// picture equal to the one before is not counted; what a picture draws lives until the window
// is redrawn, or to the end.
TEST(GifWindowLives, CountsThePicturesUntilHalfAWindowIsRedrawn) {
  GifWindowLives lives;
  PixelImage picture(12, 8);
  lives.Add(picture);                                        // 0
  for (int y = 0; y < 5; ++y) Paint(picture, y * 12, 8, 9);  // 40 of the left's 64
  lives.Add(picture);                                        // 1
  lives.Add(picture);                                        // equal: not counted
  Paint(picture, 8, 4, 7);  // 4 of the right's 32, then 4 and 8 more of its rows
  lives.Add(picture);       // 2
  Paint(picture, 20, 4, 7);
  Paint(picture, 32, 4, 7);
  Paint(picture, 44, 4, 7);
  lives.Add(picture);       // 3: the right has 16 of 32 changed
  Paint(picture, 0, 1, 3);  // one pixel on the left
  lives.Add(picture);       // 4
  ASSERT_EQ(lives.Pictures(), 5);
  ASSERT_EQ(lives.Across(), 2);
  const std::vector<std::vector<std::uint16_t>> expected = {{1, 3}, {4, 2}, {3, 1}, {2, 2}, {1, 1}};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(lives.LifetimesAt(p), expected[p]) << "picture " << p;
}

}  // namespace
}  // namespace tesselink
