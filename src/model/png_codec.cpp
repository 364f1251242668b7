#include "model/png_codec.hpp"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace tesselink {
namespace {

struct SpngContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Fail(const std::string& what, int code) {
  throw ImageFormatError("Bad PNG data: " + what + " (" + spng_strerror(code) + ")");
}

SpngContext NewDecoder(std::span<const std::uint8_t> bytes) {
  if (!LooksLikePng(bytes)) throw ImageFormatError("Bad PNG data: not a PNG file");
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) throw std::bad_alloc();
  spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide);
  spng_set_chunk_limits(ctx.get(), 64u * 1024 * 1024, 64u * 1024 * 1024);
  if (const int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()); rc != 0) {
    Fail("cannot read the data", rc);
  }
  return ctx;
}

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

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

PictureSize PngSize(std::span<const std::uint8_t> bytes) {
  const SpngContext ctx = NewDecoder(bytes);
  const spng_ihdr ihdr = ReadHeader(ctx.get());
  return {static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)};
}

PixelImage DecodePng(std::span<const std::uint8_t> bytes) {
  const SpngContext ctx = NewDecoder(bytes);
  const spng_ihdr ihdr = ReadHeader(ctx.get());
  PixelImage image(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
  const std::size_t size = image.Pixels().size_bytes();
  if (const int rc = spng_decode_image(ctx.get(), image.Pixels().data(), size, SPNG_FMT_RGBA8,
                                       SPNG_DECODE_TRNS);
      rc != 0) {
    Fail("cannot decode the picture", rc);
  }
  return image;
}

Bytes EncodePng(const PixelImage& image, PngSpeed speed) {
  if (image.Empty()) throw RasterError("Cannot encode an empty picture as PNG");
  const auto pixels = image.Pixels();
  const bool opaque =
      std::all_of(pixels.begin(), pixels.end(), [](const Colour& c) { return c.a == 255; });

  SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw std::bad_alloc();
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, speed == PngSpeed::kFast ? 1 : 6);

  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.Width());
  ihdr.height = static_cast<std::uint32_t>(image.Height());
  ihdr.bit_depth = 8;
  ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (const int rc = spng_set_ihdr(ctx.get(), &ihdr); rc != 0) Fail("bad header", rc);

  int rc = 0;
  if (opaque) {
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    std::uint8_t* out = rgb.data();
    for (const Colour& c : pixels) {
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
    }
    rc = spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  } else {
    rc = spng_encode_image(ctx.get(), pixels.data(), pixels.size_bytes(), SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE);
  }
  if (rc != 0) Fail("cannot encode the picture", rc);

  std::size_t length = 0;
  int error = 0;
  std::unique_ptr<void, decltype(&std::free)> buffer(
      spng_get_png_buffer(ctx.get(), &length, &error), &std::free);
  if (!buffer) Fail("cannot encode the picture", error);
  const auto* begin = static_cast<const std::uint8_t*>(buffer.get());
  return Bytes(begin, begin + length);
}

}  // namespace tesselink
