/*
 * Tests the journal's byte format by encoding journals with EncodeJournalHeader, EncodeFrameRecord
 * and EncodeDurationRecord and reading them back with ParseJournal. A clean three-frame journal
 * must return every field and every duration. A journal cut at any byte must keep the whole
 * records before the cut and set incompleteEnd when the cut is not at a record end. Zeros at the
 * end count as an interrupted write. Changed bytes, unknown kinds and records out of order must
 * throw DamagedJournal with a message saying what is wrong.
 */
#include "spool/journal_format.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every field depends on n, so two frames never compare equal. curX is negative for small n and
// curY is above 16 bits, so the sign and wide values must both survive the round trip.
JournalFrame Frame(int n) {
  JournalFrame frame;
  frame.pictureOffset = 1000u * static_cast<unsigned>(n);
  frame.pictureLength = 900 + static_cast<std::uint32_t>(n);
  frame.pictureCrc = 0xdeadbeef ^ static_cast<std::uint32_t>(n);
  frame.curX = -40 + n;
  frame.curY = 2000000 + n;
  // Only odd frames get the "Undef" type and a cursor picture place. Even frames leave those
  // fields at their defaults.
  frame.curType = n % 2 ? "Undef" : "Select";
  if (n % 2) {
    frame.cursorPictureOffset = 77;
    frame.cursorPictureLength = 312;
    frame.cursorPictureCrc = 5;
  }
  frame.down = n % 3 == 0;
  // Only frame 1 has a title, and it ends in a two-byte UTF-8 character. The other frames have an
  // empty title.
  frame.title = n == 1 ? "Chapter \xc3\xa9" : "";
  return frame;
}

void Append(Bytes& journal, const Bytes& record) {
  journal.insert(journal.end(), record.begin(), record.end());
}

// A journal of three frames, where each later frame sets the duration of the one before, as a
// timed capture writes it; `boundaries` gets the end of every record.
Bytes ThreeFrameJournal(std::vector<std::size_t>* boundaries = nullptr) {
  Bytes journal = EncodeJournalHeader(1700000000123);
  const auto mark = [&] {
    if (boundaries) boundaries->push_back(journal.size());
  };
  // This first mark is the header's end, so boundaries[0] is the header size and boundaries[k] is
  // the end of record k.
  mark();
  for (std::uint32_t i = 0; i < 3; ++i) {
    if (i > 0) {
      // Frame i-1's duration is written just before frame i, as 150 + i. Frame 0 gets 151 and
      // frame 1 gets 152; frame 2 is never given one.
      Append(journal, EncodeDurationRecord(i - 1, 150 + static_cast<std::int32_t>(i)));
      mark();
    }
    Append(journal, EncodeFrameRecord(i, Frame(static_cast<int>(i))));
    mark();
  }
  return journal;
}

TEST(JournalFormat, ReadsBackEveryFieldAndTheLaterDurations) {
  const JournalContents contents = ParseJournal(ThreeFrameJournal());
  EXPECT_EQ(contents.startedUnixMilliseconds, 1700000000123);
  EXPECT_FALSE(contents.incompleteEnd);
  ASSERT_EQ(contents.frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    JournalFrame expected = Frame(i);
    // Frames 0 and 1 take 151 and 152 from the duration records written after them.
    if (i < 2) expected.dur = 151 + i;
    EXPECT_EQ(contents.frames[static_cast<std::size_t>(i)], expected) << "frame " << i;
  }
  EXPECT_EQ(contents.frames[2].dur, kNewFrameDuration);
}

// A run killed while it writes leaves the journal cut at any byte: every record before the cut
// is kept, the one cut short is dropped, and nothing is refused.
TEST(JournalFormat, AJournalCutAtAnyByteKeepsEveryWholeRecordBefore) {
  std::vector<std::size_t> boundaries;
  const Bytes journal = ThreeFrameJournal(&boundaries);
  // The cut runs from 0 through the full size inclusive, so both the empty journal and the whole
  // journal are checked.
  for (std::size_t cut = 0; cut <= journal.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    JournalContents contents;
    ASSERT_NO_THROW(contents = ParseJournal(std::span(journal).first(cut)));
    // Records: frame 0, duration 0, frame 1, duration 1, frame 2.
    std::size_t whole = 0;
    while (whole + 1 < boundaries.size() && boundaries[whole + 1] <= cut) ++whole;
    // Records alternate frame, duration, frame, so the whole records hold (whole + 1) / 2 frames.
    // For example, whole = 3 (frame 0, duration 0, frame 1) gives 2 frames, and whole = 4 still
    // gives 2.
    const std::size_t frames = (whole + 1) / 2;
    ASSERT_EQ(contents.frames.size(), frames);
    for (std::size_t i = 0; i < frames; ++i) {
      // Frame i's duration is record 2i + 2 counting from 1, so it is whole once that many records
      // are. Frame 0 needs 2 and frame 1 needs 4.
      const bool durationWritten = whole >= 2 * i + 2;
      EXPECT_EQ(contents.frames[i].dur,
                durationWritten ? 151 + static_cast<int>(i) : kNewFrameDuration);
      EXPECT_EQ(contents.frames[i].curX, Frame(static_cast<int>(i)).curX);
    }
    // A cut of 0 leaves nothing, which is not a broken end. Any cut inside the header or inside a
    // record does not match a boundary, so it must set incompleteEnd.
    const bool atBoundary =
        cut == 0 || std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
    EXPECT_EQ(contents.incompleteEnd, !atBoundary);
    // validBytes stays 0 until the header is whole. After that it is the end of the last whole
    // record, which is the header size when whole is 0.
    EXPECT_EQ(contents.validBytes, cut < kJournalHeaderSize ? 0 : boundaries[whole]);
  }
}

