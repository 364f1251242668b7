#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesselink {

// The integer that a number field of the editor holds: decimal digits with an optional sign,
// spaces around them allowed. Nothing for an empty text, another text or a value beyond the
// signed 32-bit range; the editor then leaves the value it would have set as it is.
std::optional<std::int32_t> FieldInteger(std::string_view text);

}  // namespace tesselink
