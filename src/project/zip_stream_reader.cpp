/*
 * Reads a ZIP archive as its bytes arrive in pieces, without seeking back. Feed drives a state
 * machine through the local entries in stream order and keeps each entry's bytes unless the filter
 * rejects it or a kept entry already has its name. Stored entries and deflate data made of stored
 * blocks are kept as plain bytes and checked at once; other deflate data are kept compressed. The
 * first four bytes that are not a local header signature start the tail, which Finish reads as the
 * central directory and matches against the local entries. Any inconsistency calls GiveUp, after
 * which Feed ignores input and Finish gives nothing.
 */
#include "project/zip_stream_reader.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "project/page_prefault.hpp"
#include "project/zip_reader.hpp"

namespace tesselink {
namespace {

// The first room given to an entry, when its header claims at least that much. Larger entries
// grow as their bytes arrive, so a header cannot make the reader allocate what it claims.
constexpr std::size_t kFirstReserve = std::size_t{64} << 20;

// A stored block header is one type byte, then a 16-bit length and its ones' complement.
constexpr std::size_t kStoredBlockHeaderSize = 5;

// Entries are filled front to back, so their pages are brought in ahead of the copy, a stretch
// at a time, rather than one fault per page. Stretches follow the data that arrive, so a size
// that a header claims is never touched.
constexpr std::size_t kPrefaultStretch = std::size_t{1} << 20;

}  // namespace

StreamedArchive::StreamedArchive(std::vector<ZipEntryInfo> entries,
                                 std::vector<StreamedEntryData> data)
    : entries_(std::move(entries)), data_(std::move(data)), taken_(entries_.size(), false) {
  if (data_.size() != entries_.size()) {
    throw std::logic_error("A streamed archive needs the bytes of every entry");
  }
  for (std::size_t i = 0; i < entries_.size(); ++i)
    names_.Add(entries_[i].name, static_cast<int>(i));
}

int StreamedArchive::Find(std::string_view name) const {
  return names_.Find(name);
}

std::vector<std::uint8_t> StreamedArchive::Take(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
    throw std::out_of_range("No entry " + std::to_string(index) + " in the project archive");
  }
  const auto at = static_cast<std::size_t>(index);
  // Each entry can be taken once, since its bytes are moved out.
  if (taken_[at]) {
    throw std::logic_error("The entry " + entries_[at].name + " was already taken");
  }
  StreamedEntryData& data = data_[at];
  if (data.form == StreamedEntryData::Form::kSkipped) {
    throw std::logic_error("The entry " + entries_[at].name + " was not kept");
  }
  taken_[at] = true;
  std::vector<std::uint8_t> bytes = std::move(data.bytes);
  data.bytes = {};
  // Compressed bytes are inflated and checked against size and CRC-32 only now; plain bytes were
  // already checked by FinishEntry.
  if (data.form == StreamedEntryData::Form::kCompressed) {
    return ExtractEntryData(entries_[at], bytes);
  }
  return bytes;
}

ZipStreamReader::ZipStreamReader(StreamedEntryFilter filter) : filter_(std::move(filter)) {}
ZipStreamReader::~ZipStreamReader() = default;

// Tops pending_ up to `size` bytes from the front of `bytes` and advances both. Example: size 30
// with 4 pending and 100 arriving takes 26 and leaves 74; with pending_ already at size it takes
// nothing.
bool ZipStreamReader::Gather(std::span<const std::uint8_t>& bytes, std::size_t size) {
  const std::size_t take = std::min(size - std::min(size, pending_.size()), bytes.size());
  pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
  bytes = bytes.subspan(take);
  offset_ += take;
  return pending_.size() >= size;
}

std::span<const std::uint8_t> ZipStreamReader::TakeEntryBytes(std::span<const std::uint8_t>& bytes,
                                                              std::uint64_t limit) {
  // Never more than `limit`, the entry's compressed bytes left, or what has arrived; the piece
  // counts against compressedLeft_ and the stream offset.
  const auto take = static_cast<std::size_t>(
      std::min<std::uint64_t>({limit, compressedLeft_, static_cast<std::uint64_t>(bytes.size())}));
  const std::span<const std::uint8_t> piece = bytes.first(take);
  bytes = bytes.subspan(take);
  offset_ += take;
  compressedLeft_ -= take;
  return piece;
}

