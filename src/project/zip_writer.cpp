#include "project/zip_writer.hpp"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "model/file_io.hpp"

namespace tesselink {
namespace {

using zip::Put16;
using zip::Put32;

// zlib's crc32 takes at most 4 GiB minus one per call on some platforms; feed it in pieces.
std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, data.size() - at);
    crc = crc32(crc, data.data() + at, static_cast<uInt>(n));
  }
  return static_cast<std::uint32_t>(crc);
}

// Owns a zlib deflate stream.
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&stream_, 0, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("Cannot start zlib deflate");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* Get() { return &stream_; }

 private:
  z_stream stream_{};
};

// Appends the level-0 deflate data of `data` to `out` and returns their length.
std::size_t AppendStoredDeflate(std::span<const std::uint8_t> data,
                                std::vector<std::uint8_t>& out) {
  Deflater deflater;
  const std::size_t start = out.size();
  // Level 0 adds 5 bytes per block of at most 65535 bytes, and one block at the end.
  const std::size_t bound = data.size() + 5 * (data.size() / 65535 + 2) + 64;
  out.resize(start + bound);
  deflater->next_in = const_cast<Bytef*>(data.data());
  deflater->next_out = out.data() + start;
  std::size_t remainingIn = data.size();
  std::size_t remainingOut = bound;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const uInt chunkIn = static_cast<uInt>(std::min<std::size_t>(remainingIn, 1u << 30));
    const uInt chunkOut = static_cast<uInt>(std::min<std::size_t>(remainingOut, 1u << 30));
    deflater->avail_in = chunkIn;
    deflater->avail_out = chunkOut;
    const bool last = chunkIn == remainingIn;
    result = deflate(deflater.Get(), last ? Z_FINISH : Z_NO_FLUSH);
    remainingIn -= chunkIn - deflater->avail_in;
    remainingOut -= chunkOut - deflater->avail_out;
    if (result != Z_OK && result != Z_STREAM_END) {
      throw std::runtime_error("zlib deflate failed (code " + std::to_string(result) + ")");
    }
    if (result == Z_OK && remainingOut == 0) throw std::runtime_error("zlib deflate overflow");
  }
  const std::size_t length = bound - remainingOut;
  out.resize(start + length);
  return length;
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
  const std::size_t rollback = bytes_.size();
  try {
    Entry entry;
    entry.name = name;
    entry.stamp = stamp;
    entry.method = data.empty() ? zip::kMethodStored : zip::kMethodDeflate;
    entry.crc = Crc32(data);
    entry.uncompressedSize = Checked32(data.size(), name);
    entry.localHeaderOffset = Checked32(bytes_.size(), "the archive");

    bytes_.reserve(bytes_.size() + zip::kLocalHeaderSize + name.size() + data.size() +
                   data.size() / 8192 + 64);
    Put32(bytes_, zip::kLocalHeaderSignature);
    Put16(bytes_, zip::kVersion);
    Put16(bytes_, 0);  // flags
    Put16(bytes_, entry.method);
    Put16(bytes_, stamp.dosTime);
    Put16(bytes_, stamp.dosDate);
    Put32(bytes_, entry.crc);
    const std::size_t sizesAt = bytes_.size();
    Put32(bytes_, 0);  // compressed size, known once the data are written
    Put32(bytes_, entry.uncompressedSize);
    Put16(bytes_, static_cast<std::uint16_t>(name.size()));
    Put16(bytes_, 0);  // extra field length
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    const std::size_t compressed = data.empty() ? 0 : AppendStoredDeflate(data, bytes_);
    entry.compressedSize = Checked32(compressed, name);
    Checked32(bytes_.size(), "the archive");
    for (int i = 0; i < 4; ++i) {
      bytes_[sizesAt + i] = static_cast<std::uint8_t>(entry.compressedSize >> (8 * i));
    }
    if (existing != entries_.end()) {
      const auto index = static_cast<std::size_t>(existing - entries_.begin());
      entries_.push_back(std::move(entry));
      Remove(index);
    } else {
      entries_.push_back(std::move(entry));
    }
  } catch (...) {
    bytes_.resize(rollback);
    throw;
  }
}

void ZipWriter::Remove(std::size_t index) {
  const std::size_t begin = entries_[index].localHeaderOffset;
  const std::size_t end =
      index + 1 < entries_.size() ? entries_[index + 1].localHeaderOffset : bytes_.size();
  bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(begin),
               bytes_.begin() + static_cast<std::ptrdiff_t>(end));
  const auto removed = static_cast<std::uint32_t>(end - begin);
  for (std::size_t i = index + 1; i < entries_.size(); ++i) {
    entries_[i].localHeaderOffset -= removed;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::uint8_t> ZipWriter::Finish() && {
  const std::uint32_t directoryOffset = Checked32(bytes_.size(), "the archive");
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
    bytes_.insert(bytes_.end(), entry.name.begin(), entry.name.end());
  }
  const std::uint32_t directorySize =
      Checked32(bytes_.size() - directoryOffset, "the central directory");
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
