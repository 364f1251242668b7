/*
 * Writes pictures as 32-bit BMP files and reads uncompressed 24- and 32-bit ones back, using
 * little-endian helpers for the 14-byte file header and the 40-byte info header. EncodeBmp always
 * writes bottom-up BGRA rows with no padding. DecodeBmp checks the header fields, the size limit
 * and the length of the data before it reads any pixel, and reports each failure through Fail as
 * an ImageFormatError.
 */
#include "model/bmp_codec.hpp"

#include <cstdlib>
#include <string>

namespace tesselink {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

void PutU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The top byte is widened to 32 bits before its shift, so a value of 128 or more does not shift
// into the sign bit of an int.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

[[noreturn]] void Fail(const std::string& why) {
  throw ImageFormatError("Bad BMP data: " + why);
}

}  // namespace

bool LooksLikeBmp(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

Bytes EncodeBmp(const PixelImage& image) {
  const auto width = static_cast<std::uint32_t>(image.Width());
  const auto height = static_cast<std::uint32_t>(image.Height());
  // At four bytes per pixel every row is already a multiple of four bytes, so no row padding is
  // needed: 3 x 2 pixels give 24 bytes.
  const std::uint32_t dataSize = width * height * 4;
  Bytes out;
  out.reserve(kFileHeaderSize + kInfoHeaderSize + dataSize);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, kFileHeaderSize + kInfoHeaderSize + dataSize);
  PutU32(out, 0);
  // Pixel data start right after both headers, at byte 54.
  PutU32(out, kFileHeaderSize + kInfoHeaderSize);
  PutU32(out, kInfoHeaderSize);
  PutU32(out, width);
  // A positive height tells readers that the rows run bottom-up, which matches the row loop below.
  PutU32(out, height);
  PutU16(out, 1);
  PutU16(out, 32);
  PutU32(out, kBiRgb);
  PutU32(out, dataSize);
  PutU32(out, 2835);  // 72 dots per inch
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);
  for (int y = image.Height() - 1; y >= 0; --y) {
    const Colour* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x) {
      out.push_back(row[x].b);
      out.push_back(row[x].g);
      out.push_back(row[x].r);
      out.push_back(row[x].a);
    }
  }
  return out;
}

PixelImage DecodeBmp(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeBmp(bytes)) Fail("not a BMP file");
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize) Fail("the header is cut short");
  // Field offsets within the headers: 10 is the start of the pixel data, 14 the info header size,
  // 18 the width, 22 the height, 28 the bits per pixel and 30 the compression.
  const std::uint32_t dataOffset = U32(bytes, 10);
  const std::uint32_t headerSize = U32(bytes, 14);
  if (headerSize < kInfoHeaderSize) Fail("unsupported header variant");
  const auto width = static_cast<std::int32_t>(U32(bytes, 18));
  const auto rawHeight = static_cast<std::int32_t>(U32(bytes, 22));
  const std::uint16_t bitCount = U16(bytes, 28);
  const std::uint32_t compression = U32(bytes, 30);
  // INT32_MIN is refused because std::abs of it cannot be represented as an int32_t.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) Fail("bad picture size");
  const bool topDown = rawHeight < 0;
  const std::int32_t height = std::abs(rawHeight);
  if (static_cast<std::uint32_t>(width) > kMaxPictureSide ||
      static_cast<std::uint32_t>(height) > kMaxPictureSide) {
    Fail("the picture is too large");
  }
  if (bitCount != 24 && bitCount != 32) {
    Fail("only 24- and 32-bit pictures are supported, not " + std::to_string(bitCount) + "-bit");
  }
  // For BI_BITFIELDS the channel masks are not read, and the pixel bytes are taken in the same
  // order as for BI_RGB.
  if (!(compression == kBiRgb || (compression == kBiBitfields && bitCount == 32))) {
    Fail("compressed pictures are not supported");
  }

  const std::size_t bytesPerPixel = bitCount / 8;
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const std::size_t stride =
      (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
  const std::size_t needed = static_cast<std::size_t>(dataOffset) + stride * height;
  // Pixel data that would start inside the headers, or end past the bytes given, are refused.
  if (dataOffset < kFileHeaderSize + headerSize || needed > bytes.size()) {
    Fail("the pixel data are cut short");
  }

  PixelImage image(width, height);
  for (std::int32_t row = 0; row < height; ++row) {
    const std::size_t rowStart = dataOffset + stride * static_cast<std::size_t>(row);
    // A bottom-up file stores the picture's last row first.
    Colour* target = image.Row(topDown ? row : height - 1 - row);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t at = rowStart + static_cast<std::size_t>(x) * bytesPerPixel;
      // File pixels are stored in blue, green, red order, while Colour takes red first.
      target[x] = Colour{bytes[at + 2], bytes[at + 1], bytes[at],
                         bitCount == 32 ? bytes[at + 3] : std::uint8_t{255}};
    }
  }
  return image;
}

}  // namespace tesselink
