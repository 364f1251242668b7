/*
 * Tests the project index. The writer turns frames into Index.ini text while handing pictures to a
 * PictureSink, and the reader parses that text and rebuilds frames from a PictureSource. Writing
 * stores a picture only the first time it appears and points later frames at the earliest copy
 * through ImPrec; Undef cursor pictures are shared the same way through CurPrec. Parsing accepts
 * any case, extra spaces and bad values, but stops at the first missing or empty section. Building
 * frames then checks references, value ranges and cursor picture size.
 */
#include <gtest/gtest.h>

#include <map>

#include "model/bmp_codec.hpp"
#include "model/png_codec.hpp"
#include "project/project_index.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// A 4 x 3 grey PNG; repeated shades give the repeated pictures the writer must detect.
std::vector<std::uint8_t> Png(std::uint8_t shade) {
  return EncodePng(SolidImage(4, 3, Opaque(shade, shade, shade)));
}

TScreenshot Frame(std::vector<std::uint8_t> im, std::string type, int x = 0, int y = 0) {
  TScreenshot frame;
  frame.Im = PictureBytes(std::move(im));
  frame.CurType = std::move(type);
  frame.CurX = x;
  frame.CurY = y;
  return frame;
}

// Records, for each call of the sink, which frame's picture or cursor picture was stored and in
// what order.
struct Stored {
  std::vector<std::size_t> pictures;
  std::vector<std::size_t> cursors;
  std::vector<std::string> order;
};

std::string WriteIndex(const Recording& recording, Stored& stored) {
  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const PictureBytes&) {
    stored.pictures.push_back(i);
    stored.order.push_back("Im" + std::to_string(i));
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage&) {
    stored.cursors.push_back(i);
    stored.order.push_back("CurPic" + std::to_string(i));
  };
  ExportReport report;
  // The report stays local, so tests using this helper don't see cursor fallbacks.
  return WriteProjectIndex(recording.Frames(), sink, report);
}

TEST(ProjectIndexWriter, WritesTheExactLayout) {
  Recording recording;
  recording.Append(Frame(Png(1), "None", 5, 6));
  TScreenshot second = Frame(Png(2), "Link", 100, 50);
  second.Title = "Intro";
  second.Dur = 160;
  second.Down = true;
  recording.Append(second);
  recording.Append(Frame(Png(1), "None", 300, 300));

  Stored stored;
  const std::string text = WriteIndex(recording, stored);
  // Keys come in a fixed order, sections are separated by a blank line, and lines end in CRLF.
  // None frame 0 is written at -80, -80. None frame 2 is written at frame 1's 100, 50 and repeats
  // frame 0's picture, so ImPrec=0. A Dur never set is written as 360.
  EXPECT_EQ(
      text,
      "[Im0]\r\nImPrec=-1\r\nCurType=None\r\nTitle=\r\nCurX=-80\r\nCurY=-80\r\nDur=360\r\n"
      "Down=0\r\n\r\n"
      "[Im1]\r\nImPrec=-1\r\nCurType=Link\r\nTitle=Intro\r\nCurX=100\r\nCurY=50\r\nDur=160\r\n"
      "Down=1\r\n\r\n"
      "[Im2]\r\nImPrec=0\r\nCurType=None\r\nTitle=\r\nCurX=100\r\nCurY=50\r\nDur=360\r\n"
      "Down=0\r\n");
  // Only frames 0 and 1 hand a picture to the sink.
  EXPECT_EQ(stored.pictures, (std::vector<std::size_t>{0, 1}));
  // The recording itself keeps its own positions.
  EXPECT_EQ(recording[0].CurX, 5);
  EXPECT_EQ(recording[2].CurY, 300);
}

