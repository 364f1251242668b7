#include "project/work_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "model/file_io.hpp"

namespace tesselink {
namespace {

[[noreturn]] void Refuse(const std::filesystem::path& folder, const std::string& reason) {
  throw FileError("Cannot use the working folder " + folder.string() + ": " + reason);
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

void PrepareWorkFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) Refuse(folder, "cannot create " + parent.string() + ": " + ec.message());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Refuse(folder, std::strerror(errno));

  // lstat, not stat: a symbolic link planted under this name must not redirect our files.
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) Refuse(folder, std::strerror(errno));
  if (S_ISLNK(status.st_mode)) Refuse(folder, "it is a symbolic link; remove it and try again");
  if (!S_ISDIR(status.st_mode)) Refuse(folder, "it is not a folder; remove it and try again");
  if (status.st_uid != ::geteuid()) {
    Refuse(folder, "it belongs to another user; remove it or set TMPDIR to a folder of yours");
  }
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    Refuse(folder, std::strerror(errno));
  }
}

std::filesystem::path PrepareWorkFolderFor(std::string_view applicationTitle) {
  if (applicationTitle.empty() || applicationTitle.find('/') != std::string_view::npos ||
      applicationTitle == "." || applicationTitle == "..") {
    throw std::invalid_argument("Bad application title for the working folder: \"" +
                                std::string(applicationTitle) + "\"");
  }
  const std::filesystem::path folder = PerUserTemporaryFolder() / applicationTitle;
  PrepareWorkFolder(folder);
  return folder;
}

void RemoveWorkFolder(const std::filesystem::path& folder) noexcept {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace tesselink
