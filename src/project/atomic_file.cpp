/*
 * Replaces a file's content by writing a new sibling file and renaming it over the target. The
 * sibling's name comes from a random suffix tried with exclusive create. FileDescriptor closes the
 * sibling and TemporaryFile deletes it on every early exit, until Keep is called after a
 * successful rename. Each failure throws std::runtime_error naming the target, the step that
 * failed and the system's reason.
 */
#include "project/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace tesselink {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int error) {
  throw std::runtime_error("Cannot " + what + " " + file.string() + ": " + Reason(error));
}

// An open file descriptor, closed on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  // Closes now and reports the error that close gives, if any.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  std::string suffix = ".part-";
  // Ten characters, each drawn from the 36 in kDigits; the size minus one leaves out the
  // terminating null.
  for (int i = 0; i < 10; ++i) suffix += kDigits[random() % (sizeof kDigits - 1)];
  std::filesystem::path name = target;
  name += suffix;
  return name;
}

}  // namespace

void ReplaceFileAtomically(const std::filesystem::path& target,
                           std::span<const std::uint8_t> bytes) {
  mode_t mode = 0666;  // narrowed by the umask, as for any new file
  bool keepMode = false;
  struct stat existing {};
  // A stat failure of any kind is treated as a new file and gets the default mode.
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) Fail(target, "write", EISDIR);
    // Only the permission, setuid, setgid and sticky bits are kept.
    mode = existing.st_mode & 07777;
    keepMode = true;
  }

  int fd = -1;
  std::filesystem::path temporaryPath;
  // Up to 16 names are tried; only a clash with an existing name (EEXIST) leads to another try.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporaryPath = TemporaryNameFor(target);
    fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) Fail(target, "create", errno);
  }
  if (fd < 0) Fail(target, "create", EEXIST);
  FileDescriptor descriptor(fd);
  TemporaryFile temporary(temporaryPath);

  // open's mode is narrowed by the umask, so the existing file's bits are set again exactly.
  if (keepMode && ::fchmod(descriptor.Get(), mode) != 0) Fail(target, "write", errno);
  std::size_t written = 0;
  // write may store fewer bytes than asked for, so the loop continues from where it stopped, and
  // an interrupted call is retried.
  while (written < bytes.size()) {
    const ssize_t n = ::write(descriptor.Get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(target, "write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // The content is flushed to disk before the rename, so the new name never points at unwritten
  // data.
  if (::fsync(descriptor.Get()) != 0) Fail(target, "write", errno);
  // close can report a late write error, so its result counts as part of the write.
  if (const int error = descriptor.Close(); error != 0) Fail(target, "write", error);
  if (::rename(temporary.Path().c_str(), target.c_str()) != 0) Fail(target, "replace", errno);
  // Keep is called only after the rename, so the destructor does not unlink the name that now
  // holds the target's content.
  temporary.Keep();
}

}  // namespace tesselink
