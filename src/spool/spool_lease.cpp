/*
 * Creates, locks, finds and removes the two files of a spool. Create picks a fresh id, creates the
 * journal exclusively, locks it with flock and writes its header before it makes the empty
 * pictures file. TakeOver and TryTakeOver lock an existing journal through OpenFreeJournal. A
 * lease is held while its journal descriptor is open. After each flock, SameFile compares the path
 * with the descriptor, so a lock on a file removed and replaced under that name counts as no lock.
 */
#include "spool/spool_lease.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "model/file_io.hpp"
#include "spool/journal_format.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kIdLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kIdRandomLetters = 4;

std::filesystem::path FileOf(const std::filesystem::path& folder, std::string_view id,
                             std::string_view suffix) {
  std::string name(id);
  name += suffix;
  return folder / name;
}

// The id is the start time in local time followed by four letters drawn from kIdLetters, which
// gives the shape IsSpoolId accepts, such as 20250314-093000-k2x9.
std::string NewId(std::int64_t startedUnixMilliseconds) {
  const std::time_t seconds = static_cast<std::time_t>(startedUnixMilliseconds / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S-", &local);
  std::string id = stamp;
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, kIdLetters.size() - 1);
  for (std::size_t i = 0; i < kIdRandomLetters; ++i) id += kIdLetters[letter(random)];
  return id;
}

// Whether `path` still names the file that `fd` has open: a spool removed, and another made
// under the same name, in between would hold another one.
bool SameFile(const std::filesystem::path& path, int fd) {
  struct stat byName {};
  struct stat byFd {};
  // lstat does not follow a symbolic link, so a link in place of the journal never matches the
  // descriptor.
  return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// Makes the missing folders of `folder`, private to the user as the XDG rules ask.
void MakeFolder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  // Each prefix of the path is made in turn with mode 0700; EEXIST is expected for the folders
  // that already exist, and those keep their mode.
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      throw FileError("Cannot create the folder " + partial.string() +
                      " for recordings: " + std::strerror(errno));
    }
  }
  struct stat status {};
  // A successful mkdir or an EEXIST does not prove there is a folder; a plain file with that name
  // is caught here.
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw FileError("Cannot keep recordings in " + folder.string() + ": it is not a folder");
  }
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite writes from offset 0, so the bytes always go to the start of the file, whatever the
    // descriptor's current offset.
    const ssize_t written =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      throw FileError("Cannot write " + path.string() + ": " +
                      std::strerror(written < 0 ? errno : ENOSPC));
    }
    done += static_cast<std::size_t>(written);
  }
}

// Opens and locks the journal of `id`; on failure gives no descriptor and the reason.
UniqueFd OpenFreeJournal(const std::filesystem::path& folder, std::string_view id,
                         std::string& reason) {
  const std::filesystem::path journal = FileOf(folder, id, kJournalSuffix);
  // The id is checked before it becomes part of a path, so a name with a slash or other characters
  // cannot reach another file.
  if (!IsSpoolId(id)) {
    reason = "there is no such recording";
    return {};
  }
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO,
  // which the S_ISREG test below then rejects.
  UniqueFd fd(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!fd || ::fstat(fd.Get(), &status) != 0) {
    reason = errno == ENOENT ? "there is no such recording" : std::strerror(errno);
    return {};
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    reason = "it is not a recording of yours";
    return {};
  }
  // LOCK_NB fails at once when another run holds the lock; the descriptor that is returned keeps
  // the lock.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !SameFile(journal, fd.Get())) {
    reason = "another run of the program is using it";
    return {};
  }
  return fd;
}

}  // namespace

std::filesystem::path SpoolFolder(const char* xdgStateHome, const char* home) {
  std::filesystem::path state;
  // Only absolute values are used: XDG_STATE_HOME "state" with HOME "/home/u" gives
  // /home/u/.local/state/tesselink/recordings.
  if (xdgStateHome != nullptr && *xdgStateHome == '/') {
    state = xdgStateHome;
  } else if (home != nullptr && *home == '/') {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    state = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  }
  return state / "tesselink" / "recordings";
}

