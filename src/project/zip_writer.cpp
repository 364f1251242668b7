#include "project/zip_writer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "model/file_io.hpp"

namespace tesselink {
namespace {

// The largest length that the 16-bit LEN field of a stored deflate block can hold.
constexpr std::size_t kMaxStoredBlock = 65535;
// One byte carrying the final-block bit and block type 00, then LEN and its one's complement NLEN,
// two bytes each.
constexpr std::size_t kStoredBlockHeaderSize = 5;

// Level 0 writes one stored block per 65535 bytes; even no data take one block.
std::size_t StoredBlockCount(std::size_t size) {
  // Rounds up: 65535 bytes take one block and 65536 take two.
  return size == 0 ? 1 : (size + kMaxStoredBlock - 1) / kMaxStoredBlock;
}

// The 5-byte headers of the stored blocks that carry `size` bytes, the last one marked final.
void AppendStoredBlockHeaders(std::size_t size, std::vector<std::uint8_t>& out) {
  const std::size_t blocks = StoredBlockCount(size);
  for (std::size_t block = 0; block < blocks; ++block) {
    // Every block but the last is full; 70000 bytes give lengths 65535 and 4465.
    const std::size_t length = std::min(kMaxStoredBlock, size - block * kMaxStoredBlock);
    const auto len = static_cast<std::uint16_t>(length);
    // Bit 0 is BFINAL; the type bits stay 00, which means a stored block.
    out.push_back(block + 1 == blocks ? 1 : 0);
    PutZip16(out, len);
    // NLEN, which an inflater checks against LEN.
    PutZip16(out, static_cast<std::uint16_t>(~len));
  }
}

// Guards each 32-bit ZIP field: a size or offset above kZipMaxField32 throws rather than wrapping.
std::uint32_t Checked32(std::uint64_t value, const std::string& what) {
  if (value > kZipMaxField32) {
    throw std::runtime_error("The project is too large for a project file: " + what +
                             " exceeds 4 GiB");
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void ToDosTime(std::int64_t unixSeconds, std::uint16_t& dosTime, std::uint16_t& dosDate) {
  const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // A time that localtime_r cannot convert, or one before 1980, becomes the earliest DOS stamp:
  // midnight, month 1, day 1, year field 0.
  if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;
    return;
  }
  // tm_year counts from 1900, so 207 is 2107, the last year the 7-bit field holds; later times
  // clamp to 31 December 2107, 23:59:58.
  if (local.tm_year > 207) {
    dosTime = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    dosDate = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  // Hours go in bits 11-15, minutes in bits 5-10, and halved seconds in bits 0-4; 14:30:45 gives
  // (14<<11)|(30<<5)|22.
  dosTime =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // Years since 1980 go in bits 9-15, the month (1-12) in bits 5-8, and the day in bits 0-4.
  dosDate = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                       local.tm_mday);
}

ZipEntryStamp StampOfFile(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    throw FileError("Cannot read " + file.string() + ": " + std::strerror(errno));
  }
  ZipEntryStamp stamp;
  ToDosTime(status.st_mtime, stamp.dosTime, stamp.dosDate);
  stamp.externalAttributes = kZipDosAttributeArchive;
  // A file without owner write permission gets the DOS read-only attribute as well.
  if ((status.st_mode & S_IWUSR) == 0) stamp.externalAttributes |= kZipDosAttributeReadOnly;
  return stamp;
}

ZipEntryStamp StampOfNow() {
  ZipEntryStamp stamp;
  ToDosTime(static_cast<std::int64_t>(std::time(nullptr)), stamp.dosTime, stamp.dosDate);
  stamp.externalAttributes = kZipDosAttributeArchive;
  return stamp;
}

// No extra field or data descriptor is written, so this is the whole local record of the entry.
std::uint64_t ZipWriter::Entry::RecordSize() const {
  return kZipLocalHeaderSize + name.size() + compressedSize;
}

void ZipWriter::AddEntry(const std::string& name, std::span<const std::uint8_t> data,
                         const ZipEntryStamp& stamp) {
  Entry entry;
  entry.name = name;
  entry.stamp = stamp;
  entry.copy.assign(data.begin(), data.end());
  entry.copied = true;
  Add(std::move(entry));
}

void ZipWriter::AddSharedEntry(const std::string& name, PictureBytes data,
                               const ZipEntryStamp& stamp) {
  Entry entry;
  entry.name = name;
  entry.stamp = stamp;
  entry.shared = std::move(data);
  Add(std::move(entry));
}

void ZipWriter::Add(Entry entry) {
  const std::string& name = entry.name;
  // The name length has to fit the 16-bit field of both headers.
  if (name.empty() || name.size() > 0xFFFF) {
    throw std::runtime_error("Cannot add an entry named \"" + name + "\" to a project archive");
  }
  std::string normalised = NormalisedZipEntryName(name);
  // The set of normalised names avoids a linear scan when the name is new; only a replacement
  // searches entries_.
  const auto existing = !names_.contains(normalised)
                            ? entries_.end()
                            : std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
                                return SameZipEntryName(e.name, name);
                              });
  // A replacement does not raise the count, so it is still accepted when the archive is at the
  // limit.
  if (existing == entries_.end() && entries_.size() >= kZipMaxEntries) {
    throw std::runtime_error("The project is too large for a project file: more than " +
                             std::to_string(kZipMaxEntries) + " pictures");
  }
  const std::span<const std::uint8_t> data = entry.Data();
  // Empty data are stored with a compressed size of 0, so no block headers are written for them.
  entry.method = data.empty() ? kZipMethodStored : kZipMethodDeflate;
  entry.crc = ZipCrc32(data);
  entry.uncompressedSize = Checked32(data.size(), name);
  // Level-0 framing adds 5 bytes per block: 70000 bytes become 70010.
  entry.compressedSize =
      data.empty()
          ? 0
          : Checked32(data.size() + kStoredBlockHeaderSize * StoredBlockCount(data.size()), name);

