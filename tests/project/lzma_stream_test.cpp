/*
 * Tests the LZMA codec that wraps a project's archive. The cases cover the header it writes,
 * agreement with the xz and lzma tools, and replacing a file through CompressProjectFile and
 * DecompressProjectFile. They also cover progress callbacks and the refusal of truncated or
 * damaged input. Helpers build varied sample data, read and overwrite the eight-byte size field at
 * offset 5, and turn a decode failure into its message so that cases compare text. Damaged copies
 * of one good file check that each header fault gets its own error message.
 */
#include <gtest/gtest.h>

#include <random>

#include "project/lzma_stream.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Text-like data with repeats and some noise, so that LZMA has real work to do.
std::vector<std::uint8_t> SampleData(std::size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data;
  data.reserve(size);
  const std::string words[] = {"frame ", "cursor ", "picture ", "index ", "\r\n", "tile "};
  while (data.size() < size) {
    // About one step in eight adds a random byte, and the rest add a whole word, so the data
    // compress well but not trivially.
    if (random() % 8 == 0) {
      data.push_back(static_cast<std::uint8_t>(random()));
    } else {
      const std::string& word = words[random() % std::size(words)];
      data.insert(data.end(), word.begin(), word.end());
    }
  }
  // The last word can overshoot, so the data are cut back to exactly `size` bytes.
  data.resize(size);
  return data;
}

std::uint64_t SizeField(const std::vector<std::uint8_t>& file) {
  std::uint64_t size = 0;
  // Reads from byte 12 down to byte 5, so byte 5 ends up least significant: a little-endian 64-bit
  // length.
  for (int i = 12; i >= 5; --i) size = (size << 8) | file[static_cast<std::size_t>(i)];
  return size;
}

void SetSizeField(std::vector<std::uint8_t>& file, std::uint64_t size) {
  for (int i = 0; i < 8; ++i)
    file[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
}

// Returns "no error" when decoding succeeds, so a test can compare the outcome as text, and lets
// any other exception type escape.
std::string DecodeError(std::span<const std::uint8_t> file) {
  try {
    DecodeLzmaStream(file);
  } catch (const LzmaStreamError& e) {
    return e.what();
  }
  return "no error";
}

TEST(LzmaStream, HeaderStatesPropertiesDictionaryAndExactSize) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}}) {
    const auto data = SampleData(size);
    const auto file = EncodeLzmaStream(data).ToVector();
    ASSERT_GE(file.size(), kLzmaHeaderSize);
    // 0x5D is 93 = (pb 2 * 5 + lp 0) * 9 + lc 3, and the next four bytes are 0x00800000
    // little-endian, an 8 MiB dictionary, matching the xz settings below.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 5),
              (std::vector<std::uint8_t>{0x5D, 0x00, 0x00, 0x80, 0x00}));
    EXPECT_EQ(SizeField(file), size);
    EXPECT_EQ(DecodeLzmaStream(file), data) << size;
  }
}

TEST(LzmaStream, PeersDecodeWhatWeWrite) {
  TempDir dir;
  const auto data = SampleData(300000, 7);
  const auto file = EncodeLzmaStream(data).ToVector();
  WriteFileBytes(dir / "archive.lzma", file);
  for (const std::string tool : {"xz --format=lzma -d -c", "lzma -d -c"}) {
    const auto result = RunCommand(tool + " " + ShellQuote((dir / "archive.lzma").string()));
    ASSERT_EQ(result.exitCode, 0) << tool << ": " << result.err;
    EXPECT_TRUE(result.out == std::string(data.begin(), data.end())) << tool;
  }
}

