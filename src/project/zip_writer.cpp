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

constexpr std::size_t kMaxStoredBlock = 65535;
constexpr std::size_t kStoredBlockHeaderSize = 5;

// Level 0 writes one stored block per 65535 bytes; even no data take one block.
std::size_t StoredBlockCount(std::size_t size) {
  return size == 0 ? 1 : (size + kMaxStoredBlock - 1) / kMaxStoredBlock;
}

// The 5-byte headers of the stored blocks that carry `size` bytes, the last one marked final.
void AppendStoredBlockHeaders(std::size_t size, std::vector<std::uint8_t>& out) {
  const std::size_t blocks = StoredBlockCount(size);
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::size_t length = std::min(kMaxStoredBlock, size - block * kMaxStoredBlock);
    const auto len = static_cast<std::uint16_t>(length);
    out.push_back(block + 1 == blocks ? 1 : 0);
    zip::Put16(out, len);
    zip::Put16(out, static_cast<std::uint16_t>(~len));
  }
}

std::uint32_t Checked32(std::uint64_t value, const std::string& what) {
  if (value > zip::kMaxField32) {
    throw std::runtime_error("The project is too large for a project file: " + what +
                             " exceeds 4 GiB");
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void ToDosTime(std::int64_t unixSeconds, std::uint16_t& dosTime, std::uint16_t& dosDate) {
  const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;
    return;
  }
  if (local.tm_year > 207) {
    dosTime = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    dosDate = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  dosTime =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  dosDate = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                       local.tm_mday);
}

zip::EntryStamp StampOfFile(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    throw FileError("Cannot read " + file.string() + ": " + std::strerror(errno));
  }
  zip::EntryStamp stamp;
  ToDosTime(status.st_mtime, stamp.dosTime, stamp.dosDate);
  stamp.externalAttributes = zip::kDosAttributeArchive;
  if ((status.st_mode & S_IWUSR) == 0) stamp.externalAttributes |= zip::kDosAttributeReadOnly;
  return stamp;
}

zip::EntryStamp StampOfNow() {
  zip::EntryStamp stamp;
  ToDosTime(static_cast<std::int64_t>(std::time(nullptr)), stamp.dosTime, stamp.dosDate);
  stamp.externalAttributes = zip::kDosAttributeArchive;
  return stamp;
}

std::uint64_t ZipWriter::Entry::RecordSize() const {
  return zip::kLocalHeaderSize + name.size() + compressedSize;
}

void ZipWriter::AddEntry(const std::string& name, std::span<const std::uint8_t> data,
                         const zip::EntryStamp& stamp) {
  Entry entry;
  entry.name = name;
  entry.stamp = stamp;
  entry.copy.assign(data.begin(), data.end());
  entry.copied = true;
  Add(std::move(entry));
}

void ZipWriter::AddSharedEntry(const std::string& name, PictureBytes data,
                               const zip::EntryStamp& stamp) {
  Entry entry;
  entry.name = name;
  entry.stamp = stamp;
  entry.shared = std::move(data);
  Add(std::move(entry));
}

