#pragma once

#include <QSettings>
#include <memory>

#include "model/settings_store.hpp"

namespace tesselink {

// The user's settings in the desktop's configuration folder: $XDG_CONFIG_HOME/tesselink/
// tesselink.ini (by default ~/.config/tesselink/tesselink.ini), an INI file. Each write
// reaches the file soon after and at the latest when the store goes.
class QtSettingsStore final : public SettingsStore {
 public:
  QtSettingsStore();
  std::optional<std::string> Read(std::string_view key) const override;
  void Write(std::string_view key, std::string_view value) override;
  // The file the settings live in.
  std::string FileName() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace tesselink
