/*
 * Tests RenderFrames, which turns captured frames into the output frames the player shows. Each
 * frame is decoded, the cursor is drawn at its smoothed sub-step places, the picture is shrunk by
 * the divisor and reduced to 15-bit colour. Consecutive equal pictures are joined and very short
 * frames pass their time on. Each result goes to a callback with start and duration in ms at the
 * chosen speed, and PlanRender must predict the same total. Reference rebuilds the expected
 * pictures step by step for comparison.
 */
#include "generator/frame_renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "generator/cursor_smoothing.hpp"
#include "generator/generation_settings.hpp"
#include "generator/sheet_encoder.hpp"
#include "model/cursor_overlay.hpp"
#include "model/drawing.hpp"
#include "model/png_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

struct Given {
  PixelImage picture;
  std::int64_t start = 0;
  std::int64_t duration = 0;
};

TScreenshot Frame(const PixelImage& picture, std::int32_t dur) {
  TScreenshot frame;
  frame.Im = PictureBytes(EncodePng(picture));
  frame.CurType = "None";
  frame.Dur = dur;
  return frame;
}

// Distinct pictures by a shade that survives the 15-bit reduction.
PixelImage Shade(int k) {
  // 15-bit colour keeps 5 bits per channel, so red shades 8 apart stay distinct after the
  // reduction.
  return SolidImage(8, 6, Opaque(static_cast<std::uint8_t>(8 * k), 40, 200));
}

std::vector<Given> Render(const std::vector<TScreenshot>& frames, RenderSettings settings) {
  std::vector<Given> given;
  RenderFrames(frames, settings, [&given](const RenderedFrame& frame) {
    given.push_back({frame.picture, frame.startMs, frame.durationMs});
  });
  return given;
}

struct Timing {
  std::int64_t start;
  std::int64_t duration;
  bool operator==(const Timing&) const = default;
};
std::vector<Timing> Timings(const std::vector<Given>& given) {
  std::vector<Timing> timings;
  for (const Given& g : given) timings.push_back({g.start, g.duration});
  return timings;
}

