/*
 * Feeds archives to ZipStreamReader in chunks of various sizes and checks that Finish gives the
 * same entries, offsets, contents and lookups as ZipReader on the whole archive. The second test
 * changes one field or cuts the archive and expects Finish to return nothing. It does the same for
 * features the streamed reading does not take: encryption, data descriptors and other methods.
 */
#include <gtest/gtest.h>

#include "archive_bytes.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_stream_reader.hpp"
#include "project/zip_writer.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Noise repeated: data that deflate really compresses.
Bytes RepeatedNoise(std::size_t size, unsigned seed) {
  const Bytes piece = Noise(5000, seed);
  Bytes data;
  while (data.size() < size) data.insert(data.end(), piece.begin(), piece.end());
  data.resize(size);
  return data;
}

std::optional<StreamedArchive> Stream(const Bytes& archive, std::size_t chunk) {
  ZipStreamReader reader;
  for (std::size_t at = 0; at < archive.size(); at += chunk) {
    // Consecutive slices cover the archive, the last one possibly shorter. An empty archive feeds
    // nothing before Finish.
    reader.Feed(std::span(archive).subspan(at, std::min(chunk, archive.size() - at)));
  }
  return reader.Finish();
}

// Our own archive: a picture over several stored blocks, an empty entry, the index last.
Bytes OwnArchive() {
  ZipWriter writer;
  writer.AddEntry("Im0.png", Noise(200000, 1), {});
  writer.AddEntry("CurPic1.bmp", {}, {});
  writer.AddEntry("Index.ini", Text("[Im0]\r\nDur=5\r\n"), {});
  return std::move(writer).Finish().ToVector();
}

Bytes InfoZipArchive(const std::string& options) {
  TempDir dir;
  WriteFileBytes(dir / "Im0.png", RepeatedNoise(150000, 2));
  WriteFileText(dir / "Index.ini", std::string(30000, 'i'));
  WriteFileBytes(dir / "Empty.png", {});
  const auto result = RunCommand("cd " + ShellQuote(dir.Path().string()) + " && zip -q " + options +
                                 " a.zip Im0.png Index.ini Empty.png");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return ReadFileBytes(dir / "a.zip");
}

TEST(ZipStreamReader, GivesWhatZipReaderGivesWhateverTheChunks) {
  const std::pair<std::string, Bytes> archives[] = {
      {"ours", OwnArchive()},
      {"Info-ZIP stored", InfoZipArchive("-0")},
      {"Info-ZIP deflated", InfoZipArchive("-9")},
      {"Info-ZIP without extra fields", InfoZipArchive("-X")},
      {"empty", ZipWriter().Finish().ToVector()},
  };
  for (const auto& [what, archive] : archives) {
    const ZipReader whole(archive);
    ASSERT_FALSE(whole.Damaged()) << what;
    // Requiring the deflated picture to be under a quarter of its size makes sure this archive
    // really needs inflating.
    if (what == "Info-ZIP deflated") {  // the streamed reading must inflate, not only copy
      const ZipEntryInfo& picture =
          whole.Entries()[static_cast<std::size_t>(whole.Find("Im0.png"))];
      EXPECT_LT(picture.compressedSize, picture.uncompressedSize / 4);
    }
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4093},
                                    std::max<std::size_t>(archive.size(), 1)}) {
      std::optional<StreamedArchive> streamed = Stream(archive, chunk);
      ASSERT_TRUE(streamed) << what << ", chunks of " << chunk;
      ASSERT_EQ(streamed->Entries().size(), whole.Entries().size()) << what;
      for (std::size_t i = 0; i < whole.Entries().size(); ++i) {
        const ZipEntryInfo& expected = whole.Entries()[i];
        EXPECT_EQ(streamed->Entries()[i].name, expected.name) << what;
        EXPECT_EQ(streamed->Entries()[i].localHeaderOffset, expected.localHeaderOffset) << what;
        EXPECT_EQ(streamed->Take(static_cast<int>(i)), whole.Extract(static_cast<int>(i)))
            << what << ", " << expected.name << ", chunks of " << chunk;
      }
      // Find on the streamed result also ignores case, like ZipReader's.
      EXPECT_EQ(streamed->Find("index.INI"), whole.Find("Index.ini")) << what;
      EXPECT_EQ(streamed->Find("Im1.png"), -1) << what;
    }
  }
}

TEST(ZipStreamReader, GivesUpOnWhatOnlyTheWholeArchiveCanJudge) {
  const Bytes good = OwnArchive();
  const std::size_t end = good.size() - 22;
  // The top byte of the directory offset is left out, which is enough for an archive this small.
  const std::size_t directory = good[end + 16] | (good[end + 17] << 8) | (good[end + 18] << 16);
  // Offsets in the first local header (Im0.png at 0) and in its central directory record.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"encrypted", [](Bytes& b) { SetU16(b, 6, 1); }},
      {"data descriptor", [](Bytes& b) { SetU16(b, 6, 8); }},
      {"bzip2 method", [](Bytes& b) { SetU16(b, 8, 12); }},
      {"checksum", [](Bytes& b) { b[14] ^= 1; }},
      {"picture byte", [](Bytes& b) { b[30 + 7 + 5 + 1000] ^= 1; }},
      {"stored block header", [](Bytes& b) { b[30 + 7 + 1] ^= 1; }},
      {"claims 4 GiB", [](Bytes& b) { SetU32(b, 22, 0xFFFFFFF0); }},
      {"directory disagrees on the size", [&](Bytes& b) { b[directory + 24] ^= 1; }},
      {"directory points elsewhere", [&](Bytes& b) { b[directory + 42] = 1; }},
      {"directory names another entry", [&](Bytes& b) { b[directory + 46] = 'i'; }},
      {"no directory", [&](Bytes& b) { b.resize(directory); }},
      {"cut inside an entry", [](Bytes& b) { b.resize(5000); }},
      {"cut inside a header", [](Bytes& b) { b.resize(20); }},
      {"not an archive", [](Bytes& b) { b = Text("plain text, no archive"); }},
      {"nothing", [](Bytes& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    Bytes archive = good;
    c.change(archive);
    // One-byte chunks and a single chunk of 1 MiB bring the same failures.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
      EXPECT_FALSE(Stream(archive, chunk)) << c.what << ", chunks of " << chunk;
    }
  }
  // Written as a stream by Info-ZIP: sizes follow the data.
  TempDir dir;
  WriteFileBytes(dir / "Im0.png", Noise(5000, 3));
  const auto piped =
      RunCommand("(cd " + ShellQuote(dir.Path().string()) + " && cat Im0.png | zip -q - - | cat)");
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  // Sizes that come only after the data are refused, even though ZipReader reads such archives.
  EXPECT_FALSE(Stream(Bytes(piped.out.begin(), piped.out.end()), 4096));
}

}  // namespace
}  // namespace tesselink
