/*
 * Saves the Generate page's choices to an in-memory settings store and loads them into fresh
 * settings, checking that the same values come back and that stored values the loader cannot use
 * leave each default in place. The output format choice is checked the same way, one store per
 * format, and a missing or unknown value falls back to the web animation.
 */
#include "editor/remembered_generate_settings.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(RememberedGenerateSettings, ChoicesComeBackAndUnusableValuesKeepTheDefaults) {
  GenerationSettings chosen;
  chosen.speedText = SpeedTexts().back();
  chosen.smoothing = 0;
  chosen.chapterButtons = false;
  chosen.sheetCodec = FindSheetCodec("webp");
  ASSERT_NE(chosen.sheetCodec, nullptr);
  // The title is set only to show that the choices leave it out: it comes back empty.
  chosen.title = "kept with the project, not here";
  MemorySettings store;
  SaveGenerateChoices(store, chosen);

  GenerationSettings next;
  LoadGenerateChoices(store, next);
  EXPECT_EQ(next.speedText, chosen.speedText);
  EXPECT_EQ(next.smoothing, 0);
  EXPECT_FALSE(next.chapterButtons);
  EXPECT_EQ(next.sheetCodec, chosen.sheetCodec);
  EXPECT_EQ(next.title, "");

  MemorySettings odd;
  // None of these four stored values is accepted, so every field keeps its default.
  odd.Write("generate/speed", "1.00");
  odd.Write("generate/smoothing", "11");
  odd.Write("generate/chapterButtons", "no");
  odd.Write("generate/sheet", "gif");
  GenerationSettings defaults;
  LoadGenerateChoices(odd, defaults);
  EXPECT_EQ(defaults.speedText, kDefaultSpeedText);
  EXPECT_EQ(defaults.smoothing, kDefaultSmoothing);
  EXPECT_TRUE(defaults.chapterButtons);
  EXPECT_EQ(defaults.sheetCodec, &DefaultSheetCodec());
}

TEST(RememberedGenerateSettings, TheOutputFormatComesBackAndAnUnknownOneIsTheWebAnimation) {
  const std::span<const OutputFormat> formats = OutputFormats();
  for (const OutputFormat& format : formats) {
    MemorySettings store;
    SaveOutputFormatChoice(store, format);
    // Comparing addresses checks that the loader hands back the very entry of OutputFormats.
    EXPECT_EQ(&LoadOutputFormatChoice(store), &format) << format.name;
  }
  MemorySettings none;
  EXPECT_TRUE(LoadOutputFormatChoice(none).IsWebAnimation());
  MemorySettings odd;
  odd.Write("generate/format", ".avi");
  EXPECT_TRUE(LoadOutputFormatChoice(odd).IsWebAnimation());
}

}  // namespace
}  // namespace tesselink
