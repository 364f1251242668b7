#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tesselink {

// Choices kept for the user from one run to the next, each a text under a key such as
// "capture/interval". The window keeps them in the user's configuration folder; tests keep them
// in memory. Reads and writes happen on one thread.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The text stored under `key`, or nothing.
  virtual std::optional<std::string> Read(std::string_view key) const = 0;
  virtual void Write(std::string_view key, std::string_view value) = 0;
};

// Settings that live as long as the object.
class MemorySettings final : public SettingsStore {
 public:
  std::optional<std::string> Read(std::string_view key) const override;
  void Write(std::string_view key, std::string_view value) override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Typed reads. A value that is missing, or that a person or an older version left in a form the
// program does not take (a word it does not know, a number out of range), gives `fallback`: a
// settings file never stops the program from starting.
bool ReadFlag(const SettingsStore& store, std::string_view key, bool fallback);
int ReadNumber(const SettingsStore& store, std::string_view key, int lowest, int highest,
               int fallback);
// One of `choices`, compared exactly.
std::string ReadChoice(const SettingsStore& store, std::string_view key,
                       std::span<const std::string_view> choices, std::string_view fallback);

void WriteFlag(SettingsStore& store, std::string_view key, bool value);
void WriteNumber(SettingsStore& store, std::string_view key, int value);

}  // namespace tesselink
