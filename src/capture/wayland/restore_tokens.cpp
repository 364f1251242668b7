/*
 * Keeps one restore token per source kind, as a one-line file "screen-cast-<kind>.token" in the
 * folder given at construction or else the user's configuration folder. Load and Save both check
 * the text with PrintableWord, so a file holding anything else reads as no token, and saving such
 * text deletes the file instead. Save writes a ".part" file with mode 0600 and renames it over the
 * old file.
 */
#include "capture/wayland/restore_tokens.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "model/unique_fd.hpp"

namespace tesselink {
namespace {

// A token is a short printable word; anything else in the file is not one.
constexpr std::size_t kMaxTokenLength = 4096;

// True only for 1 to 4096 characters, each from '!' to '~', so spaces, control characters and
// bytes above 126 all fail.
bool PrintableWord(const std::string& text) {
  return !text.empty() && text.size() <= kMaxTokenLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

}  // namespace

std::filesystem::path UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one falls through to the home
  // folder.
  if (config && *config == '/') return std::filesystem::path(config) / "tesselink";
  const char* home = std::getenv("HOME");
  std::string homeFolder = home && *home ? home : "";
  if (homeFolder.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
      homeFolder = entry->pw_dir;
  }
  // With no home folder from HOME or the password database, the path becomes "/.config/tesselink".
  return std::filesystem::path(homeFolder.empty() ? "/" : homeFolder) / ".config" / "tesselink";
}

RestoreTokens::RestoreTokens(std::filesystem::path folder)
    : folder_(folder.empty() ? UserConfigFolder() : std::move(folder)) {}

std::filesystem::path RestoreTokens::FileOf(std::string_view sourceKind) const {
  return folder_ / ("screen-cast-" + std::string(sourceKind) + ".token");
}

std::string RestoreTokens::Load(std::string_view sourceKind) const {
  std::ifstream in(FileOf(sourceKind));
  std::string token;
  // Only the first line is read.
  if (!in || !std::getline(in, token) || !PrintableWord(token)) return {};
  return token;
}

void RestoreTokens::Save(std::string_view sourceKind, const std::string& token) const {
  const std::filesystem::path file = FileOf(sourceKind);
  std::error_code error;
  if (!PrintableWord(token)) {
    std::filesystem::remove(file, error);
    return;
  }
  std::filesystem::create_directories(folder_, error);
  // Without the folder no token can be kept, so the old file is left as it was.
  if (error) return;
  // Written beside the old one and renamed over it, so that a reader never sees half a token.
  const std::filesystem::path part = file.string() + ".part";
  {
    const UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return;
    const std::string line = token + "\n";
    if (::write(fd.Get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::filesystem::remove(part, error);
      return;
    }
  }
  std::filesystem::rename(part, file, error);
  if (error) std::filesystem::remove(part, error);
}

}  // namespace tesselink
