#include "generator/sheet_encoder.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr int kBytesPerPixel = 3;
// libdeflate levels: 11 compresses nearly as well as 12 in half the time on screen pictures.
constexpr int kBestLevel = 11;
constexpr int kFastLevel = 6;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

Compressor NewCompressor(int level) {
  Compressor compressor(libdeflate_alloc_compressor(level));
  if (!compressor) throw std::bad_alloc();
  return compressor;
}

Bytes ZlibCompress(libdeflate_compressor* compressor, std::span<const std::uint8_t> data) {
  Bytes out(libdeflate_zlib_compress_bound(compressor, data.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size());
  if (size == 0) throw std::runtime_error("Cannot compress the tile sheet");
  out.resize(size);
  return out;
}

// The sheet's rows as the PNG stores them: RGB, each channel reduced to 5 bits and widened.
void ReducedRow(const PixelImage& sheet, int y, std::uint8_t* out) {
  const Colour* row = sheet.Row(y);
  for (int x = 0; x < sheet.Width(); ++x) {
    *out++ = ReduceChannel(row[x].r);
    *out++ = ReduceChannel(row[x].g);
    *out++ = ReduceChannel(row[x].b);
  }
}

std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Writes the filter byte and the filtered row.
void FilterRow(Filter filter, std::span<const std::uint8_t> row, std::span<const std::uint8_t> up,
               std::uint8_t* out) {
  *out++ = filter;
  const std::size_t n = row.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
    const int above = up[i];
    const int upperLeft = i >= kBytesPerPixel ? up[i - kBytesPerPixel] : 0;
    int predicted = 0;
    switch (filter) {
      case kNone:
        predicted = 0;
        break;
      case kSub:
        predicted = left;
        break;
      case kUp:
        predicted = above;
        break;
      case kAverage:
        predicted = (left + above) / 2;
        break;
      case kPaeth:
        predicted = PaethPredictor(left, above, upperLeft);
        break;
    }
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// The usual heuristic: the filter whose output, read as signed bytes, sums to the least.
Filter CheapestFilter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> up,
                      std::uint8_t* scratch) {
  Filter best = kNone;
  std::uint64_t bestSum = UINT64_MAX;
  for (const Filter f : {kNone, kSub, kUp, kAverage, kPaeth}) {
    FilterRow(f, row, up, scratch);
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i <= row.size(); ++i) {
      sum += static_cast<std::uint64_t>(
          std::abs(static_cast<int>(static_cast<std::int8_t>(scratch[i]))));
    }
    if (sum < bestSum) {
      bestSum = sum;
      best = f;
    }
  }
  return best;
}

// A way of choosing each row's filter: one filter for every row, or the heuristic per row.
struct FilterPlan {
  bool adaptive = false;
  Filter fixed = kNone;
};

// The filtered image data (filter byte + row, for every row) of the reduced sheet.
Bytes FilteredData(const PixelImage& sheet, FilterPlan plan) {
  const std::size_t rowBytes = static_cast<std::size_t>(sheet.Width()) * kBytesPerPixel;
  Bytes data((rowBytes + 1) * static_cast<std::size_t>(sheet.Height()));
  Bytes current(rowBytes), previous(rowBytes, 0), scratch(rowBytes + 1);
  for (int y = 0; y < sheet.Height(); ++y) {
    ReducedRow(sheet, y, current.data());
    const Filter filter =
        plan.adaptive ? CheapestFilter(current, previous, scratch.data()) : plan.fixed;
    FilterRow(filter, current, previous,
              data.data() + (rowBytes + 1) * static_cast<std::size_t>(y));
    std::swap(current, previous);
  }
  return data;
}

// The compressed size of every eighth band of 32 rows, filtered as the plan says.
std::size_t SampledSize(libdeflate_compressor* compressor, const PixelImage& sheet,
                        FilterPlan plan) {
  constexpr int kBand = 32;
  constexpr int kEvery = 8;
  const std::size_t rowBytes = static_cast<std::size_t>(sheet.Width()) * kBytesPerPixel;
  Bytes data;
  Bytes current(rowBytes), previous(rowBytes), scratch(rowBytes + 1);
  for (int top = 0; top < sheet.Height(); top += kBand * kEvery) {
    std::fill(previous.begin(), previous.end(), 0);
    if (top > 0) ReducedRow(sheet, top - 1, previous.data());
    for (int y = top; y < std::min(top + kBand, sheet.Height()); ++y) {
      ReducedRow(sheet, y, current.data());
      const Filter filter =
          plan.adaptive ? CheapestFilter(current, previous, scratch.data()) : plan.fixed;
      data.resize(data.size() + rowBytes + 1);
      FilterRow(filter, current, previous, data.data() + data.size() - rowBytes - 1);
      std::swap(current, previous);
    }
  }
  return ZlibCompress(compressor, data).size();
}

void AppendBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(Bytes& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes a 32-bit length; chunks here are at most kIdatChunk bytes.
  crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

constexpr std::size_t kIdatChunk = 1 << 20;

Bytes WritePng(int width, int height, std::span<const std::uint8_t> zlibStream) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(zlibStream.size() + 64 + zlibStream.size() / kIdatChunk * 12);
  Bytes header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, adaptive, no interlace
  AppendChunk(png, "IHDR", header);
  for (std::size_t at = 0; at < zlibStream.size(); at += kIdatChunk) {
    AppendChunk(png, "IDAT", zlibStream.subspan(at, std::min(kIdatChunk, zlibStream.size() - at)));
  }
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace

std::vector<std::uint8_t> EncodeTileSheet(const PixelImage& sheet, SheetCompression compression) {
  if (sheet.Empty()) throw std::invalid_argument("Cannot encode an empty tile sheet");
  // Screen pictures mostly compress best unfiltered, photos and gradients with the usual
  // per-row heuristic: a quick compression of both tells which. The best setting tries the whole
  // sheet and then compresses hard; the fast one tries a sample of its rows.
  const bool best = compression == SheetCompression::kBest;
  const Compressor quick = NewCompressor(1);
  const FilterPlan plans[] = {FilterPlan{.adaptive = false, .fixed = kNone},
                              FilterPlan{.adaptive = true, .fixed = kNone}};
  FilterPlan chosen = plans[0];
  std::size_t smallest = SIZE_MAX;
  for (const FilterPlan& plan : plans) {
    const std::size_t size = best ? ZlibCompress(quick.get(), FilteredData(sheet, plan)).size()
                                  : SampledSize(quick.get(), sheet, plan);
    if (size < smallest) {
      smallest = size;
      chosen = plan;
    }
  }
  const Bytes data = FilteredData(sheet, chosen);
  return WritePng(sheet.Width(), sheet.Height(),
                  ZlibCompress(NewCompressor(best ? kBestLevel : kFastLevel).get(), data));
}

}  // namespace tesselink
