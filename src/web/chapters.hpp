#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tesselink {

// One chapter button of the animation.
struct TChapBtn {
  // Output frame at which the chapter starts.
  std::int32_t FrameIndex = 0;
  // The button's text, already escaped for the script string and the page.
  std::string Text;

  bool operator==(const TChapBtn&) const = default;
};

using ChapterList = std::vector<TChapBtn>;

}  // namespace tesselink
