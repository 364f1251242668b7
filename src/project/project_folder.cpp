#include "project/project_folder.hpp"

#include "model/bmp_codec.hpp"
#include "model/file_io.hpp"
#include "project/project_index.hpp"

namespace tesselink {

std::string PictureEntryName(std::size_t frame) {
  return "Im" + std::to_string(frame) + ".png";
}

std::string CursorPictureEntryName(std::size_t frame) {
  return "CurPic" + std::to_string(frame) + ".bmp";
}

bool IsProjectFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) &&
         !FindNameIgnoringCase(folder, kIndexEntryName).empty();
}

ExportReport WriteProjectFolder(const Recording& recording, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw FileError("Cannot create the folder " + folder.string() + ": " + ec.message());
  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const PictureBytes& png) {
    WriteFileBytes(folder / PictureEntryName(i), png);
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage& picture) {
    WriteFileBytes(folder / CursorPictureEntryName(i), EncodeBmp(picture));
  };
  ExportReport report;
  const std::string index = WriteProjectIndex(recording.Frames(), sink, report);
  WriteFileText(folder / kIndexEntryName, index);
  return report;
}

Recording ReadProjectFolder(const std::filesystem::path& folder) {
  const auto indexPath = FindNameIgnoringCase(folder, kIndexEntryName);
  if (indexPath.empty()) {
    throw FileError("Cannot read " + (folder / kIndexEntryName).string() + ": no such file");
  }
  const auto index = ParseProjectIndex(ReadFileText(indexPath));

  PictureSource source;
  source.pictureBytes = [&](std::size_t i) {
    const auto path = FindNameIgnoringCase(folder, PictureEntryName(i));
    if (path.empty()) {
      throw FileError("Cannot read " + (folder / PictureEntryName(i)).string() + ": no such file");
    }
    return ReadFileBytes(path);
  };
  source.cursorPicture = [&](std::size_t i) -> std::optional<PixelImage> {
    const auto path = FindNameIgnoringCase(folder, CursorPictureEntryName(i));
    if (path.empty()) return std::nullopt;
    try {
      return DecodeBmp(ReadFileBytes(path));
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
