/*
 * Builds the two HTML pages of an animation as lists of lines, derives the output file names from
 * the page path the user chose, and converts between line lists and file text. Both pages open
 * with PageStart and close with AppendPageEnd. The standalone page links the player, the animation
 * script and the sheet by relative addresses that carry content versions. The self-contained page
 * instead puts the player and a one-line form of the animation script inside a single script
 * element, with the sheet as data URLs. JoinLines turns either list into file text, and SplitLines
 * reads text back into lines.
 */
#include "web/page_writer.hpp"

#include <string>

#include "web/build_settings.hpp"
#include "web/escaping.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kDescription =
    "This animation has been generated with Tesselink, the best web animation builder";

// Attribute values use the same escaping as element text, so every value placed between double
// quotes here goes through EscapeHtml, the constant build-setting addresses included.
std::string Attribute(std::string_view value) {
  return EscapeHtml(value);
}

// The head and the heading of both pages. `links` stand where the browser finds them first,
// after the descriptions; a page links no file that is not written beside it.
std::vector<std::string> PageStart(std::string_view animationTitle,
                                   const std::vector<std::string>& links = {}) {
  // Escaped once and reused in the title element, the heading and every meta tag that repeats the
  // title.
  const std::string title = EscapeHtml(animationTitle);
  const std::string handle = Attribute(build_settings::kSocialHandle);
  std::vector<std::string> lines = {
      "<!doctype html>",
      "<!--[if IE]><html lang=\"en\" class=\"ie\"><![endif]-->",
      "<html lang=\"en\">",
      "<head>",
      "  <meta charset=\"utf-8\">",
      "  <title>" + title + "</title>",
      "  <meta name=\"description\" content=\"" + std::string(kDescription) + "\" />",
      "  <meta name=\"keywords\" content=\"" + title +
          ", tutorial, demo, presentation, animated tutorial, animated demo, animated PNG, "
          "animation, screen capture, software demonstration, software tutorial\" />",
      "  <meta name=\"author\" content=\"Ostrevo\" />",
      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
      "maximum-scale=1.0, user-scalable=no\" />",
      "  <meta name=\"twitter:card\" content=\"summary\">",
      "  <meta name=\"twitter:site\" content=\"" + handle + "\">",
      "  <meta name=\"twitter:creator\" content=\"" + handle + "\">",
      "  <meta name=\"twitter:title\" content=\"" + title + "\">",
      "  <meta name=\"twitter:description\" content=\"" + std::string(kDescription) + "\">",
      "  <meta name=\"twitter:image\" content=\"" + Attribute(build_settings::kPreviewImageUrl) +
          "\">",
      "  <meta name=\"twitter:image:alt\" content=\"Tesselink HTML/JS animation builder\">",
      "  <meta property=\"og:title\" content=\"" + title + "\" />",
      "  <meta property=\"og:type\" content=\"website\" />",
      "  <meta property=\"og:url\" content=\"" + Attribute(build_settings::kWebsiteUrl) + "\" />",
      "  <meta property=\"og:image\" content=\"" + Attribute(build_settings::kLogoUrl) + "\" />",
      "  <meta property=\"og:description\" content=\"" + std::string(kDescription) + "\" />",
  };
  // With the default empty list nothing is inserted, which is the case for the self-contained
  // page.
  lines.insert(lines.end(), links.begin(), links.end());
  lines.insert(lines.end(),
               {
                   // An empty icon: without one, browsers ask the server for a "favicon.ico"
                   // that the generator does not write.
                   "  <link rel=\"icon\" href=\"data:,\">",
                   "  <link rel=\"alternate\" type=\"application/rss+xml\" title=\"Ostrevo RSS "
                   "feed\" href=\"" +
                       Attribute(build_settings::kNewsFeedUrl) + "\" />",
                   "  <style rel=\"stylesheet\" type=\"text/css\">body "
                   "{font-family:Helvetica,sans-serif;}</style>",
                   "</head>",
                   "<body>",
                   "  <h1>" + title + "</h1>",
               });
  return lines;
}

