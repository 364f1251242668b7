/*
 * Turns a recording's capture events into journal bytes and reads them back. LittleEndianWriter
 * builds a payload field by field, and Record puts its length and CRC-32 in front of it.
 * EncodeJournalHeader makes the 32 bytes that open the file. ParseJournal walks the same layout:
 * it checks the header, checks each record's length and CRC, and then has ParsePayload read the
 * fields into JournalContents in file order.
 */
#include "spool/journal_format.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tesselink {
namespace {

constexpr std::uint8_t kMagic[8] = {'T', 'L', 'N', 'S', 'P', 'O', 'O', 'L'};
constexpr std::uint32_t kVersion = 1;
// Eight bytes come before each payload: a 32-bit length and a 32-bit CRC-32, both little-endian,
// so a duration record (9-byte payload) takes 17 bytes in the file.
constexpr std::size_t kRecordPrefix = 8;  // payload length and CRC-32

enum RecordType : std::uint8_t { kFrameRecord = 1, kDurationRecord = 2 };

// Appends fixed-width numbers low byte first into one growing vector, so U32(0x01020304) adds 04
// 03 02 01; signed values go through the unsigned cast as their two's-complement bit pattern.
class LittleEndianWriter {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) { Unsigned(value, 2); }
  void U32(std::uint32_t value) { Unsigned(value, 4); }
  void U64(std::uint64_t value) { Unsigned(value, 8); }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
  // A text is a 16-bit byte count followed by the bytes, with no terminator, so one text holds at
  // most 65535 bytes; a longer one throws before anything is appended.
  void Text(const std::string& text) {
    if (text.size() > std::numeric_limits<std::uint16_t>::max()) {
      throw std::length_error("A text of " + std::to_string(text.size()) +
                              " bytes is too long for the recording's journal");
    }
    U16(static_cast<std::uint16_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  void Bytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t>& Result() { return bytes_; }

 private:
  void Unsigned(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads a payload whose CRC-32 matched; running past its end is damage (a record that its own
// writer could not have made).
class LittleEndianReader {
 public:
  // `where` is the record's byte offset in the journal and only places the message of Damaged; the
  // header is read with 0.
  LittleEndianReader(std::span<const std::uint8_t> bytes, std::uint64_t where)
      : bytes_(bytes), where_(where) {}

  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
  std::uint64_t U64() { return Unsigned(8); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  std::string Text() {
    const std::size_t length = U16();
    Need(length);
    std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), length);
    position_ += length;
    return text;
  }
  void ExpectEnd() const {
    if (position_ != bytes_.size()) Damaged("has bytes after its fields");
  }
  [[noreturn]] void Damaged(const std::string& what) const {
    throw DamagedJournal("has a record at byte " + std::to_string(where_) + " that " + what);
  }

 private:
  void Need(std::size_t count) const {
    if (bytes_.size() - position_ < count) Damaged("ends inside its fields");
  }
  std::uint64_t Unsigned(int count) {
    Need(static_cast<std::size_t>(count));
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      value |= std::uint64_t{bytes_[position_ + static_cast<std::size_t>(i)]} << (8 * i);
    }
    position_ += static_cast<std::size_t>(count);
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t where_;
  std::size_t position_ = 0;
};

std::vector<std::uint8_t> Record(std::vector<std::uint8_t> payload) {
  if (payload.size() > kMaxJournalRecordPayload) {
    throw std::length_error("A frame's texts are too long for the recording's journal");
  }
  LittleEndianWriter record;
  record.U32(static_cast<std::uint32_t>(payload.size()));
  record.U32(Crc32(payload));
  record.Bytes(payload);
  return std::move(record.Result());
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool AllZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The header is magic (8), version (4), start time (8), reserved (8) and the CRC-32 of the first
// 28 bytes (4). The CRC is checked first, and the reader gets only the 20 bytes between magic and
// CRC, so the reserved field is never looked at.
std::int64_t ParseHeader(std::span<const std::uint8_t> header) {
  if (!std::equal(std::begin(kMagic), std::end(kMagic), header.begin())) {
    throw DamagedJournal("does not start like a recording journal");
  }
  if (ReadU32(header, kJournalHeaderSize - 4) != Crc32(header.first(kJournalHeaderSize - 4))) {
    throw DamagedJournal("has a damaged header");
  }
  LittleEndianReader fields(header.subspan(8, kJournalHeaderSize - 12), 0);
  const std::uint32_t version = fields.U32();
  if (version != kVersion) {
    throw DamagedJournal("is of version " + std::to_string(version) +
                         ", which this version of the program cannot read");
  }
  return fields.I64();
}

void ParsePayload(std::span<const std::uint8_t> payload, std::uint64_t where,
                  JournalContents& contents) {
  LittleEndianReader fields(payload, where);
  switch (fields.U8()) {
    case kFrameRecord: {
      // The index must equal the number of frames read so far (frame 0 first, then 1, and so on),
      // so a missing, repeated or reordered frame record is refused even though its CRC matched.
      if (fields.U32() != contents.frames.size()) fields.Damaged("names a frame out of order");
      JournalFrame frame;
      frame.pictureOffset = fields.U64();
      frame.pictureLength = fields.U32();
      frame.pictureCrc = fields.U32();
      frame.cursorPictureOffset = fields.U64();
      frame.cursorPictureLength = fields.U32();
      frame.cursorPictureCrc = fields.U32();
      frame.curX = fields.I32();
      frame.curY = fields.I32();
      frame.dur = fields.I32();
      frame.down = fields.U8() != 0;
      frame.curType = fields.Text();
      frame.title = fields.Text();
      fields.ExpectEnd();
      contents.frames.push_back(std::move(frame));
      return;
    }
    case kDurationRecord: {
      const std::uint32_t index = fields.U32();
      const std::int32_t milliseconds = fields.I32();
      fields.ExpectEnd();
      if (index >= contents.frames.size()) fields.Damaged("sets the duration of a frame not taken");
      // A duration record replaces the duration that the frame record gave, and it may name any
      // earlier frame, not only the last one.
      contents.frames[index].dur = milliseconds;
      return;
    }
    default:
      fields.Damaged("is of an unknown kind");
  }
}

}  // namespace

// Feeds zlib at most 1 GiB (1 << 30 bytes) per call, which fits its uInt length, and carries the
// running value from call to call, so the result equals one pass over all the bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; a picture may be larger.
  while (!bytes.empty()) {
    const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(part));
    bytes = bytes.subspan(part);
  }
  return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> EncodeJournalHeader(std::int64_t startedUnixMilliseconds) {
  LittleEndianWriter header;
  header.Bytes(kMagic);
  header.U32(kVersion);
  header.I64(startedUnixMilliseconds);
  header.U64(0);  // reserved
  header.U32(Crc32(header.Result()));
  return std::move(header.Result());
}

// Fields go out in the order ParsePayload reads them. With two empty texts the payload is 54 bytes
// (1 type, 4 index, 16 per picture position, 12 for cursor and duration, 1 flag, 2+2 text lengths)
// and the record is 62.
std::vector<std::uint8_t> EncodeFrameRecord(std::uint32_t index, const JournalFrame& frame) {
  LittleEndianWriter payload;
  payload.U8(kFrameRecord);
  payload.U32(index);
  payload.U64(frame.pictureOffset);
  payload.U32(frame.pictureLength);
  payload.U32(frame.pictureCrc);
  payload.U64(frame.cursorPictureOffset);
  payload.U32(frame.cursorPictureLength);
  payload.U32(frame.cursorPictureCrc);
  payload.I32(frame.curX);
  payload.I32(frame.curY);
  payload.I32(frame.dur);
  payload.U8(frame.down ? 1 : 0);
  payload.Text(frame.curType);
  payload.Text(frame.title);
  return Record(std::move(payload.Result()));
}

std::vector<std::uint8_t> EncodeDurationRecord(std::uint32_t index, std::int32_t milliseconds) {
  LittleEndianWriter payload;
  payload.U8(kDurationRecord);
  payload.U32(index);
  payload.I32(milliseconds);
  return Record(std::move(payload.Result()));
}

// `position` is always the start of the next record, so when the loop stops early it marks where
// the readable part ends, and it becomes validBytes.
JournalContents ParseJournal(std::span<const std::uint8_t> journal) {
  JournalContents contents;
  if (journal.size() < kJournalHeaderSize) {
    // Killed before the header was whole: a recording without a frame.
    contents.incompleteEnd = !journal.empty();
    return contents;
  }
  contents.startedUnixMilliseconds = ParseHeader(journal.first(kJournalHeaderSize));
  std::size_t position = kJournalHeaderSize;
  while (position < journal.size()) {
    const std::span<const std::uint8_t> rest = journal.subspan(position);
    if (rest.size() < kRecordPrefix) {
      contents.incompleteEnd = true;
      break;
    }
    const std::uint32_t length = ReadU32(rest, 0);
    // Record never makes a length of 0, since every payload has at least its type byte. Zeros from
    // here to the end are the power-cut case and end the journal; any other impossible length is
    // damage.
    if (length == 0 || length > kMaxJournalRecordPayload) {
      if (AllZero(rest)) {
        contents.incompleteEnd = true;
        break;
      }
      throw DamagedJournal("has a record of an impossible length at byte " +
                           std::to_string(position));
    }
    if (rest.size() < kRecordPrefix + length) {
      contents.incompleteEnd = true;
      break;
    }
    const std::span<const std::uint8_t> payload = rest.subspan(kRecordPrefix, length);
    if (Crc32(payload) != ReadU32(rest, 4)) {
      // When this record is the last one, the span after it is empty and AllZero holds, so a bad
      // CRC at the very end is taken for a cut write. A bad record with any nonzero byte after it
      // is refused.
      if (AllZero(rest.subspan(kRecordPrefix + length))) {
        // The last record, or one that a power cut left partly written, before zeros.
        contents.incompleteEnd = true;
        break;
      }
      throw DamagedJournal("has a damaged record at byte " + std::to_string(position));
    }
    ParsePayload(payload, position, contents);
    position += kRecordPrefix + length;
  }
  contents.validBytes = position;
  return contents;
}

}  // namespace tesselink
