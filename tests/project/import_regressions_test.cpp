#include <gtest/gtest.h>

#include <filesystem>

#include "model/png_codec.hpp"
#include "project/project_file.hpp"
#include "project/project_index.hpp"
#include "support/test_support.hpp"

// As under the fuzzer, a single allocation above 1 GiB is a failure in this test program: a
// hostile header must never obtain one (AddressSanitizer builds only).
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=1024";
}

namespace tesselink {
namespace {

// Inputs kept from fuzzing and hand-made hostile files: ".tln" files are whole project files,
// ".zip" files the archive inside one, ".ini" files the index inside one. Files named
// "valid-..." must import; every other file must be refused with an error message. None may crash,
// hang or exhaust memory (the test program runs under AddressSanitizer).
const std::filesystem::path kRegressions =
    std::filesystem::path(TESSELINK_SOURCE_DIR) / "tests" / "project" / "regressions";

Recording Import(const std::filesystem::path& file) {
  if (file.extension() == ".tln") return OpenProjectFile(file);
  if (file.extension() == ".zip") return ReadProjectArchive(ReadFileBytes(file));
  // An index alone: every picture it names is there, a small PNG.
  PictureSource source;
  source.pictureBytes = [](std::size_t) { return EncodePng(SolidImage(2, 2, Opaque(1, 2, 3))); };
  source.cursorPicture = [](std::size_t) { return SolidImage(64, 64, Opaque(250, 250, 250)); };
  Recording recording;
  ReadProjectFrames(ParseProjectIndex(ReadFileText(file)), source, recording);
  return recording;
}

TEST(ImportRegressions, EveryKeptInputIsHandled) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kRegressions)) {
    const auto& file = entry.path();
    if (file.extension() != ".tln" && file.extension() != ".zip" && file.extension() != ".ini") {
      continue;
    }
    ++files;
    const bool valid = file.filename().string().starts_with("valid-");
    try {
      const Recording recording = Import(file);
      EXPECT_TRUE(valid) << file.filename() << " was accepted";
      for (const TScreenshot& frame : recording.Frames()) {
        try {
          (void)PngSize(frame.Im);  // what every user of a frame does first
        } catch (const ImageFormatError&) {
        }
      }
    } catch (const std::exception& e) {
      EXPECT_FALSE(valid) << file.filename() << ": " << e.what();
      EXPECT_STRNE(e.what(), "") << file.filename();
    }
  }
  EXPECT_GT(files, 0) << "no inputs found in " << kRegressions;
}

}  // namespace
}  // namespace tesselink