// What the program writes it reads back: an index beyond the reader's 64 MiB (long picture
// titles) is refused with a message instead of making a project that cannot be opened.
TEST(ProjectIndexWriter, AnIndexTheReaderWouldRefuseIsNotWritten) {
  Recording recording;
  for (int i = 0; i < 2; ++i) {
    TScreenshot frame = Frame(Png(1), "Arrow");
    // Two titles of 32 << 20 = 33,554,432 bytes each already make exactly 64 MiB, so keys and
    // brackets push the index over the limit.
    frame.Title = std::string(std::size_t{32} << 20, 't');
    recording.Append(std::move(frame));
  }
  Stored stored;
  try {
    WriteIndex(recording, stored);
    ADD_FAILURE() << "an index of more than 64 MiB was written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("more than the 64 MiB a project index may have"),
              std::string::npos)
        << e.what();
  }
  // Titles a little shorter fit.
  TScreenshot shorter = recording[1];
  // Cutting 1000 bytes from each title leaves 2000 bytes of room for the rest of the text.
  shorter.Title.resize(shorter.Title.size() - 1000);
  Recording fits;
  fits.Append(shorter);
  fits.Append(shorter);
  EXPECT_LE(WriteIndex(fits, stored).size(), std::size_t{64} << 20);
}

TEST(ProjectIndexWriter, RepeatedPicturesPointAtTheEarliestFrame) {
  Recording recording;
  for (int i = 0; i < 3; ++i) recording.Append(Frame(Png(7), "Arrow"));
  Stored stored;
  const auto index = ParseProjectIndex(WriteIndex(recording, stored));
  ASSERT_EQ(index.size(), 3u);
  // Both repeats point at frame 0, the earliest, not at the frame just before.
  EXPECT_EQ(index[0].ImPrec, -1);
  EXPECT_EQ(index[1].ImPrec, 0);
  EXPECT_EQ(index[2].ImPrec, 0);
  EXPECT_EQ(stored.pictures, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(stored.cursors.empty());
}

TEST(ProjectIndexWriter, SharedUndefCursorPictureIsStoredOnce) {
  const PixelImage cursor = SolidImage(64, 64, Opaque(10, 20, 30));
  Recording recording;
  TScreenshot a = Frame(Png(1), "Undef");
  a.CurPic = cursor;
  TScreenshot b = Frame(Png(2), "Undef");
  b.CurPic = cursor;
  recording.Append(a);
  recording.Append(Frame(Png(3), "Arrow"));
  recording.Append(b);

  Stored stored;
  const std::string text = WriteIndex(recording, stored);
  const auto index = ParseProjectIndex(text);
  EXPECT_EQ(index[0].CurPrec, -1);
  EXPECT_EQ(index[2].CurPrec, 0);
  // Cuts out the text of section Im1 alone to check that it has no CurPrec key.
  const std::size_t im1 = text.find("[Im1]");
  EXPECT_EQ(text.substr(im1, text.find("[Im2]") - im1).find("CurPrec"), std::string::npos)
      << "an Arrow frame carries no CurPrec key";
  EXPECT_EQ(stored.cursors, (std::vector<std::size_t>{0}));
  // For each frame, the picture is stored before its cursor picture.
  EXPECT_EQ(stored.order, (std::vector<std::string>{"Im0", "CurPic0", "Im1", "Im2"}));
}

TEST(ProjectIndexWriter, UndefCursorThatCannotBeStoredBecomesArrow) {
  Recording recording;
  // Frame 0 has no cursor picture, and frame 1's store throws. Both are reported, but the
  // recording keeps Undef until StoreCursorsAsArrow applies the report.
  recording.Append(Frame(Png(1), "Undef", 10, 10));  // no cursor picture at all
  TScreenshot failing = Frame(Png(2), "Undef", 20, 20);
  failing.CurPic = SolidImage(64, 64, Opaque(1, 2, 3));
  recording.Append(failing);

  PictureSink sink;
  sink.storePicture = [](std::size_t, const PictureBytes&) {};
  sink.storeCursorPicture = [](std::size_t, const PixelImage&) {
    throw std::runtime_error("disk full");
  };
  ExportReport report;
  const std::string text = WriteProjectIndex(recording.Frames(), sink, report);
  const auto index = ParseProjectIndex(text);
  EXPECT_EQ(report.cursorsStoredAsArrow, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(recording[1].CurType, "Undef") << "the writer only reports";
  recording.StoreCursorsAsArrow(report.cursorsStoredAsArrow);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(index[i].CurType, "Arrow");
    EXPECT_EQ(recording[i].CurType, "Arrow");
    EXPECT_FALSE(recording[i].CurPic.has_value());
  }
  // The CurPrec key written before the failure stays.
  EXPECT_NE(text.find("[Im1]\r\nImPrec=-1\r\nCurPrec=-1\r\nCurType=Arrow"), std::string::npos);
}

TEST(ProjectIndexWriter, EmptyRecordingWritesNoSection) {
  Recording recording;
  Stored stored;
  EXPECT_EQ(WriteIndex(recording, stored), "");
  EXPECT_TRUE(ParseProjectIndex("").empty());
}

TEST(ProjectIndexWriter, LineBreaksInTitlesCannotCorruptTheIndex) {
  Recording recording;
  TScreenshot frame = Frame(Png(1), "Arrow");
  // CRLF becomes two spaces and LF one, so the title stays on one line and its [Im1] can't start a
  // section; Dur still reads 360.
  frame.Title = "two\r\nlines\n[Im1]";
  recording.Append(frame);
  Stored stored;
  const auto index = ParseProjectIndex(WriteIndex(recording, stored));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].Title, "two  lines [Im1]");
  EXPECT_EQ(index[0].Dur, 360);
}

