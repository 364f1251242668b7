/*
 * Reads and writes the user's Generate page choices in a settings store, under keys in the
 * "generate/" group. Loading goes field by field, and each reader falls back to the value already
 * in `settings`, so the caller fills in defaults first. The output format is stored on its own, by
 * its first extension, and looked up in the format table on load.
 */
#include "editor/remembered_generate_settings.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

void LoadGenerateChoices(const SettingsStore& store, GenerationSettings& settings) {
  // The speed is only accepted when it is one of the texts of SpeedTexts(), which are passed to
  // ReadChoice as views.
  const std::vector<std::string_view> speeds(SpeedTexts().begin(), SpeedTexts().end());
  settings.speedText = ReadChoice(store, "generate/speed", speeds, settings.speedText);
  settings.smoothing =
      ReadNumber(store, "generate/smoothing", 0, kMaxSmoothing, settings.smoothing);
  settings.chapterButtons = ReadFlag(store, "generate/chapterButtons", settings.chapterButtons);
  if (const std::optional<std::string> word = store.Read("generate/sheet")) {
    // A sheet word with no matching codec leaves the current codec in place.
    if (const SheetCodec* codec = FindSheetCodec(*word)) settings.sheetCodec = codec;
  }
}

void SaveGenerateChoices(SettingsStore& store, const GenerationSettings& settings) {
  store.Write("generate/speed", settings.speedText);
  WriteNumber(store, "generate/smoothing", settings.smoothing);
  WriteFlag(store, "generate/chapterButtons", settings.chapterButtons);
  // sheetCodec is dereferenced without a check, so it must be set before saving.
  store.Write("generate/sheet", settings.sheetCodec->commandWord);
}

const OutputFormat& LoadOutputFormatChoice(const SettingsStore& store) {
  const std::span<const OutputFormat> formats = OutputFormats();
  if (const std::optional<std::string> extension = store.Read("generate/format")) {
    for (const OutputFormat& format : formats) {
      if (format.extensions.front() == *extension) return format;
    }
  }
  // OutputFormats() must not be empty: its first entry is the fallback when nothing was stored or
  // the stored extension matches no format.
  return formats.front();
}

void SaveOutputFormatChoice(SettingsStore& store, const OutputFormat& format) {
  store.Write("generate/format", std::string(format.extensions.front()));
}

}  // namespace tesselink
