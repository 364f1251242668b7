#include "project/project_file.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "model/bmp_codec.hpp"
#include "model/file_io.hpp"
#include "project/chunk_pipe.hpp"
#include "project/project_folder.hpp"
#include "project/project_index.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_stream_reader.hpp"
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

// The same for picture bytes, which the archive shares rather than copies.
void AddThroughWorkFolder(ZipWriter& archive, const std::filesystem::path& file,
                          const PictureBytes& bytes) {
  WriteScratchFile(file, bytes);
  archive.AddSharedEntry(file.filename().string(), bytes, StampOfFile(file));
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ZipPieces BuildProjectArchivePieces(const Recording& recording,
                                    const std::filesystem::path& workFolder, ExportReport& report) {
  ZipWriter archive;
  const std::filesystem::path indexFile = workFolder / kIndexEntryName;
  std::error_code ec;
  std::filesystem::remove(indexFile, ec);
  if (ec) throw FileError("Cannot delete " + indexFile.string() + ": " + ec.message());

  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const PictureBytes& png) {
    AddThroughWorkFolder(archive, workFolder / PictureEntryName(i), png);
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage& picture) {
    AddThroughWorkFolder(archive, workFolder / CursorPictureEntryName(i), EncodeBmp(picture));
  };
  const std::string index = WriteProjectIndex(recording.Frames(), sink, report);
  AddThroughWorkFolder(archive, indexFile, AsBytes(index));
  return std::move(archive).FinishPieces();
}

ByteBuffer BuildProjectArchive(const Recording& recording,
                               const std::filesystem::path& workFolder) {
  ExportReport report;
  return BuildProjectArchivePieces(recording, workFolder, report).Flatten();
}

void SaveProjectFile(const Recording& recording, const std::filesystem::path& file,
                     const std::filesystem::path& workFolder, ExportReport& report,
                     const LzmaProgress& progress) {
  const ZipPieces archive = BuildProjectArchivePieces(recording, workFolder, report);
  CompressProjectFile(archive.Pieces(), file, progress);
}

ExportReport SaveProjectFile(const Recording& recording, const std::filesystem::path& file,
                             const std::filesystem::path& workFolder,
                             const LzmaProgress& progress) {
  ExportReport report;
  SaveProjectFile(recording, file, workFolder, report, progress);
  return report;
}

namespace {

// How the import reaches the entries of an archive, however it was read.
struct ArchiveEntries {
  std::function<int(std::string_view name)> find;
  std::function<std::vector<std::uint8_t>(int index)> extract;
};

Recording ReadProjectEntries(const ArchiveEntries& archive,
                             const std::filesystem::path& workFolder) {
  const int indexEntry = archive.find(kIndexEntryName);
  if (indexEntry < 0) {
    throw std::runtime_error(std::string("The project file holds no ") + kIndexEntryName);
  }
  // The index is parsed from the bytes extracted, which are also left in the working folder.
  const std::vector<std::uint8_t> indexBytes = archive.extract(indexEntry);
  WriteScratchFile(workFolder / kIndexEntryName, indexBytes);
  const std::vector<IndexFrame> index = ParseProjectIndex(
      std::string_view(reinterpret_cast<const char*>(indexBytes.data()), indexBytes.size()));

  PictureSource source;
  source.pictureBytes = [&](std::size_t i) {
    const std::string name = PictureEntryName(i);
    const int entry = archive.find(name);
    if (entry < 0) throw std::runtime_error("The project file holds no " + name);
    return archive.extract(entry);
  };
  source.cursorPicture = [&](std::size_t i) -> std::optional<PixelImage> {
    const int entry = archive.find(CursorPictureEntryName(i));
    if (entry < 0) return std::nullopt;
    try {
      return DecodeBmp(archive.extract(entry));
    } catch (const std::exception&) {
      return std::nullopt;  // the frame keeps "Undef" without a picture
    }
  };
  Recording recording;
  ReadProjectFrames(index, source, recording);
  return recording;
}

// Lets the LZMA decoder write straight into the chunks of a pipe.
class PipeOutput : public LzmaOutput {
 public:
  explicit PipeOutput(ChunkPipe& pipe) : pipe_(pipe) {}
  void Begin(std::uint64_t, std::uint64_t) override {}
  std::span<std::uint8_t> Room(std::uint64_t wanted) override {
    const std::span<std::uint8_t> room = pipe_.Room();
    return room.first(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, room.size())));
  }
  void Wrote(std::size_t count) override { pipe_.Wrote(count); }

 private:
  ChunkPipe& pipe_;
};

