#pragma once

#include <span>
#include <string>
#include <string_view>

#include "generator/generation_settings.hpp"

namespace tesselink {

// What a click on the Generate page's button does. The button reads "Cancel" while a run is
// under way, so a click then asks the run to stop.
enum class GenerateClick { kNothing, kCancelRun, kStartRun };
GenerateClick DecideGenerateClick(bool recordingEmpty, bool running);

// The label beside the speed slider: the speed at the slider's position followed by "x"
// ("1.0x"). A position outside the speed list raises std::out_of_range.
std::string SpeedLabelText(int position);
// The slider position of the default speed "1.0".
int DefaultSpeedPosition();

// The tile sheet formats the page offers, in list order; the first is the default.
struct SheetFormatChoice {
  std::string_view caption;
  SheetFormat format;
};
std::span<const SheetFormatChoice> SheetFormatChoices();
// The format at a list position; a position outside the list raises std::out_of_range.
SheetFormat SheetFormatAt(int position);

}  // namespace tesselink
