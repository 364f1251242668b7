#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "project/work_folder.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

using testing::TempDir;

std::string ErrorOf(const std::filesystem::path& folder) {
  try {
    PrepareWorkFolder(folder);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(WorkFolder, ApplicationTitleIsTheExecutableNameWithoutExtension) {
  EXPECT_EQ(ApplicationTitle("/usr/bin/tesselink-cli"), "tesselink-cli");
  EXPECT_EQ(ApplicationTitle("tesselink"), "tesselink");
  EXPECT_EQ(ApplicationTitle("C/tools/Tesselink.exe"), "Tesselink");
}

TEST(WorkFolder, PerUserFolderPrefersRuntimeDirThenTmpDir) {
  EXPECT_EQ(PerUserTemporaryFolder("/run/user/7", "/var/tmp"), "/run/user/7");
  EXPECT_EQ(PerUserTemporaryFolder("", "/var/tmp"), "/var/tmp");
  EXPECT_EQ(PerUserTemporaryFolder(nullptr, nullptr), "/tmp");
  EXPECT_EQ(PerUserTemporaryFolder(nullptr, ""), "/tmp");
}

TEST(WorkFolder, CreatedPrivateWithMissingParents) {
  TempDir dir;
  const auto folder = dir / "deeper" / "tesselink";
  PrepareWorkFolder(folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
  PrepareWorkFolder(folder);  // a second start finds it ready
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  PrepareWorkFolder(folder);
  EXPECT_EQ(ModeOf(folder), 0700u) << "a folder others could enter is narrowed";
}

TEST(WorkFolder, RefusesLinksFilesAndOtherUsersFolders) {
  TempDir dir;
  std::filesystem::create_directory(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "link");
  EXPECT_EQ(ErrorOf(dir / "link"), "Cannot use the working folder " + (dir / "link").string() +
                                       ": it is a symbolic link; remove it and try again");
  testing::WriteFileText(dir / "file", "");
  EXPECT_EQ(ErrorOf(dir / "file"), "Cannot use the working folder " + (dir / "file").string() +
                                       ": it is not a folder; remove it and try again");
  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  std::filesystem::create_directory(dir / "theirs");
  ASSERT_EQ(::chown((dir / "theirs").c_str(), 4242, 4242), 0);
  EXPECT_EQ(ErrorOf(dir / "theirs"),
            "Cannot use the working folder " + (dir / "theirs").string() +
                ": it belongs to another user; remove it or set TMPDIR to a folder of yours");
}

TEST(WorkFolder, ScopeCreatesAndRemovesTheTitledFolder) {
  TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  std::filesystem::path seen;
  {
    WorkFolderScope scope("tesselink-test");
    seen = scope.Path();
    EXPECT_EQ(seen, dir / "tesselink-test");
    testing::WriteFileText(seen / "Index.ini", "x");
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(std::filesystem::exists(seen));
  EXPECT_THROW(WorkFolderScope("../escape"), std::invalid_argument);
}

}  // namespace
}  // namespace tesselink
