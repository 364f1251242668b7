#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/recording.hpp"
#include "project/project_index.hpp"

namespace tesselink {

// A project laid out as plain files: "Index.ini", "Im" i ".png" and "CurPic" i ".bmp", the same
// entries a project file holds.
inline constexpr const char* kIndexEntryName = "Index.ini";
std::string PictureEntryName(std::size_t frame);
std::string CursorPictureEntryName(std::size_t frame);

// The largest size an entry of this name may have (input_limits.hpp): the index, a frame
// picture or a cursor picture, named as above (letter case aside). Nothing for any other name,
// which no import reads.
std::optional<std::uint64_t> ProjectEntrySizeLimit(std::string_view name);

// True when the folder holds an index (name compared without regard to letter case).
bool IsProjectFolder(const std::filesystem::path& folder);

// Writes the recording into the folder (created when missing); the index is written last.
// An "Undef" frame whose cursor picture cannot be stored goes in as "Arrow"; the report lists
// those frames.
ExportReport WriteProjectFolder(const Recording& recording, const std::filesystem::path& folder);

// Reads a project folder. A missing picture or index, or an index that names no earlier frame,
// raises an error that names the file.
Recording ReadProjectFolder(const std::filesystem::path& folder);

}  // namespace tesselink
