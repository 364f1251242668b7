#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/chapters.hpp"

namespace tesselink {

// One block of the animation as its script lists it: where its pixels lie in the tile sheet,
// its size, where it is drawn on the animation picture and at which output frames.
struct ScriptBlock {
  std::int32_t sheetX = 0;
  std::int32_t sheetY = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::vector<std::int32_t> showAt;
};

// The animation id for a local time given as seconds since 1970-01-01 00:00:00 read as if the
// local time were universal time: upper-case hexadecimal of (seconds - 1452860000); a negative
// value is written as its 64-bit two's complement.
std::string AnimationIdForLocalTime(std::int64_t localSeconds);
// The id for the current local time, rounded to the nearest second.
std::string AnimationIdNow();

// The 16 lines of the animation script (without line ends), in their fixed order. The blocks
// come in the generator's list order, the first one the size of the animation picture.
// `sheetFileName` is the tile sheet's file name without folder and without its extension
// (`sheetExtension`, ".png" or ".webp"), as it is on disk; it is written as a URL that loads that
// file. Chapter texts go in as they are (see
// EscapeChapterTitle). Every block's showAt must name an output frame that has a duration.
std::vector<std::string> BuildAnimationScript(std::span<const ScriptBlock> blocks,
                                              const std::vector<std::int32_t>& durations,
                                              const ChapterList& chapters,
                                              std::string_view speedText, std::string_view id,
                                              std::string_view sheetFileName,
                                              std::string_view sheetExtension = ".png");

}  // namespace tesselink
