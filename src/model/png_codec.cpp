/*
 * Reads and writes PNG files held in memory through libspng. Every decode starts with NewDecoder,
 * which checks the signature and sets size limits, then ReadHeader, which rejects pictures with
 * too many pixels. DecodePng then decodes the whole picture to 8-bit RGBA in one call, while
 * DecodePngScaled streams rows through RowScaler to build a box-averaged smaller picture without
 * holding the full one. EncodePng writes RGB when every pixel is opaque and RGBA otherwise.
 * Failures reported by spng become ImageFormatError messages that carry the library's error text.
 */
#include "model/png_codec.hpp"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/drawing.hpp"

namespace tesselink {
namespace {

// Lets the unique_ptr free the spng context on every exit path, including the exceptions thrown by
// Fail.
struct SpngContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

// The fixed eight bytes that begin every PNG file, compared by LooksLikePng.
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends spng_strerror's text for `code` to the message and always throws, so callers need no
// return after it.
[[noreturn]] void Fail(const std::string& what, int code) {
  throw ImageFormatError("Bad PNG data: " + what + " (" + spng_strerror(code) + ")");
}

// The signature is checked before any context is made, so data that is not PNG gets its own
// message rather than an spng error.
SpngContext NewDecoder(std::span<const std::uint8_t> bytes) {
  if (!LooksLikePng(bytes)) throw ImageFormatError("Bad PNG data: not a PNG file");
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) throw std::bad_alloc();
  // Width and height are each capped at kMaxPictureSide; the total pixel count is checked
  // separately in ReadHeader.
  spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide);
  // Chunk size and chunk cache limits for spng, 64 MiB each.
  spng_set_chunk_limits(ctx.get(), 64u * 1024 * 1024, 64u * 1024 * 1024);
  if (const int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()); rc != 0) {
    Fail("cannot read the data", rc);
  }
  return ctx;
}

// The product is taken in 64 bits: 32768 x 32768 is 1,073,741,824, which would overflow 32 bits,
// and is rejected here although each side passes the side limit; 16384 x 16384 is exactly
// 268,435,456 and passes.
spng_ihdr ReadHeader(spng_ctx* ctx) {
  spng_ihdr ihdr{};
  if (const int rc = spng_get_ihdr(ctx, &ihdr); rc != 0) Fail("bad header", rc);
  if (static_cast<std::uint64_t>(ihdr.width) * ihdr.height > kMaxPicturePixels) {
    throw ImageFormatError("Bad PNG data: the picture is too large (" + std::to_string(ihdr.width) +
                           " x " + std::to_string(ihdr.height) + ")");
  }
  return ihdr;
}

}  // namespace

// The size test comes first so std::equal never reads past a short input; empty input gives false.
bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

// Reads only the header, so no pixel data is decoded, but bad signatures and headers raise the
// same errors as a full decode.
PictureSize PngSize(std::span<const std::uint8_t> bytes) {
  const SpngContext ctx = NewDecoder(bytes);
  const spng_ihdr ihdr = ReadHeader(ctx.get());
  return {static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)};
}