// A file's address as the player asks for it: its name, and the version of its content.
std::string VersionedAddress(std::string_view fileName, std::string_view version) {
  // Example: the name "a b#.js" with version "0123456789abcdef" gives "a
  // b%23.js?v=0123456789abcdef". The space is kept and '#' is percent-encoded. The query changes
  // whenever the content version does.
  return FileNameAsUrl(fileName) + "?v=" + std::string(version);
}

// Both builders call this last, so both pages end with the same rule and closing tags.
void AppendPageEnd(std::vector<std::string>& lines) {
  lines.insert(lines.end(), {"  <hr/>", "</body>", "</html>"});
}

// These are the six characters that isspace accepts in the C locale, tested directly so the
// current locale plays no part.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A line made only of blanks comes back empty.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// The animation script without its comments, id and sheet file lines, on one line, with the
// sheet carried inline as a data URL, or a sheet in pieces as an array of them.
std::string InlineDataText(std::string_view id, const std::vector<std::string>& scriptLines,
                           const std::vector<std::string>& sheetBase64,
                           std::string_view sheetMimeType) {
  // The first four script lines are skipped whatever they hold, so the caller's script must start
  // with exactly the lines that the inline text replaces.
  constexpr std::size_t kLeadingLines = 4;
  std::string text;
  for (std::size_t i = kLeadingLines; i < scriptLines.size(); ++i) {
    // Only lines whose very first characters are // are dropped. The test is made before trimming.
    if (scriptLines[i].starts_with("//")) continue;
    // Trimmed lines are joined with nothing between them, so the whole script ends up on one line.
    text += Trimmed(scriptLines[i]);
  }
  text += "Tesselink_img_src[\"" + std::string(id) + "\"] = ";
  // A single piece becomes a plain string, and zero or several pieces become an array. Example:
  // two pieces give ["data:image/png;base64,AAA","data:image/png;base64,BBB"], and an empty list
  // gives [].
  if (sheetBase64.size() != 1) text += '[';
  for (std::size_t k = 0; k < sheetBase64.size(); ++k) {
    if (k > 0) text += ',';
    text += "\"data:" + std::string(sheetMimeType) + ";base64,";
    text += sheetBase64[k];
    text += '"';
  }
  if (sheetBase64.size() != 1) text += ']';
  text += ';';
  return text;
}

// Each player line is trimmed and appended with no separator, so the player text is also one line.
std::string InlinePlayerText(const std::vector<std::string>& playerLines) {
  std::string text;
  for (const std::string& line : playerLines) text += Trimmed(line);
  return text;
}

// The position of the dot that starts the last extension of a path's file name, if any.
std::size_t ExtensionDot(const std::string& path) {
  // Compares the last dot with the last '/'. In "out/v1.2/page" the dot (index 6) lies before the
  // slash (index 8), so there is no extension and npos is returned. Only '/' counts as a
  // separator, and in "dir/.cfg" the leading dot counts as an extension dot.
  const std::size_t dot = path.rfind('.');
  const std::size_t separator = path.rfind('/');
  if (dot == std::string::npos) return std::string::npos;
  if (separator != std::string::npos && dot < separator) return std::string::npos;
  return dot;
}

// A path without an extension comes back whole.
std::string WithoutExtension(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

}  // namespace