// After a power cut the end of the file may hold zeros, or a record whose bytes were not all
// written before them.
TEST(JournalFormat, ZerosAtTheEndAreAnInterruptedWrite) {
  std::vector<std::size_t> boundaries;
  Bytes journal = ThreeFrameJournal(&boundaries);
  // The second-to-last boundary is where frame 2's record starts.
  const std::size_t lastRecord = boundaries[boundaries.size() - 2];
  Bytes zeros = journal;
  // Whole records followed by 4096 zeros keep all three frames and set incompleteEnd.
  zeros.insert(zeros.end(), 4096, 0);
  EXPECT_EQ(ParseJournal(zeros).frames.size(), 3u);
  EXPECT_TRUE(ParseJournal(zeros).incompleteEnd);

  Bytes halfWritten = journal;
  // Zeroing from 20 bytes into frame 2's record onward, then adding 512 more zeros, leaves that
  // record part written. Only two frames remain, and no exception is thrown.
  std::fill(halfWritten.begin() + static_cast<std::ptrdiff_t>(lastRecord + 20), halfWritten.end(),
            0);
  halfWritten.insert(halfWritten.end(), 512, 0);
  EXPECT_EQ(ParseJournal(halfWritten).frames.size(), 2u);
}

// What no interrupted writer leaves is refused, with where and what.
TEST(JournalFormat, RefusesAJournalThatWasChanged) {
  std::vector<std::size_t> boundaries;
  const Bytes journal = ThreeFrameJournal(&boundaries);
  // The duration record starts where frame 0's record ends.
  const std::size_t second = boundaries[1];  // the duration record after frame 0
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes copy = journal;
    copy[at] = value;
    return copy;
  };
  // Appending a frame after the record keeps it from being the journal's last record, so a bad
  // record cannot pass as an interrupted write.
  const auto withRecord = [&](const Bytes& record) {
    Bytes copy = journal;
    Append(copy, record);
    Append(copy, EncodeFrameRecord(3, Frame(3)));
    return copy;
  };
  // The record is built by hand: a length field of 5 for the 5-byte body, then the body's CRC-32
  // written low byte first, then the body. The length and checksum are both right, so only the
  // kind is left to refuse.
  Bytes unknownKind = {9, 0, 0, 0, 0};
  Bytes unknownRecord = {5, 0, 0, 0, 0, 0, 0, 0};
  const std::uint32_t crc = Crc32(unknownKind);
  for (int i = 0; i < 4; ++i) unknownRecord[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  Append(unknownRecord, unknownKind);

  const struct {
    const char* name;
    Bytes journal;
    const char* message;
  } cases[] = {
      {"not a journal", changed(0, 'X'), "does not start like a recording journal"},
      {"header changed", changed(13, 0x55), "has a damaged header"},
      {"record changed", changed(second + 9, 0x55), "has a damaged record at byte"},
      {"impossible length", changed(second + 3, 0x7f), "impossible length at byte"},
      {"unknown kind", withRecord(unknownRecord), "is of an unknown kind"},
      {"frame out of order", withRecord(EncodeFrameRecord(7, Frame(7))), "out of order"},
      {"duration of no frame", withRecord(EncodeDurationRecord(9, 100)), "frame not taken"},
  };
  // Each case must throw DamagedJournal with the expected text in its message. Returning normally
  // is a failure.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      ParseJournal(test.journal);
      ADD_FAILURE() << "accepted";
    } catch (const DamagedJournal& e) {
      EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
    }
  }
}

// Encoding a frame whose title is 70000 bytes long throws std::length_error instead of writing the
// record.
TEST(JournalFormat, RefusesTextsTooLongForARecord) {
  JournalFrame frame;
  frame.title.assign(70000, 'a');
  EXPECT_THROW(EncodeFrameRecord(0, frame), std::length_error);
}

}  // namespace
}  // namespace tesselink
