/*
 * Implements the checked parts of PixelImage: construction rejects negative sizes, single-pixel
 * access tests bounds before using the unchecked Row pointers, and Crop copies a rectangle row by
 * row.
 */
#include "model/raster.hpp"

#include <algorithm>
#include <string>

namespace tesselink {

// A width or height of 0 is allowed and gives an empty image; resize value-initialises every pixel
// to all-zero.
PixelImage::PixelImage(int width, int height) : width_(width), height_(height) {
  if (width < 0 || height < 0) {
    throw RasterError("Invalid picture size " + std::to_string(width) + " x " +
                      std::to_string(height));
  }
  // The product is taken in size_t so large sides do not overflow int.
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void PixelImage::CheckIndex(int x, int y) const {
  if (x < 0 || x >= width_)
    throw RasterError("Invalid horizontal pixel index " + std::to_string(x));
  if (y < 0 || y >= height_) throw RasterError("Invalid vertical pixel index " + std::to_string(y));
}

Colour PixelImage::Pixel(int x, int y) const {
  CheckIndex(x, y);
  return Row(y)[x];
}

void PixelImage::SetPixel(int x, int y, Colour colour) {
  CheckIndex(x, y);
  Row(y)[x] = colour;
}

void PixelImage::Fill(Colour colour) {
  std::fill(pixels_.begin(), pixels_.end(), colour);
}

PixelImage PixelImage::Crop(int x, int y, int width, int height) const {
  // A zero width or height inside the bounds is accepted and gives an empty image.
  if (width < 0 || height < 0 || x < 0 || y < 0 || x + width > width_ || y + height > height_) {
    throw RasterError("Rectangle (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                      std::to_string(width) + " x " + std::to_string(height) +
                      ") lies outside the picture");
  }
  PixelImage part(width, height);
  for (int row = 0; row < height; ++row) {
    // Rows are contiguous, so each row of the rectangle is one copy.
    std::copy_n(Row(y + row) + x, width, part.Row(row));
  }
  return part;
}

}  // namespace tesselink
