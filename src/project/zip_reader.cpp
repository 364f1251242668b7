/*
 * Reads entries of an archive held wholly in memory. The constructor takes the central directory,
 * indexes its names so the first of a name wins, and marks the archive damaged when an entry has
 * no local header. Extract finds an entry's data after its local header, and ExtractEntryData
 * copies or inflates them and checks size and CRC-32. Errors about an entry come as ZipEntryError,
 * a bad index as std::out_of_range.
 */
#include "project/zip_reader.hpp"

#include <algorithm>

#include "project/inflater.hpp"

namespace tesselink {
namespace {

// `at` is compared with the size before the subtraction, so an offset past the end gives false
// instead of wrapping.
bool HasSignature(std::span<const std::uint8_t> data, std::uint64_t at, std::uint32_t signature) {
  return at <= data.size() && data.size() - at >= 4 && GetZip32(data, at) == signature;
}

// Deflate data made only of stored blocks (what level 0 writes) are copied block by block
// without inflating. Gives false, with `out` empty, for anything else, which then goes through
// the inflater.
bool CopyStoredBlocks(std::span<const std::uint8_t> data, std::uint32_t size,
                      std::vector<std::uint8_t>& out) {
  // Stored blocks add 5 bytes per block, at least one block per 65535 bytes.
  if (data.size() < size || data.size() - size > 5 * (std::uint64_t{size} / 65535 + 1)) {
    return false;
  }
  // Example of the bound checked above: 100000 bytes need two blocks, so at most 10 header bytes
  // may be added.
  out.reserve(size);
  std::size_t at = 0;
  bool last = false;
  while (!last) {
    // Any bit set besides the final-block bit means a block type other than stored.
    if (data.size() - at < 5 || (data[at] & 0xFE) != 0) break;
    last = (data[at] & 1) != 0;
    const std::size_t length = data[at + 1] | (data[at + 2] << 8);
    const std::size_t complement = data[at + 3] | (data[at + 4] << 8);
    // The length's ones' complement must follow it, and the block must fit both the input left and
    // the room left in `size`.
    if ((length ^ complement) != 0xFFFF || data.size() - at - 5 < length ||
        out.size() + length > size) {
      break;
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 5),
               data.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
    at += 5 + length;
  }
  // Only a final block with exactly `size` bytes gathered succeeds; an earlier break leaves a
  // partial copy, which is cleared.
  if (last && out.size() == size) return true;
  out.clear();
  return false;
}

[[noreturn]] void EntryDamaged(const std::string& name, const std::string& reason) {
  throw ZipEntryError("The entry " + name + " of the project archive is damaged: " + reason);
}

void CheckMethod(const ZipEntryInfo& entry) {
  if ((entry.flags & kZipFlagEncrypted) != 0 ||
      (entry.method != kZipMethodStored && entry.method != kZipMethodDeflate)) {
    throw ZipEntryError(std::string(kCannotProcessFile) + entry.name + " ");
  }
}

}  // namespace

std::vector<std::uint8_t> ExtractEntryData(const ZipEntryInfo& entry,
                                           std::span<const std::uint8_t> stored) {
  CheckMethod(entry);
  std::vector<std::uint8_t> out;
  if (entry.method == kZipMethodStored) {
    if (entry.compressedSize != entry.uncompressedSize || stored.size() != entry.compressedSize) {
      EntryDamaged(entry.name, "its stored size does not match its size");
    }
    out.assign(stored.begin(), stored.end());
  } else if (!CopyStoredBlocks(stored, entry.uncompressedSize, out)) {
    // A size that the data could not possibly inflate to is a lie; refuse it before allocating.
    if (entry.uncompressedSize > stored.size() * kMaxDeflateRatio + 64) {
      EntryDamaged(entry.name, "it claims more data than it holds");
    }
    // The output is sized to the claim and filled by a single inflate call with Z_FINISH.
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
  // The CRC-32 is checked on every path, whether the bytes were copied or inflated.
  const std::uint32_t crc = ZipCrc32(out);
  if (crc != entry.crc) EntryDamaged(entry.name, "its checksum does not match");
  return out;
}

ZipReader::ZipReader(std::span<const std::uint8_t> archive) : archive_(archive) {
  // Entries with no local header at their offset are kept but mark the archive damaged.
  if (ReadCentralDirectory(archive_, 0, entries_)) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!HasSignature(archive_, entries_[i].localHeaderOffset, kZipLocalHeaderSignature)) {
        damaged_ = true;
      }
      names_.Add(entries_[i].name, static_cast<int>(i));
    }
    return;
  }
  // A failed read may have left part of the directory behind, so it is dropped; a local header
  // signature anywhere in the data then tells a damaged archive from data that hold none.
  entries_.clear();
  static constexpr std::uint8_t kLocal[] = {'P', 'K', 3, 4};
  damaged_ = std::search(archive_.begin(), archive_.end(), std::begin(kLocal), std::end(kLocal)) !=
             archive_.end();
}

int ZipReader::Find(std::string_view name) const {
  return names_.Find(name);
}

std::span<const std::uint8_t> ZipReader::EntryData(const ZipEntryInfo& entry) const {
  const std::uint64_t offset = entry.localHeaderOffset;
  if (!HasSignature(archive_, offset, kZipLocalHeaderSignature) ||
      archive_.size() - offset < kZipLocalHeaderSize) {
    EntryDamaged(entry.name, "its local header is missing");
  }
  // Name and extra lengths come from the local header, which may differ from the central one; the
  // sum is formed in 64 bits so it cannot wrap.
  const std::uint64_t start = offset + kZipLocalHeaderSize + GetZip16(archive_, offset + 26) +
                              GetZip16(archive_, offset + 28);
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
  CheckMethod(entry);
  return ExtractEntryData(entry, EntryData(entry));
}

}  // namespace tesselink
