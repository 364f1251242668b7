/*
 * Turns the Generate page's controls into values: what a button click means, the speed label and
 * the default slider position, the sheet and output format at a list position, and the save dialog
 * and button caption for a format. A position outside a list throws std::out_of_range rather than
 * being clamped.
 */
#include "editor/generate_page_rules.hpp"

#include <algorithm>
#include <stdexcept>

#include "editor/file_folders.hpp"
#include "generator/generation_settings.hpp"

namespace tesselink {

GenerateClick DecideGenerateClick(bool recordingEmpty, bool running) {
  // An empty recording is checked first, so a click does nothing even while a run is marked
  // running.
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
  // Finds the default by searching SpeedTexts() for kDefaultSpeedText, so the label and the
  // default position read the same list.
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

std::string BrowserFailureText(const std::filesystem::path& page) {
  return "The animation is ready, but no web browser could be started to show it. Open its "
         "page yourself:\n" +
         page.string();
}

const OutputFormat& OutputFormatAt(int position) {
  const auto formats = OutputFormats();
  if (position < 0 || position >= static_cast<int>(formats.size())) {
    throw std::out_of_range("No output format at list position " + std::to_string(position));
  }
  return formats[static_cast<std::size_t>(position)];
}

FileChoice OutputSaveChoice(const OutputFormat& format, const std::filesystem::path& folder,
                            const std::string& title) {
  FileChoice choice;
  std::string patterns;
  // Each extension gets a leading "*", and the extensions are joined by ";", so two extensions e1
  // and e2 give "*e1;*e2".
  for (const std::string_view extension : format.extensions)
    patterns += (patterns.empty() ? "*" : ";*") + std::string(extension);
  if (format.IsWebAnimation()) {
    choice.title = "Save animation file as...";
    choice.filter = "HTML web page|" + patterns;
  } else {
    choice.title = "Export " + std::string(format.name) + " as...";
    choice.filter = std::string(format.caption) + "|" + patterns;
  }
  // The first extension is the default and also ends the proposed file name, so a format's
  // extension list must not be empty.
  choice.defaultExtension = std::string(format.extensions.front());
  choice.startFolder = folder;
  choice.proposedName = ProposedFileName(title, choice.defaultExtension);
  return choice;
}

std::string GenerateButtonCaption(const OutputFormat& format) {
  if (format.IsWebAnimation()) return "Generate HTML animation";
  return "Export " + std::string(format.name);
}

}  // namespace tesselink
