#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// File names derived from the page path chosen by the user.
struct OutputPaths {
  std::filesystem::path base;               // the chosen path without its last extension
  std::filesystem::path standalonePage;     // base + ".html"
  std::filesystem::path selfContainedPage;  // base + "-AllInOnePage.html"
  std::filesystem::path sheet;              // base + ".png" (or ".webp")
  std::filesystem::path animationScript;    // base + ".js"
  std::filesystem::path playerScript;       // "tesselink.js" in the folder of base
};
OutputPaths DeriveOutputPaths(const std::filesystem::path& chosenPage,
                              std::string_view sheetExtension = ".png");

// The files a standalone page loads, by their names on disk, and the versions that go into
// their addresses (see ContentVersion): the animation's for its script and its sheet, the
// player's for "tesselink.js".
struct StandaloneFiles {
  std::string scriptName;  // the animation script, "NAME.js"
  std::string sheetName;   // the tile sheet, or its first piece: "NAME.png"
  std::string version;
  std::string playerVersion;
};

// The tag that places the animation in another web page: it names the animation script and the
// player, each with its version.
std::string EmbedTag(std::string_view id, const StandaloneFiles& files);

// Lines (without line ends) of the page that loads the player, the script and the sheet from its
// folder. Its head asks for all three at once, before the page is read to its end. The title is
// HTML-escaped wherever it appears.
std::vector<std::string> BuildStandalonePage(std::string_view animationTitle, std::string_view id,
                                             const StandaloneFiles& files);

// Lines of the page that carries the player, the animation script and the sheet inline, the
// sheet as a data URL of the given type ("image/png" or "image/webp"); a sheet in several
// pieces as one data URL per piece (`sheetBase64` holds one text per piece).
std::vector<std::string> BuildSelfContainedPage(std::string_view animationTitle,
                                                std::string_view applicationTitle,
                                                std::string_view id, std::string_view scriptName,
                                                const std::vector<std::string>& playerLines,
                                                const std::vector<std::string>& scriptLines,
                                                const std::vector<std::string>& sheetBase64,
                                                std::string_view sheetMimeType = "image/png");

// Lines as the text of a file: every line ended by CR LF, no byte-order mark.
std::string JoinLines(const std::vector<std::string>& lines);

// Splits text into lines at LF, CR LF or CR (no line ends kept; no empty last line).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace tesselink
