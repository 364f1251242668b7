// Xcursor's header pulls in Xlib's, but only its theme reader is used here: no display is opened.
#include "capture/wayland/theme_cursors.hpp"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>

#include "capture/cursor_classifier.hpp"

namespace tesselink {
namespace {

// Theme pictures are premultiplied ARGB; the model keeps straight colours.
Colour StraightColour(XcursorPixel argb) {
  const auto a = static_cast<std::uint8_t>(argb >> 24);
  if (a == 0) return Colour{0, 0, 0, 0};
  auto straight = [a](XcursorPixel channel) {
    return static_cast<std::uint8_t>(std::min<XcursorPixel>(255, (channel * 255 + a / 2) / a));
  };
  return Colour{straight((argb >> 16) & 0xFF), straight((argb >> 8) & 0xFF), straight(argb & 0xFF),
                a};
}

}  // namespace

SystemCursorSet LoadThemeCursors(const CursorThemeChoice& choice) {
  SystemCursorSet set;
  const char* theme = choice.theme.empty() ? nullptr : choice.theme.c_str();
  for (const auto& names : ThemeNamesOfStandardCursors()) {
    std::vector<CursorImage>& pictures = set.emplace_back();
    for (const std::string_view name : names) {
      XcursorImages* images =
          XcursorLibraryLoadImages(std::string(name).c_str(), theme, std::max(1, choice.size));
      if (!images) continue;
      for (int i = 0; i < images->nimage; ++i) {
        const XcursorImage& image = *images->images[i];
        CursorImage picture{
            std::string(name), static_cast<int>(image.xhot), static_cast<int>(image.yhot),
            PixelImage(static_cast<int>(image.width), static_cast<int>(image.height))};
        auto out = picture.image.Pixels();
        for (std::size_t p = 0; p < out.size(); ++p) out[p] = StraightColour(image.pixels[p]);
        // Aliases that are links to one file give the same picture once.
        const bool known = std::any_of(pictures.begin(), pictures.end(), [&](const auto& other) {
          return other.hotX == picture.hotX && other.hotY == picture.hotY &&
                 other.image == picture.image;
        });
        if (!known) pictures.push_back(std::move(picture));
      }
      XcursorImagesDestroy(images);
    }
  }
  return set;
}

}  // namespace tesselink
