#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// One row of a table of terms: an option with its value ("-o, --output PATH"), a variable
// ("DISPLAY"), a status ("130"), and what it means.
struct HelpEntry {
  std::string term;
  std::string text;

  bool operator==(const HelpEntry&) const = default;
};

// One piece of a help text between empty lines.
struct HelpBlock {
  enum class Kind {
    kParagraph,  // running text, its lines joined by blanks
    kTable,      // rows of terms and their meanings
    kVerbatim,   // lines shown as they are (examples)
  };
  Kind kind = Kind::kParagraph;
  std::string text;                // kParagraph
  std::vector<HelpEntry> entries;  // kTable
  std::vector<std::string> lines;  // kVerbatim, without their common indent

  static HelpBlock Paragraph(std::string text);
  static HelpBlock Table(std::vector<HelpEntry> entries);
  static HelpBlock Verbatim(std::vector<std::string> lines);
  bool operator==(const HelpBlock&) const = default;
};

// A help text as the programs print it for --help, read back into its parts so that the manual
// pages and the shell completion are written from the very text that --help shows.
struct HelpText {
  // "tesselink-cli pack INPUT -o OUTPUT [--duration MS]": the "usage:" lines, with the lines
  // that continue one joined to it.
  std::vector<std::string> synopses;
  std::vector<HelpBlock> blocks;
};

// Reads a help text laid out by these rules, the rules every command's usage text follows:
// - blocks are separated by empty lines;
// - the first block may be the synopsis: "usage: PROGRAM ...", continued on lines that start
//   with blanks; a continued line that starts with PROGRAM is a second synopsis;
// - a block whose first line starts with a term, then two or more blanks, then its meaning, is
//   a table: each line that starts without a blank begins a row, lines that start with blanks
//   continue the meaning of the row above (a term too long for its column, when it is an
//   option, a $variable, a path or names in capitals, stands alone on its line, its meaning
//   on the indented lines below);
// - a block whose lines all start with two or more blanks is shown verbatim;
// - any other block is a paragraph.
// Never fails: any text has a reading; trailing blanks are dropped.
HelpText ParseHelpText(std::string_view text);

// The option names of a table term: "-o, --output PATH" gives "-o" and "--output".
std::vector<std::string> OptionNames(std::string_view term);

}  // namespace tesselink
