/*
 * Reads a --help text back into its synopsis lines and a list of typed blocks. SplitBlocks first
 * cuts the text into runs of non-empty lines with trailing blanks dropped. ParseHelpText then
 * sorts each run in order: a leading "usage: " run becomes the synopses, a run indented by two or
 * more throughout is verbatim, a run that IsTable accepts becomes a table, and anything else is a
 * paragraph. The trimming helpers share kBlanks, so only spaces and tabs count as blanks.
 * OptionNames works on its own, on one table term at a time.
 */
#include "manual/help_text.hpp"

#include <algorithm>
#include <cctype>

namespace tesselink {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUsagePrefix = "usage: ";

std::string_view TrimRight(std::string_view text) {
  const auto end = text.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view text) {
  const auto start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool StartsWithBlank(std::string_view line) {
  return !line.empty() && kBlanks.find(line.front()) != std::string_view::npos;
}

std::size_t Indent(std::string_view line) {
  // An all-blank line gives npos here, which the min turns into the line's length.
  return std::min(line.find_first_not_of(kBlanks), line.size());
}

// The blocks of the text: runs of non-empty lines, without trailing blanks.
std::vector<std::vector<std::string_view>> SplitBlocks(std::string_view text) {
  // Starting with one empty block keeps blocks.back() valid for the first line.
  std::vector<std::vector<std::string_view>> blocks(1);
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = TrimRight(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty()) {
      blocks.back().push_back(line);
    } else if (!blocks.back().empty()) {
      // A second empty line in a row opens no further block, so runs of empty lines count as one
      // separator.
      blocks.emplace_back();
    }
  }
  // Drops the open block if nothing followed it, so an empty text gives no blocks at all.
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

void AppendWords(std::string& text, std::string_view words) {
  if (words.empty()) return;
  if (!text.empty()) text += ' ';
  text += words;
}

std::vector<std::string> ReadSynopses(const std::vector<std::string_view>& lines) {
  std::vector<std::string> synopses;
  // Relies on the first line starting with "usage: ", which ParseHelpText checks. The program is
  // the first word after the prefix: "usage: tl pack IN" gives "tl".
  const std::string_view first = TrimLeft(lines.front().substr(kUsagePrefix.size()));
  const std::string_view program = first.substr(0, first.find(' '));
  for (const std::string_view line : lines) {
    const std::string_view words = line.starts_with(kUsagePrefix)
                                       ? TrimLeft(line.substr(kUsagePrefix.size()))
                                       : TrimLeft(line);
    // With program "tl", the line "  tl unpack X" starts a second synopsis, while "    [--force]"
    // is appended to the one above.
    const bool another = line.starts_with(kUsagePrefix) || words == program ||
                         words.starts_with(std::string(program) + " ");
    if (another || synopses.empty()) {
      synopses.emplace_back(words);
    } else {
      AppendWords(synopses.back(), words);
    }
  }
  return synopses;
}

// Where the meaning starts on a row's first line: after the first run of two or more blanks
// that follows the term; npos when the term stands alone.
std::size_t MeaningStart(std::string_view line) {
  for (auto gap = line.find("  "); gap != std::string_view::npos; gap = line.find("  ", gap + 1)) {
    // Two blanks at the very start of the line are indentation, not the gap between a term and its
    // meaning.
    if (gap == 0) continue;
    const auto meaning = line.find_first_not_of(kBlanks, gap);
    // For "-o, --output PATH  Write to PATH" the first gap follows "PATH", and the meaning starts
    // at "Write".
    if (meaning != std::string_view::npos) return meaning;
  }
  return std::string_view::npos;
}

// A line that can only be a term: an option, a variable or a path, or names in capitals.
bool LooksLikeTerm(std::string_view line) {
  if (line.starts_with('-') || line.starts_with('$') || line.starts_with('/')) return true;
  // Holds for "DISPLAY" or "130", since neither has a lower-case letter.
  return std::none_of(line.begin(), line.end(),
                      [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

bool IsTable(const std::vector<std::string_view>& lines) {
  // Table rows must start at the margin, because ReadTable appends indented lines to the row above
  // it.
  if (StartsWithBlank(lines.front())) return false;
  if (MeaningStart(lines.front()) != std::string_view::npos) return true;
  return lines.size() > 1 && StartsWithBlank(lines[1]) && LooksLikeTerm(lines.front());
}

HelpBlock ReadTable(const std::vector<std::string_view>& lines) {
  HelpBlock block = HelpBlock::Table({});
  for (const std::string_view line : lines) {
    if (StartsWithBlank(line)) {
      // An indented line continues the previous row's meaning. IsTable has already made sure that
      // such a row exists.
      AppendWords(block.entries.back().text, TrimLeft(line));
      continue;
    }
    const std::size_t meaning = MeaningStart(line);
    if (meaning == std::string_view::npos) {
      block.entries.push_back({std::string(line), ""});
    } else {
      block.entries.push_back(
          {std::string(TrimRight(line.substr(0, meaning))), std::string(line.substr(meaning))});
    }
  }
  return block;
}

HelpBlock ReadVerbatim(const std::vector<std::string_view>& lines) {
  std::size_t indent = std::string_view::npos;
  // The common indent is the smallest one. With lines indented 4 and 6, the lines keep 0 and 2
  // blanks.
  for (const std::string_view line : lines) indent = std::min(indent, Indent(line));
  HelpBlock block = HelpBlock::Verbatim({});
  for (const std::string_view line : lines) block.lines.emplace_back(line.substr(indent));
  return block;
}

HelpBlock ReadParagraph(const std::vector<std::string_view>& lines) {
  HelpBlock block = HelpBlock::Paragraph("");
  // Each line is trimmed on the left and joined to the others by a single blank.
  for (const std::string_view line : lines) AppendWords(block.text, TrimLeft(line));
  return block;
}

}  // namespace

HelpBlock HelpBlock::Paragraph(std::string text) {
  HelpBlock block;
  block.text = std::move(text);
  return block;
}

HelpBlock HelpBlock::Table(std::vector<HelpEntry> entries) {
  HelpBlock block;
  block.kind = Kind::kTable;
  block.entries = std::move(entries);
  return block;
}

HelpBlock HelpBlock::Verbatim(std::vector<std::string> lines) {
  HelpBlock block;
  block.kind = Kind::kVerbatim;
  block.lines = std::move(lines);
  return block;
}

HelpText ParseHelpText(std::string_view text) {
  HelpText help;
  for (const auto& lines : SplitBlocks(text)) {
    // Synopses are taken only from the first block, and only when that block begins with "usage:
    // ".
    if (help.synopses.empty() && help.blocks.empty() && lines.front().starts_with(kUsagePrefix)) {
      help.synopses = ReadSynopses(lines);
    } else if (std::all_of(lines.begin(), lines.end(),
                           [](std::string_view line) { return Indent(line) >= 2; })) {
      help.blocks.push_back(ReadVerbatim(lines));
    } else if (IsTable(lines)) {
      help.blocks.push_back(ReadTable(lines));
    } else {
      help.blocks.push_back(ReadParagraph(lines));
    }
  }
  return help;
}

std::vector<std::string> OptionNames(std::string_view term) {
  std::vector<std::string> names;
  while (!term.empty()) {
    term = TrimLeft(term);
    // Terms are split at commas, spaces and tabs; words that do not start with a dash, such as
    // PATH, are skipped.
    const auto end = term.find_first_of(", \t");
    const std::string_view word = term.substr(0, end);
    // The value is cut off the name, so "--output=PATH" gives "--output".
    if (word.starts_with('-')) names.emplace_back(word.substr(0, word.find('=')));
    term = end == std::string_view::npos ? std::string_view() : term.substr(end + 1);
  }
  return names;
}

}  // namespace tesselink
