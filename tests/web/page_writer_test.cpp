/*
 * Tests the page writer: the output paths derived from a chosen file name, the embed tag, the
 * standalone page that loads the player, script and sheet as separate files, and the
 * self-contained page that inlines them. Pages come back as vectors of lines and are checked at
 * set indices. Joined, Lower and Count turn a page into one lowercased text so that script tags
 * can be counted across all its lines. The self-contained pages are built from
 * BuildAnimationScript output and from the built-in player split by SplitLines, and JoinLines and
 * SplitLines are tested directly as well.
 */
#include "web/page_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "support/test_support.hpp"
#include "web/animation_script.hpp"
#include "web/build_settings.hpp"
#include "web/escaping.hpp"
#include "web/player_script.hpp"

namespace tesselink {
namespace {

// The expected embed tag shows the field order: script file name, sheet file name, script version,
// player version. The sheet's preload reuses the script version.
const StandaloneFiles kFiles = {"MyProject.js", "MyProject.png", "0123456789abcdef",
                                "fedcba9876543210"};
constexpr const char* kEmbedTag =
    R"(<script id="Tesselink" data-ref="19540CB" data-js="MyProject.js?v=0123456789abcdef" )"
    R"(src="tesselink.js?v=fedcba9876543210"></script>)";

std::vector<std::string> SmallScript(const ChapterList& chapters = {},
                                     const std::string& sheet = "MyProject") {
  // A single 4 by 3 block, shown at frame 0 for 360, gives a short script whose lines are easy to
  // spell out.
  const std::vector<ScriptBlock> blocks = {{0, 1, 4, 3, 0, 0, {0}}};
  return BuildAnimationScript(blocks, {360}, chapters, "1.0", "19540CB", sheet);
}

std::vector<std::string> SelfContained(
    const std::string& title, const std::vector<std::string>& playerLines,
    const std::vector<std::string>& scriptLines,
    const std::string& scriptName = "MyProject-AllInOnePage.js") {
  // Sets the element id, the animation id and the sheet bytes as the base64 text "QUJD", so that
  // the data URL in the expected output is predictable.
  return BuildSelfContainedPage(title, "tesselink-cli", "19540CB", scriptName, playerLines,
                                scriptLines, {"QUJD"});
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Restarts the search one character after each hit, so overlapping matches are counted too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // A newline after each line keeps the end of one line and the start of the next from forming a
  // match together.
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(OutputPaths, StripOnlyTheLastExtensionOfTheFileName) {
  const struct {
    const char* chosen;
    const char* base;
    const char* folder;
  } cases[] = {
      {"/out/MyProject.html", "/out/MyProject", "/out/"},
      {"/out/my.demo.html", "/out/my.demo", "/out/"},
      {"/out/clip.htm", "/out/clip", "/out/"},
      {"/out.d/clip", "/out.d/clip", "/out.d/"},
      {"/out/50% off #1?.html", "/out/50% off #1?", "/out/"},
      {"clip.html", "clip", ""},
  };
  // Only the last extension is removed, so "my.demo.html" keeps "my.demo", and the dot in
  // "/out.d/clip" leaves that name whole. The player script goes in the chosen file's folder, or
  // gets no folder when the name has none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const OutputPaths paths = DeriveOutputPaths(c.chosen);
    const std::string base = c.base;
    EXPECT_EQ(paths.base, base);
    EXPECT_EQ(paths.standalonePage, base + ".html");
    EXPECT_EQ(paths.selfContainedPage, base + "-AllInOnePage.html");
    EXPECT_EQ(paths.sheet, base + ".png");
    EXPECT_EQ(paths.animationScript, base + ".js");
    EXPECT_EQ(paths.playerScript, std::string(c.folder) + "tesselink.js");
  }
}

TEST(EmbedTag, NamesTheIdAndTheScriptAsAUrlWithItsVersion) {
  EXPECT_EQ(EmbedTag("19540CB", kFiles), kEmbedTag);
  // The script name is percent-encoded before "?v=" and its version are appended, so a "?" or "#"
  // in the name cannot start a query or fragment of its own.
  EXPECT_EQ(EmbedTag("1", {"50% off #1?.js", "x.png", "1", "2"}),
            R"(<script id="Tesselink" data-ref="1" data-js="50%25 off %231%3F.js?v=1" )"
            R"(src="tesselink.js?v=2"></script>)");
  EXPECT_EQ(EmbedTag("1", {R"(a"b.js)", "x.png", "1", "2"}),
            R"(<script id="Tesselink" data-ref="1" data-js="a%22b.js?v=1" )"
            R"(src="tesselink.js?v=2"></script>)");
}

TEST(StandalonePage, Has35LinesAsksForItsFilesInItsHeadAndHasTheEmbedTagOnLine32) {
  const auto lines = BuildStandalonePage("Sample project", "19540CB", kFiles);
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], "<!doctype html>");
  EXPECT_EQ(lines[5], "  <title>Sample project</title>");
  // The title opens the keyword list, and the fixed terms follow it.
  EXPECT_EQ(lines[7],
            "  <meta name=\"keywords\" content=\"Sample project, tutorial, demo, presentation, "
            "animated tutorial, animated demo, animated PNG, animation, screen capture, software "
            "demonstration, software tutorial\" />");
  EXPECT_EQ(lines[11], std::string("  <meta name=\"twitter:site\" content=\"") +
                           build_settings::kSocialHandle + "\">");
  EXPECT_EQ(lines[13], "  <meta name=\"twitter:title\" content=\"Sample project\">");
  EXPECT_EQ(lines[17], "  <meta property=\"og:title\" content=\"Sample project\" />");
  EXPECT_EQ(lines[19], std::string("  <meta property=\"og:url\" content=\"") +
                           build_settings::kWebsiteUrl + "\" />");
  // The player, the script and the sheet, by the very addresses that the player asks for.
  EXPECT_EQ(lines[22],
            R"(  <link rel="preload" href="tesselink.js?v=fedcba9876543210" as="script">)");
  EXPECT_EQ(lines[23],
            R"(  <link rel="preload" href="MyProject.js?v=0123456789abcdef" as="script">)");
  EXPECT_EQ(lines[24], R"(  <link rel="preload" href="MyProject.png?v=0123456789abcdef" )"
                       R"(as="image" fetchpriority="high">)");
  // No icon to ask the server for.
  EXPECT_EQ(lines[25], R"(  <link rel="icon" href="data:,">)");
  EXPECT_EQ(lines[26],
            std::string("  <link rel=\"alternate\" type=\"application/rss+xml\" title=\"Ostrevo "
                        "RSS feed\" href=\"") +
                build_settings::kNewsFeedUrl + "\" />");
  EXPECT_EQ(lines[30], "  <h1>Sample project</h1>");
  EXPECT_EQ(lines[31], std::string("  ") + kEmbedTag);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"  <hr/>", "</body>", "</html>"}));
}

