#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Byte helpers for tests that build or damage archives by hand.
namespace tesselink {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  return data;
}

// Little-endian fields, as ZIP records hold them.
inline std::uint32_t U16(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
inline std::uint32_t U32(const Bytes& b, std::size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}
inline void SetU16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
  SetU16(b, at, v & 0xFFFF);
  SetU16(b, at + 2, v >> 16);
}

// An entry as it lies in an archive: its data compressed (method 8) or stored (method 0).
struct RawEntry {
  std::string name;
  Bytes data;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // uncompressed
  std::uint16_t method = 8;
};

// `size` zero bytes compressed for real by zlib: a few kilobytes that inflate as far as
// wanted, made without ever holding the zeros.
inline RawEntry DeflatedZeros(const std::string& name, std::uint32_t size) {
  RawEntry entry{name, {}, 0, size, 8};
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  const Bytes zeros(std::size_t{1} << 20, 0);
  Bytes out(std::size_t{1} << 16);
  uLong crc = crc32(0, nullptr, 0);
  std::uint32_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    const std::uint32_t piece =
        std::min<std::uint32_t>(left, static_cast<std::uint32_t>(zeros.size()));
    left -= piece;
    crc = crc32(crc, zeros.data(), piece);
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = piece;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      entry.data.insert(entry.data.end(), out.begin(), out.end() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  entry.crc = static_cast<std::uint32_t>(crc);
  return entry;
}

inline RawEntry StoredEntry(const std::string& name, const Bytes& data) {
  return {name, data,
          static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))),
          static_cast<std::uint32_t>(data.size()), 0};
}

// A ZIP archive of these entries, in this order, with its central directory.
inline Bytes ArchiveOf(const std::vector<RawEntry>& entries) {
  Bytes archive;
  Bytes directory;
  const auto put16 = [](Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto put32 = [&](Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  for (const RawEntry& entry : entries) {
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const auto fields = [&](Bytes& out) {
      put16(out, 20);  // version needed
      put16(out, 0);   // flags
      put16(out, entry.method);
      put16(out, 0);   // time
      put16(out, 33);  // date
      put32(out, entry.crc);
      put32(out, static_cast<std::uint32_t>(entry.data.size()));
      put32(out, entry.size);
      put16(out, static_cast<std::uint32_t>(entry.name.size()));
      put16(out, 0);  // extra field
    };
    put32(archive, 0x04034B50);
    fields(archive);
    archive.insert(archive.end(), entry.name.begin(), entry.name.end());
    archive.insert(archive.end(), entry.data.begin(), entry.data.end());

    put32(directory, 0x02014B50);
    put16(directory, 20);  // version made by
    fields(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0x20);
    put32(directory, offset);
    directory.insert(directory.end(), entry.name.begin(), entry.name.end());
  }
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive.insert(archive.end(), directory.begin(), directory.end());
  put32(archive, 0x06054B50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<std::uint32_t>(entries.size()));
  put16(archive, static_cast<std::uint32_t>(entries.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size()));
  put32(archive, directoryOffset);
  put16(archive, 0);
  return archive;
}

}  // namespace tesselink
