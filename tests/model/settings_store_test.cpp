/*
 * Checks that each typed read of a memory-backed store returns the stored value only when it
 * parses and fits; otherwise it returns the caller's default.
 */
#include "model/settings_store.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tesselink {
namespace {

TEST(SettingsStore, TypedReadsTakeOnlyWhatTheyUnderstand) {
  MemorySettings store;
  EXPECT_EQ(store.Read("a/flag"), std::nullopt);
  WriteFlag(store, "a/flag", false);
  WriteNumber(store, "a/number", -12);
  store.Write("a/word", "webp");
  EXPECT_FALSE(ReadFlag(store, "a/flag", true));
  EXPECT_EQ(ReadNumber(store, "a/number", -20, 20, 0), -12);
  EXPECT_EQ(ReadNumber(store, "a/number", 0, 20, 7), 7) << "out of range";
  const std::array<std::string_view, 2> words = {"png", "webp"};
  EXPECT_EQ(ReadChoice(store, "a/word", words, "png"), "webp");
  store.Write("a/word", "WEBP");
  EXPECT_EQ(ReadChoice(store, "a/word", words, "png"), "png") << "compared exactly";
  // The flag read does not take "yes", so each read returns whichever default it is given.
  store.Write("a/flag", "yes");
  EXPECT_TRUE(ReadFlag(store, "a/flag", true));
  EXPECT_FALSE(ReadFlag(store, "a/flag", false));
}

}  // namespace
}  // namespace tesselink
