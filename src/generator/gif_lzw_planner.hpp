#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesselink {

// What a pixel of a GIF picture may be: one index, or either of two when both show the same
// (a pixel that stayed the same may be transparent or its own colour). `first` == `second`
// when there is no choice.
struct GifPixelChoice {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

// The indices chosen, and the bytes the picture's codes take in the file (sub-block lengths
// and terminator included).
struct GifLzwPlan {
  std::vector<std::uint8_t> indices;
  std::size_t bytes = 0;
};

// Chooses the free pixels' indices for the GIF coder. The coder finds, from each pixel on, the
// longest run of pixels already in its dictionary and writes one code for it; a free pixel is
// given whichever of its indices lets the dictionary follow the pixels further (looking a few
// steps ahead), so that the pictures cost fewer codes. This follows giflib's coder step by step
// (12-bit codes, the dictionary cleared when full), so that the byte count is what giflib writes
// for these indices. Holds a 2 MiB dictionary, reused from picture to picture.
class GifLzwPlanner {
 public:
  GifLzwPlanner();

  // `codeBits` is the picture's starting code size (2 to 8); every index offered must be below
  // 2^codeBits.
  GifLzwPlan Plan(std::span<const GifPixelChoice> pixels, int codeBits);

 private:
  void ClearDictionary();
  // How many pixels from `from` on the dictionary follows below `code`, taking either index
  // of free pixels; spends `budget` steps at most.
  int Reach(std::span<const GifPixelChoice> pixels, int code, std::size_t from, int& budget) const;

  // The code of (string code, next index), 0 when absent: codes in use are never 0.
  std::vector<std::uint16_t> next_;
  std::vector<std::uint32_t> used_;
};

}  // namespace tesselink