OutputPaths DeriveOutputPaths(const std::filesystem::path& chosenPage,
                              std::string_view sheetExtension) {
  // Works on the path as a string so that only the last extension goes. Example: "demo.anim.html"
  // gives the base "demo.anim", then "demo.anim.html", "demo.anim-AllInOnePage.html", "demo.anim"
  // plus the sheet extension, and "demo.anim.js".
  const std::string base = WithoutExtension(chosenPage.string());
  OutputPaths paths;
  paths.base = base;
  paths.standalonePage = base + ".html";
  paths.selfContainedPage = base + "-AllInOnePage.html";
  paths.sheet = base + std::string(sheetExtension);
  paths.animationScript = base + ".js";
  // The player lives under one fixed name in the base's folder, shared by every animation written
  // there. For a base with no folder part, parent_path is empty and the result is the bare file
  // name.
  paths.playerScript = paths.base.parent_path() / "tesselink.js";
  return paths;
}

// The id goes through attribute escaping, and both addresses go through FileNameAsUrl. The player
// and the animation script each carry their own version, so a change to one does not alter the
// other's address.
std::string EmbedTag(std::string_view id, const StandaloneFiles& files) {
  return "<script id=\"Tesselink\" data-ref=\"" + Attribute(id) + "\" data-js=\"" +
         VersionedAddress(files.scriptName, files.version) + "\" src=\"" +
         VersionedAddress("tesselink.js", files.playerVersion) + "\"></script>";
}

std::vector<std::string> BuildStandalonePage(std::string_view animationTitle, std::string_view id,
                                             const StandaloneFiles& files) {
  // The three fetches start while the page is read; the player then finds them under the
  // same addresses. The sheet goes first among the pictures: the first frame waits for it.
  std::vector<std::string> lines = PageStart(
      animationTitle,
      {"  <link rel=\"preload\" href=\"" + VersionedAddress("tesselink.js", files.playerVersion) +
           "\" as=\"script\">",
       "  <link rel=\"preload\" href=\"" + VersionedAddress(files.scriptName, files.version) +
           "\" as=\"script\">",
       "  <link rel=\"preload\" href=\"" + VersionedAddress(files.sheetName, files.version) +
           "\" as=\"image\" fetchpriority=\"high\">"});
  // The same tag that another page would use to embed the animation, indented to match the head
  // lines.
  lines.push_back("  " + EmbedTag(id, files));
  AppendPageEnd(lines);
  return lines;
}

std::vector<std::string> BuildSelfContainedPage(std::string_view animationTitle,
                                                std::string_view applicationTitle,
                                                std::string_view id, std::string_view scriptName,
                                                const std::vector<std::string>& playerLines,
                                                const std::vector<std::string>& scriptLines,
                                                const std::vector<std::string>& sheetBase64,
                                                std::string_view sheetMimeType) {
  // No preload links here, since everything this page needs is carried inside it.
  std::vector<std::string> lines = PageStart(animationTitle);
  // Unlike the standalone tag's fixed id, the element's id here is the application title. data-js
  // still names the script file, although its content is inline.
  lines.push_back("  <script id=\"" + Attribute(applicationTitle) + "\" data-ref=\"" +
                  Attribute(id) + "\" data-js=\"" + FileNameAsUrl(scriptName) +
                  "\" type=\"text/javascript\">");
  lines.push_back("function Tesselink_init_allinone() {");
  lines.push_back(InlineDataText(id, scriptLines, sheetBase64, sheetMimeType));
  // The id is written into the script string as it stands, whereas the attribute above escapes it.
  lines.push_back("Tesselink_insertdiv(\"" + std::string(id) + "\");");
  lines.push_back("}");
  // The player text comes after the init function, inside the same script element.
  lines.push_back(InlinePlayerText(playerLines));
  lines.push_back("  </script>");
  AppendPageEnd(lines);
  return lines;
}

// Sums the final size first (each line plus two bytes for CR LF), so the text is allocated once.
// An empty list gives an empty string, and an empty line still gets its CR LF.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Example: "a\r\n\nb\r" gives "a", "", "b". The loop stops once start reaches the end, so a
// trailing break adds no empty line, while blank lines inside the text stay as empty strings.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // Only a CR directly followed by LF counts as one break. LF then CR counts as two breaks, with
    // an empty line between them.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace tesselink
