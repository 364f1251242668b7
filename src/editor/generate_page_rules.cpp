#include "editor/generate_page_rules.hpp"

#include <algorithm>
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

const SheetCodec& SheetCodecAt(int position) {
  const auto codecs = SheetCodecs();
  if (position < 0 || position >= static_cast<int>(codecs.size())) {
    throw std::out_of_range("No tile sheet format at list position " + std::to_string(position));
  }
  return codecs[static_cast<std::size_t>(position)];
}

}  // namespace tesselink
