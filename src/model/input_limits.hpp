#pragma once

#include <cstdint>
#include <string>

namespace tesselink {

// The largest inputs the program agrees to read. Each lies far above what a real recording
// needs, and keeps a hostile or mistaken input (an endless device, a huge file, a small
// project file whose entries inflate to gigabytes) from taking the machine's memory.

// One frame picture (a PNG file): a screen of 7680 x 4320 stored without any compression
// takes some 133 MB.
inline constexpr std::uint64_t kMaxPictureFileSize = std::uint64_t{256} << 20;
// One cursor picture: 64 x 64 pixels, 16 KiB as a 32-bit BMP.
inline constexpr std::uint64_t kMaxCursorPictureFileSize = std::uint64_t{1} << 20;
// A manifest or a project index: some 100 bytes per frame.
inline constexpr std::uint64_t kMaxDescriptionFileSize = std::uint64_t{64} << 20;
// The pictures of one project file together: a project archive holds at most 4 GiB (a ZIP
// archive without its 64-bit extension), and the pictures are stored in it as they are.
inline constexpr std::uint64_t kMaxProjectPictureBytes = std::uint64_t{4} << 30;

// "256 MiB", "1 MiB", "4 GiB": a limit as messages write it.
std::string LimitText(std::uint64_t bytes);

}  // namespace tesselink
