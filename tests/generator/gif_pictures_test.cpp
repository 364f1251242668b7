#include "generator/gif_pictures.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "generator/pixel_rows.hpp"
#include "generator/sheet_encoder.hpp"

namespace tesselink {
namespace {

// A 15-bit colour from its 5-bit channels, as the rendered pictures hold them.
Colour Shade(int r, int g, int b) {
  const auto widen = [](int v) { return WidenFiveBit(static_cast<std::uint8_t>(v)); };
  return Colour{widen(r), widen(g), widen(b), 255};
}

// A picture may start with narrower codes when its colours are shown by the table's first
// entries: one held further down (greyish, index 3) takes a shade of it below the limit, one
// with none there (red, index 4) is left out, so the picture keeps its wider codes.
TEST(GifGlobalIndices, BelowALimitColoursTakeANearShadeThereOrAreLeftOut) {
  GifGlobalColours table;  // index 0 is the transparent entry
  const Colour grey = Shade(10, 10, 10);
  const Colour dark = Shade(2, 2, 2);
  const Colour greyish = Shade(11, 10, 10);
  const Colour red = Shade(30, 0, 0);
  const Colour darkish = Shade(3, 2, 2);  // not in the table
  table.Add({PixelWord(grey), PixelWord(dark), PixelWord(greyish), PixelWord(red)});
  const std::vector<std::uint32_t> words = {PixelWord(greyish), PixelWord(red), PixelWord(darkish)};

  struct Case {
    int steps;
    int below;
    std::vector<int> expected;  // per word, -1: left out
  };
  const std::vector<Case> cases = {
      {0, 256, {3, 4, -1}},  // exact: own indices, the missing colour left out
      {1, 256, {3, 4, 2}},   // the missing colour in its shade
      {1, 4, {3, -1, 2}},    // red has no shade below 4
      {1, 3, {1, -1, 2}},    // greyish in grey's entry, one step off
      {0, 3, {-1, -1, -1}},  // exact below 3: none of them
  };
  for (const Case& c : cases) {
    const GifColourIndices indices = GlobalIndices(table, words, c.steps, c.below);
    for (std::size_t i = 0; i < words.size(); ++i) {
      const auto found = indices.find(words[i]);
      EXPECT_EQ(found == indices.end() ? -1 : int{found->second}, c.expected[i])
          << "steps " << c.steps << " below " << c.below << " word " << i;
    }
  }
}

}  // namespace
}  // namespace tesselink
