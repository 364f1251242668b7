/*
 * Loads a recording from a manifest, a project folder, a .tln project file or a folder of PNG
 * files, chosen by DetectInputKind, and turns file and format failures into InputError. Each
 * loader fills a LoadedRecording with the frames, one display name per frame for error messages,
 * and the InputFiles set of files read. InputFiles keys files by device and inode, so
 * CheckNotAnInput recognises an output that reaches an input through another path. LoadRecording
 * ends by checking every frame's picture.
 */
#include "cli/recording_input.hpp"

#include <algorithm>
#include <cctype>

#include "cli/cli_errors.hpp"
#include "cli/manifest.hpp"
#include "cli/terminal_progress.hpp"
#include "model/cursor_types.hpp"
#include "model/file_io.hpp"
#include "model/frame_pictures.hpp"
#include "model/input_limits.hpp"
#include "project/project_file.hpp"
#include "project/project_folder.hpp"

namespace tesselink {
namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127; extension matching is
// therefore case-insensitive, so "A.PNG" counts as ".png".
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool HasExtension(const std::filesystem::path& path, const std::string& extension) {
  return Lower(path.extension().string()) == extension;
}

// Every picture must be a PNG and all must share the first frame's size.
void CheckPictures(const LoadedRecording& loaded) {
  try {
    CheckFramePictures(loaded.recording.Frames());
  } catch (const FramePictureError& e) {
    // e.Frame() is zero-based and indexes frameNames, which each loader fills with one name per
    // frame; a bad third frame is told as "NAME (frame 3): reason".
    throw InputError(loaded.frameNames[e.Frame()] + " (frame " + std::to_string(e.Frame() + 1) +
                     "): " + e.what());
  }
}

// For each frame, the picture entry that holds its picture in a project: a repeated picture is
// stored with the earliest frame that has it.
std::vector<std::string> PictureEntryNames(const Recording& recording) {
  std::vector<std::string> names;
  // PictureOwners gives, per frame, the frame whose entry stores its picture; owners {0, 0, 2}
  // give the entry names of frames 0, 0 and 2.
  for (const std::size_t owner : PictureOwners(recording.Frames())) {
    names.push_back(PictureEntryName(owner));
  }
  return names;
}

LoadedRecording LoadPngFolder(const std::filesystem::path& folder, const InputOptions& options) {
  LoadedRecording loaded;
  // Frames follow file name order; every frame gets the same duration and no cursor, and each file
  // is noted as an input before it is read.
  for (const auto& path : PngFilesInNameOrder(folder)) {
    loaded.inputs.Add(path);
    TScreenshot frame;
    frame.Im = PictureBytes(ReadFileBytes(path, kMaxPictureFileSize));
    frame.Dur = options.pngFolderDuration;
    frame.CurType = std::string(kCursorNone);
    loaded.recording.Append(std::move(frame));
    loaded.frameNames.push_back(path.string());
  }
  return loaded;
}

LoadedRecording LoadProjectFolder(const std::filesystem::path& folder) {
  LoadedRecording loaded;
  try {
    loaded.recording = ReadProjectFolder(folder);
  } catch (const std::exception& e) {
    throw InputError(e.what());
  }
  for (const std::string& entry : PictureEntryNames(loaded.recording)) {
    loaded.frameNames.push_back((folder / entry).string());
  }
  // Every file that an import could have read counts as an input.
  std::error_code ec;
  // Listing errors go to ec, so a folder that cannot be listed adds no inputs instead of throwing;
  // only names that have a project entry size limit are counted.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (ProjectEntrySizeLimit(entry.path().filename().string())) loaded.inputs.Add(entry.path());
  }
  return loaded;
}

LoadedRecording LoadProjectFile(const std::filesystem::path& file, const InputOptions& options) {
  LoadedRecording loaded;
  try {
    TerminalProgress progress(options.progressOut, "Decompressing");
    loaded.recording = OpenProjectFile(file, progress.Callback());
  } catch (const std::exception& e) {
    throw InputError(file.string() + ": " + e.what());
  }
  for (const std::string& entry : PictureEntryNames(loaded.recording)) {
    // Pictures live inside the project file, so each name is "FILE:ENTRY".
    loaded.frameNames.push_back(file.string() + ":" + entry);
  }
  loaded.inputs.Add(file);
  return loaded;
}

}  // namespace

