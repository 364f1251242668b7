#pragma once

#include "generator/generation_settings.hpp"
#include "generator/output_formats.hpp"
#include "model/settings_store.hpp"

namespace tesselink {

// The Generate page's choices that belong to the user rather than to one recording (speed,
// cursor smoothing, chapter buttons, tile sheet format), as left last time. They are read into
// `settings`; what is missing or cannot be used keeps the value `settings` has. The title
// belongs to the project and is not kept here.
void LoadGenerateChoices(const SettingsStore& store, GenerationSettings& settings);
void SaveGenerateChoices(SettingsStore& store, const GenerationSettings& settings);

// The output format chosen last time (kept by its usual extension); the web animation when none
// was kept or the kept one is not in the table any more.
const OutputFormat& LoadOutputFormatChoice(const SettingsStore& store);
void SaveOutputFormatChoice(SettingsStore& store, const OutputFormat& format);

}  // namespace tesselink
