#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tesselink {

// One pixel colour, 8 bits per channel. Equality compares all four channels exactly.
struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  bool operator==(const Colour&) const = default;
  bool SameRgb(const Colour& other) const { return r == other.r && g == other.g && b == other.b; }
};
static_assert(sizeof(Colour) == 4, "pixels are stored as packed RGBA bytes");

inline constexpr Colour Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Colour{r, g, b, 255};
}

// A pixel outside a picture, and other misuse of a picture.
class RasterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Width, height and one colour per pixel, addressed by (x, y) from the top-left corner.
// Pixels are stored row by row, top row first. A new image is all zero (transparent black).
class PixelImage {
 public:
  PixelImage() = default;
  PixelImage(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Checked access: a pixel outside the image raises a RasterError, x tested first.
  Colour Pixel(int x, int y) const;
  void SetPixel(int x, int y, Colour colour);

  // Unchecked row access for loops that have already clipped their coordinates.
  const Colour* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  Colour* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::span<const Colour> Pixels() const { return pixels_; }
  std::span<Colour> Pixels() { return pixels_; }

  void Fill(Colour colour);
  // A copy of the rectangle (x, y, width, height), which must lie inside the image.
  PixelImage Crop(int x, int y, int width, int height) const;

  bool operator==(const PixelImage&) const = default;

 private:
  void CheckIndex(int x, int y) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<Colour> pixels_;
};

}  // namespace tesselink
