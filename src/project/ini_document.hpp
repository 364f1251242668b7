#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// A read-only INI text: sections of "name=value" lines, looked up without regard to letter
// case. Blanks around lines, names and values are dropped; lines starting with ";" are
// comments; key lines before the first section are ignored; a line is split at its first "=";
// a UTF-8 byte-order mark at the start is skipped. When a section or key appears twice, the
// first value wins.
class IniDocument {
 public:
  explicit IniDocument(std::string_view text);

  // True when the section holds at least one key line.
  bool HasSection(std::string_view section) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string key;  // upper-cased
    std::string value;
  };
  struct Section {
    std::string name;  // upper-cased
    std::vector<Entry> entries;
  };
  const Section* Find(std::string_view section) const;

  std::vector<Section> sections_;
};

// Reads an integer as the index reader does: optional sign and decimal digits that fit in
// 32 bits; anything else gives nothing.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace tesselink
