/*
 * Checks the text ProgressLine builds and how TerminalProgressBar writes it. Each draw starts with
 * a carriage return and ends with the erase-to-end-of-line escape, so it overwrites the line
 * before it. Ending the bar or destroying it clears the line only if something was drawn. Redraws
 * closer together than the bar's interval are skipped, except the final report, and a line is cut
 * to 100 characters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/terminal_progress.hpp"

namespace tesselink {
namespace {

TEST(TerminalProgress, DrawsInPlaceAndErases) {
  // The bar is 40 cells: 50 of 100 fills 20, and the percentage is padded to three characters. 0
  // of 0 counts as complete.
  EXPECT_EQ(ProgressLine("Compressing", 50, 100),
            "Compressing [####################....................]  50%");
  EXPECT_EQ(ProgressLine("Decompressing", 0, 0),
            "Decompressing [########################################] 100%");
  std::ostringstream out;
  TerminalProgressBar bar(out, "Compressing");
  bar.EndProgress();
  EXPECT_EQ(out.str(), "") << "nothing drawn, nothing to erase";
  bar.ReportProgress(1, 4);
  bar.EndProgress();
  // Reporting 1 of 4 fills 10 of 40 cells at 25%, and ending writes "\r\x1b[K" to clear it.
  EXPECT_EQ(out.str(),
            "\rCompressing [##########..............................]  25%\x1b[K\r\x1b[K");
}

TEST(TerminalProgress, StepsFollowThePercentageAndRedrawsAreSpacedOut) {
  std::ostringstream out;
  {
    // A one-hour interval makes every draw after the first too soon, except the final report.
    TerminalProgressBar bar(out, "Generating", std::chrono::hours(1));
    bar.SetDetail("1. Launching animation generation");  // nothing reported yet: 0%
    bar.ReportProgress(1, 4);                            // too soon: not drawn
    bar.ReportProgress(4, 4);                            // the last report is always drawn
    // Too soon after the last draw, so this detail never appears in the output.
    bar.SetDetail(std::string(200, 'x'));
  }  // erased when it goes
  const std::string bar0 = "Generating [" + std::string(40, '.') + "]   0%";
  const std::string bar4 = "Generating [" + std::string(40, '#') + "] 100%";
  EXPECT_EQ(out.str(), "\r" + bar0 + "  1. Launching animation generation\x1b[K" + "\r" + bar4 +
                           "  1. Launching animation generation\x1b[K" + "\r\x1b[K");
  // A line never grows beyond what a terminal shows without wrapping.
  std::ostringstream wide;
  TerminalProgressBar bar(wide, "Generating");
  bar.SetDetail(std::string(200, 'x'));
  // The 100-character cut applies to bar and detail together, before the erase code.
  EXPECT_EQ(wide.str(), "\r" + (bar0 + "  " + std::string(200, 'x')).substr(0, 100) + "\x1b[K");
}

}  // namespace
}  // namespace tesselink
