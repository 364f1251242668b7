#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "model/png_codec.hpp"
#include "model/raster.hpp"

namespace tesselink {

// The largest width and height a WebP picture can have.
inline constexpr int kMaxWebpSide = 16383;

bool LooksLikeWebp(std::span<const std::uint8_t> bytes);

// How hard a lossless WebP is compressed: libwebp's method (0 fastest to 6 slowest) and quality
// (0 to 100, the effort spent on the entropy coding), and whether libwebp may use more threads.
// The pixels come out the same whatever the settings.
struct WebpLosslessSettings {
  int method = 4;
  float quality = 75;
  bool multithreaded = true;
  // Asked every few milliseconds while the encoding goes on, on the calling thread; when it
  // answers true, EncodeWebpLossless raises WebpEncodingStopped at once. (libwebp itself, on
  // its own thread, stops at its next progress report.)
  std::function<bool()> stopRequested;
};

// The encoding was stopped because `stopRequested` said so.
class WebpEncodingStopped : public ImageFormatError {
 public:
  WebpEncodingStopped() : ImageFormatError("The WebP encoding was stopped") {}
};

// Encodes the picture's red, green and blue as a lossless WebP, every pixel opaque. A picture
// wider or taller than kMaxWebpSide, or empty, raises an ImageFormatError. The picture is
// released as soon as libwebp has its own copy (its encoder needs several times the picture's
// memory, so large pictures are best moved in).
Bytes EncodeWebpLossless(PixelImage image, const WebpLosslessSettings& settings = {});

// Decodes a WebP file held in memory to 8-bit RGBA pixels; bad data raises an ImageFormatError.
PixelImage DecodeWebp(std::span<const std::uint8_t> bytes);

}  // namespace tesselink
