#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "model/unique_fd.hpp"

namespace tesselink {

// The longest file name that the folder's file system takes (NAME_MAX, 255 bytes on the usual
// ones); for a folder still to be made, that of the nearest folder that exists.
inline constexpr std::size_t kUsualLongestFileName = 255;
std::size_t LongestFileName(const std::filesystem::path& folder);
// Raises a FileError that names the file when its name is longer than its folder allows, so
// that an output that cannot be written is refused before any work is spent on it.
void CheckFileNameLength(const std::filesystem::path& file);

// An output file that takes the place of its target only when it is complete. Until Commit
// its bytes have no name in the target's folder: they go to an unnamed file there (O_TMPFILE),
// or, where the file system offers none, to a temporary name beside the target ("name.part-"
// and ten letters or digits, the name shortened as far as needed to fit) that this run holds
// locked. So the target keeps its old content
// until the last step, and a run that fails, is cancelled or is killed leaves nothing behind:
// an unnamed file vanishes with the run, and a named one is removed by the next run that
// writes the same target. Errors are FileErrors that name the target and the reason.
class PendingFile {
 public:
  // Checks that the target can be replaced and opens the file to write, so that an output
  // that cannot be written fails before any work is spent on it: its name must fit its
  // folder, the target must not be a folder, something other than a regular file (a device, a pipe)
  // or read-only, and its folder must exist and be writable. An existing target's permission bits
  // are kept.
  explicit PendingFile(std::filesystem::path target);
  // Discards what was written unless it was committed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::filesystem::path& Target() const { return target_; }

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);
  // Commit in its three steps, which PendingFileSet spreads over several files: the content
  // is made durable, then given a temporary name beside the target, then renamed over it.
  void Finish();
  void Stage();
  void Commit();

 private:
  void Discard() noexcept;

  std::filesystem::path target_;
  std::size_t nameMax_;
  UniqueFd fd_;
  bool unnamed_ = false;
  std::filesystem::path temporaryName_;  // empty while the bytes have no name
  bool committed_ = false;
};

// Several output files that replace their targets together: CommitAll finishes every file
// first, then names them and renames them over their targets one after the other while
// termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held back, so that a failure or a
// signal before that moment leaves every old file as it was, and none comes in between.
class PendingFileSet {
 public:
  // Opens the next file (see PendingFile for the checks made at once). The reference stays
  // valid as long as the set.
  PendingFile& Add(const std::filesystem::path& target);
  void CommitAll();

 private:
  std::deque<PendingFile> files_;
};

// A folder of files that takes the place of its target only when it is complete, as a
// PendingFile does for one file: the files go into a folder beside the target, named like a
// PendingFile's temporary file and held locked, which replaces the target in one step at
// Commit (the old content then goes). A run that fails or is killed leaves the target as it
// was, never a mix of old and new files; the next run that writes the same target removes the
// folder a killed run left. The target may hold only files of an earlier output of the same
// kind (`isOwnFile`), so that replacing it loses nothing else. Errors are FileErrors that name
// the folder and the reason.
class PendingFolder {
 public:
  // Checks the target (its name fits, it is a writable folder holding only its own files, or
  // does not exist yet; missing folders above it are made) and makes the folder to write into.
  PendingFolder(std::filesystem::path target, std::function<bool(std::string_view name)> isOwnFile);
  // Removes what was written unless it was committed.
  ~PendingFolder();
  PendingFolder(const PendingFolder&) = delete;
  PendingFolder& operator=(const PendingFolder&) = delete;

  const std::filesystem::path& Target() const { return target_; }

  // Writes one file of the folder (a plain name, no folders).
  void Write(std::string_view name, std::span<const std::uint8_t> bytes);
  void Write(std::string_view name, std::string_view text);
  // Makes the files durable and puts the folder in the target's place; the target's old files
  // go. Raises a FileError, leaving the target as it was, when the target meanwhile holds
  // files that are not its own.
  void Commit();

 private:
  void CheckTarget() const;
  void Discard() noexcept;

  std::filesystem::path target_;
  std::function<bool(std::string_view)> isOwnFile_;
  std::filesystem::path staging_;
  UniqueFd lock_;
  bool committed_ = false;
};

// Writes `bytes` as the new content of `target` through a PendingFile.
void ReplaceFileAtomically(const std::filesystem::path& target,
                           std::span<const std::uint8_t> bytes);

// Removes the temporary files (and PendingFolder folders) that runs which were killed left
// beside `target`, keeping those that a live run holds locked. Failures are ignored: what cannot be
// removed stays.
void RemoveAbandonedTemporaries(const std::filesystem::path& target) noexcept;

}  // namespace tesselink