TEST(ProjectIndexReader, ParsingRules) {
  // The text starts with a UTF-8 byte order mark, which the parser must skip.
  const std::string text =
      "\xEF\xBB\xBF"
      "Dur=999\r\n"
      "; a comment\r\n"
      "  [iM0]  \r\n"
      "  imprec = -1 \r\n"
      "CURTYPE=Arrow\r\n"
      "Title =  a=b=c  \r\n"
      "CurX=12x\r\n"
      "CurY=-7\r\n"
      "Down=10\r\n"
      "no equals sign\r\n"
      "\r\n"
      "[Im1]\n"
      "Down=yes\n"
      "[Im2]\n"
      "; only a comment\n"
      "[Im3]\n"
      "Dur=5\n";
  const auto index = ParseProjectIndex(text);
  ASSERT_EQ(index.size(), 2u);  // Im2 holds no key line, so the count stops there
  // Section names and keys match whatever their case, and spaces around them are trimmed.
  EXPECT_EQ(index[0].ImPrec, -1);
  EXPECT_EQ(index[0].CurType, "Arrow");
  // The value is split at the first '=' only and trimmed of spaces.
  EXPECT_EQ(index[0].Title, "a=b=c");
  EXPECT_EQ(index[0].CurX, 0);  // not an integer: default
  EXPECT_EQ(index[0].CurY, -7);
  // A section without a Dur key reads 16.
  EXPECT_EQ(index[0].Dur, 16);  // the key before the first section belongs to no frame
  EXPECT_TRUE(index[0].Down);
  EXPECT_FALSE(index[1].Down);
  // A section without CurType reads as None.
  EXPECT_EQ(index[1].CurType, "None");
}

TEST(ProjectIndexReader, BooleansAndGaps) {
  // The cases show a value is true when, after trimming, it begins with 1; words such as yes or
  // true are false.
  const struct {
    const char* value;
    bool expected;
  } cases[] = {{"1", true},    {"10", true}, {"1abc", true},  {"0", false},
               {"yes", false}, {"", false},  {"true", false}, {" 1", true}};
  for (const auto& c : cases) {
    const auto index = ParseProjectIndex(std::string("[Im0]\nDown=") + c.value + "\n");
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].Down, c.expected) << c.value;
  }
  // Sections count from Im0 and stop at the first gap: Im0, Im1 and Im3 give 2, and a list
  // starting at Im1 gives none.
  EXPECT_EQ(ParseProjectIndex("[Im0]\nDur=1\n[Im1]\nDur=2\n[Im3]\nDur=3\n").size(), 2u);
  EXPECT_EQ(ParseProjectIndex("[Im1]\nDur=2\n").size(), 0u);
}

