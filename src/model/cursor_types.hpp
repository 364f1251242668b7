#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tesselink {

inline constexpr std::string_view kCursorNone = "None";
inline constexpr std::string_view kCursorArrow = "Arrow";
inline constexpr std::string_view kCursorUndef = "Undef";

// The cursor type list of the editor: every name but "None", in this order.
inline constexpr std::array<std::string_view, 15> kCursorTypeListNames = {
    "Arrow", "Select", "Busy", "Cross", "Up",      "NWSE", "NESW", "EW",
    "NS",    "Move",   "Ko",   "Link",  "Working", "Help", "Undef"};

// The standard cursors, in the order of the system cursors and of the cursor pictures.
inline constexpr std::array<std::string_view, 14> kStandardCursorNames = {
    "Arrow", "Select", "Busy", "Cross", "Up",   "NWSE",    "NESW",
    "EW",    "NS",     "Move", "Ko",    "Link", "Working", "Help"};

// True for "None" and the 15 names of the editor's list, compared exactly.
bool IsCursorTypeName(std::string_view name);

// The vocabulary name that matches `name` without regard to letter case, if any.
std::optional<std::string> CanonicalCursorTypeName(std::string_view name);

// "None", "Arrow", ... "Undef" joined with ", ", for error messages.
std::string CursorTypeNamesForMessage();

}  // namespace tesselink