TEST(SelfContainedPage, Has38LinesWithTheScriptAndPlayerInline) {
  const std::vector<std::string> player = {"  var a = 1;  ", "\tfunction f() {", "", "}"};
  const auto lines = SelfContained("Sample project", player, SmallScript({{2, "Intro"}}));
  // The self-contained page is three lines longer than the standalone one. Its title lines still
  // sit at indices 5, 7, 13 and 17, which the hostile-title test checks on both pages.
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[22], R"(  <link rel="icon" href="data:,">)");
  EXPECT_EQ(lines[27], "  <h1>Sample project</h1>");
  EXPECT_EQ(lines[28], R"(  <script id="tesselink-cli" data-ref="19540CB" )"
                       R"(data-js="MyProject-AllInOnePage.js" type="text/javascript">)");
  EXPECT_EQ(lines[29], "function Tesselink_init_allinone() {");
  // Everything after the id and sheet lines, comments left out, then the sheet as a data URL:
  // the image assignment must not end up behind the commented-out last line.
  EXPECT_EQ(
      lines[30],
      R"(Tesselink_delay["19540CB"] = 1.0;)"
      R"(Tesselink_blocs_durations["19540CB"]=[360];)"
      R"(Tesselink_blocs_coords["19540CB"]=[[[0,1,4,3,0,0]]];)"
      R"(Tesselink_width["19540CB"] = 4;)"
      R"(Tesselink_height["19540CB"] = 3;)"
      R"(Tesselink_btns["19540CB"] = [["Begin",0],["Intro",2]];)" +
          SmallScript()[10] +
          R"(Tesselink_btns_hover["19540CB"] = 'border:1px solid #ff712c;background-color:#f8f8f8;';)"
          R"(Tesselink_btns_pos["19540CB"] = 'below';)"
          R"(Tesselink_btns_col["19540CB"] = '#ff712c';)"
          R"(Tesselink_btns_fw["19540CB"] = 'normal';)"
          R"(Tesselink_img_src["19540CB"] = "data:image/png;base64,QUJD";)");
  EXPECT_EQ(lines[31], R"(Tesselink_insertdiv("19540CB");)");
  EXPECT_EQ(lines[32], "}");
  // Each player line is trimmed at both ends and empty lines are dropped before joining, so "  var
  // a = 1;  ", "\tfunction f() {", "" and "}" become "var a = 1;function f() {}".
  EXPECT_EQ(lines[33], "var a = 1;function f() {}");
  EXPECT_EQ(lines[34], "  </script>");
  EXPECT_EQ(lines[37], "</html>");
}

