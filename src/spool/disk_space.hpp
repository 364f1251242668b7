#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tesselink {

// A capture stopped, or could not start, because the disk that holds the recording is nearly
// full. The frames taken so far are kept.
class LowDiskSpace : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The room left on the file system of a folder, for an unprivileged user.
struct DiskSpace {
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
};
// Raises a FileError that names the folder when it cannot be asked.
DiskSpace DiskSpaceOf(const std::filesystem::path& folder);

// What a capture leaves free on its disk: a twentieth of the file system, at least 16 MiB and
// at most 512 MiB, so that the other programs of the desktop (and the project file that the
// recording becomes) still find room, on a small partition as on a large disk.
std::uint64_t FreeSpaceMargin(std::uint64_t totalBytes);

// A size as people read it: "512 bytes", "980 KiB", "12.5 MiB", "3.2 GiB" (one decimal below
// 100 of a unit, rounded down, so that "free" is never overstated).
std::string ByteCountText(std::uint64_t bytes);

// Raises LowDiskSpace, with a message that names the folder and what is left, when the free
// space of its file system is under the margin.
void CheckFreeSpace(const std::filesystem::path& folder);

}  // namespace tesselink
