#include "generator/gif_lzw_planner.hpp"

namespace tesselink {
namespace {

// GIF codes have at most 12 bits; giflib starts a new dictionary once code 4095 is reached.
constexpr int kMaxCode = 4095;
constexpr std::size_t kDictionarySize = std::size_t{kMaxCode + 1} * 256;

}  // namespace

GifLzwPlanner::GifLzwPlanner() : next_(kDictionarySize, 0) {}

void GifLzwPlanner::ClearDictionary() {
  for (const std::uint32_t slot : used_) next_[slot] = 0;
  used_.clear();
}

GifLzwPlan GifLzwPlanner::Plan(std::span<const GifPixelChoice> pixels, int codeBits) {
  GifLzwPlan plan;
  plan.indices.resize(pixels.size());
  ClearDictionary();
  const int clearCode = 1 << codeBits;
  const int endCode = clearCode + 1;
  int runningCode = endCode + 1;
  int runningBits = codeBits + 1;
  int codeLimit = 1 << runningBits;
  std::uint64_t bits = 0;
  // As giflib writes a code: at the width of the moment, widened once the dictionary has
  // used every code of that width.
  const auto write = [&](int code) {
    bits += static_cast<std::uint64_t>(runningBits);
    if (runningCode >= codeLimit && code <= kMaxCode) codeLimit = 1 << ++runningBits;
  };
  write(clearCode);
  if (!pixels.empty()) {
    int current = pixels[0].first;
    int last = current;
    plan.indices[0] = static_cast<std::uint8_t>(current);
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const GifPixelChoice& p = pixels[i];
      // The index to prefer: the one that repeats the pixel before, whose runs the
      // dictionary holds best.
      const int preferred = p.second == last ? p.second : p.first;
      const int other = preferred == p.first ? p.second : p.first;
      const std::size_t base = static_cast<std::size_t>(current) * 256;
      int pixel = preferred;
      int code = next_[base + preferred];
      if (code == 0 && other != preferred && next_[base + other] != 0) {
        pixel = other;
        code = next_[base + other];
      }
      if (code != 0) {
        current = code;
      } else {
        write(current);
        if (runningCode >= kMaxCode) {
          write(clearCode);
          runningCode = endCode + 1;
          runningBits = codeBits + 1;
          codeLimit = 1 << runningBits;
          ClearDictionary();
        } else {
          next_[base + pixel] = static_cast<std::uint16_t>(runningCode++);
          used_.push_back(static_cast<std::uint32_t>(base + pixel));
        }
        current = pixel;
      }
      plan.indices[i] = static_cast<std::uint8_t>(pixel);
      last = pixel;
    }
    write(current);
  }
  write(endCode);
  const std::size_t codeBytes = static_cast<std::size_t>((bits + 7) / 8);
  // Sub-blocks of at most 255 bytes, each after its length, and an empty one at the end; the
  // starting code size comes first.
  plan.bytes = 1 + codeBytes + (codeBytes + 254) / 255 + 1;
  return plan;
}

}  // namespace tesselink
