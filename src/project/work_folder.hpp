#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tesselink {

// The application title: the executable's file name without folder and extension.
std::string ApplicationTitle(std::string_view executablePath);

// The per-user temporary folder: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp (empty values are
// skipped). The two values are passed in so that callers decide where they come from.
std::filesystem::path PerUserTemporaryFolder(const char* xdgRuntimeDir, const char* tmpDir);
// The same, from the environment.
std::filesystem::path PerUserTemporaryFolder();

// Makes `folder` ready as the working folder: creates it (and missing parents) with mode 0700,
// and refuses, with an error that says why, a folder that is a symbolic link, not a folder, or
// owned by another user. A folder of ours that others may enter is narrowed to mode 0700.
void PrepareWorkFolder(const std::filesystem::path& folder);

// The working folder of the application: the per-user temporary folder + the title, prepared.
std::filesystem::path PrepareWorkFolderFor(std::string_view applicationTitle);

// Deletes the working folder with everything in it, ignoring failures (done at exit).
void RemoveWorkFolder(const std::filesystem::path& folder) noexcept;

// Prepares the working folder on construction and deletes it on destruction.
class WorkFolderScope {
 public:
  explicit WorkFolderScope(std::string_view applicationTitle)
      : path_(PrepareWorkFolderFor(applicationTitle)) {}
  ~WorkFolderScope() { RemoveWorkFolder(path_); }
  WorkFolderScope(const WorkFolderScope&) = delete;
  WorkFolderScope& operator=(const WorkFolderScope&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tesselink
