#include "capture/screen_png.hpp"

#include <libdeflate.h>

#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include "model/input_limits.hpp"
#include "model/png_chunks.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

// Rows are stored as their difference to the row above ("up" filter): on screen pictures that
// turns flat areas, repeated lines and text on plain backgrounds into runs of zeros, which
// libdeflate's level 3 matches faster than the raw pixels at any level, and smaller. (Level 1
// uses a slower match finder on such runs.)
constexpr int kDeflateLevel = 3;
constexpr std::uint8_t kUpFilter = 2;
constexpr std::size_t kIdatChunk = std::size_t{1} << 20;

}  // namespace

void CheckRecordableArea(int width, int height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) throw std::invalid_argument("The area " + size + " is empty");
  if (static_cast<std::uint32_t>(width) > kMaxPictureSide ||
      static_cast<std::uint32_t>(height) > kMaxPictureSide) {
    throw std::invalid_argument("The area " + size +
                                " is too large to record: a frame is at most " +
                                std::to_string(kMaxPictureSide) + " pixels a side");
  }
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  // Rows of three bytes a pixel and a filter byte, as deflate stores what it cannot compress
  // (well under a thousandth more), and the chunks around them.
  const std::uint64_t rows = (std::uint64_t(width) * 3 + 1) * std::uint64_t(height);
  const std::uint64_t largestFile = rows + rows / 1000 + 4096;
  if (pixels > kMaxPicturePixels || largestFile > kMaxPictureFileSize) {
    throw std::invalid_argument("The area " + size + " is too large to record: a frame of " +
                                std::to_string(pixels) + " pixels could take " +
                                std::to_string(largestFile >> 20) + " MiB as a PNG file, " +
                                "more than the " + LimitText(kMaxPictureFileSize) +
                                " a frame picture may have; record a smaller area");
  }
}

struct ScreenPngEncoder::Compressor {
  libdeflate_compressor* handle = libdeflate_alloc_compressor(kDeflateLevel);
  Compressor() {
    if (!handle) throw std::bad_alloc();
  }
  ~Compressor() { libdeflate_free_compressor(handle); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

ScreenPngEncoder::ScreenPngEncoder() : compressor_(std::make_unique<Compressor>()) {}
ScreenPngEncoder::~ScreenPngEncoder() = default;

std::vector<std::uint8_t> ScreenPngEncoder::Encode(const ScreenPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0) {
    throw std::invalid_argument("Cannot encode an empty screen picture");
  }
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  const auto height = static_cast<std::size_t>(picture.height);
  if (picture.rgb.size() != rowBytes * height) {
    throw std::invalid_argument("The screen picture holds " + std::to_string(picture.rgb.size()) +
                                " bytes instead of " + std::to_string(rowBytes * height));
  }
  // The image data: each row after its filter byte.
  rows_.resize((rowBytes + 1) * height);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* out = rows_.data() + (rowBytes + 1) * y;
    const std::uint8_t* row = picture.rgb.data() + rowBytes * y;
    *out++ = kUpFilter;
    if (y == 0) {
      std::memcpy(out, row, rowBytes);
      continue;
    }
    const std::uint8_t* above = row - rowBytes;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
    }
  }
  std::vector<std::uint8_t> zlib(libdeflate_zlib_compress_bound(compressor_->handle, rows_.size()));
  const std::size_t zlibSize = libdeflate_zlib_compress(compressor_->handle, rows_.data(),
                                                        rows_.size(), zlib.data(), zlib.size());
  if (zlibSize == 0) throw std::runtime_error("Cannot compress the screen picture");
  const std::span<const std::uint8_t> stream(zlib.data(), zlibSize);

  std::vector<std::uint8_t> png(std::begin(kPngSignature), std::end(kPngSignature));
  png.reserve(zlibSize + 64 + zlibSize / kIdatChunk * 12);
  AppendPngChunk(png, "IHDR",
                 PngHeaderData(static_cast<std::uint32_t>(picture.width),
                               static_cast<std::uint32_t>(picture.height), 8, kPngTruecolour));
  AppendPngDataChunks(png, stream, kIdatChunk);
  AppendPngChunk(png, "IEND", {});
  return png;
}

}  // namespace tesselink
