/*
 * Tests three helpers for choosing folders and file names. XdgVideosFolder reads the videos folder
 * from a user-dirs.dirs file. FolderMemory gives each FileKind a start folder in a fixed order:
 * the last folder used, then the videos folder, then home, and it keeps the last folder in a
 * settings store so that a later FolderMemory on the same store sees it. ProposedFileName turns a
 * title into a usable file name.
 */
#include "editor/file_folders.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tesselink {
namespace {

TEST(FileFolders, TheVideosFolderIsReadAsTheDesktopWritesIt) {
  TempDir config;
  // A fixed path used only to expand $HOME; it is never created.
  const std::filesystem::path home = "/home/ada";
  const struct {
    const char* file;
    std::filesystem::path videos;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n", home / "Vidéos"},
      {"  XDG_VIDEOS_DIR=\"/srv/films\"\n", "/srv/films"},
      {"# XDG_VIDEOS_DIR=\"$HOME/Old\"\n", {}},
      {"XDG_VIDEOS_DIR=\"$HOME/\"\n", {}},  // switched off: the home folder itself
      {"XDG_VIDEOS_DIR=\"Videos\"\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // The same file is rewritten for each case.
    WriteFileText(config / "user-dirs.dirs", c.file);
    EXPECT_EQ(XdgVideosFolder(home, config.Path()), c.videos) << c.file;
  }
  // A config folder without the file gives an empty path.
  EXPECT_EQ(XdgVideosFolder(home, config / "missing"), std::filesystem::path());
}

TEST(FileFolders, EachKindStartsInItsLastFolderElseVideosElseHomeButNeverTheProgramFolder) {
  TempDir root;
  const UserFolders folders{root / "home", root / "home/Videos", root / "program"};
  for (const auto& folder : {folders.home, folders.videos, folders.programFolder}) {
    std::filesystem::create_directories(folder);
  }
  std::filesystem::create_directories(root / "projects");
  MemorySettings store;
  FolderMemory memory(store, folders);

  EXPECT_EQ(memory.StartFolder(FileKind::kProject), folders.videos) << "first run";
  // This kind starts in /usr/bin, not in the videos folder.
  EXPECT_EQ(memory.StartFolder(FileKind::kPictureEditor), "/usr/bin");

  // Only the folder of the chosen file is kept.
  memory.Remember(FileKind::kProject, root / "projects" / "demo.tln");
  EXPECT_EQ(memory.StartFolder(FileKind::kProject), root / "projects");
  EXPECT_EQ(memory.StartFolder(FileKind::kAnimation), folders.videos) << "each kind its own";
  // A fresh FolderMemory on the same store finds the folder, so the folder lives in the store.
  EXPECT_EQ(FolderMemory(store, folders).StartFolder(FileKind::kProject), root / "projects")
      << "the next run starts there too";

  // A file in the program's own folder is not kept as a start; the kind falls back to videos.
  memory.Remember(FileKind::kAnimation, folders.programFolder / "page.html");
  EXPECT_EQ(memory.StartFolder(FileKind::kAnimation), folders.videos)
      << "the program's own folder is never a start";

  // Once the remembered folder and the videos folder are both gone, the next fallback in line is
  // home.
  std::filesystem::remove_all(root / "projects");
  std::filesystem::remove_all(folders.videos);
  EXPECT_EQ(memory.StartFolder(FileKind::kProject), folders.home) << "gone folders are skipped";
}

TEST(FileFolders, ProposedNamesAreFileNames) {
  EXPECT_EQ(ProposedFileName("demo", ".tln"), "demo.tln");
  // A slash becomes a hyphen.
  EXPECT_EQ(ProposedFileName("Part 1/2", ".html"), "Part 1-2.html");
  // Leading dots and the trailing space are dropped.
  EXPECT_EQ(ProposedFileName("..hidden ", ".tln"), "hidden.tln");
  // A title that is blank after trimming gives "untitled".
  EXPECT_EQ(ProposedFileName(" ", ".html"), "untitled.html");
}

}  // namespace
}  // namespace tesselink
