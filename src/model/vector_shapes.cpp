/*
 * Rasterises regions with anti-aliasing by sampling each pixel on an 8 by 8 grid and counting the
 * hits. Each Region builder wraps a membership test and a bounding box in a closure, and Union,
 * Minus and Rotated capture copies of their operands, so shapes nest as trees of tests. FillRegion
 * blends the sample mask directly. FillOutlinedRegion first measures how far each inside sample is
 * from the outside, using a two-pass squared distance transform, and marks the nearest samples as
 * outline. BlendSampleClasses then turns the per-pixel sample counts into one layer and draws it
 * over the target.
 */
#include "model/vector_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/drawing.hpp"

namespace tesselink {
namespace {

// Samples per pixel along each axis: 8 x 8 = 64 coverage levels per pixel.
constexpr int kSamples = 8;

// One flag per sample of a window of the target, row by row. The window holds the region with
// a margin of one pixel, so that its edge samples are outside.
struct SampleMask {
  // The window's origin in target pixels; sample (sx, sy) is centred at (left + (sx + 0.5) / 8,
  // top + (sy + 0.5) / 8).
  int left = 0;  // window position and size, in pixels
  int top = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  int width = 0;  // in samples
  int height = 0;
  std::vector<std::uint8_t> inside;
};

SampleMask SampleRegion(const Region& region, int targetWidth, int targetHeight) {
  const Bounds& box = region.Box();
  SampleMask mask;
  // The window is widened by one pixel on each side and then clamped to the target, so it can be
  // narrower than that, or empty. Example: a box with left 3.4 and right 7.2 gives left 2 and
  // right 9, so 7 pixels or 56 samples across. A box wholly right of the target clamps both sides
  // to targetWidth, which gives width 0.
  mask.left = std::clamp(static_cast<int>(std::floor(box.left)) - 1, 0, targetWidth);
  mask.top = std::clamp(static_cast<int>(std::floor(box.top)) - 1, 0, targetHeight);
  // Right is clamped to no less than left, so the width never goes negative.
  const int right = std::clamp(static_cast<int>(std::ceil(box.right)) + 1, mask.left, targetWidth);
  const int bottom =
      std::clamp(static_cast<int>(std::ceil(box.bottom)) + 1, mask.top, targetHeight);
  mask.pixelWidth = right - mask.left;
  mask.pixelHeight = bottom - mask.top;
  mask.width = mask.pixelWidth * kSamples;
  mask.height = mask.pixelHeight * kSamples;
  mask.inside.resize(static_cast<std::size_t>(mask.width) * mask.height);
  for (int sy = 0; sy < mask.height; ++sy) {
    for (int sx = 0; sx < mask.width; ++sx) {
      // Each sample sits at the centre of its sub-pixel cell, so none lies on a pixel edge.
      const ShapePoint p{mask.left + (sx + 0.5) / kSamples, mask.top + (sy + 0.5) / kSamples};
      mask.inside[static_cast<std::size_t>(sy) * mask.width + sx] = region.Contains(p) ? 1 : 0;
    }
  }
  return mask;
}

// One-dimensional squared distance transform: the lower envelope of the parabolas rooted at
// every sample (Felzenszwalb and Huttenlocher).
void DistanceTransform1d(const std::vector<double>& f, std::vector<double>& d) {
  // d needs at least f.size() entries and must be a different vector from f, because the second
  // pass reads f after writing d. v holds the roots of the parabolas kept in the envelope, and z
  // holds the boundaries between them; z[0] and the last z act as minus and plus infinity.
  const int n = static_cast<int>(f.size());
  if (n == 0) return;
  std::vector<int> v(n);
  std::vector<double> z(n + 1);
  // The x at which the parabola (x - q)^2 + f[q] meets (x - p)^2 + f[p].
  const auto intersection = [&f](int q, int p) {
    return ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) /
           (2.0 * q - 2.0 * p);
  };
  int k = 0;
  v[0] = 0;
  z[0] = -1e300;
  z[1] = 1e300;
  for (int q = 1; q < n; ++q) {
    double s = intersection(q, v[k]);
    // A new parabola that meets the last kept one at or before that one's left boundary hides it
    // completely, so the old one is dropped; z[0] being -1e300 stops this at k = 0.
    while (s <= z[k]) {
      --k;
      s = intersection(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = 1e300;
  }
  k = 0;
  // Each q takes the value of the parabola whose interval holds it; k only moves forward because q
  // rises.
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const double dq = q - v[k];
    d[q] = dq * dq + f[v[k]];
  }
}

// Squared distance, in samples, from every sample to the nearest sample outside the mask.
std::vector<double> SquaredDistanceToOutside(const SampleMask& mask) {
  // Inside samples start unreachably far and outside samples start at 0, so the outside samples
  // are the roots of the transform.
  constexpr double kFar = 1e12;
  std::vector<double> dist(mask.inside.size());
  for (std::size_t i = 0; i < dist.size(); ++i) dist[i] = mask.inside[i] ? kFar : 0.0;

  std::vector<double> line(mask.height);
  std::vector<double> result(mask.height);
  // Squared Euclidean distance separates by axis, so a pass over the columns and then one over the
  // rows gives the exact value. Example: an inside sample 3 samples right of and 4 below its
  // nearest outside sample ends at 25.
  for (int x = 0; x < mask.width; ++x) {
    for (int y = 0; y < mask.height; ++y)
      line[y] = dist[static_cast<std::size_t>(y) * mask.width + x];
    DistanceTransform1d(line, result);
    for (int y = 0; y < mask.height; ++y)
      dist[static_cast<std::size_t>(y) * mask.width + x] = result[y];
  }
  // The same buffers are reused for the rows, whose length is the mask width.
  line.resize(mask.width);
  result.resize(mask.width);
  for (int y = 0; y < mask.height; ++y) {
    double* row = dist.data() + static_cast<std::size_t>(y) * mask.width;
    std::copy_n(row, mask.width, line.begin());
    DistanceTransform1d(line, result);
    std::copy_n(result.begin(), mask.width, row);
  }
  return dist;
}

std::uint8_t Mix(std::uint8_t a, int countA, std::uint8_t b, int countB) {
  // An average weighted by the counts and rounded to nearest. Example: a = 200 with 48 samples and
  // b = 0 with 16 gives (9600 + 32) / 64 = 150. The caller only calls it when total is above 0.
  const int total = countA + countB;
  return static_cast<std::uint8_t>((a * countA + b * countB + total / 2) / total);
}

// Turns per-sample classes (0 outside, 1 fill, 2 outline) of the mask's window into a layer
// and blends it over the target.
void BlendSampleClasses(PixelImage& target, const SampleMask& mask,
                        const std::vector<std::uint8_t>& classes, Colour fill, Colour outline) {
  // An empty window, as for a region off the target, draws nothing.
  if (mask.pixelWidth == 0 || mask.pixelHeight == 0) return;
  PixelImage layer(mask.pixelWidth, mask.pixelHeight);
  for (int y = 0; y < mask.pixelHeight; ++y) {
    for (int x = 0; x < mask.pixelWidth; ++x) {
      int fillCount = 0;
      int outlineCount = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        // Pixel (x, y) owns the 8 by 8 block of samples that starts at sample row y * 8 and sample
        // column x * 8.
        const std::size_t rowStart = static_cast<std::size_t>(y * kSamples + sy) * mask.width;
        for (int sx = 0; sx < kSamples; ++sx) {
          const std::uint8_t c = classes[rowStart + x * kSamples + sx];
          fillCount += c == 1;
          outlineCount += c == 2;
        }
      }
      const int covered = fillCount + outlineCount;
      // A pixel with no covered sample is skipped, so its layer pixel stays as it was constructed.
      if (covered == 0) continue;
      // Coverage scaled to 0..255 with rounding: 32 of 64 samples give (8160 + 32) / 64 = 128.
      const int alpha = (covered * 255 + kSamples * kSamples / 2) / (kSamples * kSamples);
      // The two colours' alphas averaged by sample count, as a fraction of 1; an opaque colour
      // keeps the coverage alpha, and a translucent one scales it down.
      const double opacity = (fill.a * fillCount + outline.a * outlineCount) / 255.0 / covered;
      layer.Row(y)[x] = Colour{Mix(fill.r, fillCount, outline.r, outlineCount),
                               Mix(fill.g, fillCount, outline.g, outlineCount),
                               Mix(fill.b, fillCount, outline.b, outlineCount),
                               static_cast<std::uint8_t>(std::lround(alpha * opacity))};
    }
  }
  DrawOver(target, layer, mask.left, mask.top);
}

}  // namespace

