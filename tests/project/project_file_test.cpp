#include <gtest/gtest.h>

#include "project/project_file.hpp"
#include "project/project_folder.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_writer.hpp"
#include "project_test_data.hpp"

namespace tesselink {
namespace {

using testing::MakeFrame;
using testing::SampleRecording;
using testing::ShadePng;
using testing::TempDir;

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> EntryNames(const Bytes& archive) {
  std::vector<std::string> names;
  const ZipReader reader(archive);
  for (const ZipEntryInfo& entry : reader.Entries()) names.push_back(entry.name);
  return names;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// An archive made by hand, for inputs our writer would never produce.
Bytes HandMadeArchive(const std::vector<std::pair<std::string, Bytes>>& entries) {
  ZipWriter writer;
  for (const auto& [name, data] : entries) writer.AddEntry(name, data, zip::EntryStamp{});
  return std::move(writer).Finish().ToVector();
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

class ProjectFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  TempDir work_;
};

TEST_F(ProjectFileTest, RoundTripKeepsEveryFieldAndPictureByte) {
  Recording recording = SampleRecording();
  const Recording original = recording;
  const auto file = dir_ / "demo.tln";
  SaveProjectFile(recording, file, work_.Path());
  EXPECT_EQ(recording.Frames(), original.Frames()) << "saving changes nothing here";

  const Recording loaded = OpenProjectFile(file, work_.Path());
  ASSERT_EQ(loaded.Count(), original.Count());
  for (std::size_t i = 0; i < loaded.Count(); ++i) {
    EXPECT_EQ(loaded[i], original[i]) << "frame " << i;
  }
  EXPECT_FALSE(loaded.Modified());
}

TEST_F(ProjectFileTest, FileLayoutAndEntryOrder) {
  Recording recording = SampleRecording();
  const auto file = dir_ / "demo.tln";
  SaveProjectFile(recording, file, work_.Path());

  const Bytes bytes = testing::ReadFileBytes(file);
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x5D, 0x00, 0x00, 0x80, 0x00}));
  const Bytes archive = DecompressProjectFile(file).ToVector();
  std::uint64_t size = 0;
  for (int i = 12; i >= 5; --i) size = (size << 8) | bytes[static_cast<std::size_t>(i)];
  EXPECT_EQ(size, archive.size());

  // Frame 2 repeats picture 0 and cursor 1, frame 5 repeats picture 3.
  EXPECT_EQ(EntryNames(archive),
            (std::vector<std::string>{"Im0.png", "Im1.png", "CurPic1.bmp", "Im3.png", "Im4.png",
                                      "CurPic4.bmp", "Index.ini"}));
  // Every entry went through the working folder, where the last export leaves it.
  const ZipReader reader(archive);
  for (const ZipEntryInfo& entry : reader.Entries()) {
    EXPECT_EQ(testing::ReadFileBytes(work_ / entry.name), reader.Extract(reader.Find(entry.name)))
        << entry.name;
  }
}

TEST_F(ProjectFileTest, EqualPicturesAreStoredOnce) {
  Recording recording;
  for (int i = 0; i < 3; ++i) recording.Append(MakeFrame(ShadePng(5), "Arrow", i, i));
  EXPECT_EQ(EntryNames(BuildProjectArchive(recording, work_.Path()).ToVector()),
            (std::vector<std::string>{"Im0.png", "Index.ini"}));
}

TEST_F(ProjectFileTest, DistinctPicturesGiveOneEntryEachAndTheIndexLast) {
  Recording recording;
  for (int i = 0; i < 12; ++i) {
    recording.Append(MakeFrame(ShadePng(static_cast<std::uint8_t>(i)), "Busy", i, i));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) expected.push_back("Im" + std::to_string(i) + ".png");
  expected.push_back("Index.ini");
  EXPECT_EQ(EntryNames(BuildProjectArchive(recording, work_.Path()).ToVector()), expected);
}

