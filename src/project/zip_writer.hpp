#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/picture_bytes.hpp"
#include "project/byte_buffer.hpp"
#include "project/zip_format.hpp"

namespace tesselink {

// The time, date and attributes that an entry added from this file carries.
ZipEntryStamp StampOfFile(const std::filesystem::path& file);
// Those of a file written now: the current time, the "archive" attribute.
ZipEntryStamp StampOfNow();

// Converts a time (seconds since 1970, local time zone) to MS-DOS time and date, clamped to the
// years that the format can hold (1980 to 2107).
void ToDosTime(std::int64_t unixSeconds, std::uint16_t& dosTime, std::uint16_t& dosDate);

// A finished archive as byte pieces in order: the records the writer made, and the entry data,
// owned or shared with the caller's unchangeable picture bytes. Compressing the pieces one
// after the other gives the archive without ever copying tens of megabytes of pictures into
// one block; the pieces stay valid as long as this object, whatever the caller does meanwhile.
class ZipPieces {
 public:
  ZipPieces() = default;
  ZipPieces(ZipPieces&&) = default;
  ZipPieces& operator=(ZipPieces&&) = default;
  // A copy would point into the original's buffers.
  ZipPieces(const ZipPieces&) = delete;
  ZipPieces& operator=(const ZipPieces&) = delete;

  std::size_t Size() const { return size_; }
  const std::vector<std::span<const std::uint8_t>>& Pieces() const { return pieces_; }
  // The archive as one block of bytes.
  ByteBuffer Flatten() const;

 private:
  friend class ZipWriter;
  void Add(std::span<const std::uint8_t> piece);
  std::span<const std::uint8_t> Own(std::vector<std::uint8_t> bytes);
  std::span<const std::uint8_t> Share(PictureBytes bytes);

  std::vector<std::vector<std::uint8_t>> owned_;  // moved in whole, so their bytes never move
  std::vector<PictureBytes> shared_;
  std::vector<std::span<const std::uint8_t>> pieces_;
  std::size_t size_ = 0;
};

// Builds a ZIP archive: entries in the order added, then the central directory. Entries are bare
// names, version 2.0, flags 0, no extra fields or comments; data are deflated at zlib level 0
// (stored deflate blocks, the framing that zlib writes at that level, written directly), and
// empty entries use the stored method.
class ZipWriter {
 public:
  ZipWriter() = default;

  // Adds a copy of `data` as an entry; an entry of the same name (case and "\" ignored) is
  // replaced. On failure the archive stays as it was before the call.
  void AddEntry(const std::string& name, std::span<const std::uint8_t> data,
                const ZipEntryStamp& stamp);
  // The same without a copy: the writer, and then the pieces, share the unchangeable bytes.
  void AddSharedEntry(const std::string& name, PictureBytes data, const ZipEntryStamp& stamp);

  // Appends the central directory and the end record and hands over the archive. An empty
  // writer gives the bare 22-byte end record.
  ZipPieces FinishPieces() &&;
  ByteBuffer Finish() && { return std::move(*this).FinishPieces().Flatten(); }

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    ZipEntryStamp stamp;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::vector<std::uint8_t> copy;  // the data, when the writer keeps its own copy
    PictureBytes shared;             // the caller's unchangeable data otherwise
    bool copied = false;

    std::span<const std::uint8_t> Data() const { return copied ? std::span(copy) : shared.Span(); }
    std::uint64_t RecordSize() const;
  };

  void Add(Entry entry);

  std::vector<Entry> entries_;
  std::unordered_set<std::string> names_;  // normalised, so that adding stays linear
  std::uint64_t recordsSize_ = 0;          // local headers and data of the entries so far
};

}  // namespace tesselink
