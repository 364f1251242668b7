/*
 * Checks how a run names, protects and removes its private working folder, and how later runs
 * clear folders left by runs that died. The per-user base folder is chosen from the runtime
 * folder, then the temporary folder, then /tmp. ChildRun keeps a folder alive in another process
 * so a test can kill it without any cleanup running. The tests also plant look-alike folders
 * beside the real ones and check that each is left alone. A fresh TempDir serves as the base in
 * each test, except the last one, which points the runtime folder at it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "project/work_folder.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr const char* kTitle = "tesselink-test";

// lstat does not follow links, so a link reports its own mode. Masking with 07777 keeps the
// permission, setuid, setgid and sticky bits, so 0700 means owner access and nothing else.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// A run of the program in a child process that makes its working folder, says where, and
// waits to be killed.
class ChildRun {
 public:
  // The child never leaves the pause loop and dies from SIGKILL, so no destructor runs and its
  // folder stays behind with its lock, as it would after a crash.
  explicit ChildRun(const std::filesystem::path& base) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      PrivateWorkFolder folder(kTitle, base);
      const std::string path = folder.Path().string() + "\n";
      // If the write fails the child exits, the parent reads end of file, and Path() comes back
      // empty.
      if (::write(fds[1], path.data(), path.size()) < 0) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char buffer[4096];
    std::string text;
    ssize_t n = 0;
    // A read may return part of the line, so reading goes on until a newline arrives or the pipe
    // closes.
    while (text.find('\n') == std::string::npos &&
           (n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    path_ = text.substr(0, text.find('\n'));
  }
  ~ChildRun() { Kill(); }

  const std::filesystem::path& Path() const { return path_; }
  // Kill can be called more than once: after the child is reaped pid_ becomes -1, and a failed
  // fork also leaves it non-positive.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::filesystem::path path_;
};

// Folders and the extension are both dropped. The last case shows that a path with forward slashes
// and an ".exe" name is handled too.
TEST(WorkFolder, ApplicationTitleIsTheExecutableNameWithoutExtension) {
  EXPECT_EQ(ApplicationTitle("/usr/bin/tesselink-cli"), "tesselink-cli");
  EXPECT_EQ(ApplicationTitle("tesselink"), "tesselink");
  EXPECT_EQ(ApplicationTitle("C/tools/Tesselink.exe"), "Tesselink");
}

// The first non-empty value wins. A null pointer and an empty string both count as unset and fall
// through to /tmp.
TEST(WorkFolder, PerUserFolderPrefersRuntimeDirThenTmpDir) {
  EXPECT_EQ(PerUserTemporaryFolder("/run/user/7", "/var/tmp"), "/run/user/7");
  EXPECT_EQ(PerUserTemporaryFolder("", "/var/tmp"), "/var/tmp");
  EXPECT_EQ(PerUserTemporaryFolder(nullptr, nullptr), "/tmp");
  EXPECT_EQ(PerUserTemporaryFolder(nullptr, ""), "/tmp");
}

TEST(WorkFolder, EveryRunGetsAPrivateFolderAndRemovesOnlyThat) {
  TempDir base;
  // What a user keeps there, under the name the folder used to have, is none of ours.
  std::filesystem::create_directory(base / kTitle);
  WriteFileText(base / kTitle / "notes.txt", "mine");
  WriteFileText(base / "tesselink-test-keep.txt", "mine too");

  std::filesystem::path first;
  std::filesystem::path second;
  {
    const PrivateWorkFolder a(kTitle, base.Path());
    const PrivateWorkFolder b(kTitle, base.Path());
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    for (const auto& folder : {first, second}) {
      EXPECT_EQ(folder.parent_path(), base.Path());
      EXPECT_TRUE(folder.filename().string().starts_with("tesselink-test-")) << folder;
      // The name is the title followed by seven characters: a hyphen and a six-character suffix.
      EXPECT_EQ(folder.filename().string().size(), std::string(kTitle).size() + 7) << folder;
      EXPECT_TRUE(std::filesystem::is_directory(folder));
      EXPECT_EQ(ModeOf(folder), 0700u);
    }
    // A file left inside the folder must not stop its removal when the object is destroyed.
    WriteFileText(first / "CurPic3.bmp", "scratch");
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(ReadFileText(base / kTitle / "notes.txt"), "mine");
  EXPECT_EQ(ReadFileText(base / "tesselink-test-keep.txt"), "mine too");
  // A title holding a path part, or an empty title, is refused with std::invalid_argument.
  EXPECT_THROW(PrivateWorkFolder("../escape", base.Path()), std::invalid_argument);
  EXPECT_THROW(PrivateWorkFolder("", base.Path()), std::invalid_argument);
}

TEST(WorkFolder, FoldersOfKilledRunsGoAndLiveOnesStay) {
  TempDir base;
  ChildRun killed(base.Path());
  ChildRun alive(base.Path());
  ASSERT_TRUE(std::filesystem::is_directory(killed.Path()));
  ASSERT_TRUE(std::filesystem::is_directory(alive.Path()));
  WriteFileText(killed.Path() / "Im1.png", "left behind");
  killed.Kill();

  // Look-alikes that no run of ours made: no lock file, a link, another title.
  std::filesystem::create_directory(base / "tesselink-test-nolock");
  WriteFileText(base / "tesselink-test-nolock" / "x", "x");
  std::filesystem::create_directory(base / "elsewhere");
  WriteFileText(base / "elsewhere" / kWorkFolderLockName, "");
  std::filesystem::create_directory_symlink(base / "elsewhere", base / "tesselink-test-linked");
  std::filesystem::create_directory(base / "tesselink-other-abcdef");
  WriteFileText(base / "tesselink-other-abcdef" / kWorkFolderLockName, "");

  // Only the killed run's folder counts. The live run's folder, the folder without a lock, the
  // link and the folder with another title all stay.
  EXPECT_EQ(RemoveAbandonedWorkFolders(kTitle, base.Path()), 1u);
  EXPECT_FALSE(std::filesystem::exists(killed.Path()));
  EXPECT_TRUE(std::filesystem::is_directory(alive.Path())) << "a live run keeps its folder";
  EXPECT_TRUE(std::filesystem::exists(base / "tesselink-test-nolock" / "x"));
  EXPECT_TRUE(std::filesystem::exists(base / "elsewhere" / kWorkFolderLockName));
  EXPECT_TRUE(std::filesystem::is_symlink(base / "tesselink-test-linked"));
  EXPECT_TRUE(std::filesystem::exists(base / "tesselink-other-abcdef"));

  // A new run sweeps too: once the other run is killed, its folder goes when the next starts.
  alive.Kill();
  // Making a new folder also sweeps abandoned ones, so the folder of the run just killed is gone
  // by the next line.
  const PrivateWorkFolder next(kTitle, base.Path());
  EXPECT_FALSE(std::filesystem::exists(alive.Path()));
  EXPECT_TRUE(std::filesystem::is_directory(next.Path()));
}

TEST(WorkFolder, MadeInThePerUserFolderByDefault) {
  TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  std::filesystem::path seen;
  {
    const PrivateWorkFolder folder(kTitle);
    seen = folder.Path();
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(seen.parent_path(), dir.Path());
  EXPECT_FALSE(std::filesystem::exists(seen));
}

}  // namespace
}  // namespace tesselink
