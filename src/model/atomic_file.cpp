#include "model/atomic_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "model/file_io.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kTemporaryMark = ".part-";
constexpr std::size_t kTemporaryLetters = 10;
constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what,
                       const std::string& reason) {
  throw FileError("Cannot " + what + " " + file.string() + ": " + reason);
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int error) {
  Fail(file, what, std::strerror(error));
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::size_t LongestFileName(const std::filesystem::path& folder) {
  // The folder may not exist yet: the file system of the nearest one that does decides.
  std::filesystem::path existing = folder.empty() ? std::filesystem::path(".") : folder;
  for (;;) {
    errno = 0;
    const long longest = ::pathconf(existing.c_str(), _PC_NAME_MAX);
    if (longest > 0) return static_cast<std::size_t>(longest);
    if (errno != ENOENT && errno != ENOTDIR) break;
    const std::filesystem::path parent = existing.parent_path();
    if (parent.empty() || parent == existing) break;
    existing = parent;
  }
  return kUsualLongestFileName;
}

void CheckFileNameLength(const std::filesystem::path& file) {
  const std::size_t length = file.filename().string().size();
  const std::size_t longest = LongestFileName(FolderOf(file));
  if (length > longest) {
    Fail(file, "write",
         "the name is " + std::to_string(length) + " bytes long, more than the " +
             std::to_string(longest) + " bytes a file name may have there");
  }
}

namespace {

// The temporary name begins with as much of the target's name as leaves room for the mark and
// the letters, cut between two characters, so that a target whose name has the longest length
// the folder allows still gets one.
std::string TemporaryStem(const std::string& targetName, std::size_t nameMax) {
  const std::size_t room = nameMax - std::min(nameMax, kTemporaryMark.size() + kTemporaryLetters);
  if (targetName.size() <= room) return targetName;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(targetName[cut]) & 0xC0) == 0x80) --cut;
  return targetName.substr(0, cut);
}

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::size_t nameMax) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = TemporaryStem(target.filename().string(), nameMax);
  name += kTemporaryMark;
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
    name += kLetters[random() % (sizeof kLetters - 1)];
  }
  return target.parent_path() / name;
}

bool IsTemporaryNameOf(const std::string& name, const std::string& targetName,
                       std::size_t nameMax) {
  const std::string stem = TemporaryStem(targetName, nameMax);
  if (name.size() != stem.size() + kTemporaryMark.size() + kTemporaryLetters ||
      !name.starts_with(stem) ||
      name.compare(stem.size(), kTemporaryMark.size(), kTemporaryMark) != 0) {
    return false;
  }
  return name.find_first_not_of(kLetters, stem.size() + kTemporaryMark.size()) == std::string::npos;
}

// Whether the name still leads to the very file that `fd` has open.
bool NameLeadsTo(const std::filesystem::path& name, int fd) {
  struct stat byName {};
  struct stat byFd {};
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// An unnamed file gets its name through /proc, which every Linux system with O_TMPFILE has
// mounted, except in bare containers; without it the file would stay unnamed for good.
bool CanNameUnnamedFiles() {
  return ::access("/proc/self/fd", X_OK) == 0;
}

// Holds back the signals that end a run while a group of renames is under way.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    active_ = ::pthread_sigmask(SIG_BLOCK, &held, &previous_) == 0;
  }
  ~TerminationSignalsHeld() {
    if (active_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
  bool active_ = false;
};

}  // namespace

