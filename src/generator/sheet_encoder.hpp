#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

// How hard the tile sheet is compressed. The sheet is most of what a viewer downloads, so the
// default spends time on it; the fast setting is for quick previews, the maximum trades much
// more time for the smallest file.
enum class SheetCompression { kFast, kBest, kMax };

// The 5-bit value an 8-bit channel keeps in the tile sheet (its upper 5 bits).
constexpr std::uint8_t FiveBitValue(std::uint8_t v) {
  return static_cast<std::uint8_t>(v >> 3);
}
// The 8-bit value written to the PNG for a 5-bit value: 0 stays 0 and 31 becomes 255.
constexpr std::uint8_t WidenFiveBit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
// An 8-bit channel as the tile sheet stores it.
constexpr std::uint8_t ReduceChannel(std::uint8_t v) {
  return WidenFiveBit(FiveBitValue(v));
}

// Encodes the tile sheet as PNG, every channel reduced to 32 levels first and no alpha: a palette
// picture of 1, 2, 4 or 8 bits per pixel when the reduced sheet has at most 256 colours, else
// red, green and blue of 8 bits. Either way it decodes to the same reduced pixels.
// Deterministic: the same sheet and setting give the same bytes.
std::vector<std::uint8_t> EncodeTileSheet(const PixelImage& sheet,
                                          SheetCompression compression = SheetCompression::kBest);

// The sheet's rows are filtered and compressed in pieces of about this many bytes, each on its
// own (on as many threads as there are), and joined into one zlib stream.
inline constexpr std::size_t kSheetPieceBytes = std::size_t{4} << 20;

struct SheetEncodeOptions {
  SheetCompression compression = SheetCompression::kBest;
  // Threads to use; 0 means one per core. The bytes are the same whatever the number.
  int threads = 0;
  // Called on the calling thread after each piece it compressed; may raise to stop the encoding.
  std::function<void()> betweenPieces;
};
std::vector<std::uint8_t> EncodeTileSheet(const PixelImage& sheet,
                                          const SheetEncodeOptions& options);

// Reduces every pixel to 15-bit colour in place (each channel widened back to 8 bits) and makes
// it opaque: the pixels the sheet holds, whatever its format.
void ReduceToFifteenBits(PixelImage& sheet);

// Encodes the sheet, already reduced, as a lossless WebP; `multithreaded` lets libwebp use more
// threads (the bytes stay the same). A sheet wider or taller than a WebP picture can be raises
// an ImageFormatError. A sheet moved in is released as soon as libwebp has its copy.
// `stopRequested` is asked as the encoding goes on; when it answers true, the encoding stops
// with a WebpEncodingStopped.
std::vector<std::uint8_t> EncodeWebpTileSheet(
    PixelImage reducedSheet, SheetCompression compression = SheetCompression::kBest,
    bool multithreaded = true, const std::function<bool()>& stopRequested = {});

}  // namespace tesselink
