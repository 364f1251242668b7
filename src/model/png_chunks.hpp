#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tesselink {

// The PNG file layout shared by every PNG this program writes itself (screen captures, tile
// sheets, animated PNG): the signature, then chunks of a big-endian length, a four-letter type,
// the data and the CRC-32 of type and data. What goes into the chunks is the writer's business.

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG colour types the writers use.
inline constexpr std::uint8_t kPngTruecolour = 2;
inline constexpr std::uint8_t kPngIndexed = 3;
inline constexpr std::uint8_t kPngTruecolourAlpha = 6;

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);

// Appends one chunk. `type` must be four ASCII letters and `data` at most 2^31 - 1 bytes
// (std::invalid_argument otherwise).
void AppendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data);

// The 13 data bytes of an IHDR chunk: size, bit depth, colour type, deflate compression, adaptive
// filtering, no interlacing.
std::vector<std::uint8_t> PngHeaderData(std::uint32_t width, std::uint32_t height,
                                        std::uint8_t bitDepth, std::uint8_t colourType);

// Appends a zlib stream as IDAT chunks of at most `largestChunk` bytes each (every chunk costs
// 12 bytes; decoders may limit what they take in one).
void AppendPngDataChunks(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> zlibStream,
                         std::size_t largestChunk);

}  // namespace tesselink