  // The entry's local header must start within 4 GiB, and so must the central directory after it.
  const std::uint64_t before =
      recordsSize_ - (existing == entries_.end() ? 0 : existing->RecordSize());
  // Where the new entry's header would start, once the record of any entry it replaces has been
  // taken out.
  Checked32(before, "the archive");
  const std::uint64_t after = before + entry.RecordSize();
  Checked32(after, "the archive");

  // A replaced entry goes, and the new one comes last.
  if (existing != entries_.end()) entries_.erase(existing);
  entries_.push_back(std::move(entry));
  names_.insert(std::move(normalised));
  recordsSize_ = after;
}

// Empty spans are dropped, so Pieces never holds a zero-length piece.
void ZipPieces::Add(std::span<const std::uint8_t> piece) {
  if (piece.empty()) return;
  pieces_.push_back(piece);
  size_ += piece.size();
}

std::span<const std::uint8_t> ZipPieces::Own(std::vector<std::uint8_t> bytes) {
  owned_.push_back(std::move(bytes));
  return owned_.back();
}

std::span<const std::uint8_t> ZipPieces::Share(PictureBytes bytes) {
  shared_.push_back(std::move(bytes));
  return shared_.back().Span();
}

ByteBuffer ZipPieces::Flatten() const {
  ByteBuffer out;
  out.Reserve(size_);
  for (const auto piece : pieces_) out.Append(piece);
  return out;
}