PendingFile::PendingFile(std::filesystem::path target)
    : target_(std::move(target)), nameMax_(LongestFileName(FolderOf(target_))) {
  if (target_.filename().empty()) Fail(target_, "write", "the name is a folder's, not a file's");
  CheckFileNameLength(target_);
  mode_t mode = 0666;  // narrowed by the umask, as for any new file
  bool keepMode = false;
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) Fail(target_, "write", "it is a folder");
    if (!S_ISREG(existing.st_mode)) Fail(target_, "write", "it is not a regular file");
    // Root may write anything, so the permission bits tell what the owner meant.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(target_.c_str(), W_OK) != 0) {
      Fail(target_, "replace", "the file is read-only");
    }
    mode = existing.st_mode & 07777;
    keepMode = true;
  } else if (errno != ENOENT) {
    Fail(target_, "write", errno);
  }

  RemoveAbandonedTemporaries(target_);
  const std::filesystem::path folder = FolderOf(target_);
  if (CanNameUnnamedFiles()) {
    fd_ = UniqueFd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (!fd_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      Fail(target_, "write", errno);
    }
    unnamed_ = static_cast<bool>(fd_);
  }
  if (!fd_) {
    // A named temporary file, locked at once; a run that removed it in between (taking it for
    // an abandoned one) is noticed by the name leading elsewhere, and another name is tried.
    for (int attempt = 0; attempt < 16 && !fd_; ++attempt) {
      temporaryName_ = TemporaryNameFor(target_, nameMax_);
      fd_ = UniqueFd(::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (!fd_) {
        if (errno != EEXIST) Fail(target_, "write", errno);
        continue;
      }
      if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0 || !NameLeadsTo(temporaryName_, fd_.Get())) {
        fd_ = UniqueFd();
      }
    }
    if (!fd_) Fail(target_, "write", EEXIST);
  } else {
    // Locked as well, since the file gets a name for a moment before it replaces the target.
    ::flock(fd_.Get(), LOCK_EX);
  }
  if (keepMode && ::fchmod(fd_.Get(), mode) != 0) {
    const int error = errno;
    Discard();
    Fail(target_, "write", error);
  }
}

PendingFile::~PendingFile() {
  if (!committed_) Discard();
}

void PendingFile::Discard() noexcept {
  if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
  temporaryName_.clear();
  fd_ = UniqueFd();
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_.Get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(target_, "write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
}

void PendingFile::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PendingFile::Finish() {
  if (::fsync(fd_.Get()) != 0) Fail(target_, "write", errno);
}

void PendingFile::Stage() {
  if (!unnamed_ || !temporaryName_.empty()) return;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path name = TemporaryNameFor(target_, nameMax_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporaryName_ = name;
      return;
    }
    if (errno != EEXIST) Fail(target_, "write", errno);
  }
  Fail(target_, "write", EEXIST);
}

void PendingFile::Commit() {
  Stage();
  // The target may have changed since the checks at the start.
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    Fail(target_, "replace", "it is a folder");
  }
  if (::rename(temporaryName_.c_str(), target_.c_str()) != 0) Fail(target_, "replace", errno);
  temporaryName_.clear();
  committed_ = true;
  fd_ = UniqueFd();
}

PendingFile& PendingFileSet::Add(const std::filesystem::path& target) {
  files_.emplace_back(target);
  return files_.back();
}

void PendingFileSet::CommitAll() {
  for (PendingFile& file : files_) file.Finish();
  const TerminationSignalsHeld held;
  for (PendingFile& file : files_) file.Stage();
  for (PendingFile& file : files_) file.Commit();
}

PendingFolder::PendingFolder(std::filesystem::path target,
                             std::function<bool(std::string_view name)> isOwnFile)
    : target_(std::move(target)), isOwnFile_(std::move(isOwnFile)) {
  if (target_.filename().empty() || target_.filename() == "." || target_.filename() == "..") {
    target_ = target_.lexically_normal();
    if (target_.filename().empty()) target_ = target_.parent_path();
  }
  CheckFileNameLength(target_);
  CheckTarget();
  const std::filesystem::path folder = FolderOf(target_);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) Fail(folder, "create the folder", error.message());
  RemoveAbandonedTemporaries(target_);

  const std::size_t nameMax = LongestFileName(folder);
  for (int attempt = 0; attempt < 16 && !lock_; ++attempt) {
    const std::filesystem::path name = TemporaryNameFor(target_, nameMax);
    if (::mkdir(name.c_str(), 0777) != 0) {
      if (errno != EEXIST) Fail(target_, "write", errno);
      continue;
    }
    // Locked at once; a run that removed it in between (taking it for an abandoned one) is
    // noticed by the name leading elsewhere, and another name is tried.
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(name, fd.Get())) {
      staging_ = name;
      lock_ = std::move(fd);
    }
  }
  if (!lock_) Fail(target_, "write", EEXIST);
}

