#include "manual/man_page.hpp"

#include <cctype>
#include <string_view>

namespace tesselink {
namespace {

constexpr std::string_view kOpeners = "[({|\"'";

// A word that starts with a dash is an option (or a negative number): its dashes are minus
// signs, which man renders as the character a user can type, not as typographic hyphens.
std::string EscapeText(std::string_view text) {
  std::string out;
  bool wordStart = true;
  bool optionWord = false;
  for (const char c : text) {
    if (c == ' ') {
      wordStart = true;
      optionWord = false;
    } else if (wordStart && kOpeners.find(c) == std::string_view::npos) {
      wordStart = false;
      optionWord = c == '-';
    }
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && optionWord) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A line that starts with a dot or an apostrophe would be read as a request.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string Escaped(std::string_view word) {
  std::string out;
  for (const char c : word) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// One word of a command line: options and literal words in bold, the names of values (they
// start with a capital: INPUT, PAGE.html, X,Y,WxH) and paths in italics, "..." as it is.
std::string FormatAtom(std::string_view atom) {
  if (atom.empty()) return {};
  if (atom.front() == '-') {
    const auto equals = atom.find('=');
    if (equals != std::string_view::npos) {
      return "\\fB" + Escaped(atom.substr(0, equals)) +
             "\\fR=" + FormatAtom(atom.substr(equals + 1));
    }
    return "\\fB" + Escaped(atom) + "\\fR";
  }
  // Names of values, and paths.
  if (std::isupper(static_cast<unsigned char>(atom.front())) || atom.front() == '/' ||
      atom.front() == '$') {
    return "\\fI" + Escaped(atom) + "\\fR";
  }
  if (std::isalnum(static_cast<unsigned char>(atom.front())))
    return "\\fB" + Escaped(atom) + "\\fR";
  return Escaped(atom);
}

// A command line or a table term: brackets, bars, blanks and the commas between names
// ("-o, --output") stay plain; a comma inside a word (X,Y,WxH) belongs to it.
std::string FormatCommandLine(std::string_view line) {
  constexpr std::string_view kSeparators = " []|(){}";
  std::string out;
  int depth = 0;
  while (!line.empty()) {
    const auto end = line.find_first_of(kSeparators);
    if (end == 0) {
      const char c = line.front();
      depth += c == '[' ? 1 : c == ']' && depth > 0 ? -1 : 0;
      // An option stays on one line with its value: no break inside brackets.
      out += c == ' ' && depth > 0 ? std::string("\\~") : std::string(1, c);
      line.remove_prefix(1);
      continue;
    }
    std::string_view atom = line.substr(0, end);
    line.remove_prefix(atom.size());
    const auto last = atom.find_last_not_of(',');
    const std::string_view commas = atom.substr(last + 1);
    out += FormatAtom(atom.substr(0, last + 1));
    out += commas;
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : EscapeText(text)) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
  return out + "\"";
}

void WriteSynopses(std::string& out, const std::vector<std::string>& synopses) {
  if (synopses.empty()) return;
  // A hanging indent: a synopsis that wraps continues under its first option.
  out += ".PP\n.in +4n\n";
  for (std::size_t i = 0; i < synopses.size(); ++i) {
    if (i > 0) out += ".br\n";
    out += ".ti -4n\n" + FormatCommandLine(synopses[i]) + "\n";
  }
  out += ".in -4n\n";
}

void WriteBlocks(std::string& out, const std::vector<HelpBlock>& blocks) {
  for (const HelpBlock& block : blocks) {
    switch (block.kind) {
      case HelpBlock::Kind::kParagraph:
        out += ".PP\n" + EscapeText(block.text) + "\n";
        break;
      case HelpBlock::Kind::kTable:
        for (const HelpEntry& entry : block.entries) {
          out += ".TP\n" + FormatCommandLine(entry.term) + "\n";
          if (!entry.text.empty()) out += EscapeText(entry.text) + "\n";
        }
        break;
      case HelpBlock::Kind::kVerbatim:
        out += ".PP\n.RS 4\n.nf\n";
        for (const std::string& line : block.lines) out += EscapeText(line) + "\n";
        out += ".fi\n.RE\n";
        break;
    }
  }
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ManualPart ManualPart::Of(std::string heading, std::vector<HelpBlock> blocks,
                          std::vector<std::string> synopses) {
  ManualPart part;
  part.heading = std::move(heading);
  part.synopses = std::move(synopses);
  part.blocks = std::move(blocks);
  return part;
}

std::string ManPageSource(const ManualPage& page) {
  std::string out = ".TH " + Escaped(UpperCase(page.name)) + " 1 " + Quoted(page.date) + " " +
                    Quoted(page.source) + " \"User Commands\"\n";
  // Left-aligned, unhyphenated: option names must not be split at a line's end.
  out += ".ad l\n.nh\n";
  out += ".SH NAME\n" + Escaped(page.name) + " \\- " + EscapeText(page.summary) + "\n";
  out += ".SH SYNOPSIS\n";
  WriteSynopses(out, page.synopses);
  for (const ManualPart& section : page.sections) {
    out += ".SH " + Quoted(UpperCase(section.heading)) + "\n";
    WriteSynopses(out, section.synopses);
    WriteBlocks(out, section.blocks);
    for (const ManualPart& subsection : section.subsections) {
      out += ".SS " + Quoted(subsection.heading) + "\n";
      WriteSynopses(out, subsection.synopses);
      WriteBlocks(out, subsection.blocks);
    }
  }
  return out;
}

}  // namespace tesselink
