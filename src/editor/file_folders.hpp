#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/settings_store.hpp"

namespace tesselink {

// The kinds of file the window asks for; each remembers its own folder.
enum class FileKind {
  kProject,        // projects opened and saved
  kAnimation,      // generated web pages
  kPictureEditor,  // the program that "Edit picture with..." starts
};

// The folders a file dialog may start in besides the remembered ones.
struct UserFolders {
  std::filesystem::path home;
  // The desktop's folder for videos (XDG_VIDEOS_DIR); empty when there is none.
  std::filesystem::path videos;
  // Where the program itself lies: read-only once installed, so no dialog starts there.
  std::filesystem::path programFolder;
};

// The user's videos folder as the desktop names it in `configHome`/user-dirs.dirs
// (XDG_VIDEOS_DIR="$HOME/Videos"), or empty when the file names none, or names the home folder
// itself (the desktop's way of switching a folder off). A path that is neither absolute nor
// relative to $HOME is ignored, as the desktop ignores it.
std::filesystem::path XdgVideosFolder(const std::filesystem::path& home,
                                      const std::filesystem::path& configHome);

// The folders of the user running the program, from HOME and XDG_CONFIG_HOME (else
// HOME/.config).
UserFolders UserFoldersFromEnvironment(const std::filesystem::path& programFolder);

// Where each kind of file dialog starts: the folder last used for that kind of file (kept across
// runs in `store`) while it still exists; else the videos folder when it exists (for a program,
// /usr/bin); else home. Never the program's own folder.
class FolderMemory {
 public:
  FolderMemory(SettingsStore& store, UserFolders folders);

  std::filesystem::path StartFolder(FileKind kind) const;
  // The user chose `file` in a dialog for `kind`: its folder is where the next one starts.
  void Remember(FileKind kind, const std::filesystem::path& file);

 private:
  bool Usable(const std::filesystem::path& folder) const;

  SettingsStore& store_;
  UserFolders folders_;
};

// The name a save dialog proposes: `name` (a project's or the animation's title) with
// `extension`, made fit for a file name (no folder separators, no leading dot); "untitled" when
// nothing is left of it.
std::string ProposedFileName(std::string_view name, std::string_view extension);

}  // namespace tesselink