TEST(LzmaStream, OurEncoderMatchesXzAtTheSameSettingsByteForByte) {
  // xz writes an unknown size and an end marker; apart from those, the LZMA data of an encoder
  // with the same settings must agree, which shows that the settings are the ones we promise.
  TempDir dir;
  const auto data = SampleData(200000, 3);
  WriteFileBytes(dir / "input", data);
  const auto result =
      RunCommand("xz --format=lzma --lzma1=dict=8MiB,nice=128,mf=bt4,lc=3,lp=0,pb=2 -c " +
                 ShellQuote((dir / "input").string()));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::uint8_t> theirs(result.out.begin(), result.out.end());
  const auto ours = EncodeLzmaStream(data).ToVector();
  ASSERT_GT(theirs.size(), ours.size());
  // Same properties and dictionary; the data differ only where the end marker is flushed.
  EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + 5, theirs.begin()));
  // Compares all of our LZMA data except its last 16 bytes, where our flush and xz's end marker
  // make the two streams differ.
  const std::size_t common = ours.size() - kLzmaHeaderSize - 16;
  EXPECT_TRUE(std::equal(ours.begin() + kLzmaHeaderSize, ours.begin() + kLzmaHeaderSize + common,
                         theirs.begin() + kLzmaHeaderSize));

  // With the size filled in, their stream (which ends with a marker) is read as well.
  auto withSize = theirs;
  // xz leaves the size field all ones, so filling in the real length turns its output into a file
  // this decoder accepts.
  SetSizeField(withSize, data.size());
  EXPECT_EQ(DecodeLzmaStream(withSize), data);
  // Without it, it is refused: the writer never leaves the size out.
  EXPECT_EQ(DecodeError(theirs), "The project file does not state the size of its archive");
}

TEST(LzmaStream, FileRoundTripReplacesAnExistingFile) {
  TempDir dir;
  const auto path = dir / "project.tln";
  WriteFileText(path, "an older file");
  const auto data = SampleData(50000);
  CompressProjectFile(data, path);
  EXPECT_EQ(DecompressProjectFile(path), data);
  // Exactly one directory entry shows that no scratch file is left next to the project.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(LzmaStream, FailedWriteLeavesTheOldFileAndNoScratch) {
  TempDir dir;
  const auto path = dir / "missing-folder" / "project.tln";
  // The missing parent folder makes the write fail. Aiming at a directory then fails too, and that
  // directory must survive untouched.
  EXPECT_THROW(CompressProjectFile(SampleData(100), path), std::runtime_error);
  std::filesystem::create_directory(dir / "folder.tln");
  EXPECT_THROW(CompressProjectFile(SampleData(100), dir / "folder.tln"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.tln"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(LzmaStream, EncoderReportsStartEvery200thAndEnd) {
  const std::size_t size = 100000;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  EncodeLzmaStream(SampleData(size), [&](std::uint64_t done, std::uint64_t total) {
    reports.emplace_back(done, total);
  });
  ASSERT_EQ(reports.size(), 201u);  // start, 199 steps, end
  EXPECT_EQ(reports.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{size}));
  for (std::size_t k = 1; k < 200; ++k) {
    // With 100000 bytes, step k reports size * k / 200, for example 500 at k = 1 and 99500 at k =
    // 199.
    EXPECT_EQ(reports[k].first, size * k / 200);
    EXPECT_EQ(reports[k].second, size);
  }
  EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{size}, std::uint64_t{size}));
}

TEST(LzmaStream, DecoderReportsStartEvery100thAndEnd) {
  const std::size_t size = 100000;
  const auto file = EncodeLzmaStream(SampleData(size)).ToVector();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  DecodeLzmaStream(
      file, [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); });
  // 101 reports: the start, 99 steps at size * k / 100, and the end.
  ASSERT_EQ(reports.size(), 101u);
  EXPECT_EQ(reports.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{size}));
  for (std::size_t k = 1; k < 100; ++k) EXPECT_EQ(reports[k].first, size * k / 100);
  EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{size}, std::uint64_t{size}));
}

TEST(LzmaStream, EmptyInputReportsStartAndEndOnly) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  const auto file =
      EncodeLzmaStream({}, [&](std::uint64_t d, std::uint64_t t) { reports.emplace_back(d, t); });
  // An empty input gives only the start and end reports, both (0, 0), with no steps between them.
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}, {0, 0}}));
  reports.clear();
  EXPECT_TRUE(DecodeLzmaStream(file, [&](std::uint64_t d, std::uint64_t t) {
                reports.emplace_back(d, t);
              }).Empty());
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}, {0, 0}}));
}

TEST(LzmaStream, TruncatedFilesAreReadErrors) {
  const auto file = EncodeLzmaStream(SampleData(40000)).ToVector();
  // The cuts fall inside the properties, dictionary and size fields, just after the header, and
  // inside the data. Every one must give the same read error.
  for (const std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{12}, std::size_t{13},
                                 std::size_t{14}, file.size() / 2, file.size() - 1}) {
    EXPECT_EQ(DecodeError(std::span(file).first(keep)), kStreamReadError) << keep;
  }
}

