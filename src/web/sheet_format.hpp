#pragma once

#include <string_view>

namespace tesselink {

// The picture format of the tile sheet: PNG plays in every browser, lossless WebP is smaller and
// plays in current browsers. Both hold the same 15-bit pixels; the format decides the sheet's
// file name and how the self-contained page carries it.
enum class SheetFormat { kPng, kWebp };

// ".png" or ".webp".
std::string_view SheetExtension(SheetFormat format);
// "image/png" or "image/webp".
std::string_view SheetMimeType(SheetFormat format);

}  // namespace tesselink
