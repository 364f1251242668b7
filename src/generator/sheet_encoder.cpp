#include "generator/sheet_encoder.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

#include "generator/deflate_pieces.hpp"
#include "model/png_chunks.hpp"
#include "model/webp_codec.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
// libdeflate levels: 11 compresses nearly as well as 12 in half the time on screen pictures.
constexpr int kBestLevel = 11;
constexpr int kFastLevel = 6;
constexpr int kMaxLevel = 12;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

Compressor NewCompressor(int level) {
  Compressor compressor(libdeflate_alloc_compressor(level));
  if (!compressor) throw std::bad_alloc();
  return compressor;
}

// The sheet's rows as the PNG stores them, after the 15-bit reduction: RGB triples, or palette
// indices packed into 1, 2, 4 or 8 bits when the reduced sheet has at most 256 colours.
class SheetRows {
 public:
  explicit SheetRows(const PixelImage& sheet) : sheet_(sheet) { FindPalette(); }

  int Width() const { return sheet_.Width(); }
  int Height() const { return sheet_.Height(); }
  bool Indexed() const { return !palette_.empty(); }
  int BitDepth() const { return bitDepth_; }
  std::uint8_t ColourType() const { return Indexed() ? 3 : 2; }
  // The distance to the byte "to the left" that the filters use: whole pixels, at least a byte.
  std::size_t FilterDistance() const { return Indexed() ? 1 : 3; }
  std::size_t RowBytes() const {
    const std::size_t bits = static_cast<std::size_t>(Width()) * (Indexed() ? bitDepth_ : 24);
    return (bits + 7) / 8;
  }
  // The palette as widened RGB triples, in index order; empty for an RGB sheet.
  Bytes PaletteBytes() const {
    Bytes out;
    for (const std::uint16_t key : palette_) {
      out.push_back(WidenFiveBit(static_cast<std::uint8_t>(key >> 10)));
      out.push_back(WidenFiveBit(static_cast<std::uint8_t>((key >> 5) & 31)));
      out.push_back(WidenFiveBit(static_cast<std::uint8_t>(key & 31)));
    }
    return out;
  }

  void Row(int y, std::uint8_t* out) const {
    const Colour* row = sheet_.Row(y);
    if (!Indexed()) {
      for (int x = 0; x < Width(); ++x) {
        *out++ = ReduceChannel(row[x].r);
        *out++ = ReduceChannel(row[x].g);
        *out++ = ReduceChannel(row[x].b);
      }
      return;
    }
    std::fill(out, out + RowBytes(), 0);
    const int perByte = 8 / bitDepth_;
    for (int x = 0; x < Width(); ++x) {
      const int index = indexOf_[Key(row[x])];
      const int shift = 8 - bitDepth_ * (x % perByte + 1);  // leftmost pixel in the high bits
      out[x / perByte] |= static_cast<std::uint8_t>(index << shift);
    }
  }

 private:
  static std::uint16_t Key(const Colour& c) {
    return static_cast<std::uint16_t>((FiveBitValue(c.r) << 10) | (FiveBitValue(c.g) << 5) |
                                      FiveBitValue(c.b));
  }

  // Counts the reduced colours; at most 256 give a palette, the most frequent colour first (the
  // order only changes the file size, and this order is the same for the same sheet).
  void FindPalette() {
    constexpr std::size_t kKeys = 1 << 15;
    std::vector<std::uint64_t> counts(kKeys, 0);
    std::vector<std::uint16_t> seen;
    for (int y = 0; y < Height(); ++y) {
      const Colour* row = sheet_.Row(y);
      for (int x = 0; x < Width(); ++x) {
        const std::uint16_t key = Key(row[x]);
        if (counts[key]++ == 0) {
          seen.push_back(key);
          if (seen.size() > 256) return;  // RGB
        }
      }
    }
    std::sort(seen.begin(), seen.end(), [&counts](std::uint16_t a, std::uint16_t b) {
      return counts[a] != counts[b] ? counts[a] > counts[b] : a < b;
    });
    palette_ = seen;
    indexOf_.assign(kKeys, 0);
    for (std::size_t i = 0; i < palette_.size(); ++i)
      indexOf_[palette_[i]] = static_cast<std::uint8_t>(i);
    const std::size_t n = palette_.size();
    bitDepth_ = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  }

  const PixelImage& sheet_;
  std::vector<std::uint16_t> palette_;
  std::vector<std::uint8_t> indexOf_;
  int bitDepth_ = 8;
};

