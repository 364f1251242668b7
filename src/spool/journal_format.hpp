#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/screenshot.hpp"

namespace tesselink {

// The journal of a spooled recording: a header, then one record per event of the capture, each
// written as it happens and never changed. A record is its payload's length (32 bits), the
// CRC-32 of the payload, and the payload; numbers are little-endian. Two kinds of record:
// a frame (its cursor data, duration and title, and where its picture and cursor picture lie
// in the pictures file, with their CRC-32) and a later duration of an earlier frame, which is
// only known once the next frame is taken.
//
// A process killed while it writes leaves at most one record cut short at the end, and a
// machine that loses power may leave zeros in place of the last records. Both are the normal
// end of an interrupted recording: the reader drops them and keeps every record before. Any
// other flaw (a bad header, a damaged record with whole records after it, a record that says
// something impossible) means the file was changed by something else, and is refused.

// One frame as the journal keeps it.
struct JournalFrame {
  std::uint64_t pictureOffset = 0;
  std::uint32_t pictureLength = 0;
  std::uint32_t pictureCrc = 0;
  // The cursor's own picture (a PNG file) for "Undef"; a length of 0 is none.
  std::uint64_t cursorPictureOffset = 0;
  std::uint32_t cursorPictureLength = 0;
  std::uint32_t cursorPictureCrc = 0;
  std::int32_t curX = 0;
  std::int32_t curY = 0;
  std::int32_t dur = kNewFrameDuration;
  bool down = false;
  std::string curType;
  std::string title;

  bool operator==(const JournalFrame&) const = default;
};

// What a journal holds, as far as it was written.
struct JournalContents {
  // When the recording started, in milliseconds since 1970 (UTC); 0 when the header is missing.
  std::int64_t startedUnixMilliseconds = 0;
  std::vector<JournalFrame> frames;
  // The bytes of whole records read, header included; a writer that goes on appends here.
  std::uint64_t validBytes = 0;
  // The journal ends with a record cut short, or with zeros: the writer stopped while writing.
  bool incompleteEnd = false;
};

// A journal that something other than an interrupted capture has changed. The message says
// where and what, as the rest of a sentence about the journal ("has a damaged record at byte
// 52").
class DamagedJournal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kJournalHeaderSize = 32;
// No record comes near this; a larger length is damage, not a record.
inline constexpr std::uint32_t kMaxJournalRecordPayload = 1 << 20;

std::vector<std::uint8_t> EncodeJournalHeader(std::int64_t startedUnixMilliseconds);
// Frame `index` of the recording (0 first). Raises std::length_error for a frame whose texts
// make the record larger than a journal accepts.
std::vector<std::uint8_t> EncodeFrameRecord(std::uint32_t index, const JournalFrame& frame);
// Frame `index` stays on screen for `milliseconds`.
std::vector<std::uint8_t> EncodeDurationRecord(std::uint32_t index, std::int32_t milliseconds);

// Reads a whole journal. Raises DamagedJournal for anything an interrupted writer cannot leave.
JournalContents ParseJournal(std::span<const std::uint8_t> journal);

// The CRC-32 (as zlib and PNG compute it) of the bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace tesselink
