#include "cli/recording_input.hpp"

#include <algorithm>
#include <cctype>

#include "cli/cli_errors.hpp"
#include "cli/manifest.hpp"
#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "project/project_file.hpp"
#include "project/project_folder.hpp"
#include "cli/terminal_progress.hpp"
#include "project/work_folder.hpp"

namespace tesselink::cli {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool HasExtension(const std::filesystem::path& path, const std::string& extension) {
  return Lower(path.extension().string()) == extension;
}

std::string SizeText(const PictureSize& size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Every picture must be a PNG and all must share the first frame's size.
void CheckFramePictures(const LoadedRecording& loaded) {
  PictureSize first;
  for (std::size_t i = 0; i < loaded.recording.Count(); ++i) {
    const std::string& name = loaded.frameNames[i];
    const std::string frame = "frame " + std::to_string(i + 1);
    const auto& bytes = loaded.recording[i].Im;
    if (!LooksLikePng(bytes)) throw InputError(name + " (" + frame + "): not a PNG file");
    PictureSize size;
    try {
      size = PngSize(bytes);
    } catch (const ImageFormatError& e) {
      throw InputError(name + " (" + frame + "): " + e.what());
    }
    if (i == 0) {
      first = size;
    } else if (size != first) {
      throw InputError(name + " (" + frame + ") is " + SizeText(size) + " pixels, but frame 1 is " +
                       SizeText(first) + "; all frames of a recording must have the same size");
    }
  }
}

LoadedRecording LoadPngFolder(const std::filesystem::path& folder, const InputOptions& options) {
  LoadedRecording loaded;
  for (const auto& path : PngFilesInNameOrder(folder)) {
    TScreenshot frame;
    frame.Im = ReadFileBytes(path);
    frame.Dur = options.pngFolderDuration;
    frame.CurType = "None";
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
  const std::size_t count = loaded.recording.Count();
  std::size_t owner = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A repeated picture is stored with the earlier frame; name the file that holds it.
    owner = i;
    for (std::size_t k = 0; k < i; ++k) {
      if (loaded.recording[k].Im == loaded.recording[i].Im) {
        owner = k;
        break;
      }
    }
    loaded.frameNames.push_back((folder / PictureEntryName(owner)).string());
  }
  return loaded;
}

// The file name of the picture entry that holds each frame's picture.
std::vector<std::string> PictureOwnerNames(const Recording& recording, const std::string& prefix) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < recording.Count(); ++i) {
    std::size_t owner = i;
    for (std::size_t k = 0; k < i; ++k) {
      if (recording[k].Im == recording[i].Im) {
        owner = k;
        break;
      }
    }
    names.push_back(prefix + PictureEntryName(owner));
  }
  return names;
}

LoadedRecording LoadProjectFile(const std::filesystem::path& file, const InputOptions& options) {
  LoadedRecording loaded;
  try {
    const WorkFolderScope workFolder(options.applicationTitle);
    TerminalProgress progress(options.progressOut, "Decompressing");
    loaded.recording = OpenProjectFile(file, workFolder.Path(), progress.Callback());
  } catch (const std::exception& e) {
    throw InputError(file.string() + ": " + e.what());
  }
  loaded.frameNames = PictureOwnerNames(loaded.recording, file.string() + ":");
  return loaded;
}

}  // namespace

InputOptions ReadInputOptions(const ParsedArguments& arguments, const CommandContext& context) {
  InputOptions options;
  if (const auto duration = arguments.Value("--duration")) {
    options.pngFolderDuration = IntegerOption("--duration", *duration, 0, 2147483647);
  }
  options.applicationTitle = context.applicationTitle;
  options.progressOut = context.errIsTerminal ? &context.err : nullptr;
  return options;
}

std::vector<std::filesystem::path> PngFilesInNameOrder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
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
  const auto status = std::filesystem::status(input, ec);
  if (!std::filesystem::exists(status)) {
    throw InputError(input.string() + ": no such file or folder");
  }
  if (std::filesystem::is_directory(status)) {
    if (std::filesystem::is_regular_file(input / kManifestFileName, ec))
      return InputKind::kManifest;
    if (IsProjectFolder(input)) return InputKind::kProjectFolder;
    if (!PngFilesInNameOrder(input).empty()) return InputKind::kPngFolder;
    throw InputError(input.string() + ": the folder holds no " + kManifestFileName +
                     ", no Index.ini and no PNG file");
  }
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
  CheckFramePictures(loaded);
  return loaded;
}

}  // namespace tesselink::cli
