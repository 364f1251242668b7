#pragma once

#include <cstdint>
#include <filesystem>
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

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
// Creates or replaces the file with exactly these bytes.
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

// The entry of `folder` whose name equals `name` without regard to letter case, if any
// (an exact match wins).
std::filesystem::path FindNameIgnoringCase(const std::filesystem::path& folder,
                                           std::string_view name);

}  // namespace tesselink
