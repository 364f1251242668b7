#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
  struct Section {
    // Upper-cased key and value, the first of each key only, in the order read.
    std::vector<std::pair<std::string, std::string>> entries;
    // Key to entry, made once a section holds many keys, so that a hostile index of one
    // section with thousands of keys is read in linear time too.
    std::unordered_map<std::string, std::size_t> byKey;

    const std::string* Find(const std::string& key) const;
    void Add(std::string key, std::string_view value);
  };
  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> byName_;  // upper-cased name to section
};

// Reads an integer as the index reader does: optional sign and decimal digits that fit in
// 32 bits; anything else gives nothing.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace tesselink
