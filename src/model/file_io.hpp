#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// A file that cannot be read or written; the message names the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole regular file of at most `maxBytes` bytes (the limits of input_limits.hpp).
// Anything else raises a FileError that names the file and the reason: a folder, something
// that is not a regular file (a device such as /dev/zero, a pipe, which could be read without
// end), or a file larger than the limit. Opening never waits for a pipe's writer.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes);
std::string ReadFileText(const std::filesystem::path& path, std::uint64_t maxBytes);
// Creates or replaces the file with exactly these bytes.
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

// What makes a file the same file whatever path leads to it (links, "..", another spelling).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file the path leads to (following symbolic links), or nothing when
// there is none.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// The entry of `folder` whose name equals `name` without regard to letter case, if any
// (an exact match wins).
std::filesystem::path FindNameIgnoringCase(const std::filesystem::path& folder,
                                           std::string_view name);

}  // namespace tesselink
