#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "editor/user_dialogs.hpp"
#include "generator/generation_settings.hpp"
#include "generator/output_formats.hpp"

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

// The tile sheet format at a position of the page's list (SheetCodecs(), whose captions it
// shows); a position outside the list raises std::out_of_range.
const SheetCodec& SheetCodecAt(int position);

// What the window says when no web browser could be started to show the finished animation:
// the animation is there, and where to find its page.
std::string BrowserFailureText(const std::filesystem::path& page);

// The output format at a position of the page's "Output format" list (OutputFormats(), whose
// captions it shows, the web animation first); a position outside the list raises
// std::out_of_range.
const OutputFormat& OutputFormatAt(int position);

// The save dialog for a run of `format`: the web animation's page ("Save animation file
// as...", *.html) or the file of an export ("Export GIF as...", *.gif), named after the title
// in `folder`.
FileChoice OutputSaveChoice(const OutputFormat& format, const std::filesystem::path& folder,
                            const std::string& title);

// The Generate button's caption for `format`: "Generate HTML animation", "Export GIF".
std::string GenerateButtonCaption(const OutputFormat& format);

}  // namespace tesselink
