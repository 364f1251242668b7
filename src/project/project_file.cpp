#include "project/project_file.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "model/bmp_codec.hpp"
#include "model/file_io.hpp"
#include "project/project_folder.hpp"
#include "project/project_index.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_writer.hpp"

namespace tesselink {
namespace {

// An empty vector has no data pointer, which the file writer must not be handed.
void WriteScratchFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    WriteFileText(file, "");
  } else {
    WriteFileBytes(file, bytes);
  }
}

// Writes an entry's file in the working folder and adds it to the archive. The bytes in hand
// are the file's content, so they are added as they are rather than read back.
void AddThroughWorkFolder(ZipWriter& archive, const std::filesystem::path& file,
                          std::span<const std::uint8_t> bytes) {
  WriteScratchFile(file, bytes);
  archive.AddEntry(file.filename().string(), bytes, StampOfFile(file));
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ByteBuffer BuildProjectArchive(Recording& recording, const std::filesystem::path& workFolder) {
  ZipWriter archive;
  const std::filesystem::path indexFile = workFolder / kIndexEntryName;
  std::error_code ec;
  std::filesystem::remove(indexFile, ec);
  if (ec) throw FileError("Cannot delete " + indexFile.string() + ": " + ec.message());

  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const std::vector<std::uint8_t>& png) {
    AddThroughWorkFolder(archive, workFolder / PictureEntryName(i), png);
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage& picture) {
    AddThroughWorkFolder(archive, workFolder / CursorPictureEntryName(i), EncodeBmp(picture));
  };
  const std::string index = WriteProjectIndex(recording, sink);
  AddThroughWorkFolder(archive, indexFile, AsBytes(index));
  return std::move(archive).Finish();
}

void SaveProjectFile(Recording& recording, const std::filesystem::path& file,
                     const std::filesystem::path& workFolder, const LzmaProgress& progress) {
  const ByteBuffer archive = BuildProjectArchive(recording, workFolder);
  CompressProjectFile(archive.Bytes(), file, progress);
}

Recording ReadProjectArchive(std::span<const std::uint8_t> bytes,
                             const std::filesystem::path& workFolder) {
  const ZipReader archive(bytes);
  if (archive.Damaged()) throw DamagedProjectError("The project archive is damaged");

  const int indexEntry = archive.Find(kIndexEntryName);
  if (indexEntry < 0) {
    throw std::runtime_error(std::string("The project file holds no ") + kIndexEntryName);
  }
  // The index is parsed from the bytes extracted, which are also left in the working folder.
  const std::vector<std::uint8_t> indexBytes = archive.Extract(indexEntry);
  WriteScratchFile(workFolder / kIndexEntryName, indexBytes);
  const std::vector<IndexFrame> index = ParseProjectIndex(
      std::string_view(reinterpret_cast<const char*>(indexBytes.data()), indexBytes.size()));

  PictureSource source;
  source.pictureBytes = [&](std::size_t i) {
    const std::string name = PictureEntryName(i);
    const int entry = archive.Find(name);
    if (entry < 0) throw std::runtime_error("The project file holds no " + name);
    return archive.Extract(entry);
  };
  source.cursorPicture = [&](std::size_t i) -> std::optional<PixelImage> {
    const int entry = archive.Find(CursorPictureEntryName(i));
    if (entry < 0) return std::nullopt;
    try {
      return DecodeBmp(archive.Extract(entry));
    } catch (const std::exception&) {
      return std::nullopt;  // the frame keeps "Undef" without a picture
    }
  };
  Recording recording;
  ReadProjectFrames(index, source, recording);
  return recording;
}

Recording OpenProjectFile(const std::filesystem::path& file,
                          const std::filesystem::path& workFolder, const LzmaProgress& progress) {
  const ByteBuffer archive = DecompressProjectFile(file, progress);
  return ReadProjectArchive(archive.Bytes(), workFolder);
}

bool HasProjectFileExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tln";
}

}  // namespace tesselink
