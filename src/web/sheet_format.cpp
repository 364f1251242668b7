/*
 * Maps a sheet format to its file extension and MIME type; anything but kWebp counts as PNG.
 */
#include "web/sheet_format.hpp"

namespace tesselink {

std::string_view SheetExtension(SheetFormat format) {
  return format == SheetFormat::kWebp ? ".webp" : ".png";
}

std::string_view SheetMimeType(SheetFormat format) {
  return format == SheetFormat::kWebp ? "image/webp" : "image/png";
}

}  // namespace tesselink