ZipPieces ZipWriter::FinishPieces() && {
  ZipPieces out;
  std::vector<std::uint32_t> offsets;
  for (Entry& entry : entries_) {
    // Add has already checked that every header starts within 32 bits, so this cast does not
    // truncate.
    offsets.push_back(static_cast<std::uint32_t>(out.Size()));
    std::vector<std::uint8_t> head;
    PutZip32(head, kZipLocalHeaderSignature);
    PutZip16(head, kZipVersion);
    PutZip16(head, 0);  // flags
    PutZip16(head, entry.method);
    PutZip16(head, entry.stamp.dosTime);
    PutZip16(head, entry.stamp.dosDate);
    PutZip32(head, entry.crc);
    PutZip32(head, entry.compressedSize);
    PutZip32(head, entry.uncompressedSize);
    PutZip16(head, static_cast<std::uint16_t>(entry.name.size()));
    PutZip16(head, 0);  // extra field length
    head.insert(head.end(), entry.name.begin(), entry.name.end());
    // The block headers go with the local header, in one buffer, and the data between them.
    const std::size_t headSize = head.size();
    const std::span<const std::uint8_t> data =
        entry.copied ? out.Own(std::move(entry.copy)) : out.Share(std::move(entry.shared));
    if (!data.empty()) AppendStoredBlockHeaders(data.size(), head);
    // One buffer holds the local header and then one 5-byte header per block, in block order.
    const std::span<const std::uint8_t> records = out.Own(std::move(head));
    out.Add(records.first(headSize));
    // For 70000 bytes, the pieces are the header, block header 0, 65535 data bytes, block header
    // 1, and 4465 data bytes.
    for (std::size_t block = 0, at = 0; at < data.size(); ++block) {
      const std::size_t length = std::min(kMaxStoredBlock, data.size() - at);
      out.Add(records.subspan(headSize + block * kStoredBlockHeaderSize, kStoredBlockHeaderSize));
      out.Add(data.subspan(at, length));
      at += length;
    }
  }

  std::vector<std::uint8_t> tail;
  // The directory starts right after the last local record.
  const std::uint32_t directoryOffset = Checked32(out.Size(), "the archive");
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    PutZip32(tail, kZipCentralHeaderSignature);
    PutZip16(tail, kZipVersion);  // made by
    PutZip16(tail, kZipVersion);  // needed
    PutZip16(tail, 0);            // flags
    PutZip16(tail, entry.method);
    PutZip16(tail, entry.stamp.dosTime);
    PutZip16(tail, entry.stamp.dosDate);
    PutZip32(tail, entry.crc);
    PutZip32(tail, entry.compressedSize);
    PutZip32(tail, entry.uncompressedSize);
    PutZip16(tail, static_cast<std::uint16_t>(entry.name.size()));
    PutZip16(tail, 0);  // extra field length
    PutZip16(tail, 0);  // comment length
    PutZip16(tail, 0);  // disk number
    PutZip16(tail, 0);  // internal attributes
    PutZip32(tail, entry.stamp.externalAttributes);
    PutZip32(tail, offsets[i]);
    tail.insert(tail.end(), entry.name.begin(), entry.name.end());
  }
  const std::uint32_t directorySize = Checked32(tail.size(), "the central directory");
  // The end of the directory also has to stay within 4 GiB.
  Checked32(std::uint64_t{directoryOffset} + directorySize, "the archive");
  // Add keeps the count within kZipMaxEntries.
  const auto count = static_cast<std::uint16_t>(entries_.size());
  PutZip32(tail, kZipEndOfCentralDirectorySignature);
  PutZip16(tail, 0);  // this disk
  PutZip16(tail, 0);  // disk of the central directory
  // For a single-disk archive, the number of entries on this disk and the total are the same.
  PutZip16(tail, count);
  PutZip16(tail, count);
  PutZip32(tail, directorySize);
  PutZip32(tail, directoryOffset);
  PutZip16(tail, 0);  // comment length
  out.Add(out.Own(std::move(tail)));
  // Leaves the writer empty with its size total reset, since its entries' data now belong to the
  // pieces.
  entries_.clear();
  recordsSize_ = 0;
  return out;
}

}  // namespace tesselink
