#include "model/cursor_overlay.hpp"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

#include "model/cursor_artwork.hpp"
#include "model/cursor_types.hpp"
#include "model/drawing.hpp"

namespace tesselink {
namespace {

// The click mark is drawn at this offset inside the cursor box, so its centre is the hot spot.
constexpr int kClickMarkOffset = 20;

// Which drawing each standard cursor index shows. The cross hair, up arrow and help cursors
// are shown as the plain arrow, as the animations have always done.
constexpr std::array<CursorShape, 14> kShapeOfIndex = {
    CursorShape::kArrow,      CursorShape::kIBeam,      CursorShape::kHourglass,
    CursorShape::kArrow,      CursorShape::kArrow,      CursorShape::kResizeNwSe,
    CursorShape::kResizeNeSw, CursorShape::kResizeEw,   CursorShape::kResizeNs,
    CursorShape::kMove,       CursorShape::kNotAllowed, CursorShape::kHand,
    CursorShape::kArrowBusy,  CursorShape::kArrow};

struct CursorPictures {
  std::array<PixelImage, 14> cursors;
  PixelImage clickMark;
};

// Drawn once, on first use; constant afterwards, so it is safe to share between threads.
const CursorPictures& Pictures() {
  static const CursorPictures pictures = [] {
    CursorPictures built;
    for (std::size_t i = 0; i < kShapeOfIndex.size(); ++i) {
      built.cursors[i] = (i > 0 && kShapeOfIndex[i] == CursorShape::kArrow)
                             ? built.cursors[0]
                             : DrawCursorArtwork(kShapeOfIndex[i]);
    }
    built.clickMark = DrawClickMarkArtwork();
    return built;
  }();
  return pictures;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int CursorTypeIndex(std::string_view name) {
  int index = 0;
  for (std::size_t i = 0; i < kStandardCursorNames.size(); ++i) {
    if (EqualsIgnoringCase(name, kStandardCursorNames[i])) index = static_cast<int>(i);
  }
  return index;
}

std::string CursorTypeAsDrawn(std::string_view name) {
  if (IsCursorTypeName(name)) return std::string(name);
  return std::string(kStandardCursorNames[static_cast<std::size_t>(CursorTypeIndex(name))]);
}

const PixelImage& StandardCursorPicture(int index) {
  if (index < 0 || index >= static_cast<int>(kShapeOfIndex.size())) {
    throw std::out_of_range("No standard cursor picture " + std::to_string(index));
  }
  return Pictures().cursors[static_cast<std::size_t>(index)];
}

const PixelImage& ClickMarkPicture() {
  return Pictures().clickMark;
}

void CopyPictureToBitmap(const PixelImage& picture, PixelImage& bitmap, int sx, int sy, int tx,
                         int ty, int width, int height) {
  CopyPixels(picture, bitmap, sx, sy, tx, ty, width, height);
}

void CopyBitmapToPicture(const PixelImage& bitmap, PixelImage& picture, int sx, int sy, int tx,
                         int ty, int width, int height) {
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      if (!bitmap.Contains(sx + col, sy + row) || !picture.Contains(tx + col, ty + row)) continue;
      Colour c = bitmap.Row(sy + row)[sx + col];
      c.a = 255;
      picture.Row(ty + row)[tx + col] = c;
    }
  }
}

void DrawCursorOnPicture(PixelImage& picture, const TScreenshot& frame, int x, int y) {
  if (frame.CurType == kCursorNone) return;
  const int w = picture.Width();
  const int h = picture.Height();
  if (x >= w || y >= h || x <= -kCursorBoxSize || y <= -kCursorBoxSize) return;

  // Work on a copy of what lies under the box; its pixels outside the picture stay zero and
  // never go back.
  PixelImage bitmap(kCursorBoxSize, kCursorBoxSize);
  CopyPictureToBitmap(picture, bitmap, x, y, 0, 0, kCursorBoxSize, kCursorBoxSize);
  if (frame.Down && x + kClickMarkOffset < w && y + kClickMarkOffset < h &&
      x > -2 * kClickMarkOffset && y > -2 * kClickMarkOffset) {
    DrawOver(bitmap, ClickMarkPicture(), kClickMarkOffset, kClickMarkOffset);
  }
  if (frame.CurType == kCursorUndef) {
    if (frame.CurPic) DrawWithTransparentKey(bitmap, *frame.CurPic, 0, 0);
  } else {
    DrawOver(bitmap, StandardCursorPicture(CursorTypeIndex(frame.CurType)), 0, 0);
  }
  CopyBitmapToPicture(bitmap, picture, 0, 0, x, y, kCursorBoxSize, kCursorBoxSize);
}

void DrawCursorOnCanvas(PixelImage& surface, const TScreenshot& frame, int x, int y) {
  // A box wholly outside the surface draws nothing; leaving it out keeps the offsets below
  // within range for positions at the far ends of the 32-bit range.
  if (x >= surface.Width() || y >= surface.Height() || x <= -kCursorBoxSize ||
      y <= -kCursorBoxSize) {
    return;
  }
  if (frame.Down) DrawOver(surface, ClickMarkPicture(), x + kClickMarkOffset, y + kClickMarkOffset);
  if (frame.CurType == kCursorUndef) {
    if (frame.CurPic) DrawWithTransparentKey(surface, *frame.CurPic, x, y);
  } else {
    DrawOver(surface, StandardCursorPicture(CursorTypeIndex(frame.CurType)), x, y);
  }
}

}  // namespace tesselink
