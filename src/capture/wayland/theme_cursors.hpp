#pragma once

#include <string>

#include "capture/desktop_services.hpp"

namespace tesselink {

// The cursor theme the desktop draws with, and its size in pixels.
struct CursorThemeChoice {
  std::string theme;  // empty: the library's default theme
  int size = 24;
};

// The 14 standard shapes of a cursor theme, read from its files with libXcursor (no display
// needed): for each shape the pictures of every name the theme may give it, since themes draw
// some aliases differently. A shape the theme lacks has no picture.
SystemCursorSet LoadThemeCursors(const CursorThemeChoice& choice);

}  // namespace tesselink