void ZipStreamReader::GiveUp() {
  // Feed then returns at once, and Finish, finding no tail, gives nothing.
  state_ = State::kGaveUp;
  // Nothing read so far is of use any more.
  entries_ = {};
  current_ = {};
  pending_ = {};
  tail_ = {};
}

void ZipStreamReader::StartEntry() {
  const std::span<const std::uint8_t> header = pending_;
  ZipEntryInfo& info = current_.info;
  info = {};
  // offset_ is already past the 30 header bytes, so the header began 30 bytes earlier.
  info.localHeaderOffset = static_cast<std::uint32_t>(offset_ - kZipLocalHeaderSize);
  // Local header fields after the signature: flags at 6, method 8, time 10, date 12, CRC 14, sizes
  // 18 and 22, name and extra lengths 26 and 28.
  info.flags = GetZip16(header, 6);
  info.method = GetZip16(header, 8);
  info.stamp.dosTime = GetZip16(header, 10);
  info.stamp.dosDate = GetZip16(header, 12);
  info.crc = GetZip32(header, 14);
  info.compressedSize = GetZip32(header, 18);
  info.uncompressedSize = GetZip32(header, 22);
  current_.nameLength = GetZip16(header, 26);
  current_.extraLength = GetZip16(header, 28);
  current_.data = {};
  current_.duplicate = false;

  // With a data descriptor the CRC and sizes follow the data, so the header could not tell where
  // the data end.
  constexpr std::uint16_t kUnreadableFlags =
      kZipFlagEncrypted | kZipFlagDataDescriptor | kZipFlagStrongEncryption;
  // The same bound as ExtractEntryData: deflate data cannot claim more than 1032 times their size
  // plus 64.
  const bool readable =
      (info.flags & kUnreadableFlags) == 0 &&
      ((info.method == kZipMethodStored && info.compressedSize == info.uncompressedSize) ||
       (info.method == kZipMethodDeflate &&
        info.uncompressedSize <= info.compressedSize * kMaxDeflateRatio + 64));
  // The header's offset must fit the 32-bit field that the central directory compares it with.
  if (!readable || offset_ - kZipLocalHeaderSize > kZipMaxField32) {
    GiveUp();
    return;
  }
  state_ = State::kNameAndExtra;
}

void ZipStreamReader::StartEntryData() {
  // pending_ holds header, name and extra; the name starts right after the 30 fixed bytes.
  current_.info.name.assign(reinterpret_cast<const char*>(pending_.data()) + kZipLocalHeaderSize,
                            current_.nameLength);
  pending_.clear();
  prefaulted_ = 0;
  compressedLeft_ = current_.info.compressedSize;
  // Only kept entries are in keptNames_, so a name first seen in a filtered entry can still be
  // kept later.
  current_.duplicate = keptNames_.Find(current_.info.name) >= 0;
  if (current_.duplicate || (filter_ && !filter_(current_.info))) {
    state_ = State::kSkip;
    // An entry with no data is finished here, since no byte of it will arrive to move the machine
    // on.
    if (compressedLeft_ == 0) FinishEntry();
    return;
  }
  current_.data.form = StreamedEntryData::Form::kBytes;
  // At most 64 MiB is reserved up front; AppendData grows the buffer as bytes come.
  current_.data.bytes.reserve(std::min<std::size_t>(current_.info.uncompressedSize, kFirstReserve));
  if (current_.info.method == kZipMethodStored) {
    state_ = State::kStoredData;
    if (compressedLeft_ == 0) FinishEntry();
  } else if (compressedLeft_ == 0) {
    GiveUp();  // deflate data are never empty
  } else {
    state_ = State::kFirstBlock;
  }
}

