/*
 * Builds PNG chunk bytes: big-endian integers, single chunks with their CRC, the IHDR data, and a
 * zlib stream split into IDAT chunks.
 */
#include "model/png_chunks.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tesselink {

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void AppendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data) {
  // The type must be exactly four ASCII letters, in either case.
  if (type.size() != 4 || !std::all_of(type.begin(), type.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      })) {
    throw std::invalid_argument("\"" + std::string(type) + "\" is not a PNG chunk type");
  }
  // 2^31 - 1 is the largest length the PNG format allows in the four-byte field.
  if (data.size() > 0x7FFFFFFFu) {
    throw std::invalid_argument("A PNG chunk holds at most 2^31 - 1 bytes, not " +
                                std::to_string(data.size()));
  }
  AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length; it is read through out.data() after both
  // inserts, which may move the buffer.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // libdeflate's CRC-32 uses the processor's carry-less multiply where there is one: a screen
  // picture's data chunks are megabytes on every captured frame.
  AppendBigEndian32(out, libdeflate_crc32(0, out.data() + typeAt, 4 + data.size()));
}

std::vector<std::uint8_t> PngHeaderData(std::uint32_t width, std::uint32_t height,
                                        std::uint8_t bitDepth, std::uint8_t colourType) {
  std::vector<std::uint8_t> header;
  header.reserve(13);
  AppendBigEndian32(header, width);
  AppendBigEndian32(header, height);
  // The compression, filter and interlace methods are all 0.
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
  return header;
}

void AppendPngDataChunks(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> zlibStream,
                         std::size_t largestChunk) {
  // A zero size would never advance the loop.
  if (largestChunk == 0) throw std::invalid_argument("PNG data chunks cannot be empty");
  // 10 bytes with largestChunk 4 give chunks of 4, 4 and 2; an empty stream appends none.
  for (std::size_t at = 0; at < zlibStream.size(); at += largestChunk) {
    AppendPngChunk(out, "IDAT",
                   zlibStream.subspan(at, std::min(largestChunk, zlibStream.size() - at)));
  }
}

}  // namespace tesselink
