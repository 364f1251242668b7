#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "project/byte_buffer.hpp"
#include "project/zip_format.hpp"

namespace tesselink {

// The time, date and attributes that an entry added from this file carries.
zip::EntryStamp StampOfFile(const std::filesystem::path& file);

// Converts a time (seconds since 1970, local time zone) to MS-DOS time and date, clamped to the
// years that the format can hold (1980 to 2107).
void ToDosTime(std::int64_t unixSeconds, std::uint16_t& dosTime, std::uint16_t& dosDate);

// The deflate data that zlib writes at level 0: stored blocks of up to 65535 bytes, the last
// one marked final. Written directly, as it is only framing around the data.
void AppendStoredDeflate(std::span<const std::uint8_t> data, ByteBuffer& out);

// Builds a ZIP archive in memory: each added entry is written straight into the archive
// bytes (local header, then data); the central directory follows on Finish. Entries are bare
// names, version 2.0, flags 0, no extra fields or comments; data are deflated at zlib level 0
// (stored deflate blocks), and empty entries use the stored method.
class ZipWriter {
 public:
  ZipWriter() = default;

  // Adds the file under its bare file name, with the file's time, date and attributes.
  void AddFile(const std::filesystem::path& file);
  // Adds `data` as an entry; an entry of the same name (case and "\" ignored) is replaced.
  // On failure the archive stays as it was before the call.
  void AddEntry(const std::string& name, std::span<const std::uint8_t> data,
                const zip::EntryStamp& stamp);

  std::size_t EntryCount() const { return entries_.size(); }

  // Appends the central directory and the end record and hands over the archive. An empty
  // writer gives the bare 22-byte end record.
  ByteBuffer Finish() &&;

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    zip::EntryStamp stamp;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
  };

  void Remove(std::size_t index);

  ByteBuffer bytes_;
  std::vector<Entry> entries_;
};

}  // namespace tesselink
