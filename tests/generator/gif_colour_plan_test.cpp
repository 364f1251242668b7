#include "generator/gif_colour_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "generator/gif_colour_tolerance.hpp"
#include "generator/pixel_rows.hpp"
#include "generator/sheet_encoder.hpp"

namespace tesselink {
namespace {

// A 15-bit colour from its 5-bit channels, as the rendered pictures hold them.
Colour Shade(int r, int g, int b) {
  const auto widen = [](int v) { return WidenFiveBit(static_cast<std::uint8_t>(v)); };
  return Colour{widen(r), widen(g), widen(b), 255};
}

// Pictures of 32 x 32 on a background; each paints `count` pixels with one colour from pixel
// `first` on (in rows), over the picture before.
struct Paint {
  Colour colour;
  int count;
  int first = 0;
};
GifColourSurvey Survey(const Colour& background, const std::vector<Paint>& paints) {
  PixelImage picture(32, 32);
  picture.Fill(background);
  GifColourSurvey survey;
  survey.Add(picture);
  for (const Paint& paint : paints) {
    for (int i = paint.first; i < paint.first + paint.count; ++i)
      picture.SetPixel(i % 32, i / 32, paint.colour);
    survey.Add(picture);
  }
  survey.Finish();
  return survey;
}

TEST(GifColourPlan, ColoursThatFitAreAllTakenThoseDrawnByMostPicturesFirst) {
  const Colour background = Shade(0, 0, 0);
  const Colour brief = Shade(31, 0, 0);
  const Colour lasting = Shade(0, 31, 0);
  const Colour pointer = Shade(31, 31, 31);
  // `brief` covers 40 pixels for one picture, then `lasting` them to the end; `pointer`, a
  // few pixels seen least, is drawn by three pictures, `lasting` by two (the last adds a
  // pixel), `brief` and the background by one each.
  const GifColourSurvey survey = Survey(background, {{brief, 40},
                                                     {lasting, 40},
                                                     {pointer, 4, 500},
                                                     {pointer, 4, 600},
                                                     {pointer, 4, 700},
                                                     {lasting, 41}});
  EXPECT_EQ(survey.DistinctColours(), 4U);
  // Among colours drawn by as many pictures, the most seen first: the background's
  // thousand pixels for all seven pictures before `brief`'s 40 for one.
  EXPECT_EQ(survey.PlanTable(8, 1),
            (std::vector<std::uint32_t>{PixelWord(pointer), PixelWord(lasting),
                                        PixelWord(background), PixelWord(brief)}));
}

// Four pictures of 1,024 pixels: `brief` shows 40 of them in one, `lasting` 40 in two.
TEST(GifColourPlan, TheMissedShareCountsPixelsTimesPicturesInColoursTheTableLacks) {
  const Colour background = Shade(0, 0, 0);
  const Colour brief = Shade(31, 0, 0);
  const Colour lasting = Shade(0, 31, 0);
  const GifColourSurvey survey = Survey(background, {{brief, 40}, {lasting, 40}, {lasting, 40}});
  EXPECT_EQ(survey.MissedShare({PixelWord(background), PixelWord(lasting), PixelWord(brief)}), 0);
  EXPECT_DOUBLE_EQ(survey.MissedShare({PixelWord(background), PixelWord(lasting)}), 40.0 / 4096);
  EXPECT_DOUBLE_EQ(survey.MissedShare({PixelWord(background)}), 120.0 / 4096);
}

TEST(GifColourPlan, AColourThatStaysOnScreenWinsOverOneDrawnInMorePixelsForAMoment) {
  const Colour background = Shade(0, 0, 0);
  const Colour brief = Shade(31, 0, 0);
  const Colour lasting = Shade(0, 31, 0);
  // `lasting` is drawn once, 60 pixels for all 11 pictures; `brief` five times, 100 pixels for
  // one picture each time.
  std::vector<Paint> paints = {{lasting, 60, 200}};
  for (int i = 0; i < 5; ++i) paints.insert(paints.end(), {{brief, 100}, {background, 100}});
  const GifColourSurvey survey = Survey(background, paints);
  // Far apart: no colour covers another, the table takes the most seen.
  EXPECT_EQ(survey.PlanTable(2, 1),
            (std::vector<std::uint32_t>{PixelWord(background), PixelWord(lasting)}));
}

TEST(GifColourPlan, TooManyColoursKeepTheMostSeenExactAndEveryOtherWithinTheSteps) {
  const Colour background = Shade(10, 10, 10);
  // Three families of shades one step apart, each drawn less than the one before.
  const std::vector<Paint> paints = {
      {Shade(20, 5, 5), 50}, {Shade(21, 5, 5), 48},  {Shade(20, 6, 5), 46},  {Shade(5, 20, 5), 40},
      {Shade(5, 21, 5), 38}, {Shade(5, 20, 6), 36},  {Shade(5, 5, 20), 30},  {Shade(5, 5, 21), 28},
      {Shade(6, 5, 20), 26}, {Shade(12, 12, 12), 1}, {Shade(11, 10, 10), 1},
  };
  const GifColourSurvey survey = Survey(background, paints);
  ASSERT_EQ(survey.DistinctColours(), 12U);
  // Five cover them all: the background and the families' most seen, and the rare far shade.
  for (const int capacity : {5, 7, 10}) {
    const std::vector<std::uint32_t> table = survey.PlanTable(capacity, 1);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(capacity));
    // The background is seen most: exact, and first.
    EXPECT_EQ(table.front(), PixelWord(background));
    const auto held = [&](const Colour& c) {
      return std::find(table.begin(), table.end(), PixelWord(c)) != table.end();
    };
    const auto near = [&](const Colour& c) {
      return std::any_of(table.begin(), table.end(), [&](std::uint32_t w) {
        return WithinSteps(c, std::bit_cast<Colour>(w), 1);
      });
    };
    EXPECT_TRUE(near(background));
    for (const Paint& paint : paints) EXPECT_TRUE(near(paint.colour)) << capacity;
    // With room for more, the most seen shades are taken as they are.
    if (capacity >= 7) {
      EXPECT_TRUE(held(Shade(20, 5, 5)));
      EXPECT_TRUE(held(Shade(21, 5, 5)));
    }
  }
}

TEST(GifColourTolerance, QualitySetsTheStepsAndTheErrorIsLuma) {
  EXPECT_EQ(ToleranceForQuality(100).steps, 0);
  EXPECT_EQ(ToleranceForQuality(90).steps, 1);
  EXPECT_EQ(ToleranceForQuality(79).steps, 2);
  EXPECT_GT(ToleranceForQuality(90).bytesPerError, ToleranceForQuality(50).bytesPerError);
  EXPECT_TRUE(WithinSteps(Shade(5, 5, 5), Shade(6, 4, 5), 1));
  EXPECT_FALSE(WithinSteps(Shade(5, 5, 5), Shade(7, 5, 5), 1));
  // A step of green moves luma most, one of blue least.
  EXPECT_GT(LumaError(Shade(5, 5, 5), Shade(5, 6, 5)), LumaError(Shade(5, 5, 5), Shade(6, 5, 5)));
  EXPECT_GT(LumaError(Shade(5, 5, 5), Shade(6, 5, 5)), LumaError(Shade(5, 5, 5), Shade(5, 5, 6)));
  EXPECT_EQ(LumaError(Shade(5, 5, 5), Shade(5, 5, 5)), 0.0);
  EXPECT_EQ(ToleranceForQuality(100).windowLoss, 0.0);
  EXPECT_GT(ToleranceForQuality(90).windowLoss, 0.0);
  EXPECT_GT(ToleranceForQuality(50).windowLoss, ToleranceForQuality(90).windowLoss);
}

// SSIM of two 8 x 8 windows of luma, as the benchmark and the export tests measure it.
double WindowSsim(const std::vector<double>& x, const std::vector<double>& y) {
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (const double a : v) sum += a;
    return sum / static_cast<double>(v.size());
  };
  const double mx = mean(x);
  const double my = mean(y);
  double vx = 0, vy = 0, cov = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    vx += (x[i] - mx) * (x[i] - mx);
    vy += (y[i] - my) * (y[i] - my);
    cov += (x[i] - mx) * (y[i] - my);
  }
  vx /= 64;
  vy /= 64;
  cov /= 64;
  const double c1 = (0.01 * 255) * (0.01 * 255);
  const double c2 = (0.03 * 255) * (0.03 * 255);
  return ((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2));
}

