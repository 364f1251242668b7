#include "capture/cursor_classifier.hpp"

#include <algorithm>
#include <cstdlib>

#include "model/cursor_types.hpp"
#include "model/drawing.hpp"
#include "model/screenshot.hpp"

namespace tesselink {
namespace {

// Below this alpha a cursor pixel counts as transparent in the "Undef" picture: the picture is
// drawn opaquely, so a faint drop shadow would otherwise become a grey halo.
constexpr int kOpaqueEnough = 96;

// How far a colour channel of a copied cursor may stray from the theme's picture.
constexpr int kColourTolerance = 8;

// Whether two channels of a pixel of alpha `alpha` match: within the tolerance, or so when one
// of them is premultiplied once more (GNOME's compositor hands its cursor back that way, so a
// soft edge comes out darker by its own alpha).
bool SameChannel(int a, int b, int alpha) {
  auto near = [](int x, int y) { return std::abs(x - y) <= kColourTolerance; };
  return near(a, b) || near(a * alpha / 255, b) || near(a, b * alpha / 255);
}

// The same picture: equal size, equal alpha everywhere, colours that match.
bool SamePicture(const PixelImage& a, const PixelImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const auto pa = a.Pixels();
  const auto pb = b.Pixels();
  for (std::size_t i = 0; i < pa.size(); ++i) {
    const int alpha = pa[i].a;
    if (alpha != pb[i].a) return false;
    if (alpha == 0) continue;
    if (!SameChannel(pa[i].r, pb[i].r, alpha) || !SameChannel(pa[i].g, pb[i].g, alpha) ||
        !SameChannel(pa[i].b, pb[i].b, alpha)) {
      return false;
    }
  }
  return true;
}

std::uint8_t OverWhite(std::uint8_t channel, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

const std::array<std::vector<std::string_view>, 14>& ThemeNamesOfStandardCursors() {
  // Names as X cursor themes spell them: the old core-font names, the CSS names and the hashes
  // under which toolkits look some of them up.
  static const std::array<std::vector<std::string_view>, 14> names = {{
      {"left_ptr", "default", "arrow", "top_left_arrow", "left-arrow"},
      {"xterm", "text", "ibeam", "vertical-text"},
      {"watch", "wait"},
      {"crosshair", "cross", "tcross", "cross_reverse"},
      {"sb_up_arrow", "up-arrow", "up_arrow", "center_ptr"},
      {"bd_double_arrow", "nwse-resize", "size_fdiag", "top_left_corner", "bottom_right_corner",
       "nw-resize", "se-resize", "c7088f0f3e6c8088236ef8e1e3e70000"},
      {"fd_double_arrow", "nesw-resize", "size_bdiag", "top_right_corner", "bottom_left_corner",
       "ne-resize", "sw-resize", "fcf1c3c7cd4491d801f1e1c78f100000"},
      {"sb_h_double_arrow", "ew-resize", "h_double_arrow", "size_hor", "col-resize", "left_side",
       "right_side", "e-resize", "w-resize", "split_h", "028006030e0e7ebffc7f7070c0600140"},
      {"sb_v_double_arrow", "ns-resize", "v_double_arrow", "size_ver", "row-resize", "top_side",
       "bottom_side", "n-resize", "s-resize", "split_v", "00008160000006810000408080010102"},
      {"fleur", "move", "all-scroll", "size_all", "4498f0e0c1937ffe01fd06f973665830"},
      {"crossed_circle", "not-allowed", "forbidden", "no-drop", "circle",
       "03b6e0fcb3499374a867c041f52298f0"},
      {"hand2", "pointer", "hand", "hand1", "pointing_hand", "9d800788f1b08800ae810202380a0822",
       "e29285e634086352946a0e7090d73106"},
      {"left_ptr_watch", "progress", "half-busy", "3ecb610c1bf2410f44200f48c40d3599",
       "08e8e1c95fe2fc01f976f1e063a24ccd"},
      {"question_arrow", "help", "whats_this", "left_ptr_help", "d9ce0ab605698f320427677b458ad60b",
       "5c6cd98b3f3ebcb1f9c7f1c204630408"},
  }};
  return names;
}

std::optional<std::string_view> StandardCursorOfThemeName(std::string_view themeName) {
  const auto& names = ThemeNamesOfStandardCursors();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::find(names[i].begin(), names[i].end(), themeName) != names[i].end()) {
      return kStandardCursorNames[i];
    }
  }
  return std::nullopt;
}

bool IsHiddenCursor(const CursorImage& cursor) {
  const auto pixels = cursor.image.Pixels();
  return std::all_of(pixels.begin(), pixels.end(), [](const Colour& c) { return c.a == 0; });
}

std::string CursorTypeName(const std::optional<CursorImage>& cursor,
                           const SystemCursorSet& systemCursors) {
  if (!cursor) return std::string(kCursorArrow);
  // The name first: the server shows an animated cursor (the busy ones) as a blank picture.
  if (const auto named = StandardCursorOfThemeName(cursor->name)) return std::string(*named);
  if (IsHiddenCursor(*cursor)) return std::string(kCursorNone);
  const std::size_t shapes = std::min(systemCursors.size(), kStandardCursorNames.size());
  for (std::size_t i = 0; i < shapes; ++i) {
    for (const CursorImage& picture : systemCursors[i]) {
      if (picture.hotX == cursor->hotX && picture.hotY == cursor->hotY &&
          SamePicture(picture.image, cursor->image)) {
        return std::string(kStandardCursorNames[i]);
      }
    }
  }
  return std::string(kCursorUndef);
}

PixelImage UndefCursorPicture(const CursorImage& cursor) {
  PixelImage picture(kCursorBoxSize, kCursorBoxSize);
  picture.Fill(
      Colour{kTransparentKeyColour.r, kTransparentKeyColour.g, kTransparentKeyColour.b, 0});
  const int left = kCursorHotSpot - cursor.hotX;
  const int top = kCursorHotSpot - cursor.hotY;
  for (int y = 0; y < cursor.image.Height(); ++y) {
    const int to = top + y;
    if (to < 0 || to >= kCursorBoxSize) continue;
    const Colour* row = cursor.image.Row(y);
    for (int x = 0; x < cursor.image.Width(); ++x) {
      const int tx = left + x;
      if (tx < 0 || tx >= kCursorBoxSize || row[x].a < kOpaqueEnough) continue;
      Colour colour = Opaque(OverWhite(row[x].r, row[x].a), OverWhite(row[x].g, row[x].a),
                             OverWhite(row[x].b, row[x].a));
      // A cursor pixel of the key colour itself would vanish; one step lighter looks the same.
      if (colour.SameRgb(kTransparentKeyColour)) colour = Opaque(251, 251, 251);
      picture.Row(to)[tx] = colour;
    }
  }
  return picture;
}

}  // namespace tesselink
