/*
 * Tests writing a recording as a folder of loose project files and reading it back. In the local
 * sample, frame 2 repeats frame 0's picture and gets no picture file, while frame 1 is Undef with
 * a 64 x 64 cursor picture stored as CurPic1.bmp. The tests rename, delete and overwrite files to
 * check lookup that ignores case, the error for a missing picture, and the fallback for a broken
 * cursor picture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "project/project_folder.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

Recording SampleRecording() {
  Recording recording;
  for (int i = 0; i < 3; ++i) {
    TScreenshot frame;
    frame.Im =
        PictureBytes(EncodePng(SolidImage(8, 6, Opaque(static_cast<std::uint8_t>(i % 2), 0, 0))));
    frame.CurType = i == 1 ? "Undef" : "Arrow";
    frame.CurX = 10 * i;
    frame.CurY = -5;
    if (i == 1) frame.CurPic = SolidImage(64, 64, Opaque(250, 250, 250));
    recording.Append(std::move(frame));
  }
  return recording;
}

TEST(ProjectFolder, WritesEntriesAndReadsThemBack) {
  TempDir dir;
  Recording recording = SampleRecording();
  WriteProjectFolder(recording, dir / "project");

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "project")) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is not fixed, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CurPic1.bmp", "Im0.png", "Im1.png", "Index.ini"}));
  EXPECT_TRUE(IsProjectFolder(dir / "project"));
  EXPECT_EQ(ReadProjectFolder(dir / "project").Frames(), recording.Frames());
}

TEST(ProjectFolder, FindsEntriesWhateverTheirLetterCase) {
  TempDir dir;
  Recording recording = SampleRecording();
  WriteProjectFolder(recording, dir.Path());
  // Both renames change only letter case; all three frames must still load.
  std::filesystem::rename(dir / "Index.ini", dir / "INDEX.INI");
  std::filesystem::rename(dir / "Im0.png", dir / "im0.PNG");
  EXPECT_EQ(ReadProjectFolder(dir.Path()).Count(), 3u);
}

TEST(ProjectFolder, MissingPictureNamesTheFile) {
  TempDir dir;
  Recording recording = SampleRecording();
  WriteProjectFolder(recording, dir.Path());
  std::filesystem::remove(dir / "Im1.png");
  try {
    ReadProjectFolder(dir.Path());
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("Im1.png"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(IsProjectFolder(dir / "nowhere"));
  EXPECT_THROW(ReadProjectFolder(dir / "nowhere"), FileError);
}

TEST(ProjectFolder, UnreadableCursorPictureLeavesUndefWithoutPicture) {
  TempDir dir;
  Recording recording = SampleRecording();
  WriteProjectFolder(recording, dir.Path());
  // Garbage in the cursor file does not fail the read; the frame keeps Undef without a picture.
  WriteFileText(dir / "CurPic1.bmp", "BM broken");
  const Recording back = ReadProjectFolder(dir.Path());
  EXPECT_EQ(back[1].CurType, "Undef");
  EXPECT_FALSE(back[1].CurPic.has_value());
}

}  // namespace
}  // namespace tesselink
