/*
 * Entry-name matching and the CRC-32 used for ZIP entries.
 */
#include "project/zip_format.hpp"

#include <libdeflate.h>

#include <algorithm>

namespace tesselink {
namespace {

// Only ASCII letters are folded; bytes above 127 compare as they are.
char Normalised(char c) {
  if (c == '\\') return '/';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

}  // namespace

std::uint32_t ZipCrc32(std::span<const std::uint8_t> data) {
  std::uint32_t crc = 0;
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // The running value is carried from piece to piece, so the result equals one pass over all the
  // bytes.
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    crc = libdeflate_crc32(crc, data.data() + at, std::min(kPiece, data.size() - at));
  }
  return crc;
}

bool SameZipEntryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Normalised(a[i]) != Normalised(b[i])) return false;
  }
  return true;
}

std::string NormalisedZipEntryName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Normalised(c);
  return out;
}

}  // namespace tesselink
