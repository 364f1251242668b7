/*
 * Checks and normalizes cursor type names against kCursorNone and kCursorTypeListNames.
 * IsCursorTypeName compares exactly, while CanonicalCursorTypeName ignores letter case and returns
 * the stored spelling. CursorTypeNamesForMessage lists every name with kCursorNone first.
 */
#include "model/cursor_types.hpp"

#include <algorithm>
#include <cctype>

namespace tesselink {
namespace {

// Letter case is folded byte by byte with std::toupper, so only single-byte letters match across
// case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsCursorTypeName(std::string_view name) {
  return name == kCursorNone || std::find(kCursorTypeListNames.begin(), kCursorTypeListNames.end(),
                                          name) != kCursorTypeListNames.end();
}

std::optional<std::string> CanonicalCursorTypeName(std::string_view name) {
  // The first match wins, and kCursorNone is checked before the list.
  if (EqualsIgnoringCase(name, kCursorNone)) return std::string(kCursorNone);
  for (const std::string_view candidate : kCursorTypeListNames) {
    if (EqualsIgnoringCase(name, candidate)) return std::string(candidate);
  }
  return std::nullopt;
}

std::string CursorTypeNamesForMessage() {
  // The names are joined by ", ", with no separator after the last one.
  std::string text(kCursorNone);
  for (const std::string_view name : kCursorTypeListNames) {
    text += ", ";
    text += name;
  }
  return text;
}

}  // namespace tesselink
