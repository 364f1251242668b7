#include "editor/generate_page_rules.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "generator/generation_settings.hpp"

namespace tesselink {

GenerateClick DecideGenerateClick(bool recordingEmpty, bool running) {
  if (recordingEmpty) return GenerateClick::kNothing;
  if (running) return GenerateClick::kCancelRun;
  return GenerateClick::kStartRun;
}

std::string SpeedLabelText(int position) {
  const auto& speeds = SpeedTexts();
  if (position < 0 || position >= static_cast<int>(speeds.size())) {
    throw std::out_of_range("No animation speed at slider position " + std::to_string(position));
  }
  return speeds[static_cast<std::size_t>(position)] + "x";
}

int DefaultSpeedPosition() {
  const auto& speeds = SpeedTexts();
  return static_cast<int>(std::find(speeds.begin(), speeds.end(), kDefaultSpeedText) -
                          speeds.begin());
}

std::span<const SheetFormatChoice> SheetFormatChoices() {
  // PNG first: it plays everywhere, so a user who does not choose gets a page that works in
  // every browser.
  static constexpr std::array<SheetFormatChoice, 2> kChoices = {{
      {"PNG (every browser)", SheetFormat::kPng},
      {"WebP (smaller; current browsers)", SheetFormat::kWebp},
  }};
  return kChoices;
}

SheetFormat SheetFormatAt(int position) {
  const auto choices = SheetFormatChoices();
  if (position < 0 || position >= static_cast<int>(choices.size())) {
    throw std::out_of_range("No tile sheet format at list position " + std::to_string(position));
  }
  return choices[static_cast<std::size_t>(position)].format;
}

}  // namespace tesselink
