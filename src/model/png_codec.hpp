#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

using Bytes = std::vector<std::uint8_t>;

// Bytes that are not a picture of the expected format.
class ImageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Largest picture we agree to decode; a header that claims more is treated as bad data.
inline constexpr std::uint32_t kMaxPictureSide = 32768;
inline constexpr std::uint64_t kMaxPicturePixels = 256ull * 1024 * 1024;

bool LooksLikePng(std::span<const std::uint8_t> bytes);

// Decodes a whole PNG file held in memory. Every colour type and bit depth is accepted;
// the result has 8-bit RGBA pixels. Bad data raises an ImageFormatError.
PixelImage DecodePng(std::span<const std::uint8_t> bytes);

// Decodes a PNG file straight into a picture of width x height, with the very pixels that
// StretchDraw gives when it scales the whole decoded picture into it, but reading the picture
// a row at a time: besides the result only one row is held, whatever the picture's size
// (thumbnails of a long recording of large frames). Interlaced files, rare among frames, are
// decoded whole first. Bad data raises an ImageFormatError; width and height must be above 0.
PixelImage DecodePngScaled(std::span<const std::uint8_t> bytes, int width, int height);

// Reads only the width and height from a PNG header.
struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};
PictureSize PngSize(std::span<const std::uint8_t> bytes);

// Encodes a picture as PNG. Pictures whose pixels are all opaque are stored without an alpha
// channel. The encoding is deterministic: equal pixels always give equal bytes.
enum class PngSpeed { kFast, kBalanced };
Bytes EncodePng(const PixelImage& image, PngSpeed speed = PngSpeed::kBalanced);

}  // namespace tesselink
