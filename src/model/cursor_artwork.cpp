/*
 * Draws the cursor pictures and the click mark from vector shapes. Each cursor is a Region built
 * from polygons, rectangles, discs and capsules. It is moved onto the hot spot of a 64 x 64
 * picture and filled by Outlined with a white body and a one-pixel black outline.
 * DrawCursorArtwork picks the drawing for each CursorShape, and some cursors combine the arrow
 * with a smaller hourglass or question mark. DrawClickMarkArtwork instead shades its disc by
 * sampling each pixel.
 */
#include "model/cursor_artwork.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/vector_shapes.hpp"

namespace tesselink {
namespace {

constexpr int kCell = 64;
constexpr Colour kBody = Opaque(255, 255, 255);
constexpr Colour kInk = Opaque(0, 0, 0);
constexpr double kOutline = 1.0;

// The hot spot pixel (32, 32): the tip of a pointer lies on its top-left corner, the centre of a
// symmetric cursor on its middle.
constexpr ShapePoint kTip{32.0, 32.0};
constexpr ShapePoint kCentre{32.5, 32.5};

void Outlined(PixelImage& picture, const Region& region) {
  FillOutlinedRegion(picture, region, kBody, kInk, kOutline);
}

// Returns a polygon whose corners are `corners` moved by `by`, so that shapes can be written
// around their own origin.
Region Shifted(const std::vector<ShapePoint>& corners, ShapePoint by) {
  std::vector<ShapePoint> moved;
  moved.reserve(corners.size());
  for (const ShapePoint& p : corners) moved.push_back({p.x + by.x, p.y + by.y});
  return Region::Polygon(std::move(moved));
}

// The classic pointer, its tip at `tip`.
Region ArrowPointer(ShapePoint tip) {
  // Corners are given with the tip at the origin, x to the right and y down; the first edge runs
  // 18 pixels straight down from the tip.
  return Shifted(
      {{0, 0}, {0, 18}, {4.3, 14.1}, {7.4, 21.3}, {10.6, 19.9}, {7.6, 13.0}, {13.0, 13.0}}, tip);
}

// A straight arrow with a head at both ends along the x axis, centred on `centre`.
Region DoubleArrow(ShapePoint centre, double halfLength, double headHalfWidth = 5.0) {
  constexpr double kHeadLength = 5.5;
  constexpr double kShaftHalfWidth = 1.6;
  const double kHeadHalfWidth = headHalfWidth;
  const double l = halfLength;
  // h is where each head meets the shaft. For halfLength 11 the heads run from x = ±5.5 to the
  // points at ±11, so the arrow is 22 pixels long, each head is 10 wide and the shaft is 3.2 wide.
  const double h = l - kHeadLength;
  return Shifted({{-l, 0},
                  {-h, -kHeadHalfWidth},
                  {-h, -kShaftHalfWidth},
                  {h, -kShaftHalfWidth},
                  {h, -kHeadHalfWidth},
                  {l, 0},
                  {h, kHeadHalfWidth},
                  {h, kShaftHalfWidth},
                  {-h, kShaftHalfWidth},
                  {-h, kHeadHalfWidth}},
                 centre);
}

// An hourglass centred on `centre`, `scale` 1 being about 14 x 22 pixels.
void DrawHourglass(PixelImage& picture, ShapePoint centre, double scale) {
  const auto at = [&](double x, double y) {
    return ShapePoint{centre.x + x * scale, centre.y + y * scale};
  };
  // The frame is the top and bottom caps, each 14 x 3 units, joined by the glass, which narrows
  // from 11 units wide to 3.2 at its waist.
  const Region frame =
      Region::Rectangle(at(-7, -11), at(7, -8))
          .Union(Region::Rectangle(at(-7, 8), at(7, 11)))
          .Union(Region::Polygon({at(-5.5, -8.5), at(5.5, -8.5), at(5.5, -5.5), at(1.6, 0),
                                  at(5.5, 5.5), at(5.5, 8.5), at(-5.5, 8.5), at(-5.5, 5.5),
                                  at(-1.6, 0), at(-5.5, -5.5)}));
  Outlined(picture, frame);
  constexpr Colour kSand = Opaque(40, 40, 40);
  // The sand is a downward-pointing triangle in the upper bulb and a heap in the lower bulb, drawn
  // in dark grey inside the white glass.
  FillRegion(picture, Region::Polygon({at(-3.2, -5.2), at(3.2, -5.2), at(0, -1.2)}), kSand);
  FillRegion(picture, Region::Polygon({at(0, 3.0), at(3.8, 7.2), at(-3.8, 7.2)}), kSand);
}

void DrawIBeam(PixelImage& picture) {
  // The stem runs from x = -2.6 to 1.6 and is centred on -0.5, so the extra half pixel in the
  // shift centres it on kCentre.
  Outlined(picture, Shifted({{-4.5, -9.5},
                             {-0.5, -8.3},
                             {3.5, -9.5},
                             {4.5, -9.5},
                             {4.5, -7.3},
                             {1.6, -7.3},
                             {1.6, 7.3},
                             {4.5, 7.3},
                             {4.5, 9.5},
                             {3.5, 9.5},
                             {-0.5, 8.3},
                             {-4.5, 9.5},
                             {-5.5, 9.5},
                             {-5.5, 7.3},
                             {-2.6, 7.3},
                             {-2.6, -7.3},
                             {-5.5, -7.3},
                             {-5.5, -9.5}},
                            {kCentre.x + 0.5, kCentre.y}));
}

void DrawCrossHair(PixelImage& picture) {
  constexpr double kArm = 10.5;
  constexpr double kHalfWidth = 1.6;
  // Two bars of 21 x 3.2 pixels cross at the middle of the hot spot pixel.
  const Region cross = Region::Rectangle({kCentre.x - kArm, kCentre.y - kHalfWidth},
                                         {kCentre.x + kArm, kCentre.y + kHalfWidth})
                           .Union(Region::Rectangle({kCentre.x - kHalfWidth, kCentre.y - kArm},
                                                    {kCentre.x + kHalfWidth, kCentre.y + kArm}));
  Outlined(picture, cross);
}

void DrawUpArrow(PixelImage& picture) {
  // The corner at x 0.5 puts the arrow tip on the middle of the hot spot pixel's top edge, at
  // (32.5, 32). The head, 14 wide, and the stem, 4.2 wide, are both centred on that x.
  Outlined(
      picture,
      Shifted({{0.5, 0}, {7.5, 8}, {2.6, 8}, {2.6, 22}, {-1.6, 22}, {-1.6, 8}, {-6.5, 8}}, kTip));
}

void DrawNotAllowed(PixelImage& picture) {
  // The ring is 3.4 pixels wide, and the 16 x 3.6 bar, turned by 45 around the centre, crosses it
  // diagonally.
  const Region ring = Region::Disc(kCentre, 10.0).Minus(Region::Disc(kCentre, 6.6));
  const Region bar =
      Region::Rectangle({kCentre.x - 8.0, kCentre.y - 1.8}, {kCentre.x + 8.0, kCentre.y + 1.8})
          .Rotated(45, kCentre);
  Outlined(picture, ring.Union(bar));
}

// A pointing hand, the tip of the index finger on the hot spot.
void DrawHand(PixelImage& picture) {
  // The hand is centred across on the middle of the hot spot, but its top lies on the hot spot's
  // top edge. The index finger's capsule ends at y 2.7 with radius 2.7, so its rounded tip reaches
  // y 32.
  const ShapePoint top{kCentre.x, kTip.y};
  const auto at = [&](double x, double y) { return ShapePoint{top.x + x, top.y + y}; };
  const Region hand = Region::Capsule(at(0, 2.7), at(0, 13), 2.7)                   // index finger
                          .Union(Region::Capsule(at(5.2, 10.6), at(5.2, 16), 2.5))  // middle finger
                          .Union(Region::Capsule(at(10.0, 11.6), at(10.0, 17), 2.4))
                          .Union(Region::Capsule(at(14.4, 13.2), at(14.4, 18), 2.2))
                          .Union(Region::Capsule(at(-7.4, 14.2), at(-2.0, 20.5), 2.6))  // thumb
                          .Union(Region::Polygon({at(-2.7, 12), at(16.6, 14), at(16.6, 21.5),
                                                  at(13.8, 27.5), at(1.4, 27.5), at(-3.8, 22.0)}));
  Outlined(picture, hand);
  // Creases between the folded fingers.
  for (const double x : {2.6, 7.6, 12.2}) {
    // Each crease sits lower by x / 5 to follow the rising line of the knuckles: at x 12.2 it runs
    // from 15.04 to 18.44 below the top.
    FillRegion(picture, Region::Capsule(at(x, 12.6 + x / 5), at(x, 16.0 + x / 5), 0.5), kInk);
  }
}

void DrawQuestionMark(PixelImage& picture, ShapePoint centre) {
  constexpr double kStroke = 1.9;
  // The hook: an arc of about 270 degrees, then the stem.
  std::vector<ShapePoint> path;
  constexpr double kPi = 3.14159265358979323846;
  // Thirteen points lie on a circle of radius 3.6 centred 3.6 above `centre`. The angle falls from
  // pi to -0.4 pi, a sweep of 252 degrees running clockwise on screen from the left side over the
  // top. The last point lies about 1.1 right of and 0.2 above `centre`.
  for (int step = 0; step <= 12; ++step) {
    const double angle = kPi * (1.0 - step * 1.4 / 12.0);
    path.push_back({centre.x + 3.6 * std::cos(angle), centre.y - 3.6 + -3.6 * std::sin(angle)});
  }
  // From there the stem runs straight down to 3.2 below `centre`; the dot beneath it is a disc of
  // radius 2 at 7 below.
  path.push_back({centre.x, centre.y + 3.2});
  Region mark = Region::Disc({centre.x, centre.y + 7.0}, 2.0);
  for (std::size_t i = 1; i < path.size(); ++i) {
    // Each pair of neighbouring points is joined by a capsule of width kStroke. The union is
    // outlined once, so the joins between the pieces get no outline of their own.
    mark = mark.Union(Region::Capsule(path[i - 1], path[i], kStroke));
  }
  Outlined(picture, mark);
}

}  // namespace

PixelImage DrawCursorArtwork(CursorShape shape) {
  PixelImage picture(kCell, kCell);
  switch (shape) {
    case CursorShape::kArrow:
      Outlined(picture, ArrowPointer(kTip));
      break;
    case CursorShape::kIBeam:
      DrawIBeam(picture);
      break;
    case CursorShape::kHourglass:
      DrawHourglass(picture, kCentre, 1.0);
      break;
    case CursorShape::kCrossHair:
      DrawCrossHair(picture);
      break;
    case CursorShape::kUpArrow:
      DrawUpArrow(picture);
      break;
    case CursorShape::kResizeNwSe:
      // The resize cursors turn the 22-pixel double arrow about the middle of the hot spot: by 45
      // for one diagonal, -45 for the other and 90 for the vertical one.
      Outlined(picture, DoubleArrow(kCentre, 11.0).Rotated(45, kCentre));
      break;
    case CursorShape::kResizeNeSw:
      Outlined(picture, DoubleArrow(kCentre, 11.0).Rotated(-45, kCentre));
      break;
    case CursorShape::kResizeEw:
      Outlined(picture, DoubleArrow(kCentre, 11.0));
      break;
    case CursorShape::kResizeNs:
      Outlined(picture, DoubleArrow(kCentre, 11.0).Rotated(90, kCentre));
      break;
    case CursorShape::kMove:
      // Narrower heads on longer arms, so that neighbouring heads stay apart.
      Outlined(picture, DoubleArrow(kCentre, 13.0, 4.2)
                            .Union(DoubleArrow(kCentre, 13.0, 4.2).Rotated(90, kCentre)));
      break;
    case CursorShape::kNotAllowed:
      DrawNotAllowed(picture);
      break;
    case CursorShape::kHand:
      DrawHand(picture);
      break;
    case CursorShape::kArrowBusy:
      Outlined(picture, ArrowPointer(kTip));
      // The busy arrow adds an hourglass at scale 0.62, about 9 x 14 pixels, centred at (49, 50)
      // below and to the right of the pointer.
      DrawHourglass(picture, {kTip.x + 17.0, kTip.y + 18.0}, 0.62);
      break;
    case CursorShape::kArrowHelp:
      Outlined(picture, ArrowPointer(kTip));
      // The help arrow's question mark is centred at (50.5, 43), to the right of the pointer.
      DrawQuestionMark(picture, {kTip.x + 18.5, kTip.y + 11.0});
      break;
    default:
      // A value outside the listed shapes, such as one cast from an out-of-range int, raises
      // invalid_argument naming its number.
      throw std::invalid_argument("Unknown cursor shape " +
                                  std::to_string(static_cast<int>(shape)));
  }
  return picture;
}

PixelImage DrawClickMarkArtwork() {
  constexpr int kSize = 24;
  constexpr double kRadius = 9.0;
  constexpr double kSoftness = 1.5;  // width of the fading edge, in pixels
  constexpr Colour kOrange = Opaque(255, 136, 0);
  PixelImage mark(kSize, kSize);
  constexpr int kSamples = 4;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double coverage = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Each pixel is sampled on a 4 x 4 grid at the centres of its sixteen parts. Distances
          // are measured from (12, 12), the corner shared by the four middle pixels.
          const double dx = x + (sx + 0.5) / kSamples - kSize / 2.0;
          const double dy = y + (sy + 0.5) / kSamples - kSize / 2.0;
          const double d = std::sqrt(dx * dx + dy * dy);
          // Each sample's coverage falls linearly from 1 at distance 8.25 to 0 at 9.75, so a
          // sample at distance 9 counts 0.5.
          coverage += std::clamp((kRadius + kSoftness / 2 - d) / kSoftness, 0.0, 1.0);
        }
      }
      coverage /= kSamples * kSamples;
      // Pixels with no coverage keep the picture's initial value. The others get the orange with
      // alpha equal to their average coverage times 255, rounded, so a pixel wholly inside the
      // disc gets 255.
      if (coverage <= 0) continue;
      mark.Row(y)[x] = Colour{kOrange.r, kOrange.g, kOrange.b,
                              static_cast<std::uint8_t>(std::lround(coverage * 255))};
    }
  }
  return mark;
}

}  // namespace tesselink
