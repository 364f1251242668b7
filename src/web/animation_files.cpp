#include "web/animation_files.hpp"

#include "model/base64.hpp"
#include "web/player_script.hpp"

namespace tesselink {

std::string WriteWebAnimation(const WebAnimation& animation,
                              std::span<const std::uint8_t> sheetBytes) {
  const OutputPaths& paths = animation.paths;
  const std::vector<std::string> playerLines = SplitLines(PlayerScriptText());
  WriteTextLines(paths.playerScript, playerLines);

  // A page's script name is its file name without the extension, plus ".js".
  const std::string baseName = paths.base.filename().string();
  const std::vector<std::string> scriptLines = BuildAnimationScript(
      animation.blocks, animation.durations, animation.chapters, animation.speedText, animation.id,
      baseName, SheetExtension(animation.sheetFormat));
  WriteTextLines(paths.animationScript, scriptLines);

  const std::string scriptName = baseName + ".js";
  WriteTextLines(paths.standalonePage,
                 BuildStandalonePage(animation.title, animation.id, scriptName));
  WriteTextLines(
      paths.selfContainedPage,
      BuildSelfContainedPage(animation.title, animation.applicationTitle, animation.id,
                             baseName + "-AllInOnePage.js", playerLines, scriptLines,
                             Base64Encode(sheetBytes), SheetMimeType(animation.sheetFormat)));
  return EmbedTag(animation.id, scriptName);
}

}  // namespace tesselink
