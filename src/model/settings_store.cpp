/*
 * Implements an in-memory SettingsStore and typed helpers that parse stored text, giving the
 * fallback for missing or unparsable values. Flags are written as "true" or "false" and numbers as
 * decimal text, the same forms the readers accept.
 */
#include "model/settings_store.hpp"

#include <algorithm>
#include <charconv>

namespace tesselink {

std::optional<std::string> MemorySettings::Read(std::string_view key) const {
  // The std::less<> comparator lets find take the string_view without building a string.
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void MemorySettings::Write(std::string_view key, std::string_view value) {
  // An existing key is overwritten.
  values_.insert_or_assign(std::string(key), std::string(value));
}

bool ReadFlag(const SettingsStore& store, std::string_view key, bool fallback) {
  const std::optional<std::string> text = store.Read(key);
  // Only these exact lowercase words count; "True" or "1" give the fallback.
  if (text == "true") return true;
  if (text == "false") return false;
  return fallback;
}

int ReadNumber(const SettingsStore& store, std::string_view key, int lowest, int highest,
               int fallback) {
  const std::optional<std::string> text = store.Read(key);
  if (!text) return fallback;
  int value = 0;
  const char* end = text->data() + text->size();
  // from_chars takes no leading spaces or '+', and the stop test requires the whole text to be a
  // number, so "12px" or a value beyond int gives the fallback; with a range 1 to 10, "0" does
  // too.
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end || value < lowest || value > highest) return fallback;
  return value;
}

std::string ReadChoice(const SettingsStore& store, std::string_view key,
                       std::span<const std::string_view> choices, std::string_view fallback) {
  const std::optional<std::string> text = store.Read(key);
  // Stored text not found among `choices` gives `fallback`, which need not be one of them.
  if (text && std::find(choices.begin(), choices.end(), *text) != choices.end()) return *text;
  return std::string(fallback);
}

void WriteFlag(SettingsStore& store, std::string_view key, bool value) {
  store.Write(key, value ? "true" : "false");
}

void WriteNumber(SettingsStore& store, std::string_view key, int value) {
  store.Write(key, std::to_string(value));
}

}  // namespace tesselink
