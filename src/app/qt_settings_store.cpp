/*
 * Keeps string settings in a per-user INI file through QSettings, converting keys and values
 * between UTF-8 and QString; a key that was never written reads back as no value rather than as an
 * empty string.
 */
#include "app/qt_settings_store.hpp"

namespace tesselink {
namespace {

// Uses the view's size rather than a terminator, since a string_view need not end in a null; it
// converts values as well as keys.
QString Key(std::string_view key) {
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("tesselink"),
                                            QStringLiteral("tesselink"))) {}

std::optional<std::string> QtSettingsStore::Read(std::string_view key) const {
  const QVariant value = settings_->value(Key(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view key, std::string_view value) {
  settings_->setValue(Key(key), Key(value));
}

std::string QtSettingsStore::FileName() const {
  return settings_->fileName().toStdString();
}

}  // namespace tesselink