PendingFolder::~PendingFolder() {
  if (!committed_) Discard();
}

void PendingFolder::Discard() noexcept {
  if (staging_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(staging_, error);
  staging_.clear();
  lock_ = UniqueFd();
}

void PendingFolder::CheckTarget() const {
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) != 0) {
    if (errno == ENOENT) return;
    Fail(target_, "write", errno);
  }
  if (!S_ISDIR(existing.st_mode)) Fail(target_, "write", "it is not a folder");
  // Root may write anything, so the permission bits tell what the owner meant.
  if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      ::access(target_.c_str(), W_OK) != 0) {
    Fail(target_, "replace", "the folder is read-only");
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(target_, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(error) || !isOwnFile_(name)) {
      Fail(target_, "replace",
           "the folder holds " + name + ", which is not part of what is written there; " +
               "choose a new or empty folder");
    }
  }
  if (error) Fail(target_, "read", error.message());
}

void PendingFolder::Write(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path file = staging_ / name;
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  const std::filesystem::path shown = target_ / name;
  if (!fd) Fail(shown, "write", errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(shown, "write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
}

void PendingFolder::Write(std::string_view name, std::string_view text) {
  Write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PendingFolder::Commit() {
  // One flush of the file system instead of one per file: a recording has thousands.
  if (::syncfs(lock_.Get()) != 0) Fail(target_, "write", errno);
  CheckTarget();
  const TerminationSignalsHeld held;
  if (::rename(staging_.c_str(), target_.c_str()) != 0) {
    if (errno != EEXIST && errno != ENOTEMPTY) Fail(target_, "write", errno);
    // The target holds an earlier output: the two trade places in one step, and the old one
    // goes from the temporary name.
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) Fail(target_, "replace", errno);
      // A file system that cannot exchange names: the old folder steps aside first.
      const std::filesystem::path aside =
          TemporaryNameFor(target_, LongestFileName(FolderOf(target_)));
      if (::rename(target_.c_str(), aside.c_str()) != 0) Fail(target_, "replace", errno);
      if (::rename(staging_.c_str(), target_.c_str()) != 0) {
        const int failure = errno;
        ::rename(aside.c_str(), target_.c_str());
        Fail(target_, "replace", failure);
      }
      staging_ = aside;
    }
    std::error_code error;
    std::filesystem::remove_all(staging_, error);
  }
  staging_.clear();
  committed_ = true;
  lock_ = UniqueFd();
}

void ReplaceFileAtomically(const std::filesystem::path& target,
                           std::span<const std::uint8_t> bytes) {
  PendingFile file(target);
  file.Write(bytes);
  file.Finish();
  file.Commit();
}

void RemoveAbandonedTemporaries(const std::filesystem::path& target) noexcept {
  try {
    const std::string targetName = target.filename().string();
    if (targetName.empty()) return;
    const std::size_t nameMax = LongestFileName(FolderOf(target));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), error)) {
      const std::filesystem::path& name = entry.path();
      if (!IsTemporaryNameOf(name.filename().string(), targetName, nameMax)) continue;
      struct stat status {};
      if (::lstat(name.c_str(), &status) != 0 ||
          !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) || status.st_uid != ::geteuid()) {
        continue;
      }
      const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      // A lock that is free means no run is writing the file any more.
      if (fd && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(name, fd.Get())) {
        if (S_ISDIR(status.st_mode)) {
          std::filesystem::remove_all(name, error);
        } else {
          ::unlink(name.c_str());
        }
      }
    }
  } catch (...) {
  }
}

}  // namespace tesselink
