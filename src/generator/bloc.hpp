#pragma once

#include <cstdint>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

// TBloc::SameAs of a block that reuses no earlier block.
inline constexpr std::int32_t kNoSameBlock = -1;
// TBloc::SameKind: no reuse; the block's pixels lie inside SameAs's picture at the same place
// of the animation; the block has the same size and pixels as SameAs's picture, anywhere.
inline constexpr std::int32_t kNotReused = 0;
inline constexpr std::int32_t kReusedInside = 1;
inline constexpr std::int32_t kReusedIdentical = 2;

// One changed block of the animation: its pixels, where it is drawn on the animation picture,
// at which output frames, and where its pixels lie in the tile sheet.
struct TBloc {
  // A copy of the frame picture inside the block's rectangle (colours opaque).
  PixelImage Pic;
  // Output frame indices at which the block is drawn, ascending.
  std::vector<std::int32_t> ShowAt;
  // Position in the block list of an earlier block whose sheet area this block reuses, or
  // kNoSameBlock.
  std::int32_t SameAs = kNoSameBlock;
  // How it reuses SameAs: kReusedInside or kReusedIdentical; kNotReused without SameAs.
  std::int32_t SameKind = kNotReused;
  // Rectangle on the animation picture; Right and Bottom are exclusive.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  // Place of the block's picture in the tile sheet; -1 until placed.
  std::int32_t PngX = -1;
  std::int32_t PngY = -1;

  std::int64_t Area() const { return static_cast<std::int64_t>(Pic.Width()) * Pic.Height(); }
};

// Sorted by picture area, largest first; among equal areas the block added later stands first.
using BlockList = std::vector<TBloc>;

}  // namespace tesselink
