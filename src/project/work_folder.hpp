#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/unique_fd.hpp"

namespace tesselink {

// The application title: the executable's file name without folder and extension.
std::string ApplicationTitle(std::string_view executablePath);

// The per-user temporary folder: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp (empty values are
// skipped). The two values are passed in so that callers decide where they come from.
std::filesystem::path PerUserTemporaryFolder(const char* xdgRuntimeDir, const char* tmpDir);
// The same, from the environment.
std::filesystem::path PerUserTemporaryFolder();

// The working folder of one run of the program, for its scratch files (the window's external
// picture editing). Every run gets a new folder of its own, so that a run owns only what it
// created: nothing a user keeps elsewhere in the temporary folder, and nothing of another run
// of the same program, is ever touched.
//
// The folder is made like mkdtemp: in the per-user temporary folder, named after the
// application title, "-" and six random letters or digits, mode 0700. While it is in use the
// run holds a lock on the file ".in-use" inside it; the lock goes with the process, so a run
// that is killed leaves a folder whose lock nobody holds, and the next run of the same title
// removes it (RemoveAbandonedWorkFolders) before making its own. The folder and everything in
// it is removed when the object goes.
class PrivateWorkFolder {
 public:
  // Raises std::invalid_argument for a title that is not a plain file name, and a FileError
  // that names the folder and the reason when the folder cannot be made.
  explicit PrivateWorkFolder(std::string_view applicationTitle);
  PrivateWorkFolder(std::string_view applicationTitle, const std::filesystem::path& base);
  ~PrivateWorkFolder();
  PrivateWorkFolder(const PrivateWorkFolder&) = delete;
  PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  UniqueFd lock_;
};

// The name of the lock file inside a working folder.
inline constexpr const char* kWorkFolderLockName = ".in-use";

// Removes the working folders of this title in `base` that no live run holds: folders of the
// form title-XXXXXX that belong to this user, are not symbolic links, and hold a lock file
// whose lock is free. Anything else (another user's folder, one without a lock file, one in
// use) stays. Returns how many were removed; failures are ignored.
std::size_t RemoveAbandonedWorkFolders(std::string_view applicationTitle,
                                       const std::filesystem::path& base) noexcept;

}  // namespace tesselink
