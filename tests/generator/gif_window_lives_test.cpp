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
// is redrawn, or to the end. Every delay 0: lives are counted in pictures alone.
TEST(GifWindowLives, CountsThePicturesUntilHalfAWindowIsRedrawn) {
  GifWindowLives lives;
  PixelImage picture(12, 8);
  lives.Add(picture, 0);                                     // 0
  for (int y = 0; y < 5; ++y) Paint(picture, y * 12, 8, 9);  // 40 of the left's 64
  lives.Add(picture, 0);                                     // 1
  lives.Add(picture, 0);                                     // equal: not counted
  Paint(picture, 8, 4, 7);  // 4 of the right's 32, then 4 and 8 more of its rows
  lives.Add(picture, 0);    // 2
  Paint(picture, 20, 4, 7);
  Paint(picture, 32, 4, 7);
  Paint(picture, 44, 4, 7);
  lives.Add(picture, 0);    // 3: the right has 16 of 32 changed
  Paint(picture, 0, 1, 3);  // one pixel on the left
  lives.Add(picture, 0);    // 4
  ASSERT_EQ(lives.Pictures(), 5);
  ASSERT_EQ(lives.Across(), 2);
  const std::vector<std::vector<float>> expected = {{1, 3}, {4, 2}, {3, 1}, {2, 2}, {1, 1}};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(lives.LifetimesAt(p), expected[p]) << "picture " << p;
}

// With delays, a life is the longer of its pictures and its time on screen in mean delays: an
// error on a picture shown long is seen long, so its window's share of the budget (the budget
// divided by the life) is smaller than on a picture shown briefly, though each is one picture;
// and short pictures that follow each other quickly still count one each. The left window is
// redrawn by every picture, the right one only by the last; the fourth Add repeats the third
// picture, which lengthens it.
TEST(GifWindowLives, ALifeIsTheLongerOfItsPicturesAndItsTimeOnScreen) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> delays;          // one per Add
    std::vector<std::vector<float>> expected;  // per counted picture, left and right
  };
  const std::vector<Case> cases = {
      // Mean 40: the 100 picture lives 2.5 mean delays, the 10 ones one picture each.
      {"a long picture among short ones",
       {10, 100, 10, 0, 40},
       {{1, 3}, {2.5f, 2.75f}, {1, 1}, {1, 1}}},
      // Even delays (the repeat's two halves joined): as many mean delays as pictures.
      {"even delays", {10, 10, 5, 5, 10}, {{1, 3}, {1, 2}, {1, 1}, {1, 1}}},
      // Mean 50: three quick pictures before a long one keep their count.
      {"quick pictures before a long one",
       {10, 10, 10, 0, 170},
       {{1, 3}, {1, 2}, {1, 1}, {3.4f, 3.4f}}},
      // The third picture is shown 10 + 150: mean 50.
      {"a repeat lengthens the picture before",
       {10, 20, 10, 150, 10},
       {{1, 3.8f}, {1, 3.6f}, {3.2f, 3.2f}, {1, 1}}},
  };
  const auto paintLeft = [](PixelImage& picture, std::uint8_t shade) {
    for (int y = 0; y < 8; ++y) Paint(picture, y * 12, 8, shade);
  };
  for (const Case& c : cases) {
    GifWindowLives lives;
    PixelImage picture(12, 8);
    lives.Add(picture, c.delays[0]);
    paintLeft(picture, 10);
    lives.Add(picture, c.delays[1]);
    paintLeft(picture, 20);
    lives.Add(picture, c.delays[2]);
    lives.Add(picture, c.delays[3]);
    Paint(picture, 0, 12 * 8, 30);
    lives.Add(picture, c.delays[4]);
    ASSERT_EQ(lives.Pictures(), 4) << c.what;
    for (int p = 0; p < 4; ++p) {
      const std::vector<float>& lifetimes = lives.LifetimesAt(p);
      ASSERT_EQ(lifetimes.size(), 2u) << c.what;
      for (std::size_t w = 0; w < 2; ++w)
        EXPECT_FLOAT_EQ(lifetimes[w], c.expected[static_cast<std::size_t>(p)][w])
            << c.what << ", picture " << p << ", window " << w;
    }
  }
}

}  // namespace
}  // namespace tesselink