TEST(Pages, HostileTitlesDisplayAsTypedAndInjectNothing) {
  const struct {
    const char* title;
    const char* escaped;
  } cases[] = {
      {"</script><script>alert(1)</script>",
       "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"</title><b>bold</b>", "&lt;/title&gt;&lt;b&gt;bold&lt;/b&gt;"},
      {"a\"b", "a&quot;b"},
      {"x&y", "x&amp;y"},
      {"two\nlines", "two&#10;lines"},
  };
  // The real built-in player is used, so the single-tag counts below also require its text to
  // contain no script tag.
  const std::vector<std::string> player = SplitLines(PlayerScriptText());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto standalone = BuildStandalonePage(c.title, "19540CB", kFiles);
    const auto selfContained = SelfContained(c.title, player, SmallScript());
    ASSERT_EQ(standalone.size(), 35u);
    ASSERT_EQ(selfContained.size(), 38u);
    for (const auto* page : {&standalone, &selfContained}) {
      const std::string e = c.escaped;
      EXPECT_EQ((*page)[5], "  <title>" + e + "</title>");
      EXPECT_NE((*page)[7].find("content=\"" + e + ", tutorial"), std::string::npos);
      EXPECT_EQ((*page)[13], "  <meta name=\"twitter:title\" content=\"" + e + "\">");
      EXPECT_EQ((*page)[17], "  <meta property=\"og:title\" content=\"" + e + "\" />");
      EXPECT_NE(std::find(page->begin(), page->end(), "  <h1>" + e + "</h1>"), page->end());
      // Lowercasing first makes "<SCRIPT" and other case variants count too. Exactly one opening
      // and one closing tag means the title neither closed the script element early nor opened
      // another.
      EXPECT_EQ(Count(Lower(Joined(*page)), "<script"), 1u);
      EXPECT_EQ(Count(Lower(Joined(*page)), "</script"), 1u);
      for (const std::string& line : *page) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);  // the file keeps its lines
      }
    }
  }
}

TEST(SelfContainedPage, NoChapterTextOrFileNameCanCloseItsScriptElement) {
  // The titles go through EscapeChapterTitle first. The upper-case, space-padded closing tag would
  // still be counted after lowercasing if any "<" survived.
  const ChapterList chapters = {
      {0, EscapeChapterTitle("</script><script>alert(1)</script>")},
      {3, EscapeChapterTitle("</SCRIPT >\"'\\")},
  };
  const auto page = SelfContained("Sample project", SplitLines(PlayerScriptText()),
                                  SmallScript(chapters, "</script>50% off #1?"),
                                  "</script>50% off #1?-AllInOnePage.js");
  ASSERT_EQ(page.size(), 38u);
  const std::string text = Lower(Joined(page));
  EXPECT_EQ(Count(text, "</script"), 1u);
  EXPECT_EQ(Count(text, "<script"), 1u);
  // The script name appears only percent-encoded in data-js, with "<" and ">" written as %3C and
  // %3E.
  EXPECT_EQ(page[28],
            R"(  <script id="tesselink-cli" data-ref="19540CB" )"
            R"(data-js="%3C/script%3E50%25 off %231%3F-AllInOnePage.js" type="text/javascript">)");
}

TEST(PlayerScript, CarriesTheBuildsWebSiteAddress) {
  const std::string_view player = PlayerScriptText();
  // The website constant must be substituted into the player text, and no "@TESSELINK_"
  // placeholder may remain.
  EXPECT_NE(player.find(std::string("var WEBSITE = '") + build_settings::kWebsiteUrl + "';"),
            std::string_view::npos);
  EXPECT_EQ(player.find("@TESSELINK_"), std::string_view::npos) << "a placeholder is left";
}

TEST(SelfContainedPage, BuiltInPlayerJoinsIntoOneLine) {
  const auto page = SelfContained("Sample project", SplitLines(PlayerScriptText()), SmallScript());
  ASSERT_EQ(page.size(), 38u);
  // The built-in player must still give a single, non-empty line after trimming and joining.
  EXPECT_EQ(page[33].find_first_of("\r\n"), std::string::npos);
  EXPECT_FALSE(page[33].empty());
}

TEST(JoinLines, EndsEveryLineWithCrLfWithoutByteOrderMark) {
  // Every line, the last and empty ones included, ends with CR LF. An empty list gives an empty
  // string, and nothing precedes the first line.
  EXPECT_EQ(JoinLines({"<p>Été</p>", "", "last"}), "<p>Été</p>\r\n\r\nlast\r\n");
  EXPECT_EQ(JoinLines({"second"}), "second\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

TEST(SplitLines, SplitsAtEveryKindOfLineEnd) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  // A final line end adds no empty line, and a lone "\r\n" gives one empty line. "\r\r\n" counts
  // as two breaks: a CR, then a CR LF pair.
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace tesselink
