/*
 * Tests the generated animation script line by line, the sheet piece names and the hexadecimal
 * animation id. Blocks are built with Block and TwoFrameBlocks and passed to BuildAnimationScript
 * together with frame durations and a chapter list. Single lines are then picked from the result
 * by index, so the tests also fix where each assignment sits in the 16-line output. The id tests
 * call AnimationIdForLocalTime with set seconds, and call AnimationIdNow under temporary time
 * zones set through TimeZone, which changes the process-wide TZ variable.
 */
#include "web/animation_script.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "web/build_settings.hpp"

namespace tesselink {
namespace {

// Takes the size before the position so that calls read like a rectangle, but fills ScriptBlock in
// its own order. The coordinate table prints that order, so Block(640, 480, 0, 0, 0, 1, {0}) comes
// out as [0,1,640,480,0,0].
ScriptBlock Block(int width, int height, int left, int top, int pngX, int pngY,
                  std::vector<std::int32_t> showAt) {
  return {pngX, pngY, width, height, left, top, std::move(showAt)};
}

// Two 640 x 480 frames, the second differing in the rectangle (10, 20, 30, 40).
std::vector<ScriptBlock> TwoFrameBlocks() {
  std::vector<ScriptBlock> blocks;
  blocks.push_back(Block(640, 480, 0, 0, 0, 1, {0}));
  blocks.push_back(Block(20, 20, 10, 20, 0, 481, {1}));
  return blocks;
}

TEST(AnimationScript, TwoFrameExampleMatchesByteForByte) {
  const auto lines =
      BuildAnimationScript(TwoFrameBlocks(), {160, 500}, {}, "1.0", "19540CB", "MyProject");
  ASSERT_EQ(lines.size(), 16u);
  const std::vector<std::string> expected = {
      R"(Tesselink_id = "19540CB";)",
      R"(Tesselink_img_src["19540CB"] = "MyProject.png";)",
      R"(Tesselink_delay["19540CB"] = 1.0;)",
      R"(Tesselink_blocs_durations["19540CB"]=[160,500];)",
      R"(Tesselink_blocs_coords["19540CB"]=[[[0,1,640,480,0,0]],[[0,481,20,20,10,20]]];)",
      R"(Tesselink_width["19540CB"] = 640;)",
      R"(Tesselink_height["19540CB"] = 480;)",
      R"(Tesselink_btns["19540CB"] = [];)",
  };
  // Only elements 2 to 9 are compared here; the comment lines and the style lines are checked in
  // FixedLinesCarryTheIdAndTheWebSite. Width and height come out as the first block's 640 by 480.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 10), expected);
}

TEST(SheetPieceFileName, TheFirstIsTheSheetsNameTheOthersAreNumberedFromTwo) {
  // Index 0 gives the bare sheet name, and index n appends "-(n+1)", so index 9 becomes "-10". The
  // inner dot of "my.clip" is left alone.
  EXPECT_EQ(SheetPieceFileName("clip", ".png", 0), "clip.png");
  EXPECT_EQ(SheetPieceFileName("clip", ".png", 1), "clip-2.png");
  EXPECT_EQ(SheetPieceFileName("my.clip", ".webp", 9), "my.clip-10.webp");
}

TEST(AnimationScript, ABlockInAPieceThatTheSheetDoesNotHaveIsRefused) {
  std::vector<ScriptBlock> blocks = TwoFrameBlocks();
  // The last argument gives the number of pieces, so piece 2 needs at least three of them: two
  // pieces are refused and three are accepted.
  blocks[1].piece = 2;
  EXPECT_THROW(BuildAnimationScript(blocks, {160, 500}, {}, "1.0", "1", "s", ".png", 2),
               std::invalid_argument);
  EXPECT_NO_THROW(BuildAnimationScript(blocks, {160, 500}, {}, "1.0", "1", "s", ".png", 3));
}

TEST(AnimationScript, FixedLinesCarryTheIdAndTheWebSite) {
  const auto lines = BuildAnimationScript(TwoFrameBlocks(), {160, 500}, {}, "2.5", "AB1", "x");
  EXPECT_EQ(lines[0], "// This code has been generated with Tesselink");
  EXPECT_EQ(lines[1], std::string("// Download and more info: ") + build_settings::kWebsiteUrl);
  EXPECT_EQ(lines[4], R"(Tesselink_delay["AB1"] = 2.5;)");
  EXPECT_EQ(lines[10],
            R"(Tesselink_btns_style["AB1"] = 'float:none !important;font-family:Helvetica,Arial,)"
            R"(sans-serif;white-space:nowrap;line-height:42px;border:1px solid #ffffff;)"
            R"(display:inline;background-color:#ffffff;color:#363636;padding:4px 12px 4px 12px;)"
            R"(font-size:1.0em;margin:auto;text-align:center;text-decoration:none;)"
            R"(vertical-align:middle;cursor:pointer;-webkit-transition:all .3s ease;)"
            R"(-moz-transition:all .3s ease;transition:all .3s ease;outline:none;';)");
  EXPECT_EQ(
      lines[11],
      R"(Tesselink_btns_hover["AB1"] = 'border:1px solid #ff712c;background-color:#f8f8f8;';)");
  EXPECT_EQ(lines[12], R"(Tesselink_btns_pos["AB1"] = 'below';)");
  EXPECT_EQ(lines[13], R"(Tesselink_btns_col["AB1"] = '#ff712c';)");
  EXPECT_EQ(lines[14], R"(Tesselink_btns_fw["AB1"] = 'normal';)");
  EXPECT_EQ(lines[15], R"(//Tesselink_lab_style["AB1"] = 'top:8px;left:240px;background:#000000;)"
                       R"(font-weight:normal;color:#ffffff;padding:6px 16px 6px 16px;';)");
}

TEST(AnimationScript, CoordinateTableListsEachFramesBlocksInListOrder) {
  std::vector<ScriptBlock> blocks;
  // Five durations make five frames. Frames 2 and 4 show no block and print [], while frame 3
  // lists all three blocks in list order.
  blocks.push_back(Block(100, 50, 0, 0, 0, 1, {0, 3}));  // base block drawn again at frame 3
  blocks.push_back(Block(10, 10, 5, 6, 0, 51, {1, 3}));
  blocks.push_back(Block(4, 2, 7, 8, 10, 51, {3}));
  const auto lines = BuildAnimationScript(blocks, {1, 2, 3, 4, 5}, {}, "1.0", "1", "s");
  EXPECT_EQ(lines[6], R"(Tesselink_blocs_coords["1"]=[[[0,1,100,50,0,0]],[[0,51,10,10,5,6]],[],)"
                      R"([[0,1,100,50,0,0],[0,51,10,10,5,6],[10,51,4,2,7,8]],[]];)");
  EXPECT_EQ(lines[5], R"(Tesselink_blocs_durations["1"]=[1,2,3,4,5];)");
  EXPECT_EQ(lines[7], R"(Tesselink_width["1"] = 100;)");
  EXPECT_EQ(lines[8], R"(Tesselink_height["1"] = 50;)");
}

TEST(AnimationScript, BlockShownAtAFrameWithoutDurationIsRefused) {
  std::vector<ScriptBlock> blocks = TwoFrameBlocks();
  // Two durations mean only frames 0 and 1 exist, so a block shown at frame 2 is refused instead
  // of being printed with no duration.
  blocks[1].showAt = {2};
  EXPECT_THROW(BuildAnimationScript(blocks, {160, 500}, {}, "1.0", "1", "s"),
               std::invalid_argument);
}

TEST(AnimationScript, ChapterTableStartsWithBeginUnlessTheFirstChapterIsAtFrameZero) {
  const struct {
    ChapterList chapters;
    const char* table;
  } cases[] = {
      {{}, "[]"},
      {{{12, "Intro"}}, R"([["Begin",0],["Intro",12]])"},
      {{{0, "Start"}, {7, "Next"}}, R"([["Start",0],["Next",7]])"},
      {{{3, "A"}, {9, "B"}}, R"([["Begin",0],["A",3],["B",9]])"},
  };
  // A "Begin" entry at frame 0 is added only when chapters exist and the first one does not start
  // at frame 0; an empty list stays [].
  for (const auto& c : cases) {
    const auto lines = BuildAnimationScript(TwoFrameBlocks(), {1, 1}, c.chapters, "1.0", "1", "s");
    EXPECT_EQ(lines[9], std::string(R"(Tesselink_btns["1"] = )") + c.table + ";");
  }
}

TEST(AnimationScript, SheetFileNameIsWrittenAsAUrlThatLoadsThatFile) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"my.clip", "my.clip.png"},
      {"Été 2024 demo", "Été 2024 demo.png"},
      {"50% off #1?", "50%25 off %231%3F.png"},
      {R"(a"b\c)", "a%22b%5Cc.png"},
      {"</script><script>alert(1)</script>", "%3C/script%3E%3Cscript%3Ealert(1)%3C/script%3E.png"},
  };
  // %, #, ?, the double quote, the backslash and angle brackets are percent-encoded. Dots, spaces
  // and non-ASCII letters pass through, and ".png" follows the name.
  for (const auto& c : cases) {
    const auto lines = BuildAnimationScript(TwoFrameBlocks(), {1, 1}, {}, "1.0", "7", c.name);
    EXPECT_EQ(lines[3], std::string(R"(Tesselink_img_src["7"] = ")") + c.written + "\";");
  }
}

