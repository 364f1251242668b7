#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generator/bloc.hpp"
#include "generator/chapters.hpp"

namespace tesselink {

// The animation id for a local time given as seconds since 1970-01-01 00:00:00 read as if the
// local time were universal time: upper-case hexadecimal of (seconds - 1452860000); a negative
// value is written as its 64-bit two's complement.
std::string AnimationIdForLocalTime(std::int64_t localSeconds);
// The id for the current local time, rounded to the nearest second.
std::string AnimationIdNow();

// The text of a chapter button for a picture title, safe inside the script string and the page:
// & " ' < > and backslash become character references, line breaks become a space.
std::string EscapeChapterTitle(std::string_view title);

// The 16 lines of the animation script (without line ends), in their fixed order.
// `sheetFileName` is the tile sheet's file name without folder and without ".png", as it is on
// disk; it is written as a URL that loads that file. Chapter texts go in as they are (see
// EscapeChapterTitle). Every block's ShowAt must name an output frame that has a duration.
std::vector<std::string> BuildAnimationScript(const BlockList& blocks,
                                              const std::vector<std::int32_t>& durations,
                                              const ChapterList& chapters,
                                              std::string_view speedText, std::string_view id,
                                              std::string_view sheetFileName);

}  // namespace tesselink
