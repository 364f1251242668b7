/*
 * Turns one animation's description and its encoded tile sheet pieces into the text of its web
 * files, without writing any of them. It gathers the player script, the animation script and both
 * pages from the helpers, and sets the version stamps the standalone page and embed tag use.
 */
#include "web/animation_files.hpp"

#include <stdexcept>

#include "model/base64.hpp"
#include "web/content_version.hpp"
#include "web/player_script.hpp"

namespace tesselink {

WebAnimationFiles BuildWebAnimation(const WebAnimation& animation,
                                    std::span<const std::vector<std::uint8_t>> sheetPieces) {
  // Checked first because the first piece's name and data are needed below.
  if (sheetPieces.empty()) throw std::invalid_argument("An animation needs a tile sheet");
  WebAnimationFiles files;
  // The player text is split and rejoined so its line ends match the other files. Its lines also
  // go into the self-contained page.
  const std::vector<std::string> playerLines = SplitLines(PlayerScriptText());
  files.playerScript = JoinLines(playerLines);

  // A page's script name is its file name without the extension, plus ".js".
  const std::string baseName = animation.paths.base.filename().string();
  const std::vector<std::string> scriptLines = BuildAnimationScript(
      animation.blocks, animation.durations, animation.chapters, animation.speedText, animation.id,
      baseName, animation.sheetExtension, static_cast<int>(sheetPieces.size()));
  files.animationScript = JoinLines(scriptLines);

  // The script and every piece of the sheet make one version: they only work together.
  std::vector<std::span<const std::uint8_t>> content = {BytesOf(files.animationScript)};
  content.insert(content.end(), sheetPieces.begin(), sheetPieces.end());
  std::vector<std::string> sheetBase64;
  for (const std::vector<std::uint8_t>& piece : sheetPieces)
    sheetBase64.push_back(Base64Encode(piece));

  StandaloneFiles standalone;
  standalone.scriptName = baseName + ".js";
  // The standalone files name only the first piece; the script names the others.
  standalone.sheetName = SheetPieceFileName(baseName, animation.sheetExtension, 0);
  standalone.version = ContentVersion(content);
  // The player script is versioned on its own, as it does not depend on the animation.
  standalone.playerVersion = ContentVersion({BytesOf(files.playerScript)});
  files.standalonePage = JoinLines(BuildStandalonePage(animation.title, animation.id, standalone));
  files.selfContainedPage = JoinLines(BuildSelfContainedPage(
      animation.title, animation.applicationTitle, animation.id, baseName + "-AllInOnePage.js",
      playerLines, scriptLines, sheetBase64, animation.sheetMimeType));
  files.embedTag = EmbedTag(animation.id, standalone);
  return files;
}

}  // namespace tesselink