Region Region::Polygon(std::vector<ShapePoint> corners) {
  // The box starts inverted so the first corner sets it. With no corners it becomes all zeros, and
  // the test finds nothing inside because the loop has no edge to visit.
  Bounds box{1e300, 1e300, -1e300, -1e300};
  for (const ShapePoint& c : corners) {
    box = {std::min(box.left, c.x), std::min(box.top, c.y), std::max(box.right, c.x),
           std::max(box.bottom, c.y)};
  }
  if (corners.empty()) box = {};
  return Region(
      [corners = std::move(corners)](ShapePoint p) {
        bool inside = false;
        // j trails i and starts at the last corner, so each edge from corner j to corner i is
        // visited exactly once.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
          const ShapePoint& a = corners[i];
          const ShapePoint& b = corners[j];
          // An even-odd crossing test: it flips for each edge that straddles the horizontal line
          // through p and crosses it to the right of p. The straddle check also ensures b.y
          // differs from a.y, so the division never divides by zero.
          if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
          }
        }
        return inside;
      },
      box);
}

Region Region::Disc(ShapePoint centre, double radius) {
  return Region(
      [=](ShapePoint p) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        return dx * dx + dy * dy <= radius * radius;
      },
      {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius});
}

Region Region::Capsule(ShapePoint a, ShapePoint b, double radius) {
  return Region(
      [=](ShapePoint p) {
        const double vx = b.x - a.x;
        const double vy = b.y - a.y;
        const double lengthSquared = vx * vx + vy * vy;
        // t is where p projects onto a-b, clamped to the segment so the two ends become
        // half-discs; when a equals b, t is 0 and the shape is a disc around a.
        double t = lengthSquared > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / lengthSquared : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = p.x - (a.x + t * vx);
        const double dy = p.y - (a.y + t * vy);
        return dx * dx + dy * dy <= radius * radius;
      },
      {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::max(a.x, b.x) + radius,
       std::max(a.y, b.y) + radius});
}

