/*
 * Checks ManPageSource, which turns a ManualPage into man source. Its name, summary, date, source
 * and synopses give the title, NAME and SYNOPSIS, and its sections give the body, each built from
 * HelpBlocks and optional subsections with their own synopses. Some tests search the generated
 * source for exact request lines. Others render it with groff through Render and compare the shown
 * text, and every rendered page must produce no warnings.
 */
#include "manual/man_page.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tesselink {
namespace {

struct Rendered {
  std::string text;
  std::string warnings;
};

// The page as man shows it on a UTF-8 terminal, without bold and underlining, and what groff
// had to say about its source (every warning on).
Rendered Render(const ManualPage& page) {
  const TempDir folder;
  WriteFileText(folder / "page.1", ManPageSource(page));
  const auto result =
      RunCommand("groff -man -Tutf8 -ww -rLL=120n -P-cbou " + (folder / "page.1").string());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return {result.out, result.err};
}

ManualPage SamplePage() {
  ManualPage page;
  page.name = "tool-cli";
  page.summary = "does things";
  page.source = "Tool 1.2.3";
  page.date = "2026-12-15";
  page.synopses = {"tool-cli pack INPUT -o OUT [--area window|desktop|X,Y,WxH] [--seconds N]"};
  return page;
}

TEST(ManPage, CommandLinesSetOptionsInBoldAndValueNamesInItalics) {
  const std::string source = ManPageSource(SamplePage());
  // The title line upper-cases the name, escapes its hyphen as \- and puts the date and source in
  // the next fields.
  EXPECT_NE(source.find(".TH TOOL\\-CLI 1 \"2026-12-15\" \"Tool 1.2.3\" \"User Commands\"\n"),
            std::string::npos)
      << source;
  // Command words, options and the literal choices window and desktop are bold, and value names
  // such as INPUT and X,Y,WxH are italic. Brackets and bars stay roman, and \~ ties each option to
  // its value so that no line break falls between them.
  EXPECT_NE(source.find("\\fBtool\\-cli\\fR \\fBpack\\fR \\fIINPUT\\fR \\fB\\-o\\fR \\fIOUT\\fR "
                        "[\\fB\\-\\-area\\fR\\~\\fBwindow\\fR|\\fBdesktop\\fR|\\fIX,Y,WxH\\fR] "
                        "[\\fB\\-\\-seconds\\fR\\~\\fIN\\fR]\n"),
            std::string::npos)
      << source;
}

TEST(ManPage, RendersEveryPart) {
  ManualPage page = SamplePage();
  ManualPart commands = ManualPart::Of("Commands", {});
  commands.subsections.push_back(ManualPart::Of(
      "pack",
      {HelpBlock::Paragraph("Writes a self-contained project."),
       HelpBlock::Table({{"-o, --output OUT", "the file to write"}, {"INPUT", "a recording"}})},
      {"tool-cli pack INPUT -o OUT"}));
  page.sections = {ManualPart::Of("Description", {HelpBlock::Paragraph("Packs recordings.")}),
                   std::move(commands),
                   ManualPart::Of("Examples", {HelpBlock::Verbatim({"tool-cli pack a -o b"})})};
  const Rendered rendered = Render(page);
  EXPECT_EQ(rendered.warnings, "");
  // Section titles come out upper-case at the margin and the subsection is indented three spaces.
  // Table terms sit at seven and their text at fourteen, verbatim lines sit four deeper than
  // paragraphs, and the source appears in the footer.
  for (const char* expected :
       {"NAME\n       tool-cli - does things", "SYNOPSIS\n       tool-cli pack INPUT -o OUT",
        "DESCRIPTION\n       Packs recordings.", "COMMANDS\n   pack\n",
        "       -o, --output OUT\n              the file to write",
        "EXAMPLES\n           tool-cli pack a -o b", "Tool 1.2.3"}) {
    EXPECT_NE(rendered.text.find(expected), std::string::npos) << expected << "\n" << rendered.text;
  }
}

TEST(ManPage, HelpTextsCannotActAsRequests) {
  ManualPage page = SamplePage();
  // Each text begins with a control character or holds escape sequences; the page must show them
  // literally, and groff must not warn.
  page.sections = {ManualPart::Of(
      "Description",
      {HelpBlock::Paragraph(".SH INJECTED"), HelpBlock::Paragraph("'br and \\fBbold\\fR"),
       HelpBlock::Table({{".TH X", ".ig"}}), HelpBlock::Verbatim({".nf", "back\\slash"})})};
  const Rendered rendered = Render(page);
  EXPECT_EQ(rendered.warnings, "");
  for (const char* literal :
       {".SH INJECTED", "'br and \\fBbold\\fR", ".TH X", ".ig", ".nf", "back\\slash"}) {
    EXPECT_NE(rendered.text.find(literal), std::string::npos) << literal << "\n" << rendered.text;
  }
}

}  // namespace
}  // namespace tesselink
