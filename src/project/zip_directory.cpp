/*
 * Locates the end record of a ZIP archive in a buffer that holds the archive's last bytes, then
 * decodes each central header it points at into a ZipEntryInfo. `base` is the archive offset of
 * the buffer's first byte, so the directory offset stored in the end record becomes an index into
 * `data` once `base` is subtracted. Every read is first bounded by the buffer's size.
 */
#include "project/zip_directory.hpp"

namespace tesselink {

bool ReadCentralDirectory(std::span<const std::uint8_t> data, std::uint64_t base,
                          std::vector<ZipEntryInfo>& entries) {
  entries.clear();
  if (data.size() < kZipEndOfCentralDirectorySize) return false;
  // The end record sits at the end, followed only by its comment (at most 65535 bytes).
  const std::size_t last = data.size() - kZipEndOfCentralDirectorySize;
  const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  std::size_t end = last + 1;
  // The search runs backwards from the last possible start, so the record nearest the end wins,
  // and a candidate counts only if its comment length (offset 20) fits the bytes after it.
  // Example: 100 bytes with no comment give last = 78, and a signature at 78 ends exactly at 100.
  for (std::size_t at = last + 1; at-- > first;) {
    if (GetZip32(data, at) == kZipEndOfCentralDirectorySignature &&
        at + kZipEndOfCentralDirectorySize + GetZip16(data, at + 20) <= data.size()) {
      end = at;
      break;
    }
  }
  if (end > last) return false;

  const std::size_t count = GetZip16(data, end + 10);
  const std::uint64_t directorySize = GetZip32(data, end + 12);
  const std::uint64_t directoryOffset = GetZip32(data, end + 16);
  if (directoryOffset < base) return false;
  const std::uint64_t directoryStart = directoryOffset - base;
  // The directory must end at or before the end record.
  if (directoryStart > end || directorySize > end - directoryStart) return false;

  std::size_t at = static_cast<std::size_t>(directoryStart);
  const std::size_t limit = at + static_cast<std::size_t>(directorySize);
  entries.reserve(count);
  // Only as many records as the end record's count (offset 10) are read, and each must fit in what
  // is left before `limit`.
  for (std::size_t i = 0; i < count; ++i) {
    if (limit - at < kZipCentralHeaderSize || GetZip32(data, at) != kZipCentralHeaderSignature) {
      return false;
    }
    ZipEntryInfo entry;
    entry.flags = GetZip16(data, at + 8);
    entry.method = GetZip16(data, at + 10);
    entry.stamp.dosTime = GetZip16(data, at + 12);
    entry.stamp.dosDate = GetZip16(data, at + 14);
    entry.crc = GetZip32(data, at + 16);
    entry.compressedSize = GetZip32(data, at + 20);
    entry.uncompressedSize = GetZip32(data, at + 24);
    const std::size_t nameLength = GetZip16(data, at + 28);
    const std::size_t extraLength = GetZip16(data, at + 30);
    const std::size_t commentLength = GetZip16(data, at + 32);
    entry.stamp.externalAttributes = GetZip32(data, at + 38);
    entry.localHeaderOffset = GetZip32(data, at + 42);
    const std::size_t recordSize = kZipCentralHeaderSize + nameLength + extraLength + commentLength;
    if (limit - at < recordSize) return false;
    const auto* name = reinterpret_cast<const char*>(data.data() + at + kZipCentralHeaderSize);
    entry.name.assign(name, nameLength);
    entries.push_back(std::move(entry));
    at += recordSize;
  }
  return true;
}

}  // namespace tesselink
