#include "project/ini_document.hpp"

#include <algorithm>
#include <cctype>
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

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());

  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = Upper(Trim(line.substr(1, line.size() - 2)));
      auto found = std::find_if(sections_.begin(), sections_.end(),
                                [&](const Section& s) { return s.name == name; });
      if (found == sections_.end()) {
        sections_.push_back(Section{name, {}});
        current = &sections_.back();
      } else {
        current = &*found;
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    std::string key = Upper(Trim(line.substr(0, equals)));
    const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                   [&](const Entry& e) { return e.key == key; });
    if (!known)
      current->entries.push_back(Entry{std::move(key), std::string(Trim(line.substr(equals + 1)))});
  }
}

const IniDocument::Section* IniDocument::Find(std::string_view section) const {
  const std::string name = Upper(section);
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [&](const Section& s) { return s.name == name; });
  return found == sections_.end() ? nullptr : &*found;
}

bool IniDocument::HasSection(std::string_view section) const {
  const Section* found = Find(section);
  return found != nullptr && !found->entries.empty();
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
  const Section* found = Find(section);
  if (found == nullptr) return std::nullopt;
  const std::string wanted = Upper(key);
  for (const Entry& entry : found->entries) {
    if (entry.key == wanted) return entry.value;
  }
  return std::nullopt;
}

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace tesselink