bool ZipStreamReader::AppendData(std::span<const std::uint8_t> piece) {
  std::vector<std::uint8_t>& data = current_.data.bytes;
  // Kept compressed data never exceed the compressed size; anything else its size.
  const std::uint64_t size = current_.data.form == StreamedEntryData::Form::kCompressed
                                 ? current_.info.compressedSize
                                 : current_.info.uncompressedSize;
  // More bytes than the entry's size gives up; the subtraction cannot wrap because the bytes never
  // exceed the size.
  if (piece.size() > size - data.size()) {
    GiveUp();
    return false;
  }
  if (piece.size() > data.capacity() - data.size()) {
    // Growth doubles the capacity, capped at the entry's size. Example: 64 MiB of capacity and a
    // 200 MiB entry grow to 128 MiB.
    data.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(size, std::max(2 * data.capacity(), data.size() + piece.size()))));
    prefaulted_ = data.size();  // the buffer has moved
  }
  // Pages are touched up to 1 MiB beyond the bytes about to be written, never past the capacity.
  if (data.size() + piece.size() > prefaulted_) {
    const std::size_t end =
        std::min(data.capacity(), data.size() + piece.size() + kPrefaultStretch);
    PrefaultForWriting(data.data() + prefaulted_, end - prefaulted_);
    prefaulted_ = end;
  }
  data.insert(data.end(), piece.begin(), piece.end());
  return true;
}

void ZipStreamReader::ReadBlockHeader() {
  const std::span<const std::uint8_t> header = pending_;
  // The block must fit both the compressed bytes left and the room left in the uncompressed size.
  const std::size_t length = GetZip16(header, 1);
  const bool stored = (header[0] & 0xFE) == 0;
  if (!stored || (length ^ GetZip16(header, 3)) != 0xFFFF || length > compressedLeft_ ||
      length > current_.info.uncompressedSize - current_.data.bytes.size()) {
    GiveUp();  // a compressed block after stored ones, or a damaged header
    return;
  }
  lastBlock_ = (header[0] & 1) != 0;
  blockLeft_ = length;
  pending_.clear();
  state_ = State::kBlockData;
}

void ZipStreamReader::FinishEntry() {
  // Bytes kept as they are must be whole; compressed ones are checked when they are taken,
  // and skipped ones never.
  if (current_.data.form == StreamedEntryData::Form::kBytes &&
      (current_.data.bytes.size() != current_.info.uncompressedSize ||
       ZipCrc32(current_.data.bytes) != current_.info.crc)) {
    GiveUp();
    return;
  }
  // Skipped entries stay in entries_ for Finish to match, but their names are not indexed.
  if (current_.data.form != StreamedEntryData::Form::kSkipped) {
    keptNames_.Add(current_.info.name, static_cast<int>(entries_.size()));
  }
  // entries_ grows in stream order, so its header offsets ascend, which the binary search in
  // Finish relies on.
  entries_.push_back(std::move(current_));
  current_ = {};
  state_ = State::kSignature;
}

