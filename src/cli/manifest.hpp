#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/recording_input.hpp"
#include "model/atomic_file.hpp"

namespace tesselink {

inline constexpr const char* kManifestFileName = "manifest.json";

// Reads a manifest:
//   {"frames":[{"image":"f0001.png","duration":160,"title":"Intro",
//               "cursor":{"x":412,"y":300,"type":"Arrow","down":false,"picture":"cur.png"}}]}
// Paths are relative to the manifest; x and y are the cursor's hot spot in frame pixels. The
// manifest and each picture are read within the limits of input_limits.hpp; frames that name
// the same file share its bytes. Every file read is noted in the result's inputs.
// Raises an InputError that names the manifest (with line and column for malformed JSON) or
// the picture file and the reason.
LoadedRecording ReadManifest(const std::filesystem::path& manifestPath);

// Whether a file of this name is one that WriteManifestFolder writes.
bool IsManifestFolderFile(std::string_view name);
// The folder output of WriteManifestFolder, opened (and checked) before the work that fills it:
// a folder that holds other files than an earlier recording's is refused (a FileError).
PendingFolder OpenManifestFolder(const std::filesystem::path& folder);

// Writes the frames as PNG files, cursor pictures as BMP files and a manifest into the folder,
// so that ReadManifest gives back the same recording: every value a recording can hold reads
// back. A picture that several frames show is written once, and they all name that file. The
// folder replaces an earlier one whole, once complete (PendingFolder); a manifest longer than
// the reader takes is refused before anything is written. No file is written when one of
// them would replace one of `inputs` (an InputError).
void WriteManifestFolder(const Recording& recording, PendingFolder& output);
void WriteManifestFolder(const Recording& recording, const std::filesystem::path& folder,
                         const InputFiles& inputs = {});

// A cursor picture from a 64 x 64 PNG (pixels with alpha below 128 become the transparent key
// colour) or BMP file.
PixelImage LoadCursorPictureFile(const std::filesystem::path& path);

}  // namespace tesselink
