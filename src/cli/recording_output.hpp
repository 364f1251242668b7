#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "model/atomic_file.hpp"
#include "model/recording.hpp"

namespace tesselink {

// Where `record` and `sample` put their frames: a project file (a name ending with .tln) or a
// manifest folder (a name without extension, one ending with "/", or an existing folder). It is
// opened when made, before the first frame, so that an output that cannot be written (a read-only
// file or folder, a name that is a folder's or too long, a folder holding other files) fails before
// anything is recorded; it takes its name only once complete, and never mixes with an
// earlier recording there (PendingFile, PendingFolder).
class RecordingOutput {
 public:
  // Raises a UsageError, naming `command`, for an extension that it does not write ("x.gif"),
  // and a FileError that names the output and the reason when it cannot be written.
  RecordingOutput(std::filesystem::path path, std::string_view command);

  const std::filesystem::path& Path() const { return path_; }

  // Writes the frames. When that fails (a full disk), the error raised names the failure and
  // where the frames are: `keptAs` when the caller has them safe already (the end of a sentence
  // that says how to get them), else a project file elsewhere (KeepFramesElsewhere).
  void Write(const Recording& recording, std::ostream* progress, const std::string& keptAs = {});

 private:
  std::filesystem::path path_;
  std::optional<PendingFile> file_;
  std::optional<PendingFolder> folder_;
};

// Saves the frames as a new project file in the first folder that takes it: the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state, plus "/tesselink"), else the temporary folder
// ($TMPDIR, else /tmp). Gives its path; raises an error when no folder takes it.
std::filesystem::path KeepFramesElsewhere(const Recording& recording);

}  // namespace tesselink
