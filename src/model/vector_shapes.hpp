#pragma once

#include <functional>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

// A point of the drawing plane in pixel units; pixel (x, y) covers [x, x + 1) x [y, y + 1).
struct ShapePoint {
  double x = 0;
  double y = 0;
};

// An axis-aligned box that holds a region: [left, right) x [top, bottom).
struct Bounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// A set of points of the plane, known by its membership test and a box that holds it. Small
// vector drawings (the cursor pictures) are built from these and rasterised with anti-aliasing.
class Region {
 public:
  Region(std::function<bool(ShapePoint)> contains, Bounds bounds)
      : contains_(std::move(contains)), bounds_(bounds) {}

  bool Contains(ShapePoint p) const {
    return p.x >= bounds_.left && p.x <= bounds_.right && p.y >= bounds_.top &&
           p.y <= bounds_.bottom && contains_(p);
  }
  const Bounds& Box() const { return bounds_; }

  // A polygon given by its corners in order (even-odd rule).
  static Region Polygon(std::vector<ShapePoint> corners);
  static Region Disc(ShapePoint centre, double radius);
  // Every point within `radius` of the segment a-b: a stroke with round ends.
  static Region Capsule(ShapePoint a, ShapePoint b, double radius);
  static Region Rectangle(ShapePoint topLeft, ShapePoint bottomRight);

  Region Union(const Region& other) const;
  Region Minus(const Region& other) const;
  // Turned clockwise (on screen, y pointing down) by `degrees` around `centre`.
  Region Rotated(double degrees, ShapePoint centre) const;

 private:
  std::function<bool(ShapePoint)> contains_;
  Bounds bounds_;
};

// Blends the region filled with one colour over the target, edges anti-aliased.
void FillRegion(PixelImage& target, const Region& region, Colour colour);

// Blends the region over the target, filled with `fill` and edged on the inside by a line of
// `outlineWidth` pixels in `outline`: the region's silhouette stays exactly where it is drawn.
void FillOutlinedRegion(PixelImage& target, const Region& region, Colour fill, Colour outline,
                        double outlineWidth);

}  // namespace tesselink
