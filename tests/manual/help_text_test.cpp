/*
 * Checks ParseHelpText, which splits plain help text into usage synopses and paragraph, table and
 * verbatim blocks, and OptionNames, which pulls option names out of a table term. PrintTo is
 * defined in tesselink, beside HelpBlock, so that gtest finds it when it prints a failed
 * comparison of blocks.
 */
#include "manual/help_text.hpp"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

using Kind = HelpBlock::Kind;

}  // namespace

// Readable failures.
void PrintTo(const HelpBlock& block, std::ostream* out) {
  *out << "{kind " << static_cast<int>(block.kind) << " \"" << block.text << "\"";
  // Entries print as [term|text] and verbatim lines as <line>, so a failure shows which part
  // differs.
  for (const HelpEntry& entry : block.entries)
    *out << " [" << entry.term << "|" << entry.text << "]";
  for (const std::string& line : block.lines) *out << " <" << line << ">";
  *out << "}";
}

namespace {

TEST(HelpText, ReadsSynopsesParagraphsTablesAndVerbatimLines) {
  const HelpText help = ParseHelpText(
      "usage: tool record -o OUT [--area A]\n"
      "                   [--seconds N]   \n"
      "       tool --help | --version\n"
      "\n"
      "Records the screen into a\n"
      "  recording.\n"
      "\n"
      "-o, --output PATH  where to write;\n"
      "                   missing folders are made\n"
      "--area A           window or desktop\n"
      "--a-very-long-option-name VALUE\n"
      "                   its meaning below\n"
      "\n"
      "\n"
      "    tool record -o x.tln\n"
      "      --seconds 5\n"
      "\n"
      "KEY is one of F1 ... F12.\n");
  // The deeper-indented second line joins the first synopsis without its trailing spaces. The
  // third line, indented only as far as the command, starts a synopsis of its own.
  EXPECT_EQ(help.synopses, (std::vector<std::string>{"tool record -o OUT [--area A] [--seconds N]",
                                                     "tool --help | --version"}));
  // Wrapped lines join with one space. A term, a run of spaces and a text make a table row, and
  // deeper-indented lines continue that text. An overlong term takes its text from the next line.
  // Verbatim lines lose the first line's four spaces of indentation but keep the rest.
  EXPECT_EQ(help.blocks,
            (std::vector<HelpBlock>{
                HelpBlock::Paragraph("Records the screen into a recording."),
                HelpBlock::Table({{"-o, --output PATH", "where to write; missing folders are made"},
                                  {"--area A", "window or desktop"},
                                  {"--a-very-long-option-name VALUE", "its meaning below"}}),
                HelpBlock::Verbatim({"tool record -o x.tln", "  --seconds 5"}),
                HelpBlock::Paragraph("KEY is one of F1 ... F12."),
            }));
}

TEST(HelpText, TextWithoutSynopsisOrTableIsParagraphs) {
  const struct {
    const char* text;
    std::vector<Kind> kinds;
  } cases[] = {
      {"", {}},
      {"\n\n", {}},
      {"One line.", {Kind::kParagraph}},
      // A usage line after the first block is text, not a synopsis.
      {"Intro.\n\nusage: later", {Kind::kParagraph, Kind::kParagraph}},
      {"TERM  meaning\nOTHER  more", {Kind::kTable}},
      {"  indented\n  lines", {Kind::kVerbatim}},
  };
  for (const auto& c : cases) {
    const HelpText help = ParseHelpText(c.text);
    std::vector<Kind> kinds;
    for (const HelpBlock& block : help.blocks) kinds.push_back(block.kind);
    EXPECT_EQ(kinds, c.kinds) << c.text;
    EXPECT_TRUE(help.synopses.empty()) << c.text;
  }
}

TEST(HelpText, OptionNamesOfATerm) {
  const struct {
    const char* term;
    std::vector<std::string> names;
  } cases[] = {
      {"-o, --output PATH", {"-o", "--output"}},
      {"--no-chapters", {"--no-chapters"}},
      {"--speed=S", {"--speed"}},
      {"INPUT", {}},
      {"-h, --help", {"-h", "--help"}},
  };
  // Names are the comma-separated parts that begin with a dash, cut at a space or '='; a term
  // without a dash gives none.
  for (const auto& c : cases) EXPECT_EQ(OptionNames(c.term), c.names) << c.term;
}

}  // namespace
}  // namespace tesselink
