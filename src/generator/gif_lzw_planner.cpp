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

int GifLzwPlanner::OptionsOf(const GifPixelChoice& p, int preferred, Options& out) const {
  int count = 0;
  const int other = preferred == p.first ? p.second : p.first;
  out[count++] = Option{preferred, 0};
  if (other != preferred) out[count++] = Option{other, 0};
  if (p.shades != 0 && shading_ != nullptr) {
    const float left = left_[p.window];
    for (const GifNearIndex& near : shading_->sets[p.shades - 1]) {
      if (near.error > left) break;
      out[count++] = Option{near.index, near.error};
      if (count == static_cast<int>(out.size())) break;
    }
  }
  return count;
}

int GifLzwPlanner::Reach(std::span<const GifPixelChoice> pixels, int code, std::size_t from,
                         int& budget) const {
  int length = 0;
  Options options;
  for (std::size_t i = from; i < pixels.size() && budget > 0; ++i, --budget) {
    const std::size_t base = static_cast<std::size_t>(code) * 256;
    const int count = OptionsOf(pixels[i], pixels[i].first, options);
    int found = 0;
    int onlyCode = 0;
    for (int k = 0; k < count; ++k) {
      const int next = next_[base + options[k].index];
      if (next == 0) continue;
      options[found++].index = next;
      onlyCode = next;
    }
    if (found == 0) return length;
    if (found > 1) {
      --budget;
      int best = 0;
      for (int k = 0; k < found && budget > 0; ++k)
        best = std::max(best, Reach(pixels, options[k].index, i + 1, budget));
      return length + 1 + best;
    }
    code = onlyCode;
    ++length;
  }
  return length;
}

GifLzwPlan GifLzwPlanner::Plan(std::span<const GifPixelChoice> pixels, int codeBits,
                               const GifShading* shading) {
  GifLzwPlan plan;
  plan.indices.resize(pixels.size());
  ClearDictionary();
  shading_ = shading;
  if (shading != nullptr) left_ = shading->budgets;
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
  // Of the options, the one after which the dictionary follows the pixels furthest: from
  // their codes below `base` when `continuing`, else from each index alone. Ties go to the
  // earlier option (exact before near, the near ones least error first).
  const auto furthest = [&](const Options& options, int count, std::size_t base, bool continuing,
                            std::size_t i) {
    int best = -1;
    int bestReach = -1;
    for (int k = 0; k < count; ++k) {
      const int from = continuing ? next_[base + options[k].index] : options[k].index;
      if (continuing && from == 0) continue;
      int budget = kLookAhead;
      const int reach = Reach(pixels, from, i + 1, budget);
      if (reach > bestReach) {
        best = k;
        bestReach = reach;
      }
    }
    return best;
  };
  const auto take = [&](const GifPixelChoice& p, const Option& option) {
    if (option.error > 0) left_[p.window] -= option.error;
  };
  write(clearCode);
  if (!pixels.empty()) {
    Options options;
    int count = OptionsOf(pixels[0], pixels[0].first, options);
    const int start = count > 1 ? std::max(furthest(options, count, 0, false, 0), 0) : 0;
    take(pixels[0], options[start]);
    int current = options[start].index;
    int last = current;
    plan.indices[0] = static_cast<std::uint8_t>(current);
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const GifPixelChoice& p = pixels[i];
      // The index to prefer when all serve alike: the one that repeats the pixel before.
      count = OptionsOf(p, p.second == last ? p.second : p.first, options);
      const std::size_t base = static_cast<std::size_t>(current) * 256;
      int chosen = 0;
      int code = next_[base + options[0].index];
      if (count > 1) {
        // Of the ways to continue the run (or, when none does, to start the next one), the
        // one the dictionary follows further.
        int continuing = 0;
        int only = -1;
        for (int k = 0; k < count; ++k) {
          if (next_[base + options[k].index] != 0) {
            ++continuing;
            only = k;
          }
        }
        if (continuing == 1) {
          chosen = only;
        } else {
          chosen = std::max(furthest(options, count, base, continuing > 1, i), 0);
        }
        code = next_[base + options[chosen].index];
      }
      const int pixel = options[chosen].index;
      take(p, options[chosen]);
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
  shading_ = nullptr;
  const std::size_t codeBytes = static_cast<std::size_t>((bits + 7) / 8);
  // Sub-blocks of at most 255 bytes, each after its length, and an empty one at the end; the
  // starting code size comes first.
  plan.bytes = 1 + codeBytes + (codeBytes + 254) / 255 + 1;
  return plan;
}

}  // namespace tesselink
