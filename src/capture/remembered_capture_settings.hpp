#pragma once

#include "capture/capture_session.hpp"
#include "model/settings_store.hpp"

namespace tesselink {

// The Capture page's choices as the user left them last time; what is missing or cannot be
// used keeps the page's default.
CaptureSettings LoadCaptureSettings(const SettingsStore& store);
// Keeps the choices for the next run.
void SaveCaptureSettings(SettingsStore& store, const CaptureSettings& settings);

}  // namespace tesselink
