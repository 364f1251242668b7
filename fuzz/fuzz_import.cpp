#include "fuzz_import.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/png_codec.hpp"
#include "project/project_file.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_stream_reader.hpp"

namespace tesselink {
namespace {

// One folder for the whole run, where the project file is written to be opened.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesselink-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder");
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// What the program does next with an opened recording: it reads the picture sizes.
void UseRecording(const Recording& recording) {
  for (const TScreenshot& frame : recording.Frames()) {
    try {
      (void)PngSize(frame.Im);
    } catch (const ImageFormatError&) {
    }
  }
}

// The entry's bytes, or nothing when it cannot be extracted.
template <typename Extract>
std::optional<std::vector<std::uint8_t>> BytesOrNothing(const Extract& extract) {
  try {
    return extract();
  } catch (const ZipEntryError&) {
    return std::nullopt;
  }
}

// The archive read as the import streams it, in chunks whose size the data choose, must give
// exactly what ZipReader gives when it gives anything at all: the same bytes for every entry,
// or the same refusal for an entry kept compressed.
void CheckStreamedReading(std::span<const std::uint8_t> data) {
  const std::size_t chunk = data.empty() ? 1 : 1 + data[data.size() / 2] % 251;
  ZipStreamReader stream;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    stream.Feed(data.subspan(at, std::min(chunk, data.size() - at)));
  }
  std::optional<StreamedArchive> streamed = stream.Finish();
  if (!streamed) return;
  const ZipReader whole(data);
  if (whole.Damaged() || whole.Entries().size() != streamed->Entries().size()) std::abort();
  for (std::size_t i = 0; i < whole.Entries().size(); ++i) {
    if (whole.Entries()[i].name != streamed->Entries()[i].name) std::abort();
    // An entry passed over as a later one of a name that came before is never taken.
    if (whole.Find(whole.Entries()[i].name) != static_cast<int>(i)) continue;
    const auto index = static_cast<int>(i);
    if (BytesOrNothing([&] { return streamed->Take(index); }) !=
        BytesOrNothing([&] { return whole.Extract(index); })) {
      std::abort();
    }
  }
}

}  // namespace

void ImportProjectArchiveBytes(std::span<const std::uint8_t> data) {
  CheckStreamedReading(data);
  try {
    UseRecording(ReadProjectArchive(data));
  } catch (const std::exception&) {
  }
}

void ImportProjectFileBytes(std::span<const std::uint8_t> data) {
  // Opened from a file, as the program opens project files.
  const std::filesystem::path file = Folder() / "input.tln";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  try {
    UseRecording(OpenProjectFile(file));
  } catch (const std::exception&) {
  }
}

}  // namespace tesselink
