#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/chapters.hpp"

namespace tesselink {

// One block of the animation as its script lists it: where its pixels lie in the tile sheet,
// its size, where it is drawn on the animation picture and at which output frames. A block
// whose pixels lie in several pieces of the sheet is listed once per piece.
struct ScriptBlock {
  std::int32_t sheetX = 0;
  std::int32_t sheetY = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::vector<std::int32_t> showAt;
  // The piece of the sheet that holds the pixels, counted from 0.
  std::int32_t piece = 0;
};

// The file name of a piece of the tile sheet (counted from 0): the first is `baseName` +
// `extension`, the next ones add "-2", "-3" ... to the base name ("clip.png", "clip-2.png").
std::string SheetPieceFileName(std::string_view baseName, std::string_view extension, int piece);

// The animation id for a local time given as seconds since 1970-01-01 00:00:00 read as if the
// local time were universal time: upper-case hexadecimal of (seconds - 1452860000); a negative
// value is written as its 64-bit two's complement.
std::string AnimationIdForLocalTime(std::int64_t localSeconds);
// The id for the current local time, rounded to the nearest second.
std::string AnimationIdNow();

// The 16 lines of the animation script (without line ends), in their fixed order. The blocks
// come in the generator's list order; those drawn at the first output frame cover the whole
// animation picture, whose size the script states. `sheetFileName` is the tile sheet's file
// name without folder and without its extension (`sheetExtension`, ".png" or ".webp"), as it
// is on disk; it is written as a URL that loads that file. A sheet of several pieces is named by
// an array of its pieces' names (SheetPieceFileName), and a block in a piece after the first
// names its piece as a seventh number; a sheet of one piece is written as it always was, so that
// every player plays it. Chapter texts go in as they are (see EscapeChapterTitle). Every block's
// showAt must name an output frame that has a duration, and its piece one of the pieces.
std::vector<std::string> BuildAnimationScript(
    std::span<const ScriptBlock> blocks, const std::vector<std::int32_t>& durations,
    const ChapterList& chapters, std::string_view speedText, std::string_view id,
    std::string_view sheetFileName, std::string_view sheetExtension = ".png", int sheetPieces = 1);

}  // namespace tesselink
