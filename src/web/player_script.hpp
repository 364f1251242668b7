#pragma once

#include <string_view>

namespace tesselink {

// The text of the player script "tesselink.js", as it stands in the source tree.
std::string_view PlayerScriptText();

}  // namespace tesselink
