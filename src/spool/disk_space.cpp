/*
 * Reads a folder's file-system sizes with statvfs and throws LowDiskSpace when the free space is
 * below a margin scaled to the disk's size; ByteCountText formats the numbers for that message.
 */
#include "spool/disk_space.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/file_io.hpp"

namespace tesselink {

DiskSpace DiskSpaceOf(const std::filesystem::path& folder) {
  struct statvfs status {};
  if (::statvfs(folder.c_str(), &status) != 0) {
    throw FileError("Cannot tell the free space of " + folder.string() + ": " +
                    std::strerror(errno));
  }
  // f_bavail counts the blocks available to unprivileged users; both counts are in units of
  // f_frsize.
  return {static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize,
          static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize};
}

std::uint64_t FreeSpaceMargin(std::uint64_t totalBytes) {
  constexpr std::uint64_t kLeast = std::uint64_t{16} << 20;
  constexpr std::uint64_t kMost = std::uint64_t{512} << 20;
  // Five percent of the disk, kept between 16 MiB and 512 MiB: a 100 GiB disk needs 512 MiB, and a
  // 200 MiB disk needs 16 MiB.
  return std::clamp(totalBytes / 20, kLeast, kMost);
}

std::string ByteCountText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  // Works in tenths of the unit: 1536 bytes give 15, shown as "1.5 KiB".
  std::uint64_t tenths = bytes * 10 / 1024;
  std::size_t unit = 0;
  // A value of at least 1024 in the current unit moves up one unit, stopping at TiB.
  while (unit + 1 < std::size(kUnits) && tenths >= 10240) {
    tenths /= 1024;
    ++unit;
  }
  std::string text = std::to_string(tenths / 10);
  // From 100 units up the decimal is dropped: 150 KiB shows as "150 KiB".
  if (tenths < 1000) text += "." + std::to_string(tenths % 10);
  return text + " " + kUnits[unit];
}

void CheckFreeSpace(const std::filesystem::path& folder) {
  const DiskSpace space = DiskSpaceOf(folder);
  if (space.freeBytes >= FreeSpaceMargin(space.totalBytes)) return;
  throw LowDiskSpace("The disk that holds the recording (" + folder.string() + ") has only " +
                     ByteCountText(space.freeBytes) + " free; a capture needs " +
                     ByteCountText(FreeSpaceMargin(space.totalBytes)) + " left");
}

}  // namespace tesselink
