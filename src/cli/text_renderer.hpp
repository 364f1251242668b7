#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "model/raster.hpp"

namespace tesselink {

// Draws anti-aliased text with FreeType.
class TextRenderer {
 public:
  // Opens the regular and the bold font; raises an error that names the missing font file.
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Draws UTF-8 text with its baseline at y; returns the advance width in pixels.
  int Draw(PixelImage& image, int x, int baseline, std::string_view text, int pixelSize,
           Colour colour, bool bold = false);
  int Measure(std::string_view text, int pixelSize, bool bold = false);

 private:
  struct Fonts;
  std::unique_ptr<Fonts> fonts_;
};

}  // namespace tesselink