// Small enough to stay in the caches, large enough to keep the hand-overs rare.
constexpr std::size_t kPipeChunkSize = std::size_t{256} << 10;
constexpr std::size_t kPipeChunkCount = 4;

// Decodes the project file on this thread while another thread reads the archive from the
// decoded bytes as they come, extracting each entry straight into its own buffer. The archive
// is never held whole, and decoding and extracting share the time. Gives nothing when the
// archive holds something that only ZipReader can judge.
std::optional<StreamedArchive> DecompressStreamedArchive(const std::filesystem::path& file,
                                                         const LzmaProgress& progress) {
  ChunkPipe pipe(kPipeChunkSize, kPipeChunkCount);
  std::optional<StreamedArchive> archive;
  std::exception_ptr readerError;
  std::thread reader([&] {
    try {
      ZipStreamReader zip;
      for (auto chunk = pipe.Next(); !chunk.empty() && !zip.GaveUp(); chunk = pipe.Next()) {
        zip.Feed(chunk);
      }
      if (!zip.GaveUp()) archive = zip.Finish();
    } catch (...) {
      readerError = std::current_exception();
    }
    pipe.Stop();  // a decoder still running stops at its next chunk
  });
  std::exception_ptr decoderError;
  try {
    PipeOutput output(pipe);
    DecompressProjectFile(file, output, progress);
  } catch (const PipeStopped&) {
    // The reader gave up or failed before the end; it tells which.
  } catch (...) {
    decoderError = std::current_exception();
  }
  pipe.Close();
  reader.join();
  if (decoderError) std::rethrow_exception(decoderError);
  if (readerError) std::rethrow_exception(readerError);
  return archive;
}

// Passes progress on only while it moves forward, so that a second decoding of the same file
// does not send the bar back.
LzmaProgress ForwardOnly(const LzmaProgress& progress, std::optional<std::uint64_t>& shown) {
  if (!progress) return {};
  return [&progress, &shown](std::uint64_t done, std::uint64_t total) {
    if (shown && done <= *shown) return;
    shown = done;
    progress(done, total);
  };
}

}  // namespace

Recording ReadProjectArchive(std::span<const std::uint8_t> bytes,
                             const std::filesystem::path& workFolder) {
  const ZipReader archive(bytes);
  if (archive.Damaged()) throw DamagedProjectError("The project archive is damaged");
  return ReadProjectEntries({[&](std::string_view name) { return archive.Find(name); },
                             [&](int index) { return archive.Extract(index); }},
                            workFolder);
}

Recording OpenProjectFile(const std::filesystem::path& file,
                          const std::filesystem::path& workFolder, const LzmaProgress& progress) {
  std::optional<std::uint64_t> shown;
  const LzmaProgress forward = ForwardOnly(progress, shown);
  if (std::optional<StreamedArchive> streamed = DecompressStreamedArchive(file, forward)) {
    return ReadProjectEntries({[&](std::string_view name) { return streamed->Find(name); },
                               [&](int index) { return streamed->Take(index); }},
                              workFolder);
  }
  // Not an archive as this program writes them: decode again and read it whole, which also
  // tells what is wrong with a damaged one.
  const ByteBuffer archive = DecompressProjectFile(file, forward);
  return ReadProjectArchive(archive.Bytes(), workFolder);
}

bool HasProjectFileExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tln";
}

}  // namespace tesselink
