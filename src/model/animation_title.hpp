#pragma once

#include <string_view>

namespace tesselink {

// The animation title that stands for "no title chosen yet": saving a project or generating an
// animation under it replaces it by the chosen file's name.
inline constexpr std::string_view kDefaultAnimationTitle = "Sample project";

}  // namespace tesselink
