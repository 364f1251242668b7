/*
 * Draws and measures UTF-8 text with FreeType, using the DejaVu Sans regular and bold faces from
 * fixed system paths. The Fonts struct owns the library and both faces. The constructor throws
 * when FreeType or either font cannot be opened. Draw decodes each code point, renders its glyph
 * as an 8-bit coverage bitmap and blends it into the image, clipped to the image. Measure adds up
 * the same advances without drawing. Both set the pixel size on the shared face at each call.
 */
#include "cli/text_renderer.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <stdexcept>
#include <string>

namespace tesselink {
namespace {

// The paths are tried in order, and the first one that opens is used.
constexpr std::array<const char*, 2> kRegularFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};
constexpr std::array<const char*, 2> kBoldFonts = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
};

// Decodes one UTF-8 sequence; bad bytes come out as U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  // The lead byte sets how many bytes follow: 3 from F0, 2 from E0, 1 from C0. A continuation byte
  // as lead (80–BF) gives -1.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // A stray lead, or a sequence running past the end, gives U+FFFD with i advanced by one byte
  // only.
  if (extra < 0 || i + static_cast<std::size_t>(extra) > text.size()) return U'\uFFFD';
  // 0x3F >> extra keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) cp = (cp << 6) | (byte(i++) & 0x3F);
  return cp;
}

}  // namespace

struct TextRenderer::Fonts {
  FT_Library library = nullptr;
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;

  // Faces are released before the library that made them. Members left null by a failed
  // constructor are skipped.
  ~Fonts() {
    if (bold != nullptr) FT_Done_Face(bold);
    if (regular != nullptr) FT_Done_Face(regular);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // Returns the first candidate that FreeType opens. The error names only the first path.
  FT_Face Open(const std::array<const char*, 2>& candidates) const {
    for (const char* path : candidates) {
      FT_Face face = nullptr;
      if (FT_New_Face(library, path, 0, &face) == 0) return face;
    }
    throw std::runtime_error(std::string("Cannot open the font ") + candidates[0] +
                             " (install the package fonts-dejavu-core)");
  }
};

// If FreeType or a font fails, the exception leaves the constructor and the Fonts destructor frees
// whatever was already opened.
TextRenderer::TextRenderer() : fonts_(std::make_unique<Fonts>()) {
  if (FT_Init_FreeType(&fonts_->library) != 0) throw std::runtime_error("Cannot start FreeType");
  fonts_->regular = fonts_->Open(kRegularFonts);
  fonts_->bold = fonts_->Open(kBoldFonts);
}

// Defined here, where Fonts is a complete type, as destroying the unique_ptr requires.
TextRenderer::~TextRenderer() = default;

int TextRenderer::Draw(PixelImage& image, int x, int baseline, std::string_view text, int pixelSize,
                       Colour colour, bool bold) {
  FT_Face face = bold ? fonts_->bold : fonts_->regular;
  // A width of 0 asks FreeType to use the same value as the height.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  int penX = x;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = NextCodePoint(text, i);
    // A character the face cannot load is skipped without moving the pen.
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // bitmap_top is the height of the glyph's top row above the baseline, so row 0 lands at
      // baseline - bitmap_top.
      const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= image.Height()) continue;
      Colour* target = image.Row(y);
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = penX + glyph->bitmap_left + static_cast<int>(col);
        if (px < 0 || px >= image.Width()) continue;
        // Glyph coverage is scaled by the colour's alpha: full coverage at alpha 128 gives 128.
        const unsigned coverage =
            bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col] * colour.a / 255u;
        if (coverage == 0) continue;
        Colour& d = target[px];
        // Blends with rounding: white over black at coverage 128 gives (32640 + 127) / 255 = 128.
        // The target's alpha is left as it was.
        d.r = static_cast<std::uint8_t>((colour.r * coverage + d.r * (255 - coverage) + 127) / 255);
        d.g = static_cast<std::uint8_t>((colour.g * coverage + d.g * (255 - coverage) + 127) / 255);
        d.b = static_cast<std::uint8_t>((colour.b * coverage + d.b * (255 - coverage) + 127) / 255);
      }
    }
    // The advance is in 1/64 pixel; shifting drops the fraction, so 640 becomes 10 pixels.
    penX += static_cast<int>(glyph->advance.x >> 6);
  }
  // Returns the pen's total advance, which need not match the inked width.
  return penX - x;
}

int TextRenderer::Measure(std::string_view text, int pixelSize, bool bold) {
  FT_Face face = bold ? fonts_->bold : fonts_->regular;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = NextCodePoint(text, i);
    // Loads metrics only, without rendering, and skips unloadable characters as Draw does.
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) continue;
    width += static_cast<int>(face->glyph->advance.x >> 6);
  }
  return width;
}

}  // namespace tesselink
