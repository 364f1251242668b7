#include "model/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "model/input_limits.hpp"
#include "model/unique_fd.hpp"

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

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes) {
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer; it is refused below.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) Fail("read", path, errno);
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) Fail("read", path, errno);
  if (S_ISDIR(status.st_mode)) Fail("read", path, EISDIR);
  if (!S_ISREG(status.st_mode)) {
    throw FileError("Cannot read " + path.string() + ": it is not a regular file");
  }
  const auto tooLarge = [&](std::uint64_t size) {
    throw FileError("Cannot read " + path.string() + ": the file is " + std::to_string(size) +
                    " bytes, more than the " + LimitText(maxBytes) + " this program reads");
  };
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > maxBytes) tooLarge(size);

  // The buffer has the file's size, which is all a file that does not change needs: pictures
  // are kept as read, so a larger buffer would stay allocated with them. A file that grows
  // while it is read is read to its end all the same, never past the limit, and its buffer
  // trimmed to what it holds.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  const auto readInto = [&](std::uint8_t* into, std::size_t room) -> std::size_t {
    for (;;) {
      const ssize_t n = ::read(fd.Get(), into, room);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) Fail("read", path, errno);
    }
  };
  for (;;) {
    if (got == bytes.size()) {
      // Whether there is more than the size said, without growing the buffer for nothing.
      std::uint8_t probe[4096];
      const std::size_t more = readInto(probe, sizeof probe);
      if (more == 0) break;
      if (got + more > maxBytes) tooLarge(got + more);
      bytes.resize(static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max<std::uint64_t>(2 * (got + more), 65536), maxBytes + 1)));
      std::copy(probe, probe + more, bytes.begin() + static_cast<std::ptrdiff_t>(got));
      got += more;
      continue;
    }
    const std::size_t n = readInto(bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  if (got > maxBytes) tooLarge(got);
  if (got != bytes.size()) {
    bytes.resize(got);
    bytes.shrink_to_fit();
  }
  return bytes;
}

std::string ReadFileText(const std::filesystem::path& path, std::uint64_t maxBytes) {
  const auto bytes = ReadFileBytes(path, maxBytes);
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

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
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
