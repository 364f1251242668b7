/*
 * Tests saving and opening project files. A recording becomes a ZIP archive of picture entries,
 * cursor pictures and an Index.ini, and the archive is wrapped in an LZMA stream whose header
 * carries its size. The fixture gives each test a fresh temporary folder, and several tests count
 * its contents to prove that saving leaves no scratch files behind. Hand-made archives feed the
 * reader inputs the writer never makes, from hostile indexes to damaged headers, and archives made
 * by the external zip tool, whole or piped, must open like ours. One test checks that reading an
 * archive directly and reading it through the LZMA file give the same outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "archive_bytes.hpp"
#include "project/lzma_stream.hpp"
#include "project/project_file.hpp"
#include "project/project_folder.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_writer.hpp"
#include "project_test_data.hpp"

namespace tesselink {
namespace {

// Lists entry names in the order the reader reports them, so tests check both the set of entries
// and their order.
std::vector<std::string> EntryNames(const Bytes& archive) {
  std::vector<std::string> names;
  const ZipReader reader(archive);
  for (const ZipEntryInfo& entry : reader.Entries()) names.push_back(entry.name);
  return names;
}

// An archive made by hand, for inputs our writer would never produce.
Bytes HandMadeArchive(const std::vector<std::pair<std::string, Bytes>>& entries) {
  ZipWriter writer;
  for (const auto& [name, data] : entries) writer.AddEntry(name, data, ZipEntryStamp{});
  // Finish is called on an rvalue, so the writer cannot be used after it.
  return std::move(writer).Finish().ToVector();
}

// Returns the message of any std::exception the action throws, or the text "no error" when it
// returns, so tests compare exact messages.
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
  // Each test gets its own temporary folder, which the checks that count its files rely on.
  TempDir dir_;
};

TEST_F(ProjectFileTest, RoundTripKeepsEveryFieldAndPictureByte) {
  Recording recording = SampleRecording();
  const Recording original = recording;
  const auto file = dir_ / "demo.tln";
  // Saving takes the recording by reference; the next check confirms it leaves the frames as they
  // were.
  SaveProjectFile(recording, file);
  EXPECT_EQ(recording.Frames(), original.Frames()) << "saving changes nothing here";

  const Recording loaded = OpenProjectFile(file);
  ASSERT_EQ(loaded.Count(), original.Count());
  for (std::size_t i = 0; i < loaded.Count(); ++i) {
    EXPECT_EQ(loaded[i], original[i]) << "frame " << i;
  }
  // A freshly opened project starts unmodified.
  EXPECT_FALSE(loaded.Modified());
}

TEST_F(ProjectFileTest, FileLayoutAndEntryOrder) {
  Recording recording = SampleRecording();
  const auto file = dir_ / "demo.tln";
  SaveProjectFile(recording, file);

  const Bytes bytes = ReadFileBytes(file);
  // Indexes 0 to 12 are read below: 5 fixed bytes, then 8 size bytes.
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x5D, 0x00, 0x00, 0x80, 0x00}));
  const Bytes archive = DecompressProjectFile(file).ToVector();
  std::uint64_t size = 0;
  // Bytes 5 to 12 hold the uncompressed size, little-endian; the loop starts at the most
  // significant byte and shifts each earlier one in, so bytes 5 and 6 holding 1 and 1, the rest
  // zero, give 1 * 256 + 1 = 257.
  for (int i = 12; i >= 5; --i) size = (size << 8) | bytes[static_cast<std::size_t>(i)];
  // The stored size must match the decompressed archive exactly.
  EXPECT_EQ(size, archive.size());

  // Frame 2 repeats picture 0 and cursor 1, frame 5 repeats picture 3.
  EXPECT_EQ(EntryNames(archive),
            (std::vector<std::string>{"Im0.png", "Im1.png", "CurPic1.bmp", "Im3.png", "Im4.png",
                                      "CurPic4.bmp", "Index.ini"}));
  // The export wrote nothing but the project file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Three frames with the same picture share one Im0.png entry, and their Arrow cursor stores no
// cursor picture.
TEST_F(ProjectFileTest, EqualPicturesAreStoredOnce) {
  Recording recording;
  for (int i = 0; i < 3; ++i) recording.Append(MakeFrame(ShadePng(5), "Arrow", i, i));
  EXPECT_EQ(EntryNames(BuildProjectArchive(recording).ToVector()),
            (std::vector<std::string>{"Im0.png", "Index.ini"}));
}

// Twelve different shades give twelve entries numbered by frame, and Index.ini comes after all the
// pictures.
TEST_F(ProjectFileTest, DistinctPicturesGiveOneEntryEachAndTheIndexLast) {
  Recording recording;
  for (int i = 0; i < 12; ++i) {
    recording.Append(MakeFrame(ShadePng(static_cast<std::uint8_t>(i)), "Busy", i, i));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) expected.push_back("Im" + std::to_string(i) + ".png");
  expected.push_back("Index.ini");
  EXPECT_EQ(EntryNames(BuildProjectArchive(recording).ToVector()), expected);
}

TEST_F(ProjectFileTest, EmptyRecordingRoundTrip) {
  Recording recording;
  const auto file = dir_ / "empty.tln";
  SaveProjectFile(recording, file);
  const Bytes archive = DecompressProjectFile(file).ToVector();
  EXPECT_EQ(EntryNames(archive), std::vector<std::string>{"Index.ini"});
  const ZipReader reader(archive);
  // An empty recording still writes Index.ini, with no bytes in it.
  EXPECT_TRUE(reader.Extract(0).empty()) << "an index without sections";
  EXPECT_TRUE(OpenProjectFile(file).Empty());
}

// Frame 0 is Undef without a cursor picture, so it cannot be stored as Undef: the report lists it
// and the file stores Arrow. Frame 1 keeps its picture and stays Undef with CurPic1.bmp.
TEST_F(ProjectFileTest, UndefCursorThatCannotBeStoredBecomesArrow) {
  Recording recording;
  TScreenshot withoutPicture = MakeFrame(ShadePng(1), "Undef", 3, 4);
  withoutPicture.CurPic.reset();  // no picture to store
  recording.Append(withoutPicture);
  recording.Append(MakeFrame(ShadePng(2), "Undef", 5, 6));
  const Recording original = recording;

  const auto file = dir_ / "arrow.tln";
  const ExportReport report = SaveProjectFile(recording, file);
  EXPECT_EQ(report.cursorsStoredAsArrow, (std::vector<std::size_t>{0}));
  EXPECT_EQ(recording.Frames(), original.Frames()) << "the caller decides what the recording does";

  const Recording loaded = OpenProjectFile(file);
  ASSERT_EQ(loaded.Count(), 2u);
  EXPECT_EQ(loaded[0].CurType, "Arrow");
  EXPECT_EQ(loaded[1].CurType, "Undef");
  EXPECT_EQ(EntryNames(DecompressProjectFile(file).ToVector()),
            (std::vector<std::string>{"Im0.png", "Im1.png", "CurPic1.bmp", "Index.ini"}));
}

// The window's Save and the command line write through the same file: a name as long as the
// folder allows is written (its temporary name is made to fit), a longer one refused at once.
TEST_F(ProjectFileTest, NamesAsLongAsTheFolderAllowsAreSaved) {
  const Recording recording = SampleRecording();
  // 251 letters plus .tln make a 255-byte name, the longest allowed; one more letter makes 256,
  // and the message must give that count.
  const auto longest = dir_ / (std::string(251, 's') + ".tln");
  SaveProjectFile(recording, longest);
  SaveProjectFile(recording, longest);  // and replaced
  EXPECT_EQ(OpenProjectFile(longest).Count(), recording.Count());
  const auto tooLong = dir_ / (std::string(252, 's') + ".tln");
  EXPECT_EQ(ErrorOf([&] { SaveProjectFile(recording, tooLong); }),
            "Cannot write " + tooLong.string() +
                ": the name is 256 bytes long, more than the 255 bytes a file name may have there");
  // Neither the replacement nor the refusal may leave a temporary file beside the project.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProjectFileTest, FailedExportLeavesTheOldFileAndNoScratch) {
  const auto file = dir_ / "keep.tln";
  WriteFileText(file, "the previous project");
  // Making the old file read-only makes replacing it fail.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  Recording recording = SampleRecording();
  const std::string error = ErrorOf([&] { SaveProjectFile(recording, file); });
  EXPECT_EQ(error, "Cannot replace " + file.string() + ": the file is read-only");
  // The failed save keeps the old content, and the count below shows it leaves no other file.
  EXPECT_EQ(ReadFileText(file), "the previous project");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProjectFileTest, NamesAreFoundWhateverTheirCase) {
  // Upper-case entry names must still be found, both for the index and for the picture it names.
  const Bytes archive = HandMadeArchive(
      {{"IM0.PNG", ShadePng(1)}, {"INDEX.INI", Text("[Im0]\r\nCurType=Arrow\r\nDur=20\r\n")}});
  const Recording loaded = ReadProjectArchive(archive);
  ASSERT_EQ(loaded.Count(), 1u);
  EXPECT_EQ(loaded[0].Im, ShadePng(1));
  EXPECT_EQ(loaded[0].Dur, 20);
}

TEST_F(ProjectFileTest, TruncatedFilesFailToOpen) {
  Recording recording = SampleRecording();
  const auto file = dir_ / "demo.tln";
  SaveProjectFile(recording, file);
  const Bytes bytes = ReadFileBytes(file);
  // Cuts at 0 bytes, at 9 bytes (inside the 13-byte header) and in the middle of the data all give
  // the same stream error.
  for (const std::size_t keep : {std::size_t{0}, std::size_t{9}, bytes.size() / 2}) {
    WriteFileBytes(dir_ / "cut.tln", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
    EXPECT_EQ(ErrorOf([&] { OpenProjectFile(dir_ / "cut.tln"); }), "Stream read error") << keep;
  }
}

// One hand-made archive, what it probes, and the exact message its import must fail with.
struct HostileCase {
  const char* what;
  std::vector<std::pair<std::string, Bytes>> entries;
  std::string error;  // empty: the import succeeds
};

std::vector<HostileCase> HostileCases() {
  const Bytes png = ShadePng(1);
  const Bytes bmp = EncodeBmp(CursorPicture(1));
  Bytes lyingBmp = bmp;
  lyingBmp[18] = 0xFF;  // width claims far more pixels than the data hold
  lyingBmp[19] = 0x7F;
  // The name prefixes CurPrec and cursor are matched in HostileArchives, which then checks the
  // frame that was read.
  return {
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
}

TEST_F(ProjectFileTest, HostileArchives) {
  for (const HostileCase& c : HostileCases()) {
    // Each archive goes straight to the archive reader, without the LZMA layer.
    const Bytes archive = HandMadeArchive(c.entries);
    std::string error = "";
    try {
      const Recording loaded = ReadProjectArchive(archive);
      // A case whose cursor data can't be used must still import, as one Undef frame without a
      // cursor picture.
      if (std::string(c.what).starts_with("CurPrec") || std::string(c.what).starts_with("cursor")) {
        ASSERT_EQ(loaded.Count(), 1u);
        EXPECT_EQ(loaded[0].CurType, "Undef") << c.what;
        EXPECT_FALSE(loaded[0].CurPic.has_value()) << c.what;
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Cases meant to fail must match their message, and cases meant to succeed must leave error
    // empty.
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST_F(ProjectFileTest, DamagedAndForeignArchives) {
  Bytes archive =
      HandMadeArchive({{"Im0.png", ShadePng(1)}, {"Index.ini", Text("[Im0]\r\nDur=1\r\n")}});
  Bytes damaged = archive;
  // The last 22 bytes are the end record, and the 46 + 9 bytes before it are the directory header
  // of Index.ini, 46 fixed bytes followed by its 9-byte name. Offset 42 in that header starts the
  // local header offset, and flipping its lowest bit points the reader at the wrong place.
  damaged[damaged.size() - 22 - (46 + 9) + 42] ^= 1;  // the index's local header offset
  EXPECT_THROW(ReadProjectArchive(damaged), DamagedProjectError);
  // Bytes with no archive structure give the missing-index message, not a damaged-archive error.
  EXPECT_EQ(ErrorOf([&] { ReadProjectArchive(Text("plain text, no archive")); }),
            "The project file holds no Index.ini");
}

// What an import ends with: its error (and whether the archive counted as damaged), or the
// frames it read.
struct ImportOutcome {
  std::string error;
  bool damaged = false;
  std::vector<TScreenshot> frames;
  // Defaulted equality compares error, damaged flag and frames, so two imports are compared in one
  // check.
  bool operator==(const ImportOutcome&) const = default;
};

ImportOutcome OutcomeOf(const std::function<Recording()>& import) {
  ImportOutcome outcome;
  try {
    outcome.frames = import().Frames();
  } catch (const DamagedProjectError& e) {
    outcome.error = e.what();
    outcome.damaged = true;
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// A project archive made by Info-ZIP from the entries of `recording`; piped output carries
// the sizes in data descriptors after the data.
Bytes InfoZipProjectArchive(Recording recording, const std::string& options, bool piped) {
  // Our own archive's entries are extracted to files first, so the external tool packs exactly the
  // same bytes.
  TempDir entries;
  const Bytes ours = BuildProjectArchive(recording).ToVector();
  const ZipReader reader(ours);
  for (std::size_t i = 0; i < reader.Entries().size(); ++i) {
    WriteFileBytes(entries / reader.Entries()[i].name, reader.Extract(static_cast<int>(i)));
  }
  const std::string cd = "cd " + ShellQuote(entries.Path().string()) + " && ";
  if (piped) {
    // Output goes to standard output (-) and on through cat, so zip writes to a pipe it cannot
    // seek in.
    const auto result = RunCommand("(" + cd + "zip -q " + options + " - * | cat)");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return Bytes(result.out.begin(), result.out.end());
  }
  // The output file lies beside the entries folder, outside the * glob, so the archive does not
  // pack itself.
  const auto result = RunCommand(cd + "zip -q " + options + " ../made-by-zip.zip *");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return ReadFileBytes(entries.Path().parent_path() / "made-by-zip.zip");
}

TEST_F(ProjectFileTest, ProjectFilesOpenAsTheArchivesInsideThemRead) {
  std::vector<std::pair<std::string, Bytes>> archives;
  for (const HostileCase& c : HostileCases())
    archives.emplace_back(c.what, HandMadeArchive(c.entries));
  Recording sample = SampleRecording();
  const Bytes ours = BuildProjectArchive(sample).ToVector();
  Bytes damaged = ours;
  damaged[damaged.size() - 22 - (46 + 9) + 42] ^= 1;  // the index's local header offset
  Bytes badChecksum = ours;
  const std::size_t endRecord = ours.size() - 22;
  // Offset 16 of the end record holds where the central directory starts, read as a little-endian
  // 32-bit value.
  const std::size_t directory = ours[endRecord + 16] | (ours[endRecord + 17] << 8) |
                                (ours[endRecord + 18] << 16) | (ours[endRecord + 19] << 24);
  // The archive begins with the first local header, whose CRC-32 is at offset 14, and the
  // directory entry keeps its copy at offset 16. Flipping both keeps the headers in agreement, so
  // only the data check can fail.
  badChecksum[14] ^= 1;  // the first entry's CRC-32, in its local header and in the directory
  badChecksum[directory + 16] ^= 1;
  archives.emplace_back("ours", ours);
  archives.emplace_back("Info-ZIP, deflated", InfoZipProjectArchive(sample, "-9", false));
  archives.emplace_back("Info-ZIP, piped", InfoZipProjectArchive(sample, "-1", true));
  archives.emplace_back("damaged", damaged);
  archives.emplace_back("bad checksum", badChecksum);
  archives.emplace_back("not an archive", Text("plain text, no archive"));

  // Each archive is written as an LZMA-wrapped project file and opened both ways, and the two
  // outcomes, errors included, must be equal.
  for (const auto& [what, archive] : archives) {
    const auto file = dir_ / "project.tln";
    WriteFileBytes(file, EncodeLzmaStream(archive).ToVector());
    const ImportOutcome whole = OutcomeOf([&] { return ReadProjectArchive(archive); });
    EXPECT_EQ(OutcomeOf([&] { return OpenProjectFile(file); }), whole) << what;
    // Our archive and both archives made by zip must read back as the sample frames.
    if (what.starts_with("ours") || what.starts_with("Info-ZIP")) {
      EXPECT_EQ(whole.error, "") << what;
      EXPECT_EQ(whole.frames, SampleRecording().Frames()) << what;
    }
    if (what == "damaged") {
      EXPECT_TRUE(whole.damaged);
    }
    if (what == "bad checksum") {
      EXPECT_NE(whole.error.find("checksum"), std::string::npos);
    }
  }
}

TEST_F(ProjectFileTest, OpeningReportsProgressForwardOnly) {
  Recording sample = SampleRecording();
  for (const bool piped : {false, true}) {  // piped archives are read a second time, whole
    const Bytes archive =
        piped ? InfoZipProjectArchive(sample, "", true) : BuildProjectArchive(sample).ToVector();
    const auto file = dir_ / "project.tln";
    WriteFileBytes(file, EncodeLzmaStream(archive).ToVector());
    std::vector<std::uint64_t> done;
    // The callback gets the bytes of the archive read so far and the archive size. It must start
    // at 0, end at the full size, and never repeat or go back.
    OpenProjectFile(file, [&](std::uint64_t d, std::uint64_t total) {
      EXPECT_EQ(total, archive.size());
      done.push_back(d);
    });
    ASSERT_GE(done.size(), 2u);
    EXPECT_EQ(done.front(), 0u) << piped;
    EXPECT_EQ(done.back(), archive.size()) << piped;
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()) &&
                std::adjacent_find(done.begin(), done.end()) == done.end())
        << piped;
  }
}

TEST(ProjectFileName, ExtensionTest) {
  // Case is ignored and only the last extension counts; a bare tln without a dot is not a project
  // name.
  EXPECT_TRUE(HasProjectFileExtension("a/b/demo.tln"));
  EXPECT_TRUE(HasProjectFileExtension("DEMO.TLN"));
  EXPECT_FALSE(HasProjectFileExtension("demo.tln.json"));
  EXPECT_FALSE(HasProjectFileExtension("tln"));
}

}  // namespace
}  // namespace tesselink