TEST(AnimationId, IsTheHexadecimalSecondsSinceTheIdEpoch) {
  const struct {
    std::int64_t seconds;
    const char* id;
  } cases[] = {
      {1479418667, "19540CB"},  // 2016-11-17 21:37:47
      {1452860000, "0"},
      {1452860015, "F"},
      {1452860016, "10"},
      {1452859999, "FFFFFFFFFFFFFFFF"},
      {1452859744, "FFFFFFFFFFFFFF00"},
  };
  // The id is the seconds minus 1452860000, written in upper-case hexadecimal: 1479418667 −
  // 1452860000 = 26558667 = 0x19540CB. Earlier times wrap as a 64-bit unsigned value, so −1 gives
  // sixteen F digits and −256 gives FFFFFFFFFFFFFF00.
  for (const auto& c : cases) EXPECT_EQ(AnimationIdForLocalTime(c.seconds), c.id) << c.seconds;
}

// Sets the time zone for the length of a test and puts the previous one back.
class TimeZone {
 public:
  // Stores TZ only when it is set, so the destructor can tell whether to restore the old value or
  // unset the variable. tzset makes the C library read the variable again.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // Copying is deleted so that no two objects restore the same variable.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(AnimationId, NowCountsTheLocalClockAsIfItWereUniversalTime) {
  const struct {
    const char* zone;
    std::int64_t offset;
  } cases[] = {{"UTC0", 0}, {"XYZ-3", 3 * 3600}, {"ABC+5:30", -(5 * 3600 + 1800)}};
  for (const auto& c : cases) {
    TimeZone zone(c.zone);
    const std::int64_t before = std::time(nullptr);
    const std::string id = AnimationIdNow();
    const std::int64_t after = std::time(nullptr);
    // Decodes the id, adds the epoch back and removes the zone offset to get universal seconds.
    // These must fall between the two clock readings taken around the call.
    const std::int64_t seconds =
        static_cast<std::int64_t>(std::stoull(id, nullptr, 16)) + 1452860000 - c.offset;
    EXPECT_GE(seconds, before) << c.zone;  // rounding may add one second
    EXPECT_LE(seconds, after + 1) << c.zone;
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
}

}  // namespace
}  // namespace tesselink
