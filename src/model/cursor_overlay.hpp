#pragma once

#include <string>
#include <string_view>

#include "model/raster.hpp"
#include "model/screenshot.hpp"

namespace tesselink {

// Index 0..13 of the standard cursor picture for a cursor type name, ignoring letter case;
// names outside "Arrow".."Help" (also "None" and "Undef") give 0.
int CursorTypeIndex(std::string_view name);

// The vocabulary name under which a cursor type is drawn: the name itself when it is one
// (compared exactly), else the standard cursor that drawing shows for it (CursorTypeIndex).
// So "link" becomes "Link", and an unknown name, or "none" or "undef" in other letter case,
// "Arrow".
std::string CursorTypeAsDrawn(std::string_view name);

// The 64 x 64 picture of standard cursor `index` (0..13), hot spot at (32, 32), with alpha.
const PixelImage& StandardCursorPicture(int index);
// The 24 x 24 click mark, drawn at (20, 20) inside the cursor box.
const PixelImage& ClickMarkPicture();

// Copy width x height pixels, skipping every pixel whose source or target position lies
// outside its picture. Colours pass unchanged; pixels written into the picture are opaque.
void CopyPictureToBitmap(const PixelImage& picture, PixelImage& bitmap, int sx, int sy, int tx,
                         int ty, int width, int height);
void CopyBitmapToPicture(const PixelImage& bitmap, PixelImage& picture, int sx, int sy, int tx,
                         int ty, int width, int height);

// Draws the frame's cursor and click mark into the picture with the cursor box's top-left corner
// at (x, y). Changes only pixels of the picture under the box; nothing for "None".
void DrawCursorOnPicture(PixelImage& picture, const TScreenshot& frame, int x, int y);

// Draws the same onto a surface that clips by itself (the editor's 64 x 64 cursor preview).
void DrawCursorOnCanvas(PixelImage& surface, const TScreenshot& frame, int x, int y);

}  // namespace tesselink
