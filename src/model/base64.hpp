#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tesselink {

// Standard alphabet, "=" padding, one unbroken line.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace tesselink