std::string DurationOptionHelp() {
  return "milliseconds per frame of a folder of PNG files (default " +
         std::to_string(kNewFrameDuration) + ")";
}

void InputFiles::Add(const std::filesystem::path& file) {
  // A file whose identity cannot be read is not noted; for an identity already held, emplace keeps
  // the first path.
  if (const std::optional<FileIdentity> identity = IdentityOf(file)) {
    files_.emplace(std::pair(identity->device, identity->inode), file);
  }
}

void InputFiles::CheckNotAnInput(const std::filesystem::path& output) const {
  // An output that does not exist yet has no identity, so it cannot be an input.
  const std::optional<FileIdentity> identity = IdentityOf(output);
  if (!identity) return;
  const auto found = files_.find(std::pair(identity->device, identity->inode));
  if (found == files_.end()) return;
  std::string message = "Refusing to write " + output.string() + ": it is ";
  // The same path means the output was given as an input; a different path means a link or another
  // spelling reaches that input, so its path is named.
  message +=
      found->second == output ? "an input of this run" : "the input file " + found->second.string();
  throw InputError(message + "; choose another output");
}

InputOptions ReadInputOptions(const ParsedArguments& arguments, const CommandContext& context) {
  InputOptions options;
  if (const auto duration = arguments.Value("--duration")) {
    // Zero is accepted; the upper bound is the largest 32-bit int.
    options.pngFolderDuration = IntegerOption("--duration", *duration, 0, 2147483647);
  }
  options.progressOut = context.errIsTerminal ? &context.err : nullptr;
  return options;
}

std::vector<std::filesystem::path> PngFilesInNameOrder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // Without an error_code this iterator throws filesystem_error, which LoadRecording turns into an
  // InputError. Sorting compares name strings bytewise, so "f10.png" comes before "f2.png".
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && HasExtension(entry.path(), ".png"))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.filename().string() < b.filename().string();
  });
  return files;
}

InputKind DetectInputKind(const std::filesystem::path& input) {
  std::error_code ec;
  // With ec, a path that cannot be examined yields a status that does not exist, so it is reported
  // as missing.
  const auto status = std::filesystem::status(input, ec);
  if (!std::filesystem::exists(status)) {
    throw InputError(input.string() + ": no such file or folder");
  }
  if (std::filesystem::is_directory(status)) {
    // A manifest wins over Index.ini, which wins over PNG files: a folder holding both
    // manifest.json and PNGs is read as a manifest.
    if (std::filesystem::is_regular_file(input / kManifestFileName, ec))
      return InputKind::kManifest;
    if (IsProjectFolder(input)) return InputKind::kProjectFolder;
    if (!PngFilesInNameOrder(input).empty()) return InputKind::kPngFolder;
    throw InputError(input.string() + ": the folder holds no " + kManifestFileName +
                     ", no Index.ini and no PNG file");
  }
  // A file is classed by its extension alone, ignoring case.
  if (HasExtension(input, ".json")) return InputKind::kManifest;
  if (HasExtension(input, ".tln")) return InputKind::kProjectFile;
  throw InputError(input.string() +
                   ": not a recording (expected a manifest .json file, a .tln project file, or a "
                   "folder of frames)");
}

LoadedRecording LoadRecording(const std::filesystem::path& input, const InputOptions& options) {
  LoadedRecording loaded;
  try {
    switch (DetectInputKind(input)) {
      case InputKind::kManifest:
        loaded =
            ReadManifest(std::filesystem::is_directory(input) ? input / kManifestFileName : input);
        break;
      case InputKind::kProjectFolder:
        loaded = LoadProjectFolder(input);
        break;
      case InputKind::kPngFolder:
        loaded = LoadPngFolder(input, options);
        break;
      case InputKind::kProjectFile:
        loaded = LoadProjectFile(input, options);
        break;
    }
  } catch (const FileError& e) {
    throw InputError(e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    throw InputError(e.what());
  }
  // Runs for every input kind, after loading, so the size and format check sees the final frames.
  CheckPictures(loaded);
  return loaded;
}

}  // namespace tesselink