void ZipStreamReader::Feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    switch (state_) {
      case State::kGaveUp:
        return;
      case State::kSignature:
        if (!Gather(bytes, 4)) return;
        if (GetZip32(pending_, 0) == kZipLocalHeaderSignature) {
          state_ = State::kLocalHeader;
        } else {
          // pending_ holds the four bytes just gathered, so the tail begins four bytes before
          // offset_.
          tailOffset_ = offset_ - pending_.size();
          tail_ = std::move(pending_);
          pending_ = {};
          state_ = State::kTail;
        }
        break;
      case State::kLocalHeader:
        if (Gather(bytes, kZipLocalHeaderSize)) StartEntry();
        break;
      case State::kNameAndExtra:
        if (Gather(bytes, kZipLocalHeaderSize + current_.nameLength + current_.extraLength)) {
          StartEntryData();
        }
        break;
      case State::kStoredData:
        if (AppendData(TakeEntryBytes(bytes, compressedLeft_)) && compressedLeft_ == 0) {
          FinishEntry();
        }
        break;
      case State::kFirstBlock:
        // Level 0 writes stored blocks only, which are copied as they are. Anything else goes
        // through zlib from its first byte.
        if ((bytes[0] & 0xFE) == 0) {
          state_ = State::kBlockHeader;
        } else {
          current_.data.form = StreamedEntryData::Form::kCompressed;
          current_.data.bytes = {};
          state_ = State::kCompressed;
        }
        break;
      case State::kBlockHeader:
        if (compressedLeft_ == 0) {
          GiveUp();  // the entry ends before its last block
          break;
        }
        {
          // Header bytes count against the entry's compressed bytes and may arrive split across
          // Feed calls.
          const auto piece = TakeEntryBytes(bytes, kStoredBlockHeaderSize - pending_.size());
          pending_.insert(pending_.end(), piece.begin(), piece.end());
        }
        if (pending_.size() == kStoredBlockHeaderSize) ReadBlockHeader();
        break;
      case State::kBlockData: {
        const auto piece = TakeEntryBytes(bytes, blockLeft_);
        blockLeft_ -= piece.size();
        if (!AppendData(piece) || blockLeft_ > 0) break;
        if (!lastBlock_) {
          state_ = State::kBlockHeader;
        } else {
          // Compressed bytes after the final block are skipped; FinishEntry then checks size and
          // CRC-32.
          state_ = State::kSkip;
          if (compressedLeft_ == 0) FinishEntry();
        }
        break;
      }
      case State::kCompressed:
        if (AppendData(TakeEntryBytes(bytes, compressedLeft_)) && compressedLeft_ == 0) {
          FinishEntry();
        }
        break;
      case State::kSkip:
        TakeEntryBytes(bytes, compressedLeft_);
        if (compressedLeft_ == 0) FinishEntry();
        break;
      case State::kTail:
        // Everything after the last entry is the tail, kept whole for Finish.
        tail_.insert(tail_.end(), bytes.begin(), bytes.end());
        offset_ += bytes.size();
        bytes = {};
        break;
    }
  }
}

std::optional<StreamedArchive> ZipStreamReader::Finish() {
  std::vector<ZipEntryInfo> directory;
  // Only input that ended inside the tail, with a central directory found there, can give an
  // archive.
  if (state_ != State::kTail || !ReadCentralDirectory(tail_, tailOffset_, directory)) {
    GiveUp();
    return std::nullopt;
  }
  // Every entry of the directory must be one of the local entries read, word for word.
  std::vector<StreamedEntryData> data;
  data.reserve(directory.size());
  ZipEntryNameIndex directoryNames;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    directoryNames.Add(directory[i].name, static_cast<int>(i));
  }
  std::vector<bool> used(entries_.size(), false);
  for (const ZipEntryInfo& entry : directory) {
    // Finds the local entry at the directory's header offset; `used` stops two directory records
    // from claiming one local entry.
    const auto local = std::lower_bound(entries_.begin(), entries_.end(), entry.localHeaderOffset,
                                        [](const LocalEntry& e, std::uint32_t offset) {
                                          return e.info.localHeaderOffset < offset;
                                        });
    const auto at = static_cast<std::size_t>(local - entries_.begin());
    if (local == entries_.end() || used[at]) {
      GiveUp();
      return std::nullopt;
    }
    const ZipEntryInfo& info = local->info;
    if (info.localHeaderOffset != entry.localHeaderOffset || info.name != entry.name ||
        info.flags != entry.flags || info.method != entry.method || info.crc != entry.crc ||
        info.compressedSize != entry.compressedSize ||
        info.uncompressedSize != entry.uncompressedSize) {
      GiveUp();
      return std::nullopt;
    }
    // A search by name must find the entry that was kept of that name.
    if (local->duplicate && directoryNames.Find(entry.name) == static_cast<int>(data.size())) {
      GiveUp();
      return std::nullopt;
    }
    used[at] = true;
    // Local entries that the directory does not name are dropped with entries_.
    data.push_back(std::move(local->data));
  }
  entries_ = {};
  tail_ = {};
  return StreamedArchive(std::move(directory), std::move(data));
}

}  // namespace tesselink
