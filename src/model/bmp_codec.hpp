#pragma once

#include <cstdint>
#include <span>

#include "model/png_codec.hpp"
#include "model/raster.hpp"

namespace tesselink {

// Encodes a picture as a 32-bit BMP file (BITMAPINFOHEADER, bottom-up rows, BGRA). The fourth
// byte keeps the alpha value. Equal pictures give equal bytes.
Bytes EncodeBmp(const PixelImage& image);

// Decodes an uncompressed 24- or 32-bit BMP file of the given bytes (bottom-up or top-down).
// The bytes may be followed by anything; a header that claims more data than there is raises
// an ImageFormatError. 24-bit pictures come back opaque.
PixelImage DecodeBmp(std::span<const std::uint8_t> bytes);

bool LooksLikeBmp(std::span<const std::uint8_t> bytes);

}  // namespace tesselink
