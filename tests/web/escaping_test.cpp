/*
 * Table-driven tests for three text escapers: EscapeHtml for page text, FileNameAsUrl for file
 * names placed in URLs, and EscapeChapterTitle for chapter names.
 */
#include "web/escaping.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(EscapeHtml, EscapesMarkupCharactersAndKeepsLineBreaksOnTheLine) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"Sample project", "Sample project"},
      {"x&y", "x&amp;y"},
      {"a\"b", "a&quot;b"},
      {"</title><script>alert(1)</script>", "&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"&amp;", "&amp;amp;"},
      {"Bob's", "Bob's"},
      {"two\r\nlines", "two&#13;&#10;lines"},
      {"Été ✓", "Été ✓"},
  };
  // The ampersand is escaped even when it already starts a reference, and the apostrophe is kept.
  // CR and LF become numeric references, so the escaped text never spans lines.
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

TEST(FileNameAsUrl, PercentEncodesReservedQuotingAndControlCharacters) {
  const struct {
    const char* name;
    const char* url;
  } cases[] = {
      {"MyProject.js", "MyProject.js"},
      {"my demo (2).js", "my demo (2).js"},
      {"50% off #1?.js", "50%25 off %231%3F.js"},
      {R"(a"b'c\d.js)", "a%22b%27c%5Cd.js"},
      {"<x>&y.js", "%3Cx%3E%26y.js"},
      {"tab\there\n.js", "tab%09here%0A.js"},
      {"Été.js", "Été.js"},
      // Bytes that are not UTF-8 (Latin-1 "café", a cut sequence, an overlong "/") are the
      // file's bytes all the same; a UTF-8 page can only carry them percent-encoded.
      {"caf\xE9.js", "caf%E9.js"},
      {"\xC3.js", "%C3.js"},
      {"\xC0\xAF.js", "%C0%AF.js"},
      {"\xF0\x9F\x98\x80.js", "\xF0\x9F\x98\x80.js"},
  };
  // Spaces and parentheses stay literal, as do the bytes of a valid UTF-8 sequence such as the
  // four-byte emoji. A byte outside any valid sequence is encoded on its own, as the cut "\xC3"
  // and the overlong "\xC0\xAF" show.
  for (const auto& c : cases) EXPECT_EQ(FileNameAsUrl(c.name), c.url) << c.name;
}

TEST(ChapterTitle, EscapesEverythingThatCouldBreakTheStringOrThePage) {
  const struct {
    const char* title;
    const char* text;
  } cases[] = {
      {R"(He said "hi" to Bob's dog)", "He said &quot;hi&quot; to Bob&#39;s dog"},
      {"Intro", "Intro"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"&quot;", "&amp;quot;"},  // & goes first, so existing references stay visible
      {"</script><script>alert(1)</script>",
       "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {R"(C:\path\)", "C:&#92;path&#92;"},
      {"two\r\nlines", "two lines"},
      {"two\nlines\rthree", "two lines three"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a b c"},
      {"Été ✓", "Été ✓"},
  };
  // Unlike EscapeHtml, this turns apostrophes and backslashes into references. Each line break,
  // including a CR LF pair, U+2028 and U+2029, becomes a single space.
  for (const auto& c : cases) EXPECT_EQ(EscapeChapterTitle(c.title), c.text) << c.title;
}

}  // namespace
}  // namespace tesselink
