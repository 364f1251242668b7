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
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameAsUrl(c.name), c.url) << c.name;
}

}  // namespace
}  // namespace tesselink
