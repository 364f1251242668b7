/*
 * Helpers shared by the tests. TempDir gives a folder that deletes itself with everything in it.
 * ReadFileBytes reads files without size limits, and Base64Decode is a strict Base64 decoder.
 * ShellQuote quotes text for POSIX shells. RunCommand uses a TempDir of its own: it sends the
 * command's stdout and stderr to two files there and reads them back after std::system returns.
 */
#include "support/test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tesselink {

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in the buffer itself, so the string's own writable data is passed
  // and then kept as the path.
  std::string pattern = (std::filesystem::temp_directory_path() / "tesselink-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a test folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when the folder is already gone or
  // cannot be removed.
  std::filesystem::remove_all(path_, ignored);
}

PixelImage SolidImage(int width, int height, Colour colour) {
  PixelImage image(width, height);
  image.Fill(colour);
  return image;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileText(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

namespace {

// The table maps each byte to its 6-bit value, or to -1 if it is outside the alphabet. It is built
// once, on first use.
const std::array<int, 256>& Base64Reverse() {
  static const std::array<int, 256> table = [] {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<int, 256> reverse{};
    reverse.fill(-1);
    for (int i = 0; i < 64; ++i) reverse[static_cast<unsigned char>(kAlphabet[i])] = i;
    return reverse;
  }();
  return table;
}

}  // namespace

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0)
    throw std::invalid_argument("Base64 text length is not a multiple of 4");
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // "=" is accepted only in the last group and only in its third or fourth place. Anywhere
      // else it falls through to the table and is refused as -1.
      if (c == '=' && last && k >= 2) {
        ++pad;
        // Shifting in zero bits for padding keeps the real bits where a full group puts them.
        v <<= 6;
        continue;
      }
      const int d = Base64Reverse()[static_cast<unsigned char>(c)];
      // Checking pad refuses a letter after "=", as in "AB=C".
      if (d < 0 || pad > 0) throw std::invalid_argument("Bad character in Base64 text");
      v = (v << 6) | static_cast<std::uint32_t>(d);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    // For example, "AQI=" has one pad, so v is 0x010200 and the output is the two bytes {1, 2}.
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A quote closes the quoted text, adds an escaped quote, then reopens it. For example, it's
      // becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string QuotePath(const std::filesystem::path& path) {
  return ShellQuote(path.string());
}

CommandResult RunCommand(const std::string& commandLine) {
  TempDir dir;
  const auto outPath = dir / "out";
  const auto errPath = dir / "err";
  // Reading stdin from /dev/null keeps the command from waiting on the test's own input.
  const std::string full = commandLine + " >" + ShellQuote(outPath.string()) + " 2>" +
                           ShellQuote(errPath.string()) + " </dev/null";
  const int status = std::system(full.c_str());
  CommandResult result;
  // The exit code is -1 when the command did not exit normally, for example when a signal stopped
  // it.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFileText(outPath);
  result.err = ReadFileText(errPath);
  return result;
}

}  // namespace tesselink