TEST(ProjectIndexReader, RepeatedSectionsMergeAndTheFirstValueOfAKeyWins) {
  // [iM0] and the second [Im1] add to the earlier sections, and each key keeps its first value:
  // frame 0 keeps Dur 1 over 2 and 9, and frame 1 takes CurX 5 over 6.
  const auto index = ParseProjectIndex(
      "[Im0]\nDur=1\nDur=2\n[Im1]\nDur=3\n[iM0]\nDur=9\nCurX=4\n[Im1]\ncurx=5\nCURX=6\n");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].Dur, 1);
  EXPECT_EQ(index[0].CurX, 4);
  EXPECT_EQ(index[1].Dur, 3);
  EXPECT_EQ(index[1].CurX, 5);
}

TEST(ProjectIndexReader, CurPrecIsReadOnlyForUndef) {
  const auto index =
      ParseProjectIndex("[Im0]\nCurType=Arrow\nCurPrec=3\n[Im1]\nCurType=Undef\nCurPrec=0\n");
  EXPECT_EQ(index[0].CurPrec, -1);
  EXPECT_EQ(index[1].CurPrec, 0);
}

// The maps are captured by copy, so the source outlives its arguments. A missing picture throws
// with its name, and a missing cursor gives no picture.
PictureSource SourceOf(std::map<std::size_t, std::vector<std::uint8_t>> pictures,
                       std::map<std::size_t, PixelImage> cursors = {}) {
  PictureSource source;
  source.pictureBytes = [pictures](std::size_t i) {
    const auto found = pictures.find(i);
    if (found == pictures.end())
      throw std::runtime_error("missing Im" + std::to_string(i) + ".png");
    return found->second;
  };
  source.cursorPicture = [cursors](std::size_t i) -> std::optional<PixelImage> {
    const auto found = cursors.find(i);
    if (found == cursors.end()) return std::nullopt;
    return found->second;
  };
  return source;
}

TEST(ProjectIndexReader, ImPrecThatNamesNoEarlierFrameFailsAfterTheFramesBeforeIt) {
  const auto index =
      ParseProjectIndex("[Im0]\nImPrec=-1\n[Im1]\nImPrec=0\n[Im2]\nImPrec=5\n[Im3]\nImPrec=-1\n");
  Recording recording;
  // Frames 0 and 1 are appended before frame 2's reference fails, so the recording keeps them;
  // frame 1 carries frame 0's picture.
  EXPECT_THROW(ReadProjectFrames(index, SourceOf({{0, Png(1)}, {3, Png(3)}}), recording),
               std::runtime_error);
  ASSERT_EQ(recording.Count(), 2u);
  EXPECT_EQ(recording[1].Im, Png(1));

  Recording selfReference;
  EXPECT_THROW(
      ReadProjectFrames(ParseProjectIndex("[Im0]\nImPrec=0\n"), SourceOf({}), selfReference),
      std::runtime_error);
}

TEST(ProjectIndexReader, CursorPicturesFromEntriesOrEarlierFrames) {
  const PixelImage cursor = SolidImage(64, 64, Opaque(9, 9, 9));
  const auto index = ParseProjectIndex(
      "[Im0]\nCurType=Undef\nCurPrec=-1\n"
      "[Im1]\nImPrec=0\nCurType=Undef\nCurPrec=0\n"
      "[Im2]\nImPrec=0\nCurType=Undef\nCurPrec=7\n"   // names no earlier frame: no picture
      "[Im3]\nImPrec=0\nCurType=Undef\nCurPrec=-1\n"  // entry missing: no picture
      "[Im4]\nImPrec=0\nCurType=Arrow\nCurPrec=0\n");
  // Bad cursor references don't fail the read: frames 2 and 3 stay Undef without a picture, and
  // Arrow frame 4 ignores its CurPrec.
  Recording recording;
  ReadProjectFrames(index, SourceOf({{0, Png(1)}}, {{0, cursor}}), recording);
  ASSERT_EQ(recording.Count(), 5u);
  EXPECT_EQ(recording[0].CurPic, cursor);
  EXPECT_EQ(recording[1].CurPic, cursor);
  EXPECT_FALSE(recording[2].CurPic.has_value());
  EXPECT_EQ(recording[2].CurType, "Undef");
  EXPECT_FALSE(recording[3].CurPic.has_value());
  EXPECT_FALSE(recording[4].CurPic.has_value());
}

