#include "model/file_io.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tesselink {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(std::string_view action, const std::filesystem::path& path, int error) {
  throw FileError("Cannot " + std::string(action) + " " + path.string() + ": " +
                  std::strerror(error));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) Fail("read", path, EISDIR);
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) Fail("read", path, errno);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (std::ferror(file.get())) Fail("read", path, errno);
  return bytes;
}

std::string ReadFileText(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  FileHandle file(std::fopen(path.c_str(), "wb"));
  if (!file) Fail("write", path, errno);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    Fail("write", path, errno);
  }
  if (std::fclose(file.release()) != 0) Fail("write", path, errno);
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  WriteFileBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::filesystem::path FindNameIgnoringCase(const std::filesystem::path& folder,
                                           std::string_view name) {
  std::error_code ec;
  if (std::filesystem::exists(folder / name, ec)) return folder / name;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (EqualsIgnoringCase(entry.path().filename().string(), name)) return entry.path();
  }
  return {};
}

}  // namespace tesselink
