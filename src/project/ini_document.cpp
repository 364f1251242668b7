/*
 * Parses INI text once into sections held in a vector, with an upper-cased name index pointing
 * into it, and answers look-ups from those tables. Each section keeps its entries in reading order
 * and is searched in order until it grows past sixteen keys; from then on a hash index is kept
 * alongside. Trim and Upper are applied to every name on both the reading and the look-up sides,
 * so the two always agree.
 */
#include "project/ini_document.hpp"

#include <charconv>
#include <cstdint>

namespace tesselink {
namespace {

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Names match without regard to the case of ASCII letters.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Only an exact three-byte mark at the very start is skipped.
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());

  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // With no newline left, end is npos: the last line is the whole rest, and the text is emptied,
    // which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      // A section that comes again goes on where it stopped.
      const auto [found, added] =
          byName_.try_emplace(Upper(Trim(line.substr(1, line.size() - 2))), sections_.size());
      if (added) sections_.emplace_back();
      current = &sections_[found->second];
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    current->Add(Upper(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
  }
}

const std::string* IniDocument::Section::Find(const std::string& key) const {
  if (!byKey.empty()) {
    const auto found = byKey.find(key);
    // Once the index exists it holds every key, so no fallback scan is needed.
    return found == byKey.end() ? nullptr : &entries[found->second].second;
  }
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

void IniDocument::Section::Add(std::string key, std::string_view value) {
  constexpr std::size_t kSearchedInOrder = 16;
  if (Find(key) != nullptr) return;  // the first value of a key wins
  entries.emplace_back(std::move(key), std::string(value));
  // On the seventeenth entry the index is empty, so the loop indexes all seventeen. After that,
  // only the newly added entry is indexed.
  if (!byKey.empty() || entries.size() > kSearchedInOrder) {
    for (std::size_t i = byKey.empty() ? 0 : entries.size() - 1; i < entries.size(); ++i) {
      byKey.emplace(entries[i].first, i);
    }
  }
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  const auto found = byName_.find(Upper(name));
  return found == byName_.end() ? nullptr : &sections_[found->second];
}

bool IniDocument::HasSection(std::string_view section) const {
  const Section* found = FindSection(section);
  // A section header with no key lines under it counts as absent.
  return found != nullptr && !found->entries.empty();
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return std::nullopt;
  const std::string* value = found->Find(Upper(key));
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  // from_chars accepts a leading minus but not a plus, so a plus is stripped here. "+-5" is
  // refused so that it cannot pass as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters such as "12a" are refused, and so are empty text and a lone "+".
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace tesselink
