#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tesselink {

// A short version of some content for the addresses of the files a page loads: 16 lower-case
// hexadecimal digits that change whenever any byte of the parts (or where they are cut) changes.
// A browser may then keep the files in its cache for good: a new animation names new addresses.
// Not a protection against someone who makes two contents with the same version on purpose.
std::string ContentVersion(std::span<const std::span<const std::uint8_t>> parts);
std::string ContentVersion(std::initializer_list<std::span<const std::uint8_t>> parts);

// The same for text.
std::span<const std::uint8_t> BytesOf(std::string_view text);

}  // namespace tesselink
