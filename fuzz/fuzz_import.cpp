#include "fuzz_import.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "model/png_codec.hpp"
#include "project/lzma_stream.hpp"
#include "project/project_file.hpp"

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

}  // namespace

void ImportProjectArchiveBytes(std::span<const std::uint8_t> data) {
  try {
    UseRecording(ReadProjectArchive(data, WorkFolder()));
  } catch (const std::exception&) {
  }
}

void ImportProjectFileBytes(std::span<const std::uint8_t> data) {
  try {
    const ByteBuffer archive = DecodeLzmaStream(data);
    UseRecording(ReadProjectArchive(archive, WorkFolder()));
  } catch (const std::exception&) {
  }
}

}  // namespace tesselink::fuzz
