#include "web/animation_files.hpp"

#include "model/base64.hpp"
#include "web/player_script.hpp"

namespace tesselink {

WebAnimationFiles BuildWebAnimation(const WebAnimation& animation,
                                    std::span<const std::uint8_t> sheetBytes) {
  WebAnimationFiles files;
  const std::vector<std::string> playerLines = SplitLines(PlayerScriptText());
  files.playerScript = JoinLines(playerLines);

  // A page's script name is its file name without the extension, plus ".js".
  const std::string baseName = animation.paths.base.filename().string();
  const std::vector<std::string> scriptLines =
      BuildAnimationScript(animation.blocks, animation.durations, animation.chapters,
                           animation.speedText, animation.id, baseName, animation.sheetExtension);
  files.animationScript = JoinLines(scriptLines);

  const std::string scriptName = baseName + ".js";
  files.standalonePage = JoinLines(BuildStandalonePage(animation.title, animation.id, scriptName));
  files.selfContainedPage = JoinLines(BuildSelfContainedPage(
      animation.title, animation.applicationTitle, animation.id, baseName + "-AllInOnePage.js",
      playerLines, scriptLines, Base64Encode(sheetBytes), animation.sheetMimeType));
  files.embedTag = EmbedTag(animation.id, scriptName);
  return files;
}

}  // namespace tesselink
