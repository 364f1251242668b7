#include "capture/screen_png.hpp"

#include <libdeflate.h>

#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

namespace tesselink {
namespace {

// Rows are stored as their difference to the row above ("up" filter): on screen pictures that
// turns flat areas, repeated lines and text on plain backgrounds into runs of zeros, which
// libdeflate's level 3 matches faster than the raw pixels at any level, and smaller. (Level 1
// uses a slower match finder on such runs.)
constexpr int kDeflateLevel = 3;
constexpr std::uint8_t kUpFilter = 2;
constexpr std::size_t kIdatChunk = std::size_t{1} << 20;

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void AppendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::span<const std::uint8_t> data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  AppendBigEndian(out, libdeflate_crc32(0, out.data() + typeAt, 4 + data.size()));
}

}  // namespace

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

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(zlibSize + 64 + zlibSize / kIdatChunk * 12);
  std::vector<std::uint8_t> header;
  AppendBigEndian(header, static_cast<std::uint32_t>(picture.width));
  AppendBigEndian(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, filtered, plain
  AppendChunk(png, "IHDR", header);
  for (std::size_t at = 0; at < stream.size(); at += kIdatChunk) {
    AppendChunk(png, "IDAT", stream.subspan(at, std::min(kIdatChunk, stream.size() - at)));
  }
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace tesselink
