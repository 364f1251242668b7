#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "project/zip_directory.hpp"
#include "project/zip_format.hpp"

namespace tesselink {

// An entry that cannot be extracted: unsupported method, encryption, or damaged data.
class ZipEntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The prefix of the error for an entry whose method or encryption cannot be handled; the
// entry name and a blank follow.
inline constexpr std::string_view kCannotProcessFile = "Cannot process this file: ";

// The bytes of an entry from its stored data (what follows its local header), checked against
// its size and CRC-32: copied for the stored method and for stored deflate blocks, inflated
// otherwise. Raises a ZipEntryError for a method or an encryption that cannot be handled
// (kCannotProcessFile) and for damaged data.
std::vector<std::uint8_t> ExtractEntryData(const ZipEntryInfo& entry,
                                           std::span<const std::uint8_t> stored);

// Reads a ZIP archive held in memory; the bytes must outlive the reader. Nothing is trusted:
// every offset and size is checked against the data before use.
class ZipReader {
 public:
  explicit ZipReader(std::span<const std::uint8_t> archive);

  // The archive is damaged when an entry of its central directory does not point at a local
  // header, or when no central directory is found but the data hold local headers. Data that
  // hold no archive at all read as an empty, undamaged archive.
  bool Damaged() const { return damaged_; }
  const std::vector<ZipEntryInfo>& Entries() const { return entries_; }

  // The index of the first entry of this name (case and "\" ignored), or -1.
  int Find(std::string_view name) const;

  // The entry's uncompressed bytes, checked against its size and CRC-32.
  std::vector<std::uint8_t> Extract(int index) const;

 private:
  std::span<const std::uint8_t> EntryData(const ZipEntryInfo& entry) const;

  std::span<const std::uint8_t> archive_;
  std::vector<ZipEntryInfo> entries_;
  ZipEntryNameIndex names_;
  bool damaged_ = false;
};

}  // namespace tesselink
