/*
 * Tests ContentVersion and BuildWebAnimation. ContentVersion must be 16 lowercase hex digits that
 * change with any byte and with where the parts are cut. The standalone page must preload the
 * player script, the animation script and the first sheet piece, each with a ?v= version. The
 * embed tag must point at the same addresses. A sheet split into pieces must list each piece by
 * name, carry each as a data URL in the self-contained page, and put every piece into the version.
 */
#include "web/animation_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "web/content_version.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ContentVersion, ChangesWithAnyByteAndWhereThePartsAreCut) {
  const Bytes ab = {'a', 'b'};
  const Bytes a = {'a'};
  const Bytes b = {'b'};
  const std::string version = ContentVersion({ab, b});
  EXPECT_EQ(version.size(), 16u);
  EXPECT_EQ(version.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ContentVersion({ab, b}), version) << "the same content, the same version";
  for (const std::string& other :
       {ContentVersion({Bytes{'a', 'c'}, b}), ContentVersion({a, Bytes{'b', 'b'}}),
        ContentVersion({ab}), ContentVersion({b, ab})}) {
    EXPECT_NE(other, version);
  }
}

// The strings between `from` and the next double quote, wherever `from` occurs.
std::vector<std::string> Values(const std::string& text, const std::string& from) {
  std::vector<std::string> values;
  // The search restarts one character past each match, so overlapping occurrences are found too.
  // When no closing quote follows, substr takes the rest of the text.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
    const std::size_t start = at + from.size();
    values.push_back(text.substr(start, text.find('"', start) - start));
  }
  return values;
}

WebAnimation SmallAnimation() {
  WebAnimation animation;
  animation.paths = DeriveOutputPaths("/out/clip.html");
  animation.title = "clip";
  animation.applicationTitle = "tesselink";
  animation.id = "1F";
  animation.speedText = "1.0";
  animation.blocks = {{0, 1, 4, 3, 0, 0, {0}}};
  animation.durations = {100};
  return animation;
}

TEST(BuildWebAnimation, ThePageAsksForItsFilesByTheAddressesThePlayerUsesVersionedByContent) {
  const std::vector<Bytes> sheet = {{1, 2, 3}};
  const WebAnimationFiles files = BuildWebAnimation(SmallAnimation(), sheet);
  const std::vector<std::string> preloaded =
      Values(files.standalonePage, "rel=\"preload\" href=\"");
  ASSERT_EQ(preloaded.size(), 3u);
  // The animation script's version covers the script and the sheet bytes, while the player's
  // version covers only the player script. The animation script and the sheet share one version.
  const std::string scriptVersion = ContentVersion({BytesOf(files.animationScript), sheet[0]});
  const std::string playerVersion = ContentVersion({BytesOf(files.playerScript)});
  EXPECT_EQ(preloaded, (std::vector<std::string>{"tesselink.js?v=" + playerVersion,
                                                 "clip.js?v=" + scriptVersion,
                                                 "clip.png?v=" + scriptVersion}));
  EXPECT_EQ(Values(files.embedTag, "data-js=\""), std::vector<std::string>{preloaded[1]});
  EXPECT_EQ(Values(files.embedTag, "src=\""), std::vector<std::string>{preloaded[0]});
  // The standalone page holds the embed tag on its own line, indented by two spaces and ending in
  // CRLF.
  EXPECT_NE(files.standalonePage.find("  " + files.embedTag + "\r\n"), std::string::npos);

  // Another sheet of the same size and places is another animation: new addresses.
  const WebAnimationFiles other =
      BuildWebAnimation(SmallAnimation(), std::vector<Bytes>{{1, 2, 4}});
  // Only the sheet bytes differ here, so the script text is the same. The embed tag still changes
  // through the data-js address, while the player's src stays the same.
  EXPECT_EQ(other.animationScript, files.animationScript);
  EXPECT_NE(other.embedTag, files.embedTag);
  EXPECT_EQ(Values(other.embedTag, "src=\""), Values(files.embedTag, "src=\""));
}

TEST(BuildWebAnimation, ASheetInPiecesIsNamedPieceByPieceAndCarriedInlineOneByOne) {
  WebAnimation animation = SmallAnimation();
  // The picture, 4 x 5, is in two pieces; the second block lies in the second one.
  animation.blocks = {{0, 0, 4, 3, 0, 0, {0}}, {0, 0, 4, 2, 0, 3, {0}, 1}, {2, 0, 1, 1, 1, 1, {1}}};
  animation.durations = {100, 100};
  const std::vector<Bytes> pieces = {{1, 2}, {3, 4}};
  const WebAnimationFiles files = BuildWebAnimation(animation, pieces);

  EXPECT_NE(
      files.animationScript.find("Tesselink_img_src[\"1F\"] = [\"clip.png\",\"clip-2.png\"];"),
      std::string::npos)
      << files.animationScript;
  // Only the block in the second piece carries a seventh number, the 1. The blocks in the first
  // piece have six.
  EXPECT_NE(files.animationScript.find("=[[[0,0,4,3,0,0],[0,0,4,2,0,3,1]],[[2,0,1,1,1,1]]];"),
            std::string::npos);
  EXPECT_NE(files.animationScript.find("Tesselink_width[\"1F\"] = 4;"), std::string::npos);
  EXPECT_NE(files.animationScript.find("Tesselink_height[\"1F\"] = 5;"), std::string::npos);
  // "AQI=" and "AwQ=" are the Base64 of the pieces {1, 2} and {3, 4}, placed inline in the order
  // of the pieces.
  EXPECT_NE(files.selfContainedPage.find(
                "Tesselink_img_src[\"1F\"] = [\"data:image/png;base64,AQI=\",\"data:image/"
                "png;base64,AwQ=\"];"),
            std::string::npos);
  // The page asks for the first piece at once; the player asks for the others once it is there.
  const std::vector<std::string> preloaded =
      Values(files.standalonePage, "rel=\"preload\" href=\"");
  ASSERT_EQ(preloaded.size(), 3u);
  // Only the first piece is preloaded, as the third address. The second piece is not among the
  // preloads.
  EXPECT_TRUE(preloaded[2].starts_with("clip.png?v=")) << preloaded[2];
  // Every piece is part of the version.
  EXPECT_NE(BuildWebAnimation(animation, std::vector<Bytes>{{1, 2}, {3, 5}}).embedTag,
            files.embedTag);
}

}  // namespace
}  // namespace tesselink
