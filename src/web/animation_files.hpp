#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "web/animation_script.hpp"
#include "web/chapters.hpp"
#include "web/page_writer.hpp"
#include "web/sheet_format.hpp"

namespace tesselink {

// What the web files of one animation are made of, besides the tile sheet itself.
struct WebAnimation {
  // Where the files go (the tile sheet is already at paths.sheet).
  OutputPaths paths;
  // The title the pages show, and the program's name for the self-contained page.
  std::string title;
  std::string applicationTitle;
  // The animation id (upper-case hexadecimal) and the speed factor text.
  std::string id;
  std::string speedText;
  // The animation script's tables.
  std::vector<ScriptBlock> blocks;
  std::vector<std::int32_t> durations;
  ChapterList chapters;
  // The tile sheet's format: its file's extension and its data URL's type.
  SheetFormat sheetFormat = SheetFormat::kPng;
};

// Writes, in this order, the player script "tesselink.js", the animation script, the
// standalone page and the self-contained page, which carries the player, the script and
// `sheetBytes` (a picture of the animation's sheet format) inline. Every file is written whole,
// with CR LF line ends, replacing an older one; a file that cannot be written raises a FileError
// that names it (files written before stay). Returns the embed tag for other web pages.
std::string WriteWebAnimation(const WebAnimation& animation,
                              std::span<const std::uint8_t> sheetBytes);

}  // namespace tesselink
