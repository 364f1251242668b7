/*
 * Checks the text helpers behind the application's dialogs. A filter of label|pattern pairs
 * becomes "Label (patterns)" groups joined by ";;", and a leading dot is dropped from a suffix.
 * Each carriage return, alone or before a newline, becomes one newline. A progress position and
 * maximum are scaled to fit an int while keeping their ratio.
 */
#include "app/dialog_texts.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tesselink {
namespace {

TEST(DialogTextsTest, FiltersBecomeTheDialogsForm) {
  EXPECT_EQ(DialogFilter("HTML web page|*.html;*.htm"), "HTML web page (*.html *.htm)");
  EXPECT_EQ(DialogFilter("Project files|*.tln"), "Project files (*.tln)");
  EXPECT_EQ(DialogFilter("Pictures|*.png|All files|*"), "Pictures (*.png);;All files (*)");
  EXPECT_EQ(DialogFilter(""), "");
  EXPECT_EQ(DialogSuffix(".tln"), "tln");
  EXPECT_EQ(DialogSuffix("html"), "html");
}

TEST(DialogTextsTest, CarriageReturnsBreakLines) {
  EXPECT_EQ(MessageBoxText("Sorry:\rStream read error"), "Sorry:\nStream read error");
  EXPECT_EQ(MessageBoxText("a\r\nb\nc\r"), "a\nb\nc\n");
  EXPECT_EQ(MessageBoxText("plain"), "plain");
}

TEST(DialogTextsTest, ProgressKeepsItsRatioInIntRange) {
  const BarSteps small = ProgressBarSteps(50, 200);
  EXPECT_EQ(small.position, 50);
  EXPECT_EQ(small.maximum, 200);
  const std::uint64_t huge = 6ull << 30;  // 6 GiB
  const BarSteps big = ProgressBarSteps(huge / 3, huge);
  EXPECT_LE(big.maximum, std::numeric_limits<int>::max());
  // 6 GiB is over 6.4e9, past int's 2147483647, so the maximum must be scaled down, yet it stays
  // above 2^29 so the bar keeps fine steps.
  EXPECT_GT(big.maximum, 1 << 29);
  EXPECT_NEAR(static_cast<double>(big.position) / big.maximum, 1.0 / 3.0, 1e-6);
  // A position past the maximum is clamped to it: 10 of 5 gives 5.
  EXPECT_EQ(ProgressBarSteps(10, 5).position, 5);
}

}  // namespace
}  // namespace tesselink