TEST(LzmaStream, HostileHeadersAreRefusedWithoutAllocatingTheirClaims) {
  const auto good = EncodeLzmaStream(SampleData(1000)).ToVector();
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
  };
  // 225 is 9 * 5 * 5, one past the largest valid properties byte. 4 + 9 * 1 = 13 decodes as lc 4
  // and lp 1, a sum of 5. 1001 claims one byte more than the 1000 encoded. All ones is the "size
  // unknown" value.
  const Case cases[] = {
      {"terabytes claimed", [](auto& f) { SetSizeField(f, 5ull << 40); },
       "The project file claims an archive of 5497558138880 bytes, more than a project file can "
       "hold"},
      {"just below the limit, data end early", [](auto& f) { SetSizeField(f, 0xFFFFFFFFull); },
       kStreamReadError},
      {"size not given", [](auto& f) { SetSizeField(f, ~0ull); },
       "The project file does not state the size of its archive"},
      {"properties byte out of range", [](auto& f) { f[0] = 225; },
       "The project file has bad LZMA properties"},
      {"lc + lp above 4", [](auto& f) { f[0] = 4 + 9 * 1; },
       "The project file has LZMA properties this program does not support"},
      {"more data claimed than encoded", [](auto& f) { SetSizeField(f, 1001); }, kStreamReadError},
  };
  for (const Case& c : cases) {
    auto file = good;
    c.damage(file);
    EXPECT_EQ(DecodeError(file), c.message) << c.what;
  }
}

TEST(LzmaStream, HugeDictionaryClaimStillDecodesSmallData) {
  auto file = EncodeLzmaStream(SampleData(5000)).ToVector();
  // Bytes 1 to 4 set to 0xFF claim a dictionary of 0xFFFFFFFF bytes. Only 5000 bytes are encoded,
  // so the data must still decode.
  file[1] = file[2] = file[3] = file[4] = 0xFF;  // a 4 GiB dictionary
  EXPECT_EQ(DecodeLzmaStream(file), SampleData(5000));
}

TEST(LzmaStream, FewerBytesClaimedThanEncodedIsDamage) {
  auto file = EncodeLzmaStream(SampleData(5000)).ToVector();
  // Claiming 4000 bytes when 5000 are encoded must fail in some way. Only the presence of an error
  // is checked.
  SetSizeField(file, 4000);
  EXPECT_NE(DecodeError(file), "no error");
}

TEST(LzmaStream, PiecesCompressAsOneBlock) {
  const auto data = SampleData(300000);
  const auto whole = EncodeLzmaStream(data).ToVector();
  const std::span<const std::uint8_t> all(data);
  // Pieces of every size, empty ones among them, and with progress at the same positions.
  const std::vector<std::span<const std::uint8_t>> pieces = {
      all.first(0),          all.subspan(0, 1),         all.subspan(1, 70000),
      all.subspan(70001, 0), all.subspan(70001, 65535), all.subspan(135536)};
  // The pieces are contiguous: 0 + 1 + 70000 + 0 + 65535 bytes bring the cut to 135536, and the
  // last piece takes the remaining 164464 of the 300000.
  std::vector<std::uint64_t> wholeSteps, pieceSteps;
  EncodeLzmaStream(data, [&](std::uint64_t done, std::uint64_t) { wholeSteps.push_back(done); });
  const auto pieced = EncodeLzmaPieces(pieces, [&](std::uint64_t done, std::uint64_t) {
                        pieceSteps.push_back(done);
                      }).ToVector();
  // Splitting the input must not change a single output byte or the positions of the progress
  // reports.
  EXPECT_EQ(pieced, whole);
  EXPECT_EQ(pieceSteps, wholeSteps);
  EXPECT_EQ(DecodeLzmaStream(pieced), data);
}

TEST(LzmaStream, MissingFileNamesTheFile) {
  TempDir dir;
  try {
    DecompressProjectFile(dir / "absent.tln");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The error text must name the file, so the user can tell which project could not be opened.
    EXPECT_NE(std::string(e.what()).find("absent.tln"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tesselink
