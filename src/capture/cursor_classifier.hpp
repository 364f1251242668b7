#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/desktop_services.hpp"
#include "model/raster.hpp"

namespace tesselink {

// The names cursor themes give each of the 14 standard shapes "Arrow" to "Help", in vocabulary
// order; the first name of each is the one to load from a theme.
const std::array<std::vector<std::string_view>, 14>& ThemeNamesOfStandardCursors();

// The vocabulary name ("Arrow" ... "Help") of a theme's shape name, or nothing.
std::optional<std::string_view> StandardCursorOfThemeName(std::string_view themeName);

// True when the cursor has no picture or only fully transparent pixels.
bool IsHiddenCursor(const CursorImage& cursor);

// The cursor type of what the desktop reports: "Arrow" when the cursor could not be read, the
// standard shape its theme name stands for, "None" when it is hidden, else the standard
// shape whose picture and hot spot it has (an application's copy of a theme cursor, or a
// compositor's picture of it: alpha equal, colours within a few levels or premultiplied once
// more), else "Undef".
std::string CursorTypeName(const std::optional<CursorImage>& cursor,
                           const SystemCursorSet& systemCursors);

// The frame's own 64 x 64 picture of an "Undef" cursor: the cursor with its hot spot at
// (32, 32), parts beyond the box cut off. Pixels the cursor leaves (nearly) transparent get the
// transparent key colour $FAFAFA; the others are its colour over white, opaque, so that the
// picture looks the same drawn opaquely on any background.
PixelImage UndefCursorPicture(const CursorImage& cursor);

}  // namespace tesselink
