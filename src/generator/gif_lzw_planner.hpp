#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesselink {

// What a pixel of a GIF picture may be: one index, or either of two when both show the same
// (a pixel that stayed the same may be transparent or its own colour). `first` == `second`
// when there is no choice. A pixel may also have near shades (see GifShading) that show a
// colour close to its own, at a price.
struct GifPixelChoice {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  // 0: the pixel keeps first or second; otherwise 1 + its set of near shades in GifShading.
  std::uint16_t shades = 0;
  // The error window the pixel falls in (see GifShading); unused without shades.
  std::uint32_t window = 0;
};

// A near shade: the index that shows it and the error it brings (in the units of the
// windows' budgets).
struct GifNearIndex {
  std::uint8_t index = 0;
  float error = 0;
};

// The freedom a lossy picture gives its coder: pixels may show near shades where that lets a
// code cover more pixels, as long as the errors of each window of pixels stay within its
// budget. The per-shade bound (which indices a set holds) keeps every pixel near its colour;
// the window budget keeps a patch of them from turning noisy.
struct GifShading {
  // The most near shades the coder weighs for a pixel.
  static constexpr std::size_t kMostShades = 6;
  // The near shades of each set, least error first.
  std::vector<std::vector<GifNearIndex>> sets;
  // Per window, the error its pixels may add together.
  std::vector<float> budgets;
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
// steps ahead), so that the pictures cost fewer codes. With shading, a pixel takes a near
// shade only when that lets the dictionary follow further than any exact choice, and only
// while its window's budget lasts. This follows giflib's coder step by step (12-bit codes, the
// dictionary cleared when full), so that the byte count is what giflib writes for these
// indices. Holds a 2 MiB dictionary, reused from picture to picture.
class GifLzwPlanner {
 public:
  GifLzwPlanner();

  // `codeBits` is the picture's starting code size (2 to 8); every index offered (near shades
  // too) must be below 2^codeBits. `shading`, when given, must hold every set and window the
  // pixels name.
  GifLzwPlan Plan(std::span<const GifPixelChoice> pixels, int codeBits,
                  const GifShading* shading = nullptr);

 private:
  // An index a pixel may take, and its error (0 for first and second).
  struct Option {
    int index;
    float error;
  };
  using Options = std::array<Option, 2 + GifShading::kMostShades>;
  // The pixel's options, exact ones first (`preferred` leads when it is one of them), near
  // ones only while its window's budget covers them; gives their count.
  int OptionsOf(const GifPixelChoice& p, int preferred, Options& out) const;
  void ClearDictionary();
  // How many pixels from `from` on the dictionary follows below `code`, taking any option of
  // each pixel; spends `budget` steps at most.
  int Reach(std::span<const GifPixelChoice> pixels, int code, std::size_t from, int& budget) const;

  // The code of (string code, next index), 0 when absent: codes in use are never 0.
  std::vector<std::uint16_t> next_;
  std::vector<std::uint32_t> used_;
  // During Plan: the shading and what is left of each window's budget.
  const GifShading* shading_ = nullptr;
  std::vector<float> left_;
};

}  // namespace tesselink
