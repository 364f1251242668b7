#include "project/work_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "model/file_io.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kRandomPart = "XXXXXX";

void CheckTitle(std::string_view title) {
  if (title.empty() || title.find('/') != std::string_view::npos || title == "." || title == "..") {
    throw std::invalid_argument("Bad application title for the working folder: \"" +
                                std::string(title) + "\"");
  }
}

// mkdtemp fills the X's with letters and digits.
bool IsWorkFolderNameOf(const std::string& name, std::string_view title) {
  if (name.size() != title.size() + 1 + kRandomPart.size() || !name.starts_with(title) ||
      name[title.size()] != '-') {
    return false;
  }
  for (std::size_t i = title.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}

// Whether the lock file in `folder` is still the file that `fd` has open: a folder removed and
// made again under the same name in between would hold another one.
bool SameLockFile(const std::filesystem::path& folder, int fd) {
  struct stat byName {};
  struct stat byFd {};
  const std::filesystem::path lock = folder / kWorkFolderLockName;
  return ::lstat(lock.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

}  // namespace

std::string ApplicationTitle(std::string_view executablePath) {
  return std::filesystem::path(executablePath).stem().string();
}

std::filesystem::path PerUserTemporaryFolder(const char* xdgRuntimeDir, const char* tmpDir) {
  if (xdgRuntimeDir != nullptr && *xdgRuntimeDir != '\0') return xdgRuntimeDir;
  if (tmpDir != nullptr && *tmpDir != '\0') return tmpDir;
  return "/tmp";
}

std::filesystem::path PerUserTemporaryFolder() {
  return PerUserTemporaryFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"));
}

PrivateWorkFolder::PrivateWorkFolder(std::string_view applicationTitle)
    : PrivateWorkFolder(applicationTitle, PerUserTemporaryFolder()) {}

PrivateWorkFolder::PrivateWorkFolder(std::string_view applicationTitle,
                                     const std::filesystem::path& base) {
  CheckTitle(applicationTitle);
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (ec)
    throw FileError("Cannot create the temporary folder " + base.string() + ": " + ec.message());
  RemoveAbandonedWorkFolders(applicationTitle, base);

  // A run that sweeps at this very moment may take a folder whose lock is not yet held for an
  // abandoned one and remove it; such a folder is noticed and another one made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = (base / applicationTitle).string();
    pattern += '-';
    pattern += kRandomPart;
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw FileError("Cannot create a working folder in " + base.string() + ": " +
                      std::strerror(errno));
    }
    const std::filesystem::path folder = pattern;
    UniqueFd lock(::open((folder / kWorkFolderLockName).c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock && ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0 && SameLockFile(folder, lock.Get())) {
      path_ = folder;
      lock_ = std::move(lock);
      return;
    }
  }
  throw FileError("Cannot create a working folder in " + base.string() +
                  ": other runs keep removing it");
}

PrivateWorkFolder::~PrivateWorkFolder() {
  // Removed while the lock is held, so that no other run takes the folder meanwhile.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  lock_ = UniqueFd();
}

std::size_t RemoveAbandonedWorkFolders(std::string_view applicationTitle,
                                       const std::filesystem::path& base) noexcept {
  std::size_t removed = 0;
  try {
    CheckTitle(applicationTitle);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
      const std::filesystem::path& folder = entry.path();
      if (!IsWorkFolderNameOf(folder.filename().string(), applicationTitle)) continue;
      // lstat: a symbolic link under such a name is nothing of ours.
      struct stat status {};
      if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
          status.st_uid != ::geteuid()) {
        continue;
      }
      const UniqueFd lock(
          ::open((folder / kWorkFolderLockName).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
      if (!lock || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0 ||
          !SameLockFile(folder, lock.Get())) {
        continue;  // in use, or not made by a run of ours
      }
      std::error_code ignored;
      if (std::filesystem::remove_all(folder, ignored) > 0) ++removed;
    }
  } catch (...) {
  }
  return removed;
}

}  // namespace tesselink
