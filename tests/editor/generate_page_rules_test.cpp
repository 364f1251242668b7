/*
 * Tests the plain rules behind the generate page, none of which needs a window. They cover what a
 * click on the generate button does, the speed label for each slider position, the sheet codec
 * list, and the output format list with the save dialog that each format opens.
 */
#include "editor/generate_page_rules.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tesselink {
namespace {

TEST(GeneratePageRulesTest, ClickStartsCancelsOrDoesNothing) {
  // The first flag set gives nothing; otherwise the second flag chooses between cancelling and
  // starting a run.
  EXPECT_EQ(DecideGenerateClick(true, false), GenerateClick::kNothing);
  EXPECT_EQ(DecideGenerateClick(false, false), GenerateClick::kStartRun);
  EXPECT_EQ(DecideGenerateClick(false, true), GenerateClick::kCancelRun);
}

TEST(GeneratePageRulesTest, SpeedLabelFollowsTheSlider) {
  // Slider positions run from 0 to 13; position 6 is the default and reads 1.0x.
  EXPECT_EQ(SpeedLabelText(0), "0.4x");
  EXPECT_EQ(SpeedLabelText(DefaultSpeedPosition()), "1.0x");
  EXPECT_EQ(DefaultSpeedPosition(), 6);
  EXPECT_EQ(SpeedLabelText(7), "1.2x");
  EXPECT_EQ(SpeedLabelText(13), "3.0x");
  // Positions outside 0 to 13 throw instead of being clamped.
  EXPECT_THROW(SpeedLabelText(14), std::out_of_range);
  EXPECT_THROW(SpeedLabelText(-1), std::out_of_range);
}

TEST(GeneratePageRulesTest, SheetFormatListStartsWithThePngThatEveryBrowserPlays) {
  EXPECT_EQ(SheetCodecAt(0).caption, "PNG (every browser)");
  // The default codec is the same object as the first entry, not merely an equal one.
  EXPECT_EQ(&SheetCodecAt(0), &DefaultSheetCodec());
  EXPECT_EQ(SheetCodecAt(1).caption, "WebP (smaller; current browsers)");
  // One past the last entry throws, and so does -1.
  EXPECT_THROW(SheetCodecAt(static_cast<int>(SheetCodecs().size())), std::out_of_range);
  EXPECT_THROW(SheetCodecAt(-1), std::out_of_range);
}

// The web animation comes first; each file format's dialog offers its own extensions.
TEST(GeneratePageRulesTest, OutputFormatListStartsWithTheWebAnimation) {
  EXPECT_TRUE(OutputFormatAt(0).IsWebAnimation());
  EXPECT_THROW(OutputFormatAt(static_cast<int>(OutputFormats().size())), std::out_of_range);
  const struct {
    int position;
    const char* title;
    const char* filter;
    const char* name;
  } cases[] = {{0, "Save animation file as...", "HTML web page|*.html;*.htm", "Clip.html"},
               {1, "Export GIF as...", "GIF|*.gif", "Clip.gif"},
               {5, "Export APNG as...", "APNG (animated PNG)|*.apng;*.png", "Clip.apng"}};
  for (const auto& c : cases) {
    // The proposed name is the base name plus the first extension in the format's filter, for
    // example "Clip" and "*.apng" give "Clip.apng".
    const FileChoice choice = OutputSaveChoice(OutputFormatAt(c.position), "/videos", "Clip");
    EXPECT_EQ(choice.title, c.title);
    EXPECT_EQ(choice.filter, c.filter);
    EXPECT_EQ(choice.proposedName, c.name);
    EXPECT_EQ(choice.startFolder, "/videos");
  }
}

}  // namespace
}  // namespace tesselink