TEST_F(ProjectFileTest, EmptyRecordingRoundTrip) {
  Recording recording;
  const auto file = dir_ / "empty.tln";
  SaveProjectFile(recording, file, work_.Path());
  const Bytes archive = DecompressProjectFile(file).ToVector();
  EXPECT_EQ(EntryNames(archive), std::vector<std::string>{"Index.ini"});
  const ZipReader reader(archive);
  EXPECT_TRUE(reader.Extract(0).empty()) << "an index without sections";
  EXPECT_TRUE(OpenProjectFile(file, work_.Path()).Empty());
}

TEST_F(ProjectFileTest, UndefCursorThatCannotBeStoredBecomesArrow) {
  Recording recording;
  recording.Append(MakeFrame(ShadePng(1), "Undef", 3, 4));
  recording[0].CurPic.reset();  // no picture to store
  recording.Append(MakeFrame(ShadePng(2), "Undef", 5, 6));
  // Nothing can be written under the cursor picture's name in the working folder.
  std::filesystem::create_directory(work_ / "CurPic1.bmp");

  const auto file = dir_ / "arrow.tln";
  SaveProjectFile(recording, file, work_.Path());
  EXPECT_EQ(recording[0].CurType, "Arrow");
  EXPECT_EQ(recording[1].CurType, "Arrow");
  EXPECT_FALSE(recording[1].CurPic.has_value());

  const Recording loaded = OpenProjectFile(file, work_.Path());
  ASSERT_EQ(loaded.Count(), 2u);
  EXPECT_EQ(loaded[0].CurType, "Arrow");
  EXPECT_EQ(loaded[1].CurType, "Arrow");
  EXPECT_EQ(EntryNames(DecompressProjectFile(file).ToVector()),
            (std::vector<std::string>{"Im0.png", "Im1.png", "Index.ini"}));
}

TEST_F(ProjectFileTest, FailedExportLeavesTheOldFileAndNoScratch) {
  const auto file = dir_ / "keep.tln";
  testing::WriteFileText(file, "the previous project");
  Recording recording = SampleRecording();
  std::filesystem::create_directory(work_ / "Im1.png");  // a picture cannot be written
  const std::string error = ErrorOf([&] { SaveProjectFile(recording, file, work_.Path()); });
  EXPECT_NE(error.find("Im1.png"), std::string::npos) << error;
  EXPECT_EQ(testing::ReadFileText(file), "the previous project");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProjectFileTest, ImportExtractsTheIndexToTheWorkingFolder) {
  testing::WriteFileText(work_ / "Index.ini", "stale");
  const Bytes archive = HandMadeArchive(
      {{"Im0.png", ShadePng(1)}, {"Index.ini", Text("[Im0]\r\nCurType=Arrow\r\n")}});
  const Recording loaded = ReadProjectArchive(archive, work_.Path());
  ASSERT_EQ(loaded.Count(), 1u);
  EXPECT_EQ(testing::ReadFileText(work_ / "Index.ini"), "[Im0]\r\nCurType=Arrow\r\n");
}

TEST_F(ProjectFileTest, NamesAreFoundWhateverTheirCase) {
  const Bytes archive = HandMadeArchive(
      {{"IM0.PNG", ShadePng(1)}, {"INDEX.INI", Text("[Im0]\r\nCurType=Arrow\r\nDur=20\r\n")}});
  const Recording loaded = ReadProjectArchive(archive, work_.Path());
  ASSERT_EQ(loaded.Count(), 1u);
  EXPECT_EQ(loaded[0].Im, ShadePng(1));
  EXPECT_EQ(loaded[0].Dur, 20);
}

