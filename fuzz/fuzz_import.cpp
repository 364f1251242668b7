#include "fuzz_import.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "model/png_codec.hpp"
#include "project/project_file.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_stream_reader.hpp"

namespace tesselink::fuzz {
namespace {

// One working folder for the whole run, as the program has.
const std::filesystem::path& WorkFolder() {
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

// The archive read as the import streams it, in chunks whose size the data choose, must give
// exactly what ZipReader gives when it gives anything at all.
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
    std::vector<std::uint8_t> expected;
    try {
      expected = whole.Extract(static_cast<int>(i));
    } catch (const std::exception&) {
      std::abort();  // the streamed reading vouched for an entry that cannot be extracted
    }
    if (streamed->Take(static_cast<int>(i)) != expected) std::abort();
  }
}

}  // namespace

void ImportProjectArchiveBytes(std::span<const std::uint8_t> data) {
  CheckStreamedReading(data);
  try {
    UseRecording(ReadProjectArchive(data, WorkFolder()));
  } catch (const std::exception&) {
  }
}

void ImportProjectFileBytes(std::span<const std::uint8_t> data) {
  // Opened from a file, as the program opens project files.
  const std::filesystem::path file = WorkFolder() / "input.tln";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  try {
    UseRecording(OpenProjectFile(file, WorkFolder()));
  } catch (const std::exception&) {
  }
}

}  // namespace tesselink::fuzz
