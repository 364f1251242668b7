/*
 * Checks how a recorded cursor is drawn onto frame pictures and canvases. CursorTypeIndex maps a
 * cursor name to one of 14 standard 64 by 64 pictures. DrawCursorOnPicture and DrawCursorOnCanvas
 * place that box with its top-left at the given position, so the hot spot lands at box (32, 32). A
 * pressed button adds ClickMarkPicture under the cursor. "None" draws nothing, while "Undef" uses
 * the frame's own CurPic and skips kTransparentKeyColour. The last test covers the two pixel-copy
 * helpers, which clip against both pictures.
 */
#include "model/cursor_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "model/drawing.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// The frame pictures here are half transparent, so that every pixel the overlay writes shows
// up as opaque, even where the cursor itself is transparent.
constexpr Colour kBackground{40, 90, 160, 100};
constexpr int kW = 100;
constexpr int kH = 80;

// Only the cursor name and the pressed flag are set; the rest of TScreenshot keeps its defaults.
TScreenshot Frame(std::string type, bool down = false) {
  TScreenshot frame;
  frame.CurType = std::move(type);
  frame.Down = down;
  return frame;
}

// The rectangle holding every pixel that became opaque; empty when none did.
struct Written {
  int count = 0;
  Rect bounds{};
};
Written WrittenPixels(const PixelImage& picture) {
  Written w;
  // The bounds start inverted, left and top at the far edges, right and bottom at 0, so the first
  // opaque pixel sets all four.
  w.bounds = {picture.Width(), picture.Height(), 0, 0};
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.Row(y)[x].a != 255) continue;
      ++w.count;
      w.bounds = {std::min(w.bounds.left, x), std::min(w.bounds.top, y),
                  std::max(w.bounds.right, x + 1), std::max(w.bounds.bottom, y + 1)};
    }
  }
  if (w.count == 0) w.bounds = {};
  return w;
}

// Unlike WrittenPixels, this counts any pixel with some alpha, and it keeps the inverted rectangle
// for a blank picture.
Rect OpaqueBounds(const PixelImage& picture) {
  Rect r{picture.Width(), picture.Height(), 0, 0};
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.Row(y)[x].a == 0) continue;
      r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
           std::max(r.bottom, y + 1)};
    }
  }
  return r;
}

// A loose range, so that soft edges and blending with the picture below still count as the mark's
// colour.
bool IsOrange(Colour c) {
  return c.r > 200 && c.g > 90 && c.g < 180 && c.b < 60;
}

TEST(CursorTypeIndex, MatchesNamesWithoutRegardToCase) {
  const struct {
    const char* name;
    int index;
  } cases[] = {{"Arrow", 0}, {"Select", 1}, {"Busy", 2},  {"NWSE", 5},    {"nesw", 6},
               {"Move", 9},  {"Ko", 10},    {"Link", 11}, {"link", 11},   {"LINK", 11},
               {"Help", 13}, {"None", 0},   {"Undef", 0}, {"Pointer", 0}, {"", 0}};
  // Case is ignored. None, Undef, unknown and empty names all give 0, the same index as Arrow.
  for (const auto& c : cases) EXPECT_EQ(CursorTypeIndex(c.name), c.index) << c.name;
}

TEST(CursorPictures, CrossUpAndHelpShowThePlainArrowAndTheOthersDiffer) {
  // Indices 3, 4 and 13 share the arrow picture. The eleven others are compared pairwise, each
  // unordered pair once.
  EXPECT_EQ(StandardCursorPicture(3), StandardCursorPicture(0));
  EXPECT_EQ(StandardCursorPicture(4), StandardCursorPicture(0));
  EXPECT_EQ(StandardCursorPicture(13), StandardCursorPicture(0));
  const int distinct[] = {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const int a : distinct) {
    for (const int b : distinct) {
      if (a < b) {
        EXPECT_NE(StandardCursorPicture(a), StandardCursorPicture(b)) << a << " " << b;
      }
    }
  }
  // Valid indices run from 0 to 13, and values past either end throw.
  EXPECT_THROW((void)StandardCursorPicture(14), std::out_of_range);
  EXPECT_THROW((void)StandardCursorPicture(-1), std::out_of_range);
}

