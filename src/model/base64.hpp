#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// Standard alphabet, "=" padding, one unbroken line.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// The inverse; raises std::invalid_argument on characters outside the alphabet or bad padding.
std::vector<std::uint8_t> Base64Decode(std::string_view text);

}  // namespace tesselink
