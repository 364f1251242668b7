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
#include "model/input_limits.hpp"
#include "project/chunk_pipe.hpp"
#include "project/project_folder.hpp"
#include "project/project_index.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_stream_reader.hpp"
#include "project/zip_writer.hpp"

namespace tesselink {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ZipPieces BuildProjectArchivePieces(const Recording& recording, ExportReport& report) {
  // The entries go into the archive straight from memory: nothing passes through a folder, so
  // the export needs no room beyond the project file itself. They carry the time of the export,
  // as files written for them just now would.
  const ZipEntryStamp stamp = StampOfNow();
  ZipWriter archive;
  PictureSink sink;
  sink.storePicture = [&](std::size_t i, const PictureBytes& png) {
    archive.AddSharedEntry(PictureEntryName(i), png, stamp);
  };
  sink.storeCursorPicture = [&](std::size_t i, const PixelImage& picture) {
    archive.AddEntry(CursorPictureEntryName(i), EncodeBmp(picture), stamp);
  };
  const std::string index = WriteProjectIndex(recording.Frames(), sink, report);
  archive.AddEntry(kIndexEntryName, AsBytes(index), stamp);
  return std::move(archive).FinishPieces();
}

ByteBuffer BuildProjectArchive(const Recording& recording) {
  ExportReport report;
  return BuildProjectArchivePieces(recording, report).Flatten();
}

void SaveProjectFile(const Recording& recording, const std::filesystem::path& file,
                     ExportReport& report, const LzmaProgress& progress) {
  const ZipPieces archive = BuildProjectArchivePieces(recording, report);
  CompressProjectFile(archive.Pieces(), file, progress);
}

ExportReport SaveProjectFile(const Recording& recording, PendingFile& file,
                             const LzmaProgress& progress) {
  ExportReport report;
  const ZipPieces archive = BuildProjectArchivePieces(recording, report);
  CompressProjectFile(archive.Pieces(), file, progress);
  return report;
}

ExportReport SaveProjectFile(const Recording& recording, const std::filesystem::path& file,
                             const LzmaProgress& progress) {
  ExportReport report;
  SaveProjectFile(recording, file, report, progress);
  return report;
}

namespace {

// How the import reaches the entries of an archive, however it was read.
struct ArchiveEntries {
  std::function<int(std::string_view name)> find;
  std::function<const ZipEntryInfo&(int index)> info;
  std::function<std::vector<std::uint8_t>(int index)> extract;
};

// Reads only the entries that the index names, each within the limit for its kind, and the
// pictures together within what a project file can hold; frames that repeat a picture share
// its bytes (ReadProjectFrames). So a small file cannot make the import hold gigabytes through
// entries that inflate far, whether the index names them or not.
class EntryReader {
 public:
  explicit EntryReader(const ArchiveEntries& archive) : archive_(archive) {}

  // The entry's bytes, or an error when it is missing or too large.
  std::vector<std::uint8_t> Required(const std::string& name) {
    return archive_.extract(ExistingEntry(name));
  }

  // The same for a frame picture, which also counts, before it is extracted, against what
  // the pictures of a project file may add up to.
  std::vector<std::uint8_t> Picture(const std::string& name) {
    const int entry = ExistingEntry(name);
    pictureBytes_ += archive_.info(entry).uncompressedSize;
    if (pictureBytes_ > kMaxProjectPictureBytes) {
      throw std::runtime_error("The pictures of the project file add up to more than " +
                               LimitText(kMaxProjectPictureBytes) +
                               ", more than a project file can hold");
    }
    return archive_.extract(entry);
  }

  // The entry's bytes, or nothing when it is missing, too large or cannot be extracted.
  std::optional<std::vector<std::uint8_t>> Optional(const std::string& name) {
    const int entry = archive_.find(name);
    if (entry < 0) return std::nullopt;
    try {
      CheckSize(entry, name);
      return archive_.extract(entry);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

 private:
  int ExistingEntry(const std::string& name) const {
    const int entry = archive_.find(name);
    if (entry < 0) throw std::runtime_error("The project file holds no " + name);
    CheckSize(entry, name);
    return entry;
  }

  void CheckSize(int entry, const std::string& name) const {
    const std::uint64_t size = archive_.info(entry).uncompressedSize;
    const std::uint64_t limit = ProjectEntrySizeLimit(name).value_or(0);
    if (size > limit) {
      throw std::runtime_error(name + " in the project file is " + std::to_string(size) +
                               " bytes, more than the " + LimitText(limit) +
                               " this program reads for it");
    }
  }

  const ArchiveEntries& archive_;
  std::uint64_t pictureBytes_ = 0;
};

Recording ReadProjectEntries(const ArchiveEntries& archive) {
  EntryReader entries(archive);
  const std::vector<std::uint8_t> indexBytes = entries.Required(kIndexEntryName);
  const std::vector<IndexFrame> index = ParseProjectIndex(
      std::string_view(reinterpret_cast<const char*>(indexBytes.data()), indexBytes.size()));

  PictureSource source;
  source.pictureBytes = [&](std::size_t i) { return entries.Picture(PictureEntryName(i)); };
  source.cursorPicture = [&](std::size_t i) -> std::optional<PixelImage> {
    const auto bytes = entries.Optional(CursorPictureEntryName(i));
    if (!bytes) return std::nullopt;
    try {
      return DecodeBmp(*bytes);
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
      // Only entries that an import may read are kept, and only when within their limits.
      ZipStreamReader zip([](const ZipEntryInfo& entry) {
        const std::optional<std::uint64_t> limit = ProjectEntrySizeLimit(entry.name);
        return limit && entry.uncompressedSize <= *limit;
      });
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

Recording ReadProjectArchive(std::span<const std::uint8_t> bytes) {
  const ZipReader archive(bytes);
  if (archive.Damaged()) throw DamagedProjectError("The project archive is damaged");
  return ReadProjectEntries({[&](std::string_view name) { return archive.Find(name); },
                             [&](int index) -> const ZipEntryInfo& {
                               return archive.Entries()[static_cast<std::size_t>(index)];
                             },
                             [&](int index) { return archive.Extract(index); }});
}

Recording OpenProjectFile(const std::filesystem::path& file, const LzmaProgress& progress) {
  std::optional<std::uint64_t> shown;
  const LzmaProgress forward = ForwardOnly(progress, shown);
  if (std::optional<StreamedArchive> streamed = DecompressStreamedArchive(file, forward)) {
    return ReadProjectEntries({[&](std::string_view name) { return streamed->Find(name); },
                               [&](int index) -> const ZipEntryInfo& {
                                 return streamed->Entries()[static_cast<std::size_t>(index)];
                               },
                               [&](int index) { return streamed->Take(index); }});
  }
  // Not an archive as this program writes them: decode again and read it whole, which also
  // tells what is wrong with a damaged one.
  const ByteBuffer archive = DecompressProjectFile(file, forward);
  return ReadProjectArchive(archive.Bytes());
}

bool HasProjectFileExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tln";
}

}  // namespace tesselink
