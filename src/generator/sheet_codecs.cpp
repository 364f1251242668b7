/*
 * Tile sheet formats and the lookups over them: each row pairs the names used by the command line
 * and the Generate page with a function that turns the laid-out sheet into file bytes. Both
 * encoders turn a stop request into SheetEncodingStopped, so callers catch one type.
 */
#include "generator/sheet_codecs.hpp"

#include <array>
#include <limits>
#include <string>

#include "model/webp_codec.hpp"

namespace tesselink {
namespace {

std::vector<std::uint8_t> EncodePngSheet(PixelImage sheet, const SheetEncodeRequest& request) {
  SheetEncodeOptions options;
  options.compression = request.compression;
  options.threads = request.threads;
  // The request is captured by reference; EncodeTileSheet calls this on the calling thread between
  // pieces, while the request is still alive.
  options.betweenPieces = [&request] {
    if (request.stopRequested && request.stopRequested()) throw SheetEncodingStopped{};
  };
  return EncodeTileSheet(sheet, options);
}

std::vector<std::uint8_t> EncodeWebpSheet(PixelImage sheet, const SheetEncodeRequest& request) {
  // The WebP encoder takes an already reduced sheet, so the reduction happens here; the stop check
  // after it avoids starting the encoder when a stop was asked meanwhile.
  ReduceToFifteenBits(sheet);
  if (request.stopRequested && request.stopRequested()) throw SheetEncodingStopped{};
  try {
    // Only whether there is more than one thread is passed on; libwebp chooses its own count.
    return EncodeWebpTileSheet(std::move(sheet), request.compression, request.threads > 1,
                               request.stopRequested);
  } catch (const WebpEncodingStopped&) {
    throw SheetEncodingStopped{};
  }
}

// PNG's side limit is the largest int32.
constexpr std::array<SheetCodec, 2> kSheetCodecs = {{
    {"PNG", "png", ".png", "image/png", "PNG (every browser)",
     std::numeric_limits<std::int32_t>::max(), EncodePngSheet},
    {"WebP", "webp", ".webp", "image/webp", "WebP (smaller; current browsers)", kMaxWebpSide,
     EncodeWebpSheet},
}};

}  // namespace

std::span<const SheetCodec> SheetCodecs() {
  return kSheetCodecs;
}

const SheetCodec& DefaultSheetCodec() {
  return kSheetCodecs.front();
}

const SheetCodec* FindSheetCodec(std::string_view commandWord) {
  for (const SheetCodec& codec : kSheetCodecs) {
    if (codec.commandWord == commandWord) return &codec;
  }
  return nullptr;
}

std::string CommandWordsOfSheetCodecs() {
  std::string words;
  for (std::size_t k = 0; k < kSheetCodecs.size(); ++k) {
    // Joins with ", " and puts " or " before the last word: two codecs give "png or webp".
    if (k > 0) words += k + 1 == kSheetCodecs.size() ? " or " : ", ";
    words += kSheetCodecs[k].commandWord;
  }
  return words;
}

}  // namespace tesselink
