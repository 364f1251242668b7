#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "project/zip_format.hpp"

namespace tesselink {

// What the central directory says of one entry.
struct ZipEntryInfo {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t localHeaderOffset = 0;
  ZipEntryStamp stamp;
};

// Finds the end record in `data`, the bytes of an archive from offset `base` to its end, and
// reads the central directory it points at. Gives false when there is no end record or the
// directory does not lie whole within `data`; `entries` then holds no meaning.
bool ReadCentralDirectory(std::span<const std::uint8_t> data, std::uint64_t base,
                          std::vector<ZipEntryInfo>& entries);

}  // namespace tesselink