TEST_F(ProjectFileTest, TruncatedFilesFailToOpen) {
  Recording recording = SampleRecording();
  const auto file = dir_ / "demo.tln";
  SaveProjectFile(recording, file, work_.Path());
  const Bytes bytes = testing::ReadFileBytes(file);
  for (const std::size_t keep : {std::size_t{0}, std::size_t{9}, bytes.size() / 2}) {
    testing::WriteFileBytes(dir_ / "cut.tln",
                            Bytes(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
    EXPECT_EQ(ErrorOf([&] { OpenProjectFile(dir_ / "cut.tln", work_.Path()); }),
              "Stream read error")
        << keep;
  }
}

TEST_F(ProjectFileTest, HostileArchives) {
  const Bytes png = ShadePng(1);
  const Bytes bmp = EncodeBmp(testing::CursorPicture(1));
  Bytes lyingBmp = bmp;
  lyingBmp[18] = 0xFF;  // width claims far more pixels than the data hold
  lyingBmp[19] = 0x7F;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> entries;
    std::string error;  // empty: the import succeeds
  };
  const Case cases[] = {
      {"index behind a folder part",
       {{"Im0.png", png}, {"../Index.ini", Text("[Im0]\r\nDur=1\r\n")}},
       "The project file holds no Index.ini"},
      {"index in a sub-folder",
       {{"Im0.png", png}, {"sub\\Index.ini", Text("[Im0]\r\nDur=1\r\n")}},
       "The project file holds no Index.ini"},
      {"missing picture",
       {{"Im0.png", png}, {"Index.ini", Text("[Im0]\r\nDur=1\r\n[Im1]\r\nDur=1\r\n")}},
       "The project file holds no Im1.png"},
      {"ImPrec names a later frame",
       {{"Im0.png", png}, {"Index.ini", Text("[Im0]\r\nDur=1\r\n[Im1]\r\nImPrec=5\r\n")}},
       "Frame 1 repeats the picture of frame 5, which is not an earlier frame"},
      {"ImPrec names itself",
       {{"Index.ini", Text("[Im0]\r\nImPrec=0\r\n")}},
       "Frame 0 repeats the picture of frame 0, which is not an earlier frame"},
      {"ImPrec beyond 32 bits",
       {{"Im0.png", png}, {"Index.ini", Text("[Im0]\r\nImPrec=99999999999\r\n")}},
       ""},
      {"CurPrec names a later frame",
       {{"Im0.png", png}, {"Index.ini", Text("[Im0]\r\nCurType=Undef\r\nCurPrec=7\r\n")}},
       ""},
      {"cursor picture that lies about its size",
       {{"Im0.png", png},
        {"CurPic0.bmp", lyingBmp},
        {"Index.ini", Text("[Im0]\r\nCurType=Undef\r\n")}},
       ""},
      {"picture that is no PNG",
       {{"Im0.png", Text("not a picture")}, {"Index.ini", Text("[Im0]\r\nDur=1\r\n")}},
       ""},
  };
  for (const Case& c : cases) {
    const Bytes archive = HandMadeArchive(c.entries);
    std::string error = "";
    try {
      const Recording loaded = ReadProjectArchive(archive, work_.Path());
      if (std::string(c.what).starts_with("CurPrec") || std::string(c.what).starts_with("cursor")) {
        ASSERT_EQ(loaded.Count(), 1u);
        EXPECT_EQ(loaded[0].CurType, "Undef") << c.what;
        EXPECT_FALSE(loaded[0].CurPic.has_value()) << c.what;
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(work_.Path().parent_path() / "Index.ini"));
}

TEST_F(ProjectFileTest, DamagedAndForeignArchives) {
  Bytes archive =
      HandMadeArchive({{"Im0.png", ShadePng(1)}, {"Index.ini", Text("[Im0]\r\nDur=1\r\n")}});
  Bytes damaged = archive;
  damaged[damaged.size() - 22 - (46 + 9) + 42] ^= 1;  // the index's local header offset
  EXPECT_THROW(ReadProjectArchive(damaged, work_.Path()), DamagedProjectError);
  EXPECT_EQ(ErrorOf([&] { ReadProjectArchive(Text("plain text, no archive"), work_.Path()); }),
            "The project file holds no Index.ini");
}

TEST(ProjectFileName, ExtensionTest) {
  EXPECT_TRUE(HasProjectFileExtension("a/b/demo.tln"));
  EXPECT_TRUE(HasProjectFileExtension("DEMO.TLN"));
  EXPECT_FALSE(HasProjectFileExtension("demo.tln.json"));
  EXPECT_FALSE(HasProjectFileExtension("tln"));
}

}  // namespace
}  // namespace tesselink