// A window given as much error as its budget allows, as noise of both signs, loses about the
// SSIM the budget was for: on a flat window, which shows little noise plainly, and on one of
// text's two levels, which hides much more.
TEST(GifColourTolerance, AWindowsErrorBudgetCostsTheSsimItIsFor) {
  constexpr double kLoss = 0.003;
  for (const auto& [dark, light] : {std::pair{200.0, 200.0}, std::pair{30.0, 220.0}}) {
    std::vector<double> window(64);
    for (std::size_t i = 0; i < 64; ++i) window[i] = (i / 3) % 2 == 0 ? dark : light;
    const double mean = (dark + light) / 2;
    const double variance = (light - mean) * (light - mean);
    const double budget = WindowErrorBudget(variance, kLoss);
    std::vector<double> shown = window;
    const double step = std::sqrt(budget / 64);
    for (std::size_t i = 0; i < 64; ++i) shown[i] += i % 2 == 0 ? step : -step;
    const double lost = 1 - WindowSsim(window, shown);
    EXPECT_GT(lost, kLoss / 2) << "levels " << dark << ", " << light;
    EXPECT_LT(lost, kLoss * 2) << "levels " << dark << ", " << light;
  }
  EXPECT_GT(WindowErrorBudget(9025, kLoss), 100 * WindowErrorBudget(0, kLoss));
}

}  // namespace
}  // namespace tesselink