TEST(RenderFrames, TimesAreThePlayersAtTheChosenSpeedAndTheTotalIsKept) {
  struct Case {
    std::string speed;
    std::vector<std::int32_t> durations;
    std::vector<Timing> expected;
  };
  // Times are divided by the speed, so at 0.4 the 300 ms frame lasts 750 ms. At 3.0 the ends fall
  // at 100 / 3 = 33.3 and 200 / 3 = 66.7, which round to 33 and 67, so the second frame gets 34
  // ms.
  const std::vector<Case> cases = {
      {"1.0", {300, 500, 200}, {{0, 300}, {300, 500}, {800, 200}}},
      {"2.0", {300, 500, 200}, {{0, 150}, {150, 250}, {400, 100}}},
      {"0.4", {300, 500, 200}, {{0, 750}, {750, 1250}, {2000, 500}}},
      // Each end is rounded, not each length: 1000 ms at 3x is 333 ms, not 3 x 111.
      {"3.0",
       {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
       {{0, 33},
        {33, 34},
        {67, 33},
        {100, 33},
        {133, 34},
        {167, 33},
        {200, 33},
        {233, 34},
        {267, 33},
        {300, 33}}},
  };
  for (const Case& c : cases) {
    std::vector<TScreenshot> frames;
    for (std::size_t i = 0; i < c.durations.size(); ++i)
      frames.push_back(Frame(Shade(static_cast<int>(i)), c.durations[i]));
    RenderSettings settings;
    settings.speedText = c.speed;
    EXPECT_EQ(Timings(Render(frames, settings)), c.expected) << c.speed;
    // The planned total has to match the end of the last rendered frame.
    EXPECT_EQ(PlanRender(frames, settings).totalMs,
              c.expected.back().start + c.expected.back().duration)
        << c.speed;
  }
}

TEST(RenderFrames, JoinsEqualPicturesAndGivesShortOnesTimeToTheNext) {
  struct Case {
    std::string name;
    std::vector<std::pair<int, std::int32_t>> frames;  // shade, duration
    std::vector<int> shades;
    std::vector<Timing> expected;
  };
  // With a 20 ms minimum, shade 1's 10 ms goes to shade 2, which then starts at 0 and lasts 110
  // ms. Shade 3's 5 ms likewise turns shade 4 into 105 ms. A short last frame instead takes what
  // it lacks from the one before: 100 - 10 = 90 and 10 + 10 = 20. A lone frame with no time is
  // raised to the 20 ms minimum.
  const std::vector<Case> cases = {
      {"equal pictures once, with their times added",
       {{1, 100}, {1, 200}, {2, 50}, {1, 70}},
       {1, 2, 1},
       {{0, 300}, {300, 50}, {350, 70}}},
      {"a short picture's time goes to the next, which starts earlier",
       {{1, 10}, {2, 100}, {3, 5}, {4, 100}},
       {2, 4},
       {{0, 110}, {110, 105}}},
      {"a short picture between equal ones vanishes and joins them",
       {{1, 100}, {2, 5}, {1, 100}},
       {1},
       {{0, 205}}},
      {"a short last picture stays, with time from the one before",
       {{1, 100}, {2, 10}},
       {1, 2},
       {{0, 90}, {90, 20}}},
      {"a short last picture after a short one shows over both",
       {{1, 15}, {2, 10}},
       {2},
       {{0, 25}}},
      {"a lone picture of no time gets the shortest", {{1, 0}}, {1}, {{0, 20}}},
  };
  for (const Case& c : cases) {
    std::vector<TScreenshot> frames;
    for (const auto& [shade, duration] : c.frames) frames.push_back(Frame(Shade(shade), duration));
    RenderSettings settings;
    // Smoothing 0 gives no sub-steps, so every captured frame maps to at most one output picture.
    settings.smoothing = 0;
    settings.minimumFrameMs = 20;
    const std::vector<Given> given = Render(frames, settings);
    EXPECT_EQ(Timings(given), c.expected) << c.name;
    ASSERT_EQ(given.size(), c.shades.size()) << c.name;
    for (std::size_t i = 0; i < given.size(); ++i) {
      PixelImage expected = Shade(c.shades[i]);
      // The rendered pictures are reduced, so the expected shade is reduced the same way.
      ReduceToFifteenBits(expected);
      EXPECT_EQ(given[i].picture, expected) << c.name << ", picture " << i;
    }
  }
}

// The slow way, as the web animation's pipeline makes a frame: the picture as decoded, the
// cursor drawn at its sub-step's place, the whole picture shrunk, then every pixel reduced to
// 15-bit colour.
PixelImage Reference(const TScreenshot& frame, const TScreenshot* next, int j, int n, int divisor) {
  PixelImage picture = DecodePng(frame.Im);
  const CursorPosition at = SmoothedCursor(frame, next, j, n);
  DrawCursorOnPicture(picture, frame, at.x, at.y);
  if (divisor > 1) {
    // The integer division drops the remainder: at 1/7 the 120 x 90 picture becomes 17 x 12.
    PixelImage small(picture.Width() / divisor, picture.Height() / divisor);
    StretchDraw(small, Rect{0, 0, small.Width(), small.Height()}, picture);
    picture = std::move(small);
  }
  ReduceToFifteenBits(picture);
  return picture;
}

TEST(RenderFrames, PicturesAreTheViewersWithTheCursorAtItsSmoothedPlaces) {
  // Colours that the reduction changes, and a cursor whose blended edges it changes too.
  PixelImage gradient(120, 90);
  // The channel values 2x + 1 and 3y + 2 are mostly not multiples of 8, so the reduction changes
  // them.
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 120; ++x)
      gradient.SetPixel(
          x, y,
          Opaque(static_cast<std::uint8_t>(2 * x + 1), static_cast<std::uint8_t>(3 * y + 2), 77));
  }
  std::vector<TScreenshot> frames = {Frame(gradient, 160), Frame(gradient, 160),
                                     Frame(gradient, 200)};
  frames[0].CurType = "Arrow";
  frames[0].CurX = -20;  // partly outside the picture
  frames[0].CurY = 10;
  frames[1].CurType = "Link";
  frames[1].CurX = 70;
  frames[1].CurY = 40;
  frames[1].Down = true;
  frames[2].CurType = "Link";
  frames[2].CurX = 70;
  frames[2].CurY = 40;
  frames[2].Down = true;

  // As recorded, and shrunk by a divisor that splits the picture evenly and by one that does
  // not (blocks of 7 and 8 pixels), the cursor near the edge and inside.
  for (const int divisor : {1, 2, 7}) {
    std::vector<PixelImage> expected;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // A frame with no sub-steps still produces one picture, hence at least one pass of the inner
      // loop.
      const int n = SubStepCount(frames, i, kDefaultSmoothing);
      for (int j = 0; j < std::max(n, 1); ++j)
        expected.push_back(
            Reference(frames[i], i + 1 < frames.size() ? &frames[i + 1] : nullptr, j, n, divisor));
    }
    ASSERT_GT(expected.size(), 3u);  // the move has sub-steps
    RenderSettings settings;
    settings.scaleDivisor = divisor;
    const std::vector<Given> given = Render(frames, settings);
    // The last two captured frames look the same: one picture.
    ASSERT_EQ(given.size(), expected.size() - 1) << divisor;
    // Each rendered picture must equal its slow reference exactly, pixel for pixel.
    for (std::size_t k = 0; k < given.size(); ++k)
      EXPECT_EQ(given[k].picture, expected[k]) << "1/" << divisor << " picture " << k;
  }
}

TEST(RenderFrames, AFrameThatCannotBeReadIsNamed) {
  std::vector<TScreenshot> frames = {Frame(Shade(1), 100), Frame(Shade(2), 100),
                                     Frame(SolidImage(9, 6, Opaque(1, 2, 3)), 100)};
  // These three bytes are not a PNG, so decoding frame 2 fails.
  frames[1].Im = PictureBytes(std::vector<std::uint8_t>{'n', 'o', 't'});
  const auto message = [&frames] {
    try {
      Render(frames, RenderSettings{});
    } catch (const GenerationError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message().find("Frame 2"), std::string::npos) << message();
  frames[1] = Frame(Shade(2), 100);
  // Once frame 2 is valid, the 9 x 6 third frame no longer matches the first frame's 8 x 6, and
  // the message names its size.
  EXPECT_NE(message().find("Frame 3: the picture is 9 x 6"), std::string::npos) << message();
}

}  // namespace
}  // namespace tesselink
