/*
 * Opens the output that a recording is written to, picking a pending project file or a pending
 * manifest folder from the path's extension, then writes into whichever one was opened. When
 * writing fails, the error is extended with where the frames can be found. That is either the
 * caller's own note or a project file that KeepFramesElsewhere saves into the first rescue folder
 * that takes it. Rescue names carry the local time, with a counter added while a name is taken.
 */
#include "cli/recording_output.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/manifest.hpp"
#include "cli/terminal_progress.hpp"
#include "cli/terminal_text.hpp"
#include "project/project_file.hpp"

namespace tesselink {
namespace {

// A path with no filename part (one ending in "/") or a path naming an existing folder counts as a
// folder. The error_code overload makes a failed check read as false instead of throwing.
bool NamesAFolder(const std::filesystem::path& path) {
  std::error_code error;
  return !path.has_filename() || std::filesystem::is_directory(path, error);
}

// Only absolute values of the variables are used; an empty or relative value falls back to the
// next choice. The state folder comes first and the temporary folder last, so KeepFramesElsewhere
// tries them in that order. Without an absolute XDG_STATE_HOME or HOME, the list holds only the
// temporary folder.
std::vector<std::filesystem::path> RescueFolders() {
  std::vector<std::filesystem::path> folders;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    folders.push_back(std::filesystem::path(state) / "tesselink");
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    folders.push_back(std::filesystem::path(home) / ".local" / "state" / "tesselink");
  }
  const char* temporary = std::getenv("TMPDIR");
  folders.push_back(temporary && *temporary == '/' ? temporary : "/tmp");
  return folders;
}

// "recording-20240131-142501.tln": the time tells the user which recording it is.
std::string RescueName(int attempt) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Attempt 0 adds no suffix, while attempt 3 adds "-3" before ".tln", so several rescues within
  // the same second get distinct names.
  return "recording-" + std::string(stamp) + (attempt > 0 ? "-" + std::to_string(attempt) : "") +
         ".tln";
}

}  // namespace

RecordingOutput::RecordingOutput(std::filesystem::path path, std::string_view command)
    : path_(std::move(path)) {
  // A .tln name gets its parent folder created and its pending file opened here, before any frame
  // exists, so an output that cannot be written fails before recording starts.
  if (HasProjectFileExtension(path_)) {
    CreateFolderOf(path_);
    file_.emplace(path_);
    return;
  }
  // Any other extension is refused unless the path already names a folder. So "x.gif" is a usage
  // error, while an existing folder called "shots.v2" is taken as a manifest folder.
  if (path_.has_extension() && !NamesAFolder(path_)) {
    throw UsageError("-o " + path_.string() + ": " + std::string(command) +
                     " writes a project file (a name ending with .tln) or a folder "
                     "of PNG files and manifest.json (a name without extension), not " +
                     path_.extension().string() + " files");
  }
  folder_.emplace(path_, IsManifestFolderFile);
}

void RecordingOutput::Write(const Recording& recording, std::ostream* progress,
                            const std::string& keptAs) {
  try {
    // The constructor sets exactly one of file_ and folder_, so testing file_ picks the one that
    // was opened.
    if (file_) {
      TerminalProgress compressing(progress, "Compressing");
      SaveProjectFile(recording, *file_, compressing.Callback());
    } else {
      WriteManifestFolder(recording, *folder_);
    }
  } catch (const std::exception& failure) {
    // When the caller already holds the frames, its note is appended and no rescue copy is made.
    if (!keptAs.empty()) throw std::runtime_error(std::string(failure.what()) + "; " + keptAs);
    std::string kept;
    // A rescue that fails must not hide the first failure, so its error is caught and reported
    // after the original one.
    try {
      kept = "the " + CountOf(recording.Count(), "frame") + " recorded are kept in " +
             KeepFramesElsewhere(recording).string();
    } catch (const std::exception& rescue) {
      kept = "the frames could not be kept elsewhere either: " + std::string(rescue.what());
    }
    throw std::runtime_error(std::string(failure.what()) + "; " + kept);
  }
}

// Each rescue folder is tried in turn. A failure in one (creating the folder or saving) is added
// to `reasons` and the next folder is tried. Only when every folder fails are the joined reasons
// thrown.
std::filesystem::path KeepFramesElsewhere(const Recording& recording) {
  std::string reasons;
  for (const std::filesystem::path& folder : RescueFolders()) {
    try {
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      std::filesystem::path file = folder / RescueName(0);
      // Suffixes 1 to 99 are tried; the loop stops at the first name that does not exist or after
      // suffix 99.
      for (int attempt = 1; std::filesystem::exists(file, error) && attempt < 100; ++attempt) {
        file = folder / RescueName(attempt);
      }
      SaveProjectFile(recording, file);
      return file;
    } catch (const std::exception& e) {
      reasons += (reasons.empty() ? "" : "; ") + std::string(e.what());
    }
  }
  throw std::runtime_error(reasons);
}

}  // namespace tesselink
