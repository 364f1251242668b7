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

void Put16(ByteBuffer& out, std::uint16_t value) {
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value),
                                static_cast<std::uint8_t>(value >> 8)};
  out.Append(bytes);
}

void Put32(ByteBuffer& out, std::uint32_t value) {
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  out.Append(bytes);
}

void AppendText(ByteBuffer& out, const std::string& text) {
  out.Append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::uint32_t Checked32(std::uint64_t value, const std::string& what) {
  if (value > zip::kMaxField32) {
    throw std::runtime_error("The project is too large for a project file: " + what +
                             " exceeds 4 GiB");
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void AppendStoredDeflate(std::span<const std::uint8_t> data, ByteBuffer& out) {
  constexpr std::size_t kMaxStored = 65535;
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(kMaxStored, data.size() - at);
    const bool last = at + length == data.size();
    const auto len = static_cast<std::uint16_t>(length);
    const std::uint8_t header[] = {
        static_cast<std::uint8_t>(last ? 1 : 0), static_cast<std::uint8_t>(len),
        static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(~len),
        static_cast<std::uint8_t>(static_cast<std::uint16_t>(~len) >> 8)};
    out.Append(header);
    out.Append(data.subspan(at, length));
    at += length;
  } while (at < data.size());
}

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

void ZipWriter::AddFile(const std::filesystem::path& file) {
  AddEntry(file.filename().string(), ReadFileBytes(file), StampOfFile(file));
}

void ZipWriter::AddEntry(const std::string& name, std::span<const std::uint8_t> data,
                         const zip::EntryStamp& stamp) {
  if (name.empty() || name.size() > 0xFFFF) {
    throw std::runtime_error("Cannot add an entry named \"" + name + "\" to a project archive");
  }
  const auto existing = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return zip::SameEntryName(entry.name, name);
  });
  if (existing == entries_.end() && entries_.size() >= zip::kMaxEntries) {
    throw std::runtime_error("The project is too large for a project file: more than " +
                             std::to_string(zip::kMaxEntries) + " pictures");
  }
  const std::size_t rollback = bytes_.Size();
  try {
    Entry entry;
    entry.name = name;
    entry.stamp = stamp;
    entry.method = data.empty() ? zip::kMethodStored : zip::kMethodDeflate;
    entry.crc = zip::Crc32(data);
    entry.uncompressedSize = Checked32(data.size(), name);
    entry.localHeaderOffset = Checked32(bytes_.Size(), "the archive");

    const std::size_t needed = bytes_.Size() + zip::kLocalHeaderSize + name.size() + data.size() +
                               5 * (data.size() / 65535 + 1);
    if (needed > bytes_.Capacity()) bytes_.Reserve(std::max(needed, bytes_.Capacity() * 2));
    Put32(bytes_, zip::kLocalHeaderSignature);
    Put16(bytes_, zip::kVersion);
    Put16(bytes_, 0);  // flags
    Put16(bytes_, entry.method);
    Put16(bytes_, stamp.dosTime);
    Put16(bytes_, stamp.dosDate);
    Put32(bytes_, entry.crc);
    const std::size_t sizesAt = bytes_.Size();
    Put32(bytes_, 0);  // compressed size, known once the data are written
    Put32(bytes_, entry.uncompressedSize);
    Put16(bytes_, static_cast<std::uint16_t>(name.size()));
    Put16(bytes_, 0);  // extra field length
    AppendText(bytes_, name);
    const std::size_t dataStart = bytes_.Size();
    if (!data.empty()) AppendStoredDeflate(data, bytes_);
    entry.compressedSize = Checked32(bytes_.Size() - dataStart, name);
    Checked32(bytes_.Size(), "the archive");
    for (int i = 0; i < 4; ++i) {
      bytes_.Data()[sizesAt + i] = static_cast<std::uint8_t>(entry.compressedSize >> (8 * i));
    }
    if (existing != entries_.end()) {
      const auto index = static_cast<std::size_t>(existing - entries_.begin());
      entries_.push_back(std::move(entry));
      Remove(index);
    } else {
      entries_.push_back(std::move(entry));
    }
  } catch (...) {
    bytes_.Resize(rollback);
    throw;
  }
}

void ZipWriter::Remove(std::size_t index) {
  const std::size_t begin = entries_[index].localHeaderOffset;
  const std::size_t end =
      index + 1 < entries_.size() ? entries_[index + 1].localHeaderOffset : bytes_.Size();
  std::memmove(bytes_.Data() + begin, bytes_.Data() + end, bytes_.Size() - end);
  bytes_.Resize(bytes_.Size() - (end - begin));
  const auto removed = static_cast<std::uint32_t>(end - begin);
  for (std::size_t i = index + 1; i < entries_.size(); ++i) {
    entries_[i].localHeaderOffset -= removed;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

ByteBuffer ZipWriter::Finish() && {
  const std::uint32_t directoryOffset = Checked32(bytes_.Size(), "the archive");
  for (const Entry& entry : entries_) {
    Put32(bytes_, zip::kCentralHeaderSignature);
    Put16(bytes_, zip::kVersion);  // made by
    Put16(bytes_, zip::kVersion);  // needed
    Put16(bytes_, 0);              // flags
    Put16(bytes_, entry.method);
    Put16(bytes_, entry.stamp.dosTime);
    Put16(bytes_, entry.stamp.dosDate);
    Put32(bytes_, entry.crc);
    Put32(bytes_, entry.compressedSize);
    Put32(bytes_, entry.uncompressedSize);
    Put16(bytes_, static_cast<std::uint16_t>(entry.name.size()));
    Put16(bytes_, 0);  // extra field length
    Put16(bytes_, 0);  // comment length
    Put16(bytes_, 0);  // disk number
    Put16(bytes_, 0);  // internal attributes
    Put32(bytes_, entry.stamp.externalAttributes);
    Put32(bytes_, entry.localHeaderOffset);
    AppendText(bytes_, entry.name);
  }
  const std::uint32_t directorySize =
      Checked32(bytes_.Size() - directoryOffset, "the central directory");
  const auto count = static_cast<std::uint16_t>(entries_.size());
  Put32(bytes_, zip::kEndOfCentralDirectorySignature);
  Put16(bytes_, 0);  // this disk
  Put16(bytes_, 0);  // disk of the central directory
  Put16(bytes_, count);
  Put16(bytes_, count);
  Put32(bytes_, directorySize);
  Put32(bytes_, directoryOffset);
  Put16(bytes_, 0);  // comment length
  entries_.clear();
  return std::move(bytes_);
}

}  // namespace tesselink
