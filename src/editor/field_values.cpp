/*
 * Parses a number field's text as a 32-bit integer, trimming spaces only (not tabs) and accepting
 * one leading plus sign.
 */
#include "editor/field_values.hpp"

#include <charconv>

namespace tesselink {

std::optional<std::int32_t> FieldInteger(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // from_chars takes no '+', so one is dropped here: " +42 " gives 42, while "+-1" and "++1" give
  // nothing.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be read and fit: "4x" and "3000000000" give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tesselink
