/*
 * Tests the free-space margin across small, middling and huge disks, and byte counts written as
 * short texts. Also checks that DiskSpaceOf names a folder it cannot query, and how recording
 * lengths and start times are written.
 */
#include <gtest/gtest.h>

#include "model/file_io.hpp"
#include "spool/disk_space.hpp"
#include "spool/recording_texts.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(DiskSpace, TheMarginGrowsWithTheDiskWithinBounds) {
  // The margin grows with disk size between a floor of 16 MiB and a cap of 512 MiB. A 1000 MiB
  // disk falls between them and gets 50 MiB.
  EXPECT_EQ(FreeSpaceMargin(64 * kMiB), 16 * kMiB);
  EXPECT_EQ(FreeSpaceMargin(1000 * kMiB), 50 * kMiB);
  EXPECT_EQ(FreeSpaceMargin(2000000 * kMiB), 512 * kMiB);
}

TEST(DiskSpace, CountsAreWrittenAsPeopleReadThem) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {100 * 1024 - 1, "99.9 KiB"},
      {512 * kMiB, "512 MiB"},
      {3 * 1024 * kMiB + 300 * kMiB, "3.2 GiB"},
  };
  // The decimal is truncated, not rounded. 102399 bytes is 99.999 KiB and shows as "99.9 KiB", and
  // 3.29 GiB shows as "3.2 GiB". Counts of 512 MiB or more show no decimal.
  for (const auto& test : cases) EXPECT_EQ(ByteCountText(test.bytes), test.text) << test.bytes;
}

TEST(DiskSpace, AFolderThatCannotBeAskedIsNamed) {
  const TempDir folder;
  EXPECT_GT(DiskSpaceOf(folder.Path()).totalBytes, 0u);
  try {
    DiskSpaceOf(folder / "missing");
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
  }
}

TEST(RecordingTexts, LengthsAndDates) {
  EXPECT_EQ(LengthText(0), "0:00");
  // Seconds are truncated, so 59999 ms is still "0:59".
  EXPECT_EQ(LengthText(59999), "0:59");
  EXPECT_EQ(LengthText(61000), "1:01");
  EXPECT_EQ(LengthText(3600000 + 62000), "1:01:02");
  // A negative length shows as zero.
  EXPECT_EQ(LengthText(-5), "0:00");
  EXPECT_EQ(StartTimeText(0), "an unknown date");
  const std::string date = StartTimeText(1700000000000);  // 2023-11-14 22:13 UTC
  EXPECT_EQ(date.size(), 16u) << date;
  EXPECT_EQ(date.substr(0, 8), "2023-11-");
}

}  // namespace
}  // namespace tesselink