std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Writes the filter byte and the filtered row; `distance` is the filters' bytes per pixel.
void FilterRow(Filter filter, std::span<const std::uint8_t> row, std::span<const std::uint8_t> up,
               std::size_t distance, std::uint8_t* out) {
  *out++ = filter;
  const std::size_t n = row.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int left = i >= distance ? row[i - distance] : 0;
    const int above = up[i];
    const int upperLeft = i >= distance ? up[i - distance] : 0;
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
                      std::size_t distance, std::uint8_t* scratch) {
  Filter best = kNone;
  std::uint64_t bestSum = UINT64_MAX;
  for (const Filter f : {kNone, kSub, kUp, kAverage, kPaeth}) {
    FilterRow(f, row, up, distance, scratch);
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

// The filtered image data (filter byte + row) of rows [first, last) of the sheet. The row above
// `first` is read again, so that pieces of the sheet can be filtered independently.
Bytes FilteredData(const SheetRows& rows, FilterPlan plan, int first, int last) {
  const std::size_t rowBytes = rows.RowBytes();
  Bytes data((rowBytes + 1) * static_cast<std::size_t>(last - first));
  Bytes current(rowBytes), previous(rowBytes, 0), scratch(rowBytes + 1);
  if (first > 0) rows.Row(first - 1, previous.data());
  for (int y = first; y < last; ++y) {
    rows.Row(y, current.data());
    const Filter filter =
        plan.adaptive ? CheapestFilter(current, previous, rows.FilterDistance(), scratch.data())
                      : plan.fixed;
    FilterRow(filter, current, previous, rows.FilterDistance(),
              data.data() + (rowBytes + 1) * static_cast<std::size_t>(y - first));
    std::swap(current, previous);
  }
  return data;
}

// Each data chunk costs 12 bytes, so the whole stream goes in one chunk; only a stream larger
// than a decoder may take in one chunk (ours accepts 64 MiB) is split.
constexpr std::size_t kIdatChunk = std::size_t{32} << 20;

Bytes WritePng(const SheetRows& rows, std::span<const std::uint8_t> zlibStream) {
  Bytes png(std::begin(kPngSignature), std::end(kPngSignature));
  png.reserve(zlibStream.size() + 64 + zlibStream.size() / kIdatChunk * 12);
  AppendPngChunk(png, "IHDR",
                 PngHeaderData(static_cast<std::uint32_t>(rows.Width()),
                               static_cast<std::uint32_t>(rows.Height()),
                               static_cast<std::uint8_t>(rows.BitDepth()), rows.ColourType()));
  if (rows.Indexed()) AppendPngChunk(png, "PLTE", rows.PaletteBytes());
  AppendPngDataChunks(png, zlibStream, kIdatChunk);
  AppendPngChunk(png, "IEND", {});
  return png;
}

// One piece of the sheet's rows, filtered and compressed on its own as raw deflate data.
struct CompressedPiece {
  Bytes deflate;
  uLong adler = 1;  // Adler-32 of the piece's filtered data
  std::size_t size = 0;
};

int LevelFor(SheetCompression compression) {
  switch (compression) {
    case SheetCompression::kFast:
      return kFastLevel;
    case SheetCompression::kBest:
      return kBestLevel;
    case SheetCompression::kMax:
      return kMaxLevel;
  }
  return kBestLevel;
}

Bytes DeflateCompress(libdeflate_compressor* compressor, std::span<const std::uint8_t> data) {
  Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
  const std::size_t size =
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size());
  if (size == 0) throw std::runtime_error("Cannot compress the tile sheet");
  out.resize(size);
  return out;
}

// Screen pictures mostly compress best unfiltered, photos and gradients with the usual per-row
// heuristic: a quick compression of both tells which, for each piece on its own.
CompressedPiece CompressPiece(const SheetRows& rows, int first, int last,
                              SheetCompression compression, bool lastPiece) {
  const Compressor quick = NewCompressor(1);
  Bytes chosen;
  std::size_t smallest = SIZE_MAX;
  for (const FilterPlan plan : {FilterPlan{.adaptive = false, .fixed = kNone},
                                FilterPlan{.adaptive = true, .fixed = kNone}}) {
    Bytes data = FilteredData(rows, plan, first, last);
    const std::size_t size = DeflateCompress(quick.get(), data).size();
    if (size < smallest) {
      smallest = size;
      chosen = std::move(data);
    }
  }
  CompressedPiece piece;
  piece.deflate = DeflateCompress(NewCompressor(LevelFor(compression)).get(), chosen);
  if (!lastPiece) MakeDeflatePieceJoinable(piece.deflate);
  piece.adler = adler32(1L, nullptr, 0);
  for (std::size_t at = 0; at < chosen.size(); at += 1u << 30) {
    const std::size_t n = std::min<std::size_t>(chosen.size() - at, 1u << 30);
    piece.adler = adler32(piece.adler, chosen.data() + at, static_cast<uInt>(n));
  }
  piece.size = chosen.size();
  return piece;
}

// Runs work(k) for k = 0 .. count - 1 on `threads` threads, the calling one included. Between
// its own pieces the calling thread runs `between`, which may raise to stop: the other threads
// then take no new piece, and the exception goes on once they have finished.
void ForEachPiece(std::size_t count, int threads, const std::function<void()>& between,
                  const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::vector<std::exception_ptr> failures(count);
  const auto helper = [&] {
    for (std::size_t k; !stop && (k = next++) < count;) {
      try {
        work(k);
      } catch (...) {
        failures[k] = std::current_exception();
        stop = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t extra = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(threads, 1)) - 1, count > 0 ? count - 1 : 0);
  for (std::size_t t = 0; t < extra; ++t) helpers.emplace_back(helper);
  std::exception_ptr stopped;
  try {
    for (std::size_t k; !stop && (k = next++) < count;) {
      work(k);
      if (between) between();
    }
  } catch (...) {
    stopped = std::current_exception();
    stop = true;
  }
  for (std::thread& t : helpers) t.join();
  if (stopped) std::rethrow_exception(stopped);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeTileSheet(const PixelImage& sheet, SheetCompression compression) {
  SheetEncodeOptions options;
  options.compression = compression;
  return EncodeTileSheet(sheet, options);
}

std::vector<std::uint8_t> EncodeTileSheet(const PixelImage& sheet,
                                          const SheetEncodeOptions& options) {
  if (sheet.Empty()) throw std::invalid_argument("Cannot encode an empty tile sheet");
  const SheetRows rows(sheet);
  // The pieces depend on the sheet alone, never on the number of threads, so that the bytes do
  // not either.
  const int rowsPerPiece =
      static_cast<int>(std::max<std::size_t>(1, kSheetPieceBytes / (rows.RowBytes() + 1)));
  const std::size_t count =
      static_cast<std::size_t>((rows.Height() + rowsPerPiece - 1) / rowsPerPiece);
  std::vector<CompressedPiece> pieces(count);
  const int threads = options.threads > 0
                          ? options.threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  ForEachPiece(count, threads, options.betweenPieces, [&](std::size_t k) {
    const int first = static_cast<int>(k) * rowsPerPiece;
    pieces[k] = CompressPiece(rows, first, std::min(first + rowsPerPiece, rows.Height()),
                              options.compression, k + 1 == count);
  });

  // One zlib stream: header, the pieces in order, the Adler-32 of all the filtered data.
  Bytes stream = {0x78, static_cast<std::uint8_t>(
                            options.compression == SheetCompression::kFast ? 0x9C : 0xDA)};
  uLong adler = adler32(1L, nullptr, 0);
  for (CompressedPiece& piece : pieces) {
    stream.insert(stream.end(), piece.deflate.begin(), piece.deflate.end());
    piece.deflate = Bytes();
    adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.size));
  }
  AppendBigEndian32(stream, static_cast<std::uint32_t>(adler));
  return WritePng(rows, stream);
}

void ReduceToFifteenBits(PixelImage& sheet) {
  for (Colour& c : sheet.Pixels())
    c = Opaque(ReduceChannel(c.r), ReduceChannel(c.g), ReduceChannel(c.b));
}

std::vector<std::uint8_t> EncodeWebpTileSheet(PixelImage reducedSheet, SheetCompression compression,
                                              bool multithreaded,
                                              const std::function<bool()>& stopRequested) {
  WebpLosslessSettings settings;
  settings.multithreaded = multithreaded;
  settings.stopRequested = stopRequested;
  switch (compression) {
    case SheetCompression::kFast:
      settings.method = 1;
      settings.quality = 25;
      break;
    case SheetCompression::kBest:
      settings.method = 4;
      settings.quality = 60;
      break;
    case SheetCompression::kMax:
      settings.method = 6;
      settings.quality = 100;
      break;
  }
  return EncodeWebpLossless(std::move(reducedSheet), settings);
}

}  // namespace tesselink
