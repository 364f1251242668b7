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

  std::optional<std::string> current;  // upper-cased name of the section being read
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = Upper(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!current || equals == std::string_view::npos) continue;
    // emplace keeps the first value of a key that comes twice.
    values_.emplace(ValueKey(*current, Trim(line.substr(0, equals))),
                    std::string(Trim(line.substr(equals + 1))));
    sectionsWithKeys_.insert(*current);
  }
}

std::string IniDocument::ValueKey(std::string_view section, std::string_view key) {
  std::string joined = Upper(section);
  joined += '\n';
  joined += Upper(key);
  return joined;
}

bool IniDocument::HasSection(std::string_view section) const {
  return sectionsWithKeys_.contains(Upper(section));
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
  const auto found = values_.find(ValueKey(section, key));
  if (found == values_.end()) return std::nullopt;
  return found->second;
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
