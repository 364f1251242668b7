#include <gtest/gtest.h>

#include <sstream>

#include "cli/terminal_progress.hpp"

namespace tesselink {
namespace {

TEST(TerminalProgress, DrawsInPlaceAndErases) {
  EXPECT_EQ(ProgressLine("Compressing", 50, 100),
            "Compressing [####################....................]  50%");
  EXPECT_EQ(ProgressLine("Decompressing", 0, 0),
            "Decompressing [########################################] 100%");
  std::ostringstream out;
  TerminalProgressView view(out, "Compressing");
  view.HideProgress();
  EXPECT_EQ(out.str(), "") << "nothing drawn, nothing to erase";
  view.ShowProgress(1, 4);
  view.HideProgress();
  EXPECT_EQ(out.str(), "\rCompressing [##########..............................]  25%\r\x1b[K");
}

}  // namespace
}  // namespace tesselink
