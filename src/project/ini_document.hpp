#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tesselink {

// A read-only INI text: sections of "name=value" lines, looked up without regard to letter
// case. Blanks around lines, names and values are dropped; lines starting with ";" are
// comments; key lines before the first section are ignored; a line is split at its first "=";
// a UTF-8 byte-order mark at the start is skipped. When a section or key appears twice, the
// first value wins. Reading and every look-up take time in proportion to the text, so that a
// hostile index of many sections or keys costs no more than its length.
class IniDocument {
 public:
  explicit IniDocument(std::string_view text);

  // True when the section holds at least one key line.
  bool HasSection(std::string_view section) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

 private:
  // Upper-cased section name, a line feed (which no trimmed name holds), upper-cased key.
  static std::string ValueKey(std::string_view section, std::string_view key);

  std::unordered_map<std::string, std::string> values_;
  std::unordered_set<std::string> sectionsWithKeys_;  // upper-cased
};

// Reads an integer as the index reader does: optional sign and decimal digits that fit in
// 32 bits; anything else gives nothing.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace tesselink