TEST(CursorPictures, AreOutlinedAntiAliasedAndAtMost32PixelsAroundTheHotSpot) {
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    const PixelImage& cursor = StandardCursorPicture(i);
    ASSERT_EQ(cursor.Width(), 64);
    ASSERT_EQ(cursor.Height(), 64);
    const Rect bounds = OpaqueBounds(cursor);
    EXPECT_LE(bounds.Width(), 32);
    EXPECT_LE(bounds.Height(), 32);
    // The hot spot is pixel (32, 32), so the opaque part must contain it and span at most 32
    // pixels each way.
    EXPECT_TRUE(bounds.left <= 32 && 32 < bounds.right && bounds.top <= 32 && 32 < bounds.bottom);
    bool black = false, white = false, soft = false;
    for (const Colour c : cursor.Pixels()) {
      black |= c.a == 255 && c.r < 40 && c.g < 40 && c.b < 40;
      white |= c.a == 255 && c.r > 215 && c.g > 215 && c.b > 215;
      soft |= c.a > 0 && c.a < 255;
    }
    // Each picture needs an opaque near-black pixel, an opaque near-white pixel and a partly
    // transparent one.
    EXPECT_TRUE(black && white && soft);
  }
}

TEST(CursorPictures, HotSpotsLieOnTheTipTheCentreAndTheFingertip) {
  // Pointers start at the hot spot: nothing above it or to its left.
  for (const int i : {0, 12}) {
    const PixelImage& arrow = StandardCursorPicture(i);
    EXPECT_GT(arrow.Pixel(32, 32).a, 0) << i;
    EXPECT_EQ(OpaqueBounds(arrow).left, 32) << i;
    EXPECT_EQ(OpaqueBounds(arrow).top, 32) << i;
  }
  // Symmetric cursors are centred on it.
  for (const int i : {1, 2, 5, 6, 7, 8, 9, 10}) {
    const Rect r = OpaqueBounds(StandardCursorPicture(i));
    // A half-open span centred on pixel 32 gives (left + right) / 2 = 32.5. For example, columns
    // 20 to 44 (right = 45) give 32.5 exactly, and one more column gives 33, still within the
    // tolerance.
    EXPECT_NEAR((r.left + r.right) / 2.0, 32.5, 1.0) << i;
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 32.5, 1.0) << i;
  }
  // The hand's fingertip touches it from below.
  const PixelImage& hand = StandardCursorPicture(11);
  EXPECT_GT(hand.Pixel(32, 32).a, 0);
  EXPECT_EQ(OpaqueBounds(hand).top, 32);
}

TEST(CursorPictures, ClickMarkIsASoftOrangeDiscAbout18PixelsAcross) {
  const PixelImage& mark = ClickMarkPicture();
  ASSERT_EQ(mark.Width(), 24);
  ASSERT_EQ(mark.Height(), 24);
  EXPECT_TRUE(IsOrange(mark.Pixel(12, 12)));
  EXPECT_EQ(mark.Pixel(12, 12).a, 255);
  // The corners and the middles of the top and left edges must be fully transparent.
  for (const auto& [x, y] : {std::pair{0, 0}, {23, 0}, {0, 23}, {23, 23}, {12, 0}, {0, 12}}) {
    EXPECT_EQ(mark.Pixel(x, y).a, 0) << x << "," << y;
  }
  int across = 0;
  bool soft = false;
  for (int x = 0; x < 24; ++x) {
    // Pixels of the middle row at half alpha or more measure the disc's width.
    across += mark.Pixel(x, 12).a >= 128;
    soft |= mark.Pixel(x, 12).a > 0 && mark.Pixel(x, 12).a < 255;
  }
  EXPECT_GE(across, 17);
  EXPECT_LE(across, 19);
  EXPECT_TRUE(soft);
}