std::filesystem::path SpoolFolder() {
  return SpoolFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

bool IsSpoolId(std::string_view id) {
  // yyyymmdd-hhmmss-xxxx
  constexpr std::string_view kShape = "99999999-999999-aaaa";
  if (id.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool digit = c >= '0' && c <= '9';
    // Positions marked 9 take a digit, positions marked a take a digit or a lowercase letter, and
    // the two hyphens must match exactly.
    switch (kShape[i]) {
      case '9':
        if (!digit) return false;
        break;
      case 'a':
        if (!digit && !(c >= 'a' && c <= 'z')) return false;
        break;
      default:
        if (c != kShape[i]) return false;
    }
  }
  return true;
}

SpoolLease::SpoolLease(std::filesystem::path folder, std::string id, UniqueFd journal)
    : folder_(std::move(folder)), id_(std::move(id)), journal_(std::move(journal)) {}

std::filesystem::path SpoolLease::JournalPath() const {
  return FileOf(folder_, id_, kJournalSuffix);
}

std::filesystem::path SpoolLease::PicturesPath() const {
  return FileOf(folder_, id_, kPicturesSuffix);
}

void SpoolLease::Remove() noexcept {
  if (!journal_) return;
  // The journal goes last, and only while it is still ours: it is what makes the pictures a
  // recording, and its lock is held until both are gone.
  ::unlink(PicturesPath().c_str());
  // The journal is unlinked only while its name still leads to the file this lease has open.
  // Resetting journal_ then closes it, so a second Remove returns at once.
  if (SameFile(JournalPath(), journal_.Get())) ::unlink(JournalPath().c_str());
  journal_ = UniqueFd();
}

SpoolLease SpoolLease::Create(const std::filesystem::path& folder,
                              std::int64_t startedUnixMilliseconds) {
  MakeFolder(folder);
  // A run that looks through the folder at this moment may lock the new, empty journal before
  // this one does, take it for an abandoned recording and remove it; then another is made.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string id = NewId(startedUnixMilliseconds);
    const std::filesystem::path journal = FileOf(folder, id, kJournalSuffix);
    UniqueFd fd(::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      throw FileError("Cannot start a recording in " + folder.string() + ": " +
                      std::strerror(errno));
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !SameFile(journal, fd.Get())) continue;
    // The lease exists before the header is written, so the catch below can remove both files
    // through it.
    SpoolLease lease(folder, id, std::move(fd));
    try {
      WriteAll(lease.JournalFd(), EncodeJournalHeader(startedUnixMilliseconds), journal);
      // The pictures file is only created here; its descriptor closes at the end of the try block.
      const UniqueFd pictures(::open(lease.PicturesPath().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!pictures) {
        throw FileError("Cannot create " + lease.PicturesPath().string() + ": " +
                        std::strerror(errno));
      }
    } catch (...) {
      lease.Remove();
      throw;
    }
    return lease;
  }
  throw FileError("Cannot start a recording in " + folder.string() +
                  ": other runs keep taking its name");
}

SpoolLease SpoolLease::TakeOver(const std::filesystem::path& folder, std::string_view id) {
  std::string reason;
  UniqueFd journal = OpenFreeJournal(folder, id, reason);
  if (!journal) {
    throw FileError("Cannot open the recording \"" + std::string(id) + "\" of " + folder.string() +
                    ": " + reason);
  }
  return SpoolLease(folder, std::string(id), std::move(journal));
}

SpoolLease SpoolLease::TryTakeOver(const std::filesystem::path& folder,
                                   std::string_view id) noexcept {
  try {
    std::string reason;
    UniqueFd journal = OpenFreeJournal(folder, id, reason);
    if (journal) return SpoolLease(folder, std::string(id), std::move(journal));
  } catch (...) {
  }
  return SpoolLease({}, {}, UniqueFd());
}

}  // namespace tesselink
