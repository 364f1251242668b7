/*
 * Marks each block that can take its pixels from an earlier one. Every picture is hashed once up
 * front; then each block scans the earlier blocks in list order and stops at the first that either
 * covers it in place (kind 1) or matches it exactly (kind 2), checking both kinds against one
 * candidate before moving on.
 */
#include "generator/reuse_pass.hpp"

#include <cstdint>
#include <vector>

#include "generator/block_detection.hpp"

namespace tesselink {
namespace {

// FNV-1a over the pixels: equal pictures have equal hashes, so only blocks with the same hash
// need a full comparison for kind 2.
std::uint64_t PictureHash(const PixelImage& picture) {
  std::uint64_t hash = 1469598103934665603ull;
  const auto bytes = std::as_bytes(picture.Pixels());
  for (const std::byte b : bytes) {
    hash = (hash ^ static_cast<std::uint64_t>(b)) * 1099511628211ull;
  }
  // Width and height are mixed in so that pictures with the same bytes but different shapes, such
  // as 2x8 and 4x4, usually get different hashes.
  return hash ^ (static_cast<std::uint64_t>(picture.Width()) << 32) ^
         static_cast<std::uint64_t>(picture.Height());
}

// True when inner's rectangle lies inside outer's at their animation positions; e.g. outer at
// (10,10), 100x50 holds inner at (20,15), 30x20, since 30+10 <= 100 and 20+5 <= 50.
bool HoldsRectangle(const TBloc& outer, const TBloc& inner) {
  const int dx = inner.Left - outer.Left;
  const int dy = inner.Top - outer.Top;
  return dx >= 0 && dy >= 0 && inner.Pic.Width() + dx <= outer.Pic.Width() &&
         inner.Pic.Height() + dy <= outer.Pic.Height();
}

}  // namespace

void FindReusedBlocks(BlockList& blocks, const BlockStepHook& beforeBlock) {
  std::vector<std::uint64_t> hashes;
  hashes.reserve(blocks.size());
  for (const TBloc& block : blocks) hashes.push_back(PictureHash(block.Pic));

  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (beforeBlock) beforeBlock(k);
    TBloc& block = blocks[k];
    // Reset first, so a block that matches nothing ends as kNoSameBlock even if it was marked
    // before.
    block.SameAs = kNoSameBlock;
    // Only m < k is searched, so SameAs always points to an earlier block.
    for (std::size_t m = 0; m < k; ++m) {
      const TBloc& earlier = blocks[m];
      // Geometry first: ContainsAt rejects these without reading a pixel.
      if (HoldsRectangle(earlier, block) &&
          ContainsAt(block.Pic, earlier.Pic, block.Left - earlier.Left, block.Top - earlier.Top)) {
        block.SameAs = static_cast<std::int32_t>(m);
        block.SameKind = kReusedInside;
        break;
      }
      if (hashes[m] == hashes[k] && block.Pic.Width() == earlier.Pic.Width() &&
          block.Pic.Height() == earlier.Pic.Height() && ContainsAt(block.Pic, earlier.Pic, 0, 0)) {
        block.SameAs = static_cast<std::int32_t>(m);
        block.SameKind = kReusedIdentical;
        break;
      }
    }
  }
}

}  // namespace tesselink
