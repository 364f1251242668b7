#include "project/project_folder.hpp"

#include <unordered_map>

#include "model/atomic_file.hpp"
#include "model/bmp_codec.hpp"
#include "model/file_io.hpp"
#include "model/input_limits.hpp"
#include "project/project_index.hpp"
#include "project/zip_format.hpp"

namespace tesselink {
namespace {

// The files of a project folder, listed once, found by name without regard to letter case (an
// exact match wins), so that reading a project of many frames does not list the folder for
// each of them.
class FolderFiles {
 public:
  explicit FolderFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      exact_.emplace(name, entry.path());
      folded_.emplace(NormalisedZipEntryName(name), entry.path());
    }
  }

  // The file of this name, or an empty path.
  std::filesystem::path Find(const std::string& name) const {
    if (const auto found = exact_.find(name); found != exact_.end()) return found->second;
    const auto found = folded_.find(NormalisedZipEntryName(name));
    return found == folded_.end() ? std::filesystem::path() : found->second;
  }

 private:
  std::unordered_map<std::string, std::filesystem::path> exact_;
  std::unordered_map<std::string, std::filesystem::path> folded_;
};

}  // namespace

std::string PictureEntryName(std::size_t frame) {
  return "Im" + std::to_string(frame) + ".png";
}

std::string CursorPictureEntryName(std::size_t frame) {
  return "CurPic" + std::to_string(frame) + ".bmp";
}

namespace {

// True when `text` is a frame number as the entry names write it: decimal, no leading zero.
bool IsFrameNumber(std::string_view text) {
  return !text.empty() && text.size() <= 10 &&
         text.find_first_not_of("0123456789") == std::string_view::npos &&
         (text.size() == 1 || text.front() != '0');
}

bool IsNumberedName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix) &&
         IsFrameNumber(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

}  // namespace

std::optional<std::uint64_t> ProjectEntrySizeLimit(std::string_view name) {
  const std::string folded = NormalisedZipEntryName(name);
  if (folded == NormalisedZipEntryName(kIndexEntryName)) return kMaxDescriptionFileSize;
  if (IsNumberedName(folded, "im", ".png")) return kMaxPictureFileSize;
  if (IsNumberedName(folded, "curpic", ".bmp")) return kMaxCursorPictureFileSize;
  return std::nullopt;
}

bool IsProjectFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) &&
         !FindNameIgnoringCase(folder, kIndexEntryName).empty();
}

ExportReport WriteProjectFolder(const Recording& recording, const std::filesystem::path& folder) {
  // Written beside the folder and put in its place once complete: an earlier project there is
  // replaced whole, never mixed with the new one's files.
  PendingFolder output(
      folder, [](std::string_view name) { return ProjectEntrySizeLimit(name).has_value(); });
  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const PictureBytes& png) {
    output.Write(PictureEntryName(i), png.Span());
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage& picture) {
    output.Write(CursorPictureEntryName(i), EncodeBmp(picture));
  };
  ExportReport report;
  const std::string index = WriteProjectIndex(recording.Frames(), sink, report);
  output.Write(kIndexEntryName, index);
  output.Commit();
  return report;
}

Recording ReadProjectFolder(const std::filesystem::path& folder) {
  const auto indexPath = FindNameIgnoringCase(folder, kIndexEntryName);
  if (indexPath.empty()) {
    throw FileError("Cannot read " + (folder / kIndexEntryName).string() + ": no such file");
  }
  const auto index = ParseProjectIndex(ReadFileText(indexPath, kMaxDescriptionFileSize));
  const FolderFiles files(folder);

  PictureSource source;
  source.pictureBytes = [&](std::size_t i) {
    const auto path = files.Find(PictureEntryName(i));
    if (path.empty()) {
      throw FileError("Cannot read " + (folder / PictureEntryName(i)).string() + ": no such file");
    }
    return ReadFileBytes(path, kMaxPictureFileSize);
  };
  source.cursorPicture = [&](std::size_t i) -> std::optional<PixelImage> {
    const auto path = files.Find(CursorPictureEntryName(i));
    if (path.empty()) return std::nullopt;
    try {
      return DecodeBmp(ReadFileBytes(path, kMaxCursorPictureFileSize));
    } catch (const std::exception&) {
      return std::nullopt;  // the frame keeps "Undef" without a picture
    }
  };
  Recording recording;
  try {
    ReadProjectFrames(index, source, recording);
  } catch (const FileError&) {
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(indexPath.string() + ": " + e.what());
  }
  return recording;
}

}  // namespace tesselink