TEST(DrawCursorOnPicture, WritesOnlyThePartOfTheBoxInsideThePicture) {
  const struct {
    int x, y;
    Rect written;
  } cases[] = {
      {20, 8, {20, 8, 84, 72}},
      {-10, -20, {0, 0, 54, 44}},
      {-63, 10, {0, 10, 1, 74}},
      {-64, 10, {}},
      {kW - 1, 10, {kW - 1, 10, kW, 74}},
      {kW, 10, {}},
      {10, -63, {10, 0, 74, 1}},
      {10, -64, {}},
      {10, kH - 1, {10, kH - 1, 74, kH}},
      {10, kH, {}},
      {kW - 30, kH - 20, {kW - 30, kH - 20, kW, kH}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    PixelImage picture = SolidImage(kW, kH, kBackground);
    DrawCursorOnPicture(picture, Frame("Arrow", true), c.x, c.y);
    const Written w = WrittenPixels(picture);
    // The box covers 64 columns and rows from (x, y), so (-10, -20) leaves picture columns 0 to 53
    // and rows 0 to 43; at -63 one column remains, and at -64 none. Every overlapping pixel turns
    // opaque, transparent cursor parts included, so the count equals the area.
    EXPECT_EQ(w.bounds, c.written);
    EXPECT_EQ(w.count, c.written.Width() * c.written.Height());
  }
}

TEST(DrawCursorOnPicture, BoxColumnsLandWhereTheyBelong) {
  // At x = -63 column 0 receives the box's last column; at x = W - 1 the last column receives
  // the box's first. A cursor whose own picture is solid in those columns shows which is which.
  TScreenshot frame = Frame("Undef");
  PixelImage own = SolidImage(64, 64, kTransparentKeyColour);
  for (int y = 0; y < 64; ++y) {
    own.SetPixel(0, y, Opaque(255, 0, 0));
    own.SetPixel(63, y, Opaque(0, 255, 0));
  }
  frame.CurPic = own;
  PixelImage left = SolidImage(kW, kH, kBackground);
  DrawCursorOnPicture(left, frame, -63, 0);
  EXPECT_EQ(left.Pixel(0, 5), Opaque(0, 255, 0));
  PixelImage right = SolidImage(kW, kH, kBackground);
  DrawCursorOnPicture(right, frame, kW - 1, 0);
  EXPECT_EQ(right.Pixel(kW - 1, 5), Opaque(255, 0, 0));
}

TEST(DrawCursorOnPicture, BlendsTheCursorPictureOverThePictureWithItsHotSpotAtTheBoxCentre) {
  PixelImage picture = SolidImage(kW, kH, Opaque(40, 90, 160));
  // The lower-case name still selects picture 11. An unpressed cursor gets no mark, so the box
  // must equal the hand drawn over the same colour.
  DrawCursorOnPicture(picture, Frame("link"), 20, 8);
  PixelImage expected = SolidImage(64, 64, Opaque(40, 90, 160));
  DrawOver(expected, StandardCursorPicture(11), 0, 0);
  EXPECT_EQ(picture.Crop(20, 8, 64, 64), expected);
  EXPECT_NE(picture.Pixel(52, 40), Opaque(40, 90, 160));  // the fingertip, at the hot spot
}

TEST(DrawCursorOnPicture, NoneDrawsNothingEvenWhenClicked) {
  PixelImage picture = SolidImage(kW, kH, kBackground);
  // A pressed None cursor leaves the half-transparent background as it was: not one pixel became
  // opaque.
  DrawCursorOnPicture(picture, Frame("None", true), 20, 8);
  EXPECT_EQ(picture, SolidImage(kW, kH, kBackground));
}

TEST(DrawCursorOnPicture, UndefWithoutItsPictureGetsOnlyTheClickMark) {
  PixelImage picture = SolidImage(kW, kH, Opaque(40, 90, 160));
  DrawCursorOnPicture(picture, Frame("Undef", true), 20, 8);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The 24-pixel mark is centred on the hot spot. Box (32, 32) at (20, 8) is picture (52, 40),
      // so the mark spans columns 40 to 63 and rows 28 to 51.
      const bool inMark = x >= 40 && x < 64 && y >= 28 && y < 52;
      if (!inMark) {
        ASSERT_EQ(picture.Pixel(x, y), Opaque(40, 90, 160)) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(IsOrange(picture.Pixel(52, 40)));

  PixelImage unclicked = SolidImage(kW, kH, Opaque(40, 90, 160));
  // With no press and no own picture there is nothing to draw.
  DrawCursorOnPicture(unclicked, Frame("Undef"), 20, 8);
  EXPECT_EQ(unclicked, SolidImage(kW, kH, Opaque(40, 90, 160)));
}

TEST(DrawCursorOnPicture, UndefCopiesItsOwnPictureLeavingOutTheKeyColour) {
  TScreenshot frame = Frame("Undef");
  PixelImage own = SolidImage(64, 64, kTransparentKeyColour);
  own.SetPixel(32, 32, Colour{200, 10, 10, 0});  // alpha of the own picture does not matter
  frame.CurPic = own;
  PixelImage picture = SolidImage(kW, kH, Opaque(40, 90, 160));
  DrawCursorOnPicture(picture, frame, 20, 8);
  // The colour arrives opaque although its alpha was 0. Restoring that one pixel must give back
  // the untouched picture, which shows every key-coloured pixel was skipped.
  EXPECT_EQ(picture.Pixel(52, 40), Opaque(200, 10, 10));
  picture.SetPixel(52, 40, Opaque(40, 90, 160));
  EXPECT_EQ(picture, SolidImage(kW, kH, Opaque(40, 90, 160)));
}

TEST(DrawCursorOnPicture, ClickMarkNeedsTheBoxMoreThan40PixelsInside) {
  // The mark's centre is at box (32, 32); its visible part reaches picture column or row 0
  // only when the box starts at -39 or further right/down.
  const struct {
    int x, y;
    bool drawn;
  } cases[] = {{-40, 10, false}, {-39, 10, true}, {10, -40, false}, {10, -39, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    PixelImage picture = SolidImage(kW, kH, Opaque(40, 90, 160));
    DrawCursorOnPicture(picture, Frame("Undef", true), c.x, c.y);
    bool orange = false;
    // Any changed pixel counts, since an Undef cursor without its picture draws only the mark.
    for (const Colour p : picture.Pixels()) orange |= p != Opaque(40, 90, 160);
    EXPECT_EQ(orange, c.drawn);
  }
}

TEST(DrawCursorOnPicture, DrawsTheCursorOverTheClickMark) {
  PixelImage picture = SolidImage(kW, kH, Opaque(40, 90, 160));
  DrawCursorOnPicture(picture, Frame("Arrow", true), 20, 8);
  PixelImage expected = SolidImage(64, 64, Opaque(40, 90, 160));
  // Placing the 24-pixel mark at box (20, 20) centres it on (32, 32). The arrow goes on after it
  // and covers it where they overlap.
  DrawOver(expected, ClickMarkPicture(), 20, 20);
  DrawOver(expected, StandardCursorPicture(0), 0, 0);
  EXPECT_EQ(picture.Crop(20, 8, 64, 64), expected);
}

TEST(DrawCursorOnCanvas, DrawsClickMarkThenCursorAndClipsAtTheSurface) {
  PixelImage surface(64, 64);
  // The canvas starts fully transparent, so anything drawn shows as alpha above 0.
  DrawCursorOnCanvas(surface, Frame("Link", true), 0, 0);
  EXPECT_TRUE(IsOrange(surface.Pixel(27, 28)));   // mark, above the fingertip
  EXPECT_FALSE(IsOrange(surface.Pixel(32, 34)));  // finger over the mark
  EXPECT_GT(surface.Pixel(32, 34).a, 0);

  PixelImage shifted(64, 64);
  DrawCursorOnCanvas(shifted, Frame("Link", true), -20, -20);
  // Moving the box 20 pixels up and left shifts the drawing by exactly that, and the part that
  // falls off the surface is simply missing.
  EXPECT_EQ(shifted.Crop(0, 0, 44, 44), surface.Crop(20, 20, 44, 44));

  TScreenshot own = Frame("Undef");
  PixelImage ownPicture = SolidImage(64, 64, kTransparentKeyColour);
  ownPicture.SetPixel(5, 6, Opaque(1, 2, 3));
  own.CurPic = std::move(ownPicture);
  PixelImage canvas(64, 64);
  DrawCursorOnCanvas(canvas, own, 0, 0);
  // On a canvas, too, only the pixel that differs from the key colour is drawn.
  EXPECT_EQ(canvas.Pixel(5, 6), Opaque(1, 2, 3));
  canvas.SetPixel(5, 6, Colour{});
  EXPECT_EQ(canvas, PixelImage(64, 64));
}

TEST(DrawCursor, PositionsAtTheEndsOfThe32BitRangeDrawNothing) {
  // Written this way because the literal 2147483648 does not fit an int.
  constexpr int kLow = -2147483647 - 1;
  constexpr int kHigh = 2147483647;
  for (const auto& [x, y] : {std::pair{kHigh, 0}, std::pair{0, kHigh}, std::pair{kLow, 0},
                             std::pair{0, kLow}, std::pair{kHigh - 10, kHigh - 10}}) {
    PixelImage picture = SolidImage(kW, kH, Opaque(40, 90, 160));
    // Each position puts the box wholly outside, some so near the int limits that x + 64 would not
    // fit an int; nothing may be drawn.
    DrawCursorOnPicture(picture, Frame("Arrow", true), x, y);
    EXPECT_EQ(picture, SolidImage(kW, kH, Opaque(40, 90, 160))) << x << ", " << y;
    PixelImage canvas(64, 64);
    DrawCursorOnCanvas(canvas, Frame("Arrow", true), x, y);
    EXPECT_EQ(canvas, PixelImage(64, 64)) << x << ", " << y;
  }
}

TEST(PixelCopies, SkipPixelsOutsideEitherPictureAndMakeThePictureOpaque) {
  PixelImage bitmap(4, 4);
  bitmap.Fill(Colour{9, 8, 7, 0});
  PixelImage picture = SolidImage(3, 3, Colour{1, 2, 3, 50});
  // Picture pixel (0, 0) goes to bitmap (1, 1). Bitmap (0, 0) would come from picture (-1, -1),
  // which does not exist, so it keeps its colour.
  CopyPictureToBitmap(picture, bitmap, -1, -1, 0, 0, 4, 4);
  EXPECT_EQ(bitmap.Pixel(0, 0), (Colour{9, 8, 7, 0}));
  EXPECT_EQ(bitmap.Pixel(1, 1), (Colour{1, 2, 3, 50}));  // colours and alpha pass unchanged
  EXPECT_EQ(bitmap.Pixel(3, 3), (Colour{1, 2, 3, 50}));

  PixelImage target = SolidImage(3, 3, Colour{0, 0, 0, 10});
  CopyBitmapToPicture(bitmap, target, 0, 0, -1, -1, 4, 4);
  // Bitmap (1, 1) lands on target (0, 0), and its alpha of 50 becomes 255.
  EXPECT_EQ(target.Pixel(0, 0), Opaque(1, 2, 3));
  EXPECT_EQ(target.Pixel(2, 2), Opaque(1, 2, 3));
  CopyBitmapToPicture(bitmap, target, 2, 2, 0, 0, 4, 4);  // source pixels 4, 5 do not exist
  EXPECT_EQ(target.Pixel(2, 2), Opaque(1, 2, 3));
  // Target (1, 1) comes from bitmap (3, 3), which holds the copied colour.
  EXPECT_EQ(target.Pixel(1, 1), Opaque(1, 2, 3));
}

}  // namespace
}  // namespace tesselink