void ZipWriter::Add(Entry entry) {
  const std::string& name = entry.name;
  if (name.empty() || name.size() > 0xFFFF) {
    throw std::runtime_error("Cannot add an entry named \"" + name + "\" to a project archive");
  }
  std::string normalised = zip::NormalisedEntryName(name);
  const auto existing = !names_.contains(normalised)
                            ? entries_.end()
                            : std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
                                return zip::SameEntryName(e.name, name);
                              });
  if (existing == entries_.end() && entries_.size() >= zip::kMaxEntries) {
    throw std::runtime_error("The project is too large for a project file: more than " +
                             std::to_string(zip::kMaxEntries) + " pictures");
  }
  const std::span<const std::uint8_t> data = entry.Data();
  entry.method = data.empty() ? zip::kMethodStored : zip::kMethodDeflate;
  entry.crc = zip::Crc32(data);
  entry.uncompressedSize = Checked32(data.size(), name);
  entry.compressedSize =
      data.empty()
          ? 0
          : Checked32(data.size() + kStoredBlockHeaderSize * StoredBlockCount(data.size()), name);

  // The entry's local header must start within 4 GiB, and so must the central directory after it.
  const std::uint64_t before =
      recordsSize_ - (existing == entries_.end() ? 0 : existing->RecordSize());
  Checked32(before, "the archive");
  const std::uint64_t after = before + entry.RecordSize();
  Checked32(after, "the archive");

  // A replaced entry goes, and the new one comes last.
  if (existing != entries_.end()) entries_.erase(existing);
  entries_.push_back(std::move(entry));
  names_.insert(std::move(normalised));
  recordsSize_ = after;
}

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
    offsets.push_back(static_cast<std::uint32_t>(out.Size()));
    std::vector<std::uint8_t> head;
    zip::Put32(head, zip::kLocalHeaderSignature);
    zip::Put16(head, zip::kVersion);
    zip::Put16(head, 0);  // flags
    zip::Put16(head, entry.method);
    zip::Put16(head, entry.stamp.dosTime);
    zip::Put16(head, entry.stamp.dosDate);
    zip::Put32(head, entry.crc);
    zip::Put32(head, entry.compressedSize);
    zip::Put32(head, entry.uncompressedSize);
    zip::Put16(head, static_cast<std::uint16_t>(entry.name.size()));
    zip::Put16(head, 0);  // extra field length
    head.insert(head.end(), entry.name.begin(), entry.name.end());
    // The block headers go with the local header, in one buffer, and the data between them.
    const std::size_t headSize = head.size();
    const std::span<const std::uint8_t> data =
        entry.copied ? out.Own(std::move(entry.copy)) : out.Share(std::move(entry.shared));
    if (!data.empty()) AppendStoredBlockHeaders(data.size(), head);
    const std::span<const std::uint8_t> records = out.Own(std::move(head));
    out.Add(records.first(headSize));
    for (std::size_t block = 0, at = 0; at < data.size(); ++block) {
      const std::size_t length = std::min(kMaxStoredBlock, data.size() - at);
      out.Add(records.subspan(headSize + block * kStoredBlockHeaderSize, kStoredBlockHeaderSize));
      out.Add(data.subspan(at, length));
      at += length;
    }
  }

  std::vector<std::uint8_t> tail;
  const std::uint32_t directoryOffset = Checked32(out.Size(), "the archive");
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    zip::Put32(tail, zip::kCentralHeaderSignature);
    zip::Put16(tail, zip::kVersion);  // made by
    zip::Put16(tail, zip::kVersion);  // needed
    zip::Put16(tail, 0);              // flags
    zip::Put16(tail, entry.method);
    zip::Put16(tail, entry.stamp.dosTime);
    zip::Put16(tail, entry.stamp.dosDate);
    zip::Put32(tail, entry.crc);
    zip::Put32(tail, entry.compressedSize);
    zip::Put32(tail, entry.uncompressedSize);
    zip::Put16(tail, static_cast<std::uint16_t>(entry.name.size()));
    zip::Put16(tail, 0);  // extra field length
    zip::Put16(tail, 0);  // comment length
    zip::Put16(tail, 0);  // disk number
    zip::Put16(tail, 0);  // internal attributes
    zip::Put32(tail, entry.stamp.externalAttributes);
    zip::Put32(tail, offsets[i]);
    tail.insert(tail.end(), entry.name.begin(), entry.name.end());
  }
  const std::uint32_t directorySize = Checked32(tail.size(), "the central directory");
  Checked32(std::uint64_t{directoryOffset} + directorySize, "the archive");
  const auto count = static_cast<std::uint16_t>(entries_.size());
  zip::Put32(tail, zip::kEndOfCentralDirectorySignature);
  zip::Put16(tail, 0);  // this disk
  zip::Put16(tail, 0);  // disk of the central directory
  zip::Put16(tail, count);
  zip::Put16(tail, count);
  zip::Put32(tail, directorySize);
  zip::Put32(tail, directoryOffset);
  zip::Put16(tail, 0);  // comment length
  out.Add(out.Own(std::move(tail)));
  entries_.clear();
  recordsSize_ = 0;
  return out;
}

}  // namespace tesselink
