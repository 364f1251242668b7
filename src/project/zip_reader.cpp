#include "project/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>

#include "model/file_io.hpp"

namespace tesselink {
namespace {

using zip::Get16;
using zip::Get32;

// Deflate cannot expand data by more than this factor (258 bytes from 2 bits, rounded up).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool HasSignature(std::span<const std::uint8_t> data, std::uint64_t at, std::uint32_t signature) {
  return at <= data.size() && data.size() - at >= 4 && Get32(data, at) == signature;
}

// Owns a zlib inflate stream.
class Inflater {
 public:
  Inflater() {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
      throw std::runtime_error("Cannot start zlib inflate");
    }
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* Get() { return &stream_; }

 private:
  z_stream stream_{};
};

// Deflate data made only of stored blocks (what level 0 writes) are copied block by block
// without inflating. Gives false, with `out` empty, for anything else, which then goes through
// the inflater.
bool CopyStoredBlocks(std::span<const std::uint8_t> data, std::uint32_t size,
                      std::vector<std::uint8_t>& out) {
  // Stored blocks add 5 bytes per block, at least one block per 65535 bytes.
  if (data.size() < size || data.size() - size > 5 * (std::uint64_t{size} / 65535 + 1)) {
    return false;
  }
  out.reserve(size);
  std::size_t at = 0;
  bool last = false;
  while (!last) {
    if (data.size() - at < 5 || (data[at] & 0xFE) != 0) break;
    last = (data[at] & 1) != 0;
    const std::size_t length = data[at + 1] | (data[at + 2] << 8);
    const std::size_t complement = data[at + 3] | (data[at + 4] << 8);
    if ((length ^ complement) != 0xFFFF || data.size() - at - 5 < length ||
        out.size() + length > size) {
      break;
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 5),
               data.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
    at += 5 + length;
  }
  if (last && out.size() == size) return true;
  out.clear();
  return false;
}

[[noreturn]] void EntryDamaged(const std::string& name, const std::string& reason) {
  throw ZipEntryError("The entry " + name + " of the project archive is damaged: " + reason);
}

}  // namespace

ZipReader::ZipReader(std::span<const std::uint8_t> archive) : archive_(archive) {
  if (ReadCentralDirectory()) {
    for (const ZipEntryInfo& entry : entries_) {
      if (!HasSignature(archive_, entry.localHeaderOffset, zip::kLocalHeaderSignature)) {
        damaged_ = true;
      }
    }
    return;
  }
  entries_.clear();
  static constexpr std::uint8_t kLocal[] = {'P', 'K', 3, 4};
  damaged_ = std::search(archive_.begin(), archive_.end(), std::begin(kLocal), std::end(kLocal)) !=
             archive_.end();
}

bool ZipReader::ReadCentralDirectory() {
  const std::span<const std::uint8_t> data = archive_;
  if (data.size() < zip::kEndOfCentralDirectorySize) return false;
  // The end record sits at the end, followed only by its comment (at most 65535 bytes).
  const std::size_t last = data.size() - zip::kEndOfCentralDirectorySize;
  const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  std::size_t end = last + 1;
  for (std::size_t at = last + 1; at-- > first;) {
    if (Get32(data, at) == zip::kEndOfCentralDirectorySignature &&
        at + zip::kEndOfCentralDirectorySize + Get16(data, at + 20) <= data.size()) {
      end = at;
      break;
    }
  }
  if (end > last) return false;

  const std::size_t count = Get16(data, end + 10);
  const std::uint64_t directorySize = Get32(data, end + 12);
  const std::uint64_t directoryOffset = Get32(data, end + 16);
  if (directoryOffset > end || directorySize > end - directoryOffset) return false;

  std::size_t at = static_cast<std::size_t>(directoryOffset);
  const std::size_t limit = at + static_cast<std::size_t>(directorySize);
  entries_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (limit - at < zip::kCentralHeaderSize || Get32(data, at) != zip::kCentralHeaderSignature) {
      return false;
    }
    ZipEntryInfo entry;
    entry.flags = Get16(data, at + 8);
    entry.method = Get16(data, at + 10);
    entry.stamp.dosTime = Get16(data, at + 12);
    entry.stamp.dosDate = Get16(data, at + 14);
    entry.crc = Get32(data, at + 16);
    entry.compressedSize = Get32(data, at + 20);
    entry.uncompressedSize = Get32(data, at + 24);
    const std::size_t nameLength = Get16(data, at + 28);
    const std::size_t extraLength = Get16(data, at + 30);
    const std::size_t commentLength = Get16(data, at + 32);
    entry.stamp.externalAttributes = Get32(data, at + 38);
    entry.localHeaderOffset = Get32(data, at + 42);
    const std::size_t recordSize =
        zip::kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (limit - at < recordSize) return false;
    const auto* name = reinterpret_cast<const char*>(data.data() + at + zip::kCentralHeaderSize);
    entry.name.assign(name, nameLength);
    entries_.push_back(std::move(entry));
    at += recordSize;
  }
  return true;
}

