#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "generator/sheet_encoder.hpp"
#include "model/raster.hpp"

namespace tesselink {

// What a sheet encoder is asked to do besides the pixels.
struct SheetEncodeRequest {
  SheetCompression compression = SheetCompression::kBest;
  // Threads it may use, at least 1; the bytes are the same whatever the number.
  int threads = 1;
  // Asked as the encoding goes on; when it answers true the encoder raises SheetEncodingStopped.
  std::function<bool()> stopRequested;
};

// The encoding stopped because the request's `stopRequested` said so; no bytes were made.
class SheetEncodingStopped {};

// One picture format the tile sheet can be written in. Every format holds the same 15-bit
// pixels, so the animation looks the same whichever is chosen; they differ in size, speed and
// which viewers can show them.
struct SheetCodec {
  // The format's name in messages ("PNG").
  std::string_view name;
  // The word that chooses it on the command line ("png").
  std::string_view commandWord;
  // The sheet file's extension (".png") and its data URL's type ("image/png").
  std::string_view extension;
  std::string_view mimeType;
  // The Generate page's list entry.
  std::string_view caption;
  // The longest width or height a picture of the format can have.
  int largestSide;
  // Encodes the laid-out sheet (full colour; the encoder reduces it). May raise
  // SheetEncodingStopped, an ImageFormatError or std::bad_alloc.
  std::vector<std::uint8_t> (*encode)(PixelImage sheet, const SheetEncodeRequest& request);
};

// Every tile sheet format, in the order the Generate page lists them; the first is the default
// (PNG: it plays in every browser, so a user who does not choose gets a page that works
// everywhere).
std::span<const SheetCodec> SheetCodecs();
const SheetCodec& DefaultSheetCodec();
// The format that `commandWord` chooses, or nullptr.
const SheetCodec* FindSheetCodec(std::string_view commandWord);
// The command words, joined for a message: "png or webp".
std::string CommandWordsOfSheetCodecs();

}  // namespace tesselink
