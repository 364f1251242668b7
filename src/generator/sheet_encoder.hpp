#pragma once

#include <cstdint>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

// How hard the tile sheet is compressed. The sheet is most of what a viewer downloads, so the
// default spends time on it; the fast setting is for quick previews.
enum class SheetCompression { kFast, kBest };

// The 5-bit value an 8-bit channel keeps in the tile sheet (its upper 5 bits).
constexpr std::uint8_t FiveBitValue(std::uint8_t v) {
  return static_cast<std::uint8_t>(v >> 3);
}
// The 8-bit value written to the PNG for a 5-bit value: 0 stays 0 and 31 becomes 255.
constexpr std::uint8_t WidenFiveBit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
// An 8-bit channel as the tile sheet stores it.
constexpr std::uint8_t ReduceChannel(std::uint8_t v) {
  return WidenFiveBit(FiveBitValue(v));
}

// Encodes the tile sheet as PNG: red, green and blue of 8 bits, no alpha, every channel
// reduced to 32 levels first. Deterministic: the same sheet and setting give the same bytes.
std::vector<std::uint8_t> EncodeTileSheet(const PixelImage& sheet,
                                          SheetCompression compression = SheetCompression::kBest);

}  // namespace tesselink