int ZipReader::Find(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (zip::SameEntryName(entries_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::span<const std::uint8_t> ZipReader::EntryData(const ZipEntryInfo& entry) const {
  const std::uint64_t offset = entry.localHeaderOffset;
  if (!HasSignature(archive_, offset, zip::kLocalHeaderSignature) ||
      archive_.size() - offset < zip::kLocalHeaderSize) {
    EntryDamaged(entry.name, "its local header is missing");
  }
  const std::uint64_t start =
      offset + zip::kLocalHeaderSize + Get16(archive_, offset + 26) + Get16(archive_, offset + 28);
  if (start > archive_.size() || entry.compressedSize > archive_.size() - start) {
    EntryDamaged(entry.name, "its data run past the end of the archive");
  }
  return archive_.subspan(static_cast<std::size_t>(start), entry.compressedSize);
}

std::vector<std::uint8_t> ZipReader::Extract(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
    throw std::out_of_range("No entry " + std::to_string(index) + " in the project archive");
  }
  const ZipEntryInfo& entry = entries_[static_cast<std::size_t>(index)];
  if ((entry.flags & zip::kFlagEncrypted) != 0 ||
      (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflate)) {
    throw ZipEntryError(std::string(kCannotProcessFile) + entry.name + " ");
  }
  const std::span<const std::uint8_t> stored = EntryData(entry);
  std::vector<std::uint8_t> out;
  if (entry.method == zip::kMethodStored) {
    if (entry.compressedSize != entry.uncompressedSize) {
      EntryDamaged(entry.name, "its stored size does not match its size");
    }
    out.assign(stored.begin(), stored.end());
  } else if (!CopyStoredBlocks(stored, entry.uncompressedSize, out)) {
    // A size that the data could not possibly inflate to is a lie; refuse it before allocating.
    if (entry.uncompressedSize > stored.size() * kMaxDeflateRatio + 64) {
      EntryDamaged(entry.name, "it claims more data than it holds");
    }
    out.resize(entry.uncompressedSize);
    Inflater inflater;
    inflater->next_in = const_cast<Bytef*>(stored.data());
    inflater->avail_in = static_cast<uInt>(stored.size());
    inflater->next_out = out.data();
    inflater->avail_out = static_cast<uInt>(out.size());
    const int result = inflate(inflater.Get(), Z_FINISH);
    if (result != Z_STREAM_END || inflater->total_out != out.size()) {
      EntryDamaged(entry.name, "its compressed data do not give its size");
    }
  }
  const std::uint32_t crc = zip::Crc32(out);
  if (crc != entry.crc) EntryDamaged(entry.name, "its checksum does not match");
  return out;
}

void ZipReader::ExtractToFile(int index, const std::filesystem::path& file) const {
  const std::vector<std::uint8_t> bytes = Extract(index);
  // An empty vector has no data pointer, which the file writer must not be handed.
  if (bytes.empty()) {
    WriteFileText(file, "");
  } else {
    WriteFileBytes(file, bytes);
  }
}

}  // namespace tesselink