Region Region::Rectangle(ShapePoint topLeft, ShapePoint bottomRight) {
  return Region(
      [=](ShapePoint p) {
        // Half-open like pixels, so Rectangle({0, 0}, {2, 3}) covers exactly 2 by 3 pixels.
        return p.x >= topLeft.x && p.x < bottomRight.x && p.y >= topLeft.y && p.y < bottomRight.y;
      },
      {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
}

Region Region::Union(const Region& other) const {
  const Bounds& x = bounds_;
  const Bounds& y = other.bounds_;
  // Both operands are captured by value, so the result outlives them; its box encloses both boxes.
  return Region([a = *this, b = other](ShapePoint p) { return a.Contains(p) || b.Contains(p); },
                {std::min(x.left, y.left), std::min(x.top, y.top), std::max(x.right, y.right),
                 std::max(x.bottom, y.bottom)});
}

Region Region::Minus(const Region& other) const {
  // Removing points only shrinks the set, so this region's own box still holds the result.
  return Region([a = *this, b = other](ShapePoint p) { return a.Contains(p) && !b.Contains(p); },
                bounds_);
}

Region Region::Rotated(double degrees, ShapePoint centre) const {
  const double radians = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // The box of the turned corners of the box.
  Bounds box{1e300, 1e300, -1e300, -1e300};
  for (const ShapePoint corner :
       {ShapePoint{bounds_.left, bounds_.top}, ShapePoint{bounds_.right, bounds_.top},
        ShapePoint{bounds_.left, bounds_.bottom}, ShapePoint{bounds_.right, bounds_.bottom}}) {
    const double dx = corner.x - centre.x;
    const double dy = corner.y - centre.y;
    // The forward turn: with y pointing down, a positive angle turns clockwise on screen. Example:
    // 90 degrees gives c = 0 and s = 1, so a corner 1 right of the centre moves to 1 below it.
    const double x = centre.x + c * dx - s * dy;
    const double y = centre.y + s * dx + c * dy;
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
           std::max(box.bottom, y)};
  }
  // Test the point turned back by the same angle.
  return Region(
      [a = *this, c, s, centre](ShapePoint p) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        // The transposed matrix turns the point back into the unturned region's frame, so in the
        // example above the point 1 below the centre is tested at 1 right of it.
        return a.Contains({centre.x + c * dx + s * dy, centre.y - s * dx + c * dy});
      },
      box);
}

void FillRegion(PixelImage& target, const Region& region, Colour colour) {
  // Fill and outline share one colour, so the 0/1 inside flags serve directly as the sample
  // classes.
  const SampleMask mask = SampleRegion(region, target.Width(), target.Height());
  BlendSampleClasses(target, mask, mask.inside, colour, colour);
}

void FillOutlinedRegion(PixelImage& target, const Region& region, Colour fill, Colour outline,
                        double outlineWidth) {
  const SampleMask mask = SampleRegion(region, target.Width(), target.Height());
  const std::vector<double> distance = SquaredDistanceToOutside(mask);
  // The outline width in samples, compared against squared distances. Example: outlineWidth 1.5
  // gives edge 12, so an inside sample 10 samples from the outside (100 ≤ 144) becomes outline.
  const double edge = outlineWidth * kSamples;
  std::vector<std::uint8_t> classes(mask.inside.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // Outside samples keep class 0, the value the vector was filled with.
    if (!mask.inside[i]) continue;
    classes[i] = distance[i] <= edge * edge ? 2 : 1;
  }
  BlendSampleClasses(target, mask, classes, fill, outline);
}

}  // namespace tesselink
