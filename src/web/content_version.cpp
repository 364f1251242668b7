#include "web/content_version.hpp"

namespace tesselink {
namespace {

// 64-bit FNV-1a: quick, and spreads any change over all the digits.
constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t kPrime = 1099511628211ull;

void Mix(std::uint64_t& hash, std::uint8_t byte) {
  hash ^= byte;
  hash *= kPrime;
}

}  // namespace

std::string ContentVersion(std::initializer_list<std::span<const std::uint8_t>> parts) {
  return ContentVersion(
      std::span<const std::span<const std::uint8_t>>(parts.begin(), parts.size()));
}

std::string ContentVersion(std::span<const std::span<const std::uint8_t>> parts) {
  std::uint64_t hash = kOffsetBasis;
  for (const std::span<const std::uint8_t> part : parts) {
    // The length first, so that moving a byte from one part to the next changes the version.
    for (int shift = 0; shift < 64; shift += 8)
      Mix(hash, static_cast<std::uint8_t>(part.size() >> shift));
    for (const std::uint8_t byte : part) Mix(hash, byte);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return text;
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tesselink
