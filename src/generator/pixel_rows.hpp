#pragma once

#include <cstdint>
#include <cstring>

#include "model/raster.hpp"

namespace tesselink {

// Raw comparisons of packed RGBA pixels: a pixel is one 32-bit word, so comparing words gives
// exactly the four-channel equality of Colour, much faster.

inline std::uint32_t PixelWord(const Colour& c) {
  std::uint32_t word;
  std::memcpy(&word, &c, sizeof word);
  return word;
}

inline bool SamePixel(const Colour& a, const Colour& b) {
  return PixelWord(a) == PixelWord(b);
}

inline bool SamePixels(const Colour* a, const Colour* b, int count) {
  return std::memcmp(a, b, static_cast<std::size_t>(count) * sizeof(Colour)) == 0;
}

// The first x in [from, to) where the rows differ, or `to`.
inline int FirstDifferentPixel(const Colour* a, const Colour* b, int from, int to) {
  constexpr int kChunk = 16;  // 64 bytes: equal chunks are skipped with wide compares
  int x = from;
  while (to - x >= kChunk && std::memcmp(a + x, b + x, kChunk * sizeof(Colour)) == 0) x += kChunk;
  for (; x < to; ++x) {
    if (!SamePixel(a[x], b[x])) return x;
  }
  return to;
}

}  // namespace tesselink
