#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/unique_fd.hpp"

namespace tesselink {

// Where recordings are spooled while they are taken, and kept when a run ends without saving
// them: $XDG_STATE_HOME/tesselink/recordings, else ~/.local/state/tesselink/recordings (a
// relative XDG_STATE_HOME is ignored, as the XDG rules say). A disk, not the runtime folder:
// a recording must survive a crash, a logout and a power cut, and may grow far beyond memory.
// Both values are passed in so that callers decide where they come from; with neither, the
// per-user temporary folder.
std::filesystem::path SpoolFolder(const char* xdgStateHome, const char* home);
// The same, from the environment.
std::filesystem::path SpoolFolder();

// A spool is two files in the spool folder, named after its id: ID.journal (the frame
// records) and ID.pictures (the frames' PNG files one after the other). The id is the time the
// recording started and four random letters, "20250314-093000-k2x9".
inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kPicturesSuffix = ".pictures";
// Whether a text has the form of a spool id (and so names no other file).
bool IsSpoolId(std::string_view id);

// A spool that this run holds: while the lease lasts, no other run lists it as interrupted or
// removes it. The lease is a lock on the journal, which goes with the process, so a run that
// is killed or crashes leaves a spool whose lock nobody holds: an interrupted recording. Ending
// the lease without Remove keeps the files for a later recovery.
class SpoolLease {
 public:
  SpoolLease(SpoolLease&&) noexcept = default;
  SpoolLease& operator=(SpoolLease&&) noexcept = default;
  ~SpoolLease() = default;

  const std::string& Id() const { return id_; }
  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path JournalPath() const;
  std::filesystem::path PicturesPath() const;
  // The journal, open for reading (and for writing when the lease made the spool); it carries
  // the lock.
  int JournalFd() const { return journal_.Get(); }
  bool Held() const { return static_cast<bool>(journal_); }

  // Deletes both files (the recording was saved or discarded) and ends the lease. Pictures
  // already handed out stay readable until they go. Failures are ignored: what cannot be
  // deleted is an interrupted recording for the next run to offer.
  void Remove() noexcept;

  // Starts a new, empty spool in `folder` (made with mode 0700 when missing): a journal with
  // its header and no frame, and an empty pictures file. Raises a FileError that names the
  // folder and the reason.
  static SpoolLease Create(const std::filesystem::path& folder,
                           std::int64_t startedUnixMilliseconds);
  // Takes over the spool `id` of `folder`, which no run holds. Raises a FileError that says
  // why not: no such recording, or another run of the program holds it.
  static SpoolLease TakeOver(const std::filesystem::path& folder, std::string_view id);
  // The lease of `id` when nobody holds it and it is a spool of this user, else none (Held()
  // false): the quiet form of TakeOver, for a search through the folder.
  static SpoolLease TryTakeOver(const std::filesystem::path& folder, std::string_view id) noexcept;

 private:
  SpoolLease(std::filesystem::path folder, std::string id, UniqueFd journal);

  std::filesystem::path folder_;
  std::string id_;
  UniqueFd journal_;
};

}  // namespace tesselink
