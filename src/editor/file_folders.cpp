/*
 * Chooses the folder each file dialog opens in, and the file name a save dialog proposes.
 * UserFoldersFromEnvironment reads HOME, XDG_CONFIG_HOME and the desktop's user-dirs file to find
 * the videos folder. FolderMemory prefers the folder last stored under the kind's settings key,
 * then videos (/usr/bin for the picture editor), then home. Any folder that is not an existing
 * directory, or that is the program's own folder, is passed over.
 */
#include "editor/file_folders.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace tesselink {
namespace {

// Each kind has its own key; the last return is reached only by a value outside the enum.
std::string_view KeyOf(FileKind kind) {
  switch (kind) {
    case FileKind::kProject:
      return "folders/project";
    case FileKind::kAnimation:
      return "folders/animation";
    case FileKind::kPictureEditor:
      return "folders/pictureEditor";
  }
  return "folders/other";
}

// equivalent compares the folders on disk, so two spellings of one folder match; an error, such as
// a path that does not exist, reads as not the same.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

// The value of a line KEY="value" of user-dirs.dirs, without its quotes.
std::string QuotedValue(std::string_view line) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  if (open == std::string_view::npos || close == open) return {};
  return std::string(line.substr(open + 1, close - open - 1));
}

}  // namespace

std::filesystem::path XdgVideosFolder(const std::filesystem::path& home,
                                      const std::filesystem::path& configHome) {
  // A missing file leaves the stream failed, so nothing is read and the result is empty; when
  // several lines match, the last one wins.
  std::ifstream file(configHome / "user-dirs.dirs");
  std::string line;
  std::string value;
  while (std::getline(file, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // 15 is the length of "XDG_VIDEOS_DIR="; leading spaces and tabs are allowed.
    if (start == std::string::npos || line.compare(start, 15, "XDG_VIDEOS_DIR=") != 0) continue;
    value = QuotedValue(std::string_view(line).substr(start + 15));
  }
  std::filesystem::path folder;
  if (value.starts_with("$HOME/")) {
    folder = home / value.substr(6);
  } else if (value.starts_with("/")) {
    folder = value;
  } else {
    return {};
  }
  // "$HOME/" gives home/"" with a trailing separator, which only the second comparison matches to
  // home.
  if (folder.lexically_normal() == home.lexically_normal() ||
      (folder / "").lexically_normal() == (home / "").lexically_normal()) {
    return {};
  }
  return folder;
}

UserFolders UserFoldersFromEnvironment(const std::filesystem::path& programFolder) {
  UserFolders folders;
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the root folder.
  folders.home = home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is absolute.
  const std::filesystem::path configHome =
      config && *config == '/' ? std::filesystem::path(config) : folders.home / ".config";
  folders.videos = XdgVideosFolder(folders.home, configHome);
  folders.programFolder = programFolder;
  return folders;
}

FolderMemory::FolderMemory(SettingsStore& store, UserFolders folders)
    : store_(store), folders_(std::move(folders)) {}

bool FolderMemory::Usable(const std::filesystem::path& folder) const {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(folder, error) &&
         !SameFolder(folder, folders_.programFolder);
}

std::filesystem::path FolderMemory::StartFolder(FileKind kind) const {
  if (const std::optional<std::string> last = store_.Read(KeyOf(kind)); last && Usable(*last)) {
    return *last;
  }
  const std::filesystem::path fallback =
      kind == FileKind::kPictureEditor ? std::filesystem::path("/usr/bin") : folders_.videos;
  if (Usable(fallback)) return fallback;
  return folders_.home;
}

void FolderMemory::Remember(FileKind kind, const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  // A bare file name has no parent folder, and then the stored folder stays as it was.
  if (folder.empty()) return;
  store_.Write(KeyOf(kind), folder.string());
}

std::string ProposedFileName(std::string_view name, std::string_view extension) {
  std::string base;
  // Example: "../a/b " becomes "..-a-b ", then the leading dots and trailing spaces go, giving
  // "-a-b" plus the extension.
  for (const char c : name) base += (c == '/' || c == '\0') ? '-' : c;
  const std::size_t start = base.find_first_not_of(". ");
  base = start == std::string::npos ? std::string() : base.substr(start);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base.empty()) base = "untitled";
  return base + std::string(extension);
}

}  // namespace tesselink
