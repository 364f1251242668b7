#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between the window's own texts and what the toolkit's dialogs expect. No toolkit
// types here, so that they are tested as plain functions.
namespace tesselink {

// "HTML web page|*.html;*.htm" becomes "HTML web page (*.html *.htm)"; several
// description|patterns pairs become several filters separated by ";;".
std::string DialogFilter(std::string_view filter);

// ".tln" becomes "tln", the form a file dialog adds to a name typed without extension.
std::string DialogSuffix(std::string_view defaultExtension);

// Message texts break lines with CR, CR LF or LF; a message box breaks them at LF.
std::string MessageBoxText(std::string_view text);

// A progress bar counts in int: (done, total) of a coder, scaled down when the total does not
// fit, so that the bar's position and maximum keep their ratio.
struct BarSteps {
  int position = 0;
  int maximum = 0;
};
BarSteps ProgressBarSteps(std::uint64_t done, std::uint64_t total);

}  // namespace tesselink