TEST(ProjectIndexReader, ValuesComeIntoTheRecordingWithinItsRanges) {
  // Known names match whatever their case, and unknown ones become Arrow. None and Undef are kept
  // only when spelled exactly so; otherwise they also become Arrow.
  const struct {
    const char* type;
    const char* expected;
  } types[] = {{"Link", "Link"},  {"link", "Link"}, {"NWSE", "NWSE"},   {"Pointer", "Arrow"},
               {"none", "Arrow"}, {"None", "None"}, {"undef", "Arrow"}, {"Undef", "Undef"},
               {"", "Arrow"},     {"HELP", "Help"}};
  for (const auto& t : types) {
    Recording recording;
    ReadProjectFrames(ParseProjectIndex(std::string("[Im0]\nCurType=") + t.type + "\n"),
                      SourceOf({{0, Png(1)}}), recording);
    ASSERT_EQ(recording.Count(), 1u);
    EXPECT_EQ(recording[0].CurType, t.expected) << t.type;
  }

  Recording recording;
  // A Dur below 0 is raised to 0, while the 32-bit limits pass unchanged. Frame 1's 32 x 32 cursor
  // is not 64 x 64, so it is dropped.
  ReadProjectFrames(ParseProjectIndex("[Im0]\nDur=-5\nCurX=2147483647\nCurY=-2147483648\n"
                                      "[Im1]\nImPrec=0\nDur=2147483647\nCurType=Undef\n"),
                    SourceOf({{0, Png(1)}}, {{1, SolidImage(32, 32, Opaque(1, 1, 1))}}), recording);
  ASSERT_EQ(recording.Count(), 2u);
  EXPECT_EQ(recording[0].Dur, 0) << "a frame cannot stay a negative time";
  EXPECT_EQ(recording[0].CurX, 2147483647);
  EXPECT_EQ(recording[0].CurY, -2147483647 - 1);
  EXPECT_EQ(recording[1].Dur, 2147483647);
  EXPECT_FALSE(recording[1].CurPic.has_value()) << "only a 64 x 64 picture is a cursor picture";
}

TEST(ProjectIndex, RoundTripKeepsEveryField) {
  Recording recording;
  TScreenshot a = Frame(Png(1), "Undef", -63, 4000);
  PixelImage cursor = SolidImage(64, 64, Opaque(250, 250, 250));
  // One dark pixel breaks the solid colour, so the BMP round trip must keep single pixels.
  cursor.SetPixel(32, 32, Opaque(0, 0, 0));
  a.CurPic = std::move(cursor);
  a.Dur = 0;
  a.Down = true;
  a.Title = "Begin here";
  TScreenshot b = Frame(Png(2), "Help", 1, 2);
  b.Dur = 2147483647;
  recording.Append(a);
  recording.Append(b);
  recording.Append(Frame(Png(1), "Select", -1, -2));

  std::map<std::size_t, std::vector<std::uint8_t>> pictures;
  std::map<std::size_t, PixelImage> cursors;
  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const PictureBytes& png) {
    pictures[i].assign(png.begin(), png.end());
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage& p) {
    // Cursor pictures go through a BMP encode and decode before the reader sees them.
    cursors.emplace(i, DecodeBmp(EncodeBmp(p)));
  };
  ExportReport report;
  const std::string text = WriteProjectIndex(recording.Frames(), sink, report);
  EXPECT_TRUE(report.cursorsStoredAsArrow.empty());
  Recording back;
  ReadProjectFrames(ParseProjectIndex(text), SourceOf(pictures, cursors), back);
  // Every field must come back equal, including Dur 0, Dur 2147483647 and negative positions.
  EXPECT_EQ(back.Frames(), recording.Frames());
}

TEST(PictureComparison, CursorPictures) {
  const PixelImage cursor = SolidImage(64, 64, Opaque(1, 1, 1));
  EXPECT_TRUE(SameCursorPicture(cursor, cursor));
  EXPECT_FALSE(SameCursorPicture(cursor, SolidImage(64, 64, Opaque(1, 1, 2))));
  // Two absent pictures do not count as the same picture.
  EXPECT_FALSE(SameCursorPicture(std::nullopt, std::nullopt));
  EXPECT_FALSE(SameCursorPicture(cursor, std::nullopt));
}

}  // namespace
}  // namespace tesselink
