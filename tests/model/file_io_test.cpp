#include "model/file_io.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_support.hpp"

namespace tesselink {
namespace {

// A picture is kept as it was read, so its buffer must not be larger than the file: frames of a
// long recording would otherwise take twice their size, and at least 64 KiB each.
TEST(ReadFileBytes, KeepsABufferOfTheFilesSize) {
  TempDir dir;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{65536}, std::size_t{300000}}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    WriteFileBytes(dir / "file", bytes);
    const std::vector<std::uint8_t> read = ReadFileBytes(dir / "file", size + 10);
    EXPECT_EQ(read, bytes) << size;
    EXPECT_EQ(read.capacity(), size) << size;
  }
}

}  // namespace
}  // namespace tesselink
