#include "generator/gif_lzw_planner.hpp"

#include <algorithm>

namespace tesselink {
namespace {

// GIF codes have at most 12 bits; giflib starts a new dictionary once code 4095 is reached.
constexpr int kMaxCode = 4095;
constexpr std::size_t kDictionarySize = std::size_t{kMaxCode + 1} * 256;
// Dictionary steps tried for each choice: enough to see past the next few free pixels.
constexpr int kLookAhead = 48;

}  // namespace

GifLzwPlanner::GifLzwPlanner() : next_(kDictionarySize, 0) {}

void GifLzwPlanner::ClearDictionary() {
  for (const std::uint32_t slot : used_) next_[slot] = 0;
  used_.clear();
}

int GifLzwPlanner::Reach(std::span<const GifPixelChoice> pixels, int code, std::size_t from,
                         int& budget) const {
  int length = 0;
  for (std::size_t i = from; i < pixels.size() && budget > 0; ++i, --budget) {
    const GifPixelChoice& p = pixels[i];
    const std::size_t base = static_cast<std::size_t>(code) * 256;
    const int first = next_[base + p.first];
    const int second = p.second != p.first ? next_[base + p.second] : 0;
    if (first == 0 && second == 0) return length;
    if (first != 0 && second != 0) {
      --budget;
      const int viaFirst = Reach(pixels, first, i + 1, budget);
      const int viaSecond = Reach(pixels, second, i + 1, budget);
      return length + 1 + std::max(viaFirst, viaSecond);
    }
    code = first != 0 ? first : second;
    ++length;
  }
  return length;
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
      // The index to prefer when both serve alike: the one that repeats the pixel before.
      const int preferred = p.second == last ? p.second : p.first;
      const int other = preferred == p.first ? p.second : p.first;
      const std::size_t base = static_cast<std::size_t>(current) * 256;
      int pixel = preferred;
      int code = next_[base + preferred];
      if (other != preferred) {
        // Of two ways to continue the run (or, when neither does, to start the next one),
        // the one the dictionary follows further.
        const int otherCode = next_[base + other];
        const bool both = code != 0 && otherCode != 0;
        const bool neither = code == 0 && otherCode == 0;
        if (both || neither) {
          int budget = kLookAhead;
          const int reachPreferred = Reach(pixels, both ? code : preferred, i + 1, budget);
          budget = kLookAhead;
          const int reachOther = Reach(pixels, both ? otherCode : other, i + 1, budget);
          if (reachOther > reachPreferred) {
            pixel = other;
            code = otherCode;
          }
        } else if (code == 0) {
          pixel = other;
          code = otherCode;
        }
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
