#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <span>
#include <string_view>

#include "model/unique_fd.hpp"

namespace tesselink {

// An output file that takes the place of its target only when it is complete. Until Commit
// its bytes have no name in the target's folder: they go to an unnamed file there (O_TMPFILE),
// or, where the file system offers none, to a temporary name beside the target ("name.part-"
// and ten letters or digits) that this run holds locked. So the target keeps its old content
// until the last step, and a run that fails, is cancelled or is killed leaves nothing behind:
// an unnamed file vanishes with the run, and a named one is removed by the next run that
// writes the same target. Errors are FileErrors that name the target and the reason.
class PendingFile {
 public:
  // Checks that the target can be replaced and opens the file to write, so that an output
  // that cannot be written fails before any work is spent on it: the target must not be a
  // folder, something other than a regular file (a device, a pipe) or read-only, and its
  // folder must exist and be writable. An existing target's permission bits are kept.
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

// Writes `bytes` as the new content of `target` through a PendingFile.
void ReplaceFileAtomically(const std::filesystem::path& target,
                           std::span<const std::uint8_t> bytes);

// Removes the temporary files that runs which were killed left beside `target`, keeping those
// that a live run holds locked. Failures are ignored: what cannot be removed stays.
void RemoveAbandonedTemporaries(const std::filesystem::path& target) noexcept;

}  // namespace tesselink
