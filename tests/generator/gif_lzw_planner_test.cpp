#include "generator/gif_lzw_planner.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tesselink {
namespace {

// The bytes giflib writes for a picture of these indices: from the starting code size to the
// empty sub-block that ends it.
std::size_t GiflibPictureBytes(std::vector<std::uint8_t> indices, int codeBits, int width) {
  std::vector<std::uint8_t> out;
  const auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  std::vector<GifColorType> colours(std::size_t{1} << codeBits);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  const int height = static_cast<int>(indices.size()) / width;
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  // The picture's descriptor: its separator, place, size and flags.
  const std::size_t start = out.size() + 10;
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
  for (int y = 0; y < height; ++y)
    EXPECT_EQ(EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width),
              GIF_OK);
  const std::size_t written = out.size() - start;
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return written;
}

// Pictures of runs and noise, some pixels free to take a second index: the plan keeps every
// fixed pixel, gives each free pixel one of its two indices, and says exactly the bytes giflib
// writes, through dictionary clears (the large noisy ones) and every code size.
TEST(GifLzwPlanner, ChoosesAllowedIndicesAndCountsGiflibsBytes) {
  std::mt19937 random(7);
  GifLzwPlanner planner;
  for (const int codeBits : {2, 5, 8}) {
    for (const int width : {1, 37, 300}) {
      for (const int freeShare : {0, 50, 90}) {
        const int height = 40;
        std::vector<GifPixelChoice> pixels(static_cast<std::size_t>(width) * height);
        std::uint8_t run = 1;
        for (GifPixelChoice& p : pixels) {
          if (random() % 8 == 0) run = static_cast<std::uint8_t>(random() % (1u << codeBits));
          const auto noise = static_cast<std::uint8_t>(random() % (1u << codeBits));
          p.first = p.second = random() % 3 == 0 ? noise : run;
          if (static_cast<int>(random() % 100) < freeShare) p.first = 0;
        }
        const std::string where = std::to_string(codeBits) + " bits, " + std::to_string(width) +
                                  " wide, " + std::to_string(freeShare) + "% free";
        const GifLzwPlan plan = planner.Plan(pixels, codeBits);
        ASSERT_EQ(plan.indices.size(), pixels.size()) << where;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
          ASSERT_TRUE(plan.indices[i] == pixels[i].first || plan.indices[i] == pixels[i].second)
              << where << ", pixel " << i;
        }
        EXPECT_EQ(plan.bytes, GiflibPictureBytes(plan.indices, codeBits, width)) << where;
      }
    }
  }
}

// Free pixels between runs of one index are given that index, which the dictionary holds: a
// line that alternates between fixed and free pixels costs what a line of one index costs.
TEST(GifLzwPlanner, FreePixelsContinueTheRunsTheDictionaryHolds) {
  GifLzwPlanner planner;
  std::vector<GifPixelChoice> alternating(4000);
  std::vector<GifPixelChoice> plain(4000, GifPixelChoice{3, 3});
  for (std::size_t i = 0; i < alternating.size(); ++i)
    alternating[i] = i % 2 == 0 ? GifPixelChoice{3, 3} : GifPixelChoice{0, 3};
  const GifLzwPlan free = planner.Plan(alternating, 4);
  EXPECT_EQ(free.indices, std::vector<std::uint8_t>(4000, 3));
  EXPECT_EQ(free.bytes, planner.Plan(plain, 4).bytes);
}

// Pictures of noise among runs where pixels have near shades (one set for all pixels of a
// value: the next values up and down, dearer the further) and windows of 50 pixels with
// budgets from none to plenty: the plan gives every pixel one of its own or near indices,
// keeps each window's error within its budget, says exactly the bytes giflib writes, costs
// what the exact plan costs without budget and much less with plenty.
TEST(GifLzwPlanner, NearShadesStayWithinTheirBoundsAndBudgets) {
  std::mt19937 random(11);
  GifLzwPlanner planner;
  constexpr int kCodeBits = 6;
  constexpr int kValues = 1 << kCodeBits;
  constexpr std::size_t kWindowPixels = 50;
  GifShading shading;
  for (int v = 0; v < kValues; ++v) {
    std::vector<GifNearIndex> near;
    for (const int d : {1, -1, 2, -2}) {
      if (v + d >= 0 && v + d < kValues)
        near.push_back(GifNearIndex{static_cast<std::uint8_t>(v + d), float(d * d)});
    }
    shading.sets.push_back(near);
  }
  for (const int width : {1, 61, 400}) {
    const int height = 30;
    std::vector<GifPixelChoice> pixels(static_cast<std::size_t>(width) * height);
    int run = 5;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (random() % 10 == 0) run = static_cast<int>(random() % kValues);
      const int value = random() % 3 == 0 ? static_cast<int>(random() % kValues) : run;
      GifPixelChoice& p = pixels[i];
      p.first = p.second = static_cast<std::uint8_t>(value);
      // A few pixels stay free, as unchanged ones are, and take no shades.
      if (random() % 10 == 0)
        p.first = 0;
      else
        p.shades = static_cast<std::uint16_t>(value + 1);
      p.window = static_cast<std::uint32_t>(i / kWindowPixels);
    }
    const std::size_t windows = (pixels.size() + kWindowPixels - 1) / kWindowPixels;
    const std::size_t exactBytes = planner.Plan(pixels, kCodeBits).bytes;
    std::size_t plentyBytes = exactBytes;
    for (const float budget : {0.0f, 3.0f, 20.0f, 1e9f}) {
      const std::string where = std::to_string(width) + " wide, budget " + std::to_string(budget);
      shading.budgets.assign(windows, budget);
      const GifLzwPlan plan = planner.Plan(pixels, kCodeBits, &shading);
      std::vector<float> spent(windows, 0);
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        const GifPixelChoice& p = pixels[i];
        const int chosen = plan.indices[i];
        if (chosen == p.first || chosen == p.second) continue;
        ASSERT_NE(p.shades, 0) << where << ", pixel " << i;
        const auto& near = shading.sets[p.shades - 1];
        const auto found = std::find_if(near.begin(), near.end(),
                                        [&](const GifNearIndex& n) { return n.index == chosen; });
        ASSERT_NE(found, near.end()) << where << ", pixel " << i << " took " << chosen;
        spent[p.window] += found->error;
      }
      for (std::size_t w = 0; w < windows; ++w)
        ASSERT_LE(spent[w], budget) << where << ", window " << w;
      EXPECT_EQ(plan.bytes, GiflibPictureBytes(plan.indices, kCodeBits, width)) << where;
      if (budget == 0) {
        EXPECT_EQ(plan.bytes, exactBytes) << where;
      }
      plentyBytes = plan.bytes;
    }
    // With budget to spare the shades pay: fewer codes for the noise.
    if (width > 1) {
      EXPECT_LT(plentyBytes, exactBytes * 9 / 10) << width << " wide";
    }
  }
}

}  // namespace
}  // namespace tesselink
