#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "web/animation_script.hpp"
#include "web/chapters.hpp"
#include "web/page_writer.hpp"

namespace tesselink {

// What the web files of one animation are made of, besides the tile sheet itself.
struct WebAnimation {
  // Where the files go.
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
  std::string sheetExtension = ".png";
  std::string sheetMimeType = "image/png";
};

// The contents of the web files, every line ended by CR LF, and the embed tag.
struct WebAnimationFiles {
  std::string playerScript;       // "tesselink.js"
  std::string animationScript;    // base + ".js"
  std::string standalonePage;     // base + ".html"
  std::string selfContainedPage;  // base + "-AllInOnePage.html", with the sheet inline
  std::string embedTag;           // for other web pages
};

// Builds the player script, the animation script, the standalone page and the self-contained
// page, which carries the player, the script and the sheet inline. `sheetPieces` are the
// pictures of the sheet's pieces (at least one) in the animation's sheet format, named by
// SheetPieceFileName. Nothing is written: the caller writes them together with the sheet, so
// that they take their places only together (PendingFileSet).
WebAnimationFiles BuildWebAnimation(const WebAnimation& animation,
                                    std::span<const std::vector<std::uint8_t>> sheetPieces);

}  // namespace tesselink
