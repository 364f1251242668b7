#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/file_io.hpp"
#include "model/raster.hpp"

namespace tesselink {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A picture of the given size filled with one colour.
PixelImage SolidImage(int width, int height, Colour colour);

// A whole file, of any size (the program's own readers stop at their limits). The files a
// test writes come from WriteFileBytes and WriteFileText of model/file_io.hpp.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);

// The inverse of Base64Encode (standard alphabet, "=" padding), to read back what the program
// writes; raises std::invalid_argument on characters outside the alphabet or bad padding.
std::vector<std::uint8_t> Base64Decode(std::string_view text);

// Runs a shell command line and gives its exit status and what it wrote on stdout and stderr.
struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
CommandResult RunCommand(const std::string& commandLine);

// Quotes a text for a POSIX shell command line.
std::string ShellQuote(const std::string& text);
std::string QuotePath(const std::filesystem::path& path);

}  // namespace tesselink
