/*
 * Checks the settings of a run and derives the title its pages show. CheckGenerationSettings tests
 * the speed, smoothing, fixed id and thread count in that order, then passes the page to
 * CheckPagePath. Each refusal throws a GenerationError whose message names the setting. The page
 * is refused when it is empty, a folder, has no name before its extension, is not a regular file,
 * gives a file name too long for its folder, or would be named "tesselink". SpeedTexts holds the
 * one list of speeds the check accepts.
 */
#include "generator/generation_settings.hpp"

#include <algorithm>
#include <system_error>

#include "model/atomic_file.hpp"
#include "web/page_writer.hpp"

namespace tesselink {
namespace {

// "0" is the only id that may start with a zero; any other id has 1 to 16 upper-case hexadecimal
// digits, so "A0" passes while "0A" and "a0" fail.
bool IsAnimationId(std::string_view id) {
  if (id == "0") return true;
  return !id.empty() && id.size() <= 16 && id.front() != '0' &&
         std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

std::string PageTitle(std::string_view title, const std::filesystem::path& page) {
  // With an empty or default title, "DIR/demo.html" gives the title "demo".
  if (title.empty() || title == kDefaultAnimationTitle) return page.stem().string();
  return std::string(title);
}

void CheckGenerationSettings(const GenerationSettings& settings) {
  const auto& speeds = SpeedTexts();
  // Speeds are compared as text, so "1" is refused even though "1.0" is in the list.
  if (std::find(speeds.begin(), speeds.end(), settings.speedText) == speeds.end()) {
    throw GenerationError("Unknown animation speed \"" + settings.speedText + "\"");
  }
  if (settings.smoothing < 0 || settings.smoothing > kMaxSmoothing) {
    throw GenerationError("Cursor smoothing must be 0 to " + std::to_string(kMaxSmoothing) +
                          ", not " + std::to_string(settings.smoothing));
  }
  if (settings.fixedId && !IsAnimationId(*settings.fixedId)) {
    throw GenerationError("Invalid animation id \"" + *settings.fixedId +
                          "\": use 1 to 16 upper-case hexadecimal digits without leading zeros");
  }
  if (settings.threads < 0) {
    throw GenerationError("The number of threads must be 1 or more (0 for one per core), not " +
                          std::to_string(settings.threads));
  }
  CheckPagePath(settings.page);
}

void CheckPagePath(const std::filesystem::path& page) {
  if (page.empty()) throw GenerationError("No page file chosen for the animation");
  std::error_code error;
  // The error_code overload keeps a missing page from throwing: its status is "not found", so a
  // page that does not exist yet passes the folder and regular-file checks.
  const auto status = std::filesystem::status(page, error);
  // "DIR/" has no file name and "DIR/." has ".", so both count as folders even before they exist.
  if (!page.has_filename() || page.filename() == "." || page.filename() == ".." ||
      std::filesystem::is_directory(status)) {
    throw GenerationError("The page " + page.string() +
                          " is a folder: choose a file in it, such as " +
                          (page / "animation.html").lexically_normal().string());
  }
  // The files are named after the page without its extension: "DIR/.html" would give hidden
  // files and one named "-AllInOnePage.html".
  const std::string base = DeriveOutputPaths(page).base.filename().string();
  if (base.empty() || base == "." || base == "..") {
    throw GenerationError("The page " + page.string() +
                          " has no name before its extension: choose a name such as " +
                          (page.parent_path() / "animation.html").string());
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw GenerationError("The page " + page.string() +
                          " is not a regular file but a device or a pipe: choose a file name "
                          "for the animation's page");
  }
  // Every file is named after the page; the longest name must fit the folder, or the run would
  // fail when it writes it.
  const OutputPaths outputs = DeriveOutputPaths(page);
  // The limit comes from the page's folder. Only the four files named after the page are measured,
  // since the player script's name is fixed.
  const std::size_t longest = LongestFileName(page.parent_path());
  for (const std::filesystem::path& file : {outputs.standalonePage, outputs.selfContainedPage,
                                            outputs.animationScript, outputs.sheet}) {
    const std::size_t length = file.filename().string().size();
    if (length > longest) {
      throw GenerationError("The page name " + page.filename().string() +
                            " is too long: " + "the animation's file " + file.filename().string() +
                            " would be " + std::to_string(length) + " bytes long, more than the " +
                            std::to_string(longest) + " bytes a file name may have there");
    }
  }
  // The animation script is named after the page, and the player script is "tesselink.js".
  if (base == "tesselink") {
    throw GenerationError("The page cannot be named " + page.filename().string() +
                          ": its script would replace the player script tesselink.js");
  }
}

const std::vector<std::string>& SpeedTexts() {
  // The list is built once, on the first call, and each caller gets a reference to that same
  // vector.
  static const std::vector<std::string> speeds = {"0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0",
                                                  "1.2", "1.4", "1.6", "1.8", "2.0", "2.5", "3.0"};
  return speeds;
}

}  // namespace tesselink