PixelImage DecodePng(std::span<const std::uint8_t> bytes) {
  const SpngContext ctx = NewDecoder(bytes);
  const spng_ihdr ihdr = ReadHeader(ctx.get());
  PixelImage image(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
  // Width x height x 4 bytes, the exact size of SPNG_FMT_RGBA8 output; SPNG_DECODE_TRNS turns a
  // tRNS transparent colour into alpha.
  const std::size_t size = image.Pixels().size_bytes();
  if (const int rc = spng_decode_image(ctx.get(), image.Pixels().data(), size, SPNG_FMT_RGBA8,
                                       SPNG_DECODE_TRNS);
      rc != 0) {
    Fail("cannot decode the picture", rc);
  }
  return image;
}

namespace {

// Box averages of a row-by-row stream of source rows into a small target, exactly as
// StretchDraw computes them: target pixel (tx, ty) averages the source block
// [x0(tx), x1(tx)) x [y0(ty), y1(ty)), rounded to nearest.
class RowScaler {
 public:
  // Precomputes each target column's source span; 64-bit arithmetic keeps tx * sw_ from
  // overflowing. Shrinking 10 columns to 3 gives [0,3), [3,6), [6,10); enlarging 2 to 4 gives
  // [0,1), [0,1), [1,2), [1,2), since the max keeps every span at least one column wide.
  RowScaler(int sourceWidth, int sourceHeight, int width, int height)
      : sw_(sourceWidth), sh_(sourceHeight), target_(width, height) {
    for (std::int64_t tx = 0; tx < width; ++tx) {
      const std::int64_t x0 = tx * sw_ / width;
      x0_.push_back(static_cast<int>(x0));
      x1_.push_back(static_cast<int>(std::max(x0 + 1, (tx + 1) * sw_ / width)));
    }
    // One accumulator per target channel, filled as source rows arrive and read by Finish.
    sums_.assign(static_cast<std::size_t>(width) * height * 4, 0);
  }

  // Source row `y`: 8-bit pixels of `channels` bytes, RGBA or RGB (then opaque).
  void AddRow(int y, const std::uint8_t* row, int channels) {
    const int tw = target_.Width();
    // Reused buffer holding this source row's sums for each target column, added below to every
    // target row whose block holds the row.
    rowSums_.assign(static_cast<std::size_t>(tw) * 4, 0);
    for (int tx = 0; tx < tw; ++tx) {
      std::uint64_t* sum = &rowSums_[static_cast<std::size_t>(tx) * 4];
      const std::uint8_t* pixel = row + static_cast<std::size_t>(x0_[tx]) * channels;
      const std::uint8_t* end = row + static_cast<std::size_t>(x1_[tx]) * channels;
      std::uint64_t r = 0, g = 0, b = 0, a = 0;
      for (; pixel != end; pixel += channels) {
        r += pixel[0];
        g += pixel[1];
        b += pixel[2];
        // RGB rows carry no alpha, so each pixel counts as fully opaque.
        a += channels == 4 ? pixel[3] : 255;
      }
      sum[0] = r;
      sum[1] = g;
      sum[2] = b;
      sum[3] = a;
    }
    // Every target row whose block holds this source row; while enlarging there are several.
    for (int ty = next_; ty < target_.Height() && Y0(ty) <= y; ++ty) {
      // Rows from next_ on whose block ended before `y` are skipped rather than stopping the loop.
      if (y >= Y1(ty)) continue;
      std::uint64_t* sums = &sums_[static_cast<std::size_t>(ty) * tw * 4];
      for (std::size_t i = 0; i < rowSums_.size(); ++i) sums[i] += rowSums_[i];
    }
    while (next_ < target_.Height() && Y1(next_) <= y + 1) Finish(next_++);
  }

  // If the source gave fewer rows than its header said, some target rows were never finished.
  // Moves the picture out, so it is meant to be called once.
  PixelImage Take() {
    if (next_ != target_.Height()) throw ImageFormatError("Bad PNG data: rows are missing");
    return std::move(target_);
  }

 private:
  // Same spans as the columns, computed on demand; 64-bit to avoid overflow of ty * sh_.
  std::int64_t Y0(int ty) const { return ty * sh_ / target_.Height(); }
  std::int64_t Y1(int ty) const {
    return std::max(Y0(ty) + 1, (ty + std::int64_t{1}) * sh_ / target_.Height());
  }

  // `n` is the pixel count of the block, never 0 since every span is at least one wide; adding n /
  // 2 rounds to nearest, so a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
  void Finish(int ty) {
    const int tw = target_.Width();
    const std::uint64_t rows = static_cast<std::uint64_t>(Y1(ty) - Y0(ty));
    const std::uint64_t* sums = &sums_[static_cast<std::size_t>(ty) * tw * 4];
    Colour* out = target_.Row(ty);
    for (int tx = 0; tx < tw; ++tx) {
      const std::uint64_t n = rows * static_cast<std::uint64_t>(x1_[tx] - x0_[tx]);
      const std::uint64_t* s = sums + static_cast<std::size_t>(tx) * 4;
      out[tx] = Colour{static_cast<std::uint8_t>((s[0] + n / 2) / n),
                       static_cast<std::uint8_t>((s[1] + n / 2) / n),
                       static_cast<std::uint8_t>((s[2] + n / 2) / n),
                       static_cast<std::uint8_t>((s[3] + n / 2) / n)};
    }
  }

  std::int64_t sw_;
  std::int64_t sh_;
  PixelImage target_;
  std::vector<int> x0_;
  std::vector<int> x1_;
  std::vector<std::uint64_t> sums_;
  std::vector<std::uint64_t> rowSums_;
  // First target row not yet finished; rows before it are final and receive no more sums.
  int next_ = 0;
};

}  // namespace

// Sizes are checked before any decoding so a bad request fails without reading the data.
PixelImage DecodePngScaled(std::span<const std::uint8_t> bytes, int width, int height) {
  if (width <= 0 || height <= 0) {
    throw RasterError("Cannot scale a picture to " + std::to_string(width) + " x " +
                      std::to_string(height));
  }
  const SpngContext ctx = NewDecoder(bytes);
  const spng_ihdr ihdr = ReadHeader(ctx.get());
  if (ihdr.interlace_method != 0) {
    // The rows of an interlaced file come pass by pass, each only partly filled.
    const PixelImage whole = DecodePng(bytes);
    // DecodePng reads `bytes` again with its own context, then StretchDraw does the same averaging
    // RowScaler would.
    PixelImage scaled(width, height);
    StretchDraw(scaled, Rect{0, 0, width, height}, whole);
    return scaled;
  }
  // Frames are 8-bit RGB or RGBA files: their rows are taken as stored, which saves spng a
  // conversion that costs as much as the decoding. Other kinds are converted to RGBA.
  spng_trns trns{};
  // spng_get_trns returns 0 only when the file has a tRNS chunk.
  const bool transparentColour = spng_get_trns(ctx.get(), &trns) == 0;
  // A tRNS chunk forces conversion, since its transparent colour must become alpha, which only the
  // RGBA8 output applies.
  const bool asStored = ihdr.bit_depth == 8 && !transparentColour &&
                        (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ||
                         ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  // Three bytes per pixel only for 8-bit RGB read as stored; every converted format and stored
  // RGBA use four.
  const int channels = asStored && ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 4;
  // With SPNG_DECODE_PROGRESSIVE and no buffer this only starts decoding; rows are then pulled one
  // at a time with spng_decode_row.
  if (const int rc =
          spng_decode_image(ctx.get(), nullptr, 0, asStored ? SPNG_FMT_PNG : SPNG_FMT_RGBA8,
                            SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
      rc != 0) {
    Fail("cannot decode the picture", rc);
  }
  RowScaler scaler(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), width, height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(ihdr.width) * channels);
  int rc = 0;
  do {
    spng_row_info info{};
    // Asked before decoding the row, to learn the number of the row about to come.
    if (rc = spng_get_row_info(ctx.get(), &info); rc != 0) break;
    rc = spng_decode_row(ctx.get(), row.data(), row.size());
    // SPNG_EOI comes with the last row, which is still valid and must be added before the loop
    // ends.
    if (rc == 0 || rc == SPNG_EOI)
      scaler.AddRow(static_cast<int>(info.row_num), row.data(), channels);
  } while (rc == 0);
  // The loop stops on any nonzero code; only SPNG_EOI means every row was read.
  if (rc != SPNG_EOI) Fail("cannot decode the picture", rc);
  return scaler.Take();
}

Bytes EncodePng(const PixelImage& image, PngSpeed speed) {
  if (image.Empty()) throw RasterError("Cannot encode an empty picture as PNG");
  const auto pixels = image.Pixels();
  // Scans every pixel first; a single non-255 alpha makes the file RGBA.
  const bool opaque =
      std::all_of(pixels.begin(), pixels.end(), [](const Colour& c) { return c.a == 255; });

  SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw std::bad_alloc();
  // Output goes to spng's own buffer, fetched with spng_get_png_buffer after finalising.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Compression level 1 for kFast, 6 for kBalanced.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, speed == PngSpeed::kFast ? 1 : 6);

  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.Width());
  ihdr.height = static_cast<std::uint32_t>(image.Height());
  ihdr.bit_depth = 8;
  ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (const int rc = spng_set_ihdr(ctx.get(), &ihdr); rc != 0) Fail("bad header", rc);

  int rc = 0;
  if (opaque) {
    // Packs RGB and drops the alpha, which is 255 everywhere here.
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    std::uint8_t* out = rgb.data();
    for (const Colour& c : pixels) {
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
    }
    rc = spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  } else {
    // Colour is four packed RGBA bytes, as raster.hpp asserts, so the pixels are passed as they
    // are.
    rc = spng_encode_image(ctx.get(), pixels.data(), pixels.size_bytes(), SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE);
  }
  if (rc != 0) Fail("cannot encode the picture", rc);

  std::size_t length = 0;
  int error = 0;
  // The caller owns the buffer spng returns and releases it with std::free.
  std::unique_ptr<void, decltype(&std::free)> buffer(
      spng_get_png_buffer(ctx.get(), &length, &error), &std::free);
  // On failure the buffer is null and `error` holds spng's reason.
  if (!buffer) Fail("cannot encode the picture", error);
  const auto* begin = static_cast<const std::uint8_t*>(buffer.get());
  return Bytes(begin, begin + length);
}

}  // namespace tesselink
