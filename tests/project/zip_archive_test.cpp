/*
 * Checks ZipWriter byte by byte against the ZIP layout and against zlib's level-0 deflate output.
 * Its archives are also handed to Python's zipfile and to unzip, and Info-ZIP archives are read
 * back through ZipReader. The helpers find the end record and central directory in archives that
 * have no comment. Those offsets drive the damage tests, which alter single fields of
 * TwoEntryArchive and check whether ZipReader calls the archive damaged or which ZipEntryError
 * message Extract throws.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <numeric>

#include <zlib.h>

#include "archive_bytes.hpp"
#include "project/zip_reader.hpp"
#include "project/zip_writer.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

constexpr ZipEntryStamp kStamp{0x6A5E, 0x56CF, 0x20};  // 2023-06-15 13:18:60, archive

// Offsets of the records in an archive written by us: one local header per entry, then the
// central directory, then the end record.
std::size_t EndRecord(const Bytes& archive) {
  // With no archive comment, the end record is its fixed 22 bytes at the very end.
  return archive.size() - 22;
}
std::size_t CentralDirectory(const Bytes& archive) {
  // Bytes 16 to 19 of the end record hold the offset of the central directory.
  return U32(archive, EndRecord(archive) + 16);
}

// Im0.png's local header sits at offset 0 and its central record comes first in the directory. The
// damage tests depend on that order.
Bytes TwoEntryArchive() {
  ZipWriter writer;
  writer.AddEntry("Im0.png", Text("picture bytes"), kStamp);
  writer.AddEntry("Index.ini", Text("[Im0]\r\nImPrec=-1\r\n"), kStamp);
  return std::move(writer).Finish().ToVector();
}

TEST(ZipWriter, EmptyArchiveIsABareEndRecord) {
  const Bytes archive = ZipWriter().Finish().ToVector();
  // An expected end record has only its signature set; the entry counts, directory size, offset
  // and comment length are all zero.
  Bytes expected(22, 0);
  SetU32(expected, 0, 0x06054B50);
  EXPECT_EQ(archive, expected);
  const ZipReader reader(archive);
  EXPECT_FALSE(reader.Damaged());
  EXPECT_TRUE(reader.Entries().empty());
}

TEST(ZipWriter, WritesTheExactHeaderFields) {
  ZipWriter writer;
  // 100000 bytes cannot fit in one stored block of at most 65535 bytes, so the loop below has to
  // walk at least two.
  const Bytes data = Noise(100000, 1);
  writer.AddEntry("Im0.png", data, kStamp);
  writer.AddEntry("empty.bmp", {}, ZipEntryStamp{0x1234, 0x5678, 0x21});
  const Bytes archive = std::move(writer).Finish().ToVector();

  // First local header.
  EXPECT_EQ(U32(archive, 0), 0x04034B50u);
  EXPECT_EQ(U16(archive, 4), 20u);  // version needed
  EXPECT_EQ(U16(archive, 6), 0u);   // flags
  EXPECT_EQ(U16(archive, 8), 8u);   // deflate
  EXPECT_EQ(U16(archive, 10), kStamp.dosTime);
  EXPECT_EQ(U16(archive, 12), kStamp.dosDate);
  // Offsets 14, 18 and 22 of a local header hold the CRC, the compressed size and the uncompressed
  // size. Offsets 26 and 28 hold the name and extra-field lengths, and the name starts at 30.
  const std::uint32_t compressed = U32(archive, 18);
  EXPECT_EQ(U32(archive, 22), data.size());
  EXPECT_EQ(U16(archive, 26), 7u);
  EXPECT_EQ(U16(archive, 28), 0u);  // no extra field
  EXPECT_EQ(std::string(archive.begin() + 30, archive.begin() + 37), "Im0.png");

  // Level-0 deflate: stored blocks of at most 65535 bytes, each with its length and complement,
  // the last one final, and the payload unchanged.
  std::size_t at = 37;
  Bytes payload;
  bool final = false;
  while (!final) {
    // Bit 0 of a deflate block header is the final flag and bits 1 to 2 the block type, where 0
    // means stored. For a stored block the length and its ones' complement follow in the next four
    // bytes.
    final = (archive[at] & 1) != 0;
    EXPECT_EQ(archive[at] & 6, 0) << "block type must be stored";
    const std::uint32_t length = U16(archive, at + 1);
    EXPECT_EQ(U16(archive, at + 3), (~length) & 0xFFFF);
    payload.insert(payload.end(), archive.begin() + static_cast<long>(at) + 5,
                   archive.begin() + static_cast<long>(at + 5 + length));
    at += 5 + length;
  }
  // The blocks must fill exactly the compressed size the header claims.
  EXPECT_EQ(at, 37 + compressed);
  EXPECT_EQ(payload, data);

  // The empty entry is stored, not deflated.
  EXPECT_EQ(U32(archive, at), 0x04034B50u);
  EXPECT_EQ(U16(archive, at + 8), 0u);
  // The CRC-32 of empty input is zero.
  EXPECT_EQ(U32(archive, at + 14), 0u);  // CRC of nothing
  EXPECT_EQ(U32(archive, at + 18), 0u);

  // Central directory records.
  const std::size_t cd = CentralDirectory(archive);
  EXPECT_EQ(U32(archive, cd), 0x02014B50u);
  EXPECT_EQ(U16(archive, cd + 4), 20u);  // made by
  EXPECT_EQ(U16(archive, cd + 6), 20u);  // needed
  EXPECT_EQ(U16(archive, cd + 8), 0u);
  EXPECT_EQ(U16(archive, cd + 30), 0u);  // extra
  EXPECT_EQ(U16(archive, cd + 32), 0u);  // comment
  // Offset 38 holds the external attributes and 42 the local header offset. The first entry's
  // header is at 0.
  EXPECT_EQ(U32(archive, cd + 38), 0x20u);
  EXPECT_EQ(U32(archive, cd + 42), 0u);
  // The second record follows the first's 46 fixed bytes and its 7-byte name, since no extra field
  // or comment is written.
  const std::size_t second = cd + 46 + 7;
  EXPECT_EQ(U32(archive, second + 38), 0x21u);
  // The second local header begins after the first entry's 37 bytes of header and name plus its
  // data.
  EXPECT_EQ(U32(archive, second + 42), 37 + compressed);

  // End record: two entries, no comment.
  const std::size_t end = EndRecord(archive);
  EXPECT_EQ(U32(archive, end), 0x06054B50u);
  EXPECT_EQ(U16(archive, end + 8), 2u);
  EXPECT_EQ(U16(archive, end + 10), 2u);
  // Offsets 8 and 10 count the entries; offset 12 gives the directory's size, which ends where the
  // end record begins.
  EXPECT_EQ(U32(archive, end + 12), end - cd);
  EXPECT_EQ(U16(archive, end + 20), 0u);
}

// What zlib's raw deflate writes at level 0 for the whole input at once.
Bytes ZlibLevelZero(const Bytes& data) {
  z_stream stream{};
  // A negative window size asks for raw deflate, with no zlib header or trailer, as ZIP entries
  // need.
  EXPECT_EQ(deflateInit2(&stream, 0, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The 64 bytes of slack over deflateBound let one Z_FINISH call finish the stream. The buffer is
  // then cut to total_out.
  Bytes out(deflateBound(&stream, data.size()) + 64);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(ZipWriter, StoredBlocksAreWhatZlibWritesAtLevelZero) {
  // The sizes are 1 byte, exactly one full block, one byte over, several blocks, and exactly three
  // full blocks. Together they test where the blocks split and which one carries the final flag.
  for (const std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{200000}, std::size_t{3 * 65535}}) {
    const Bytes data = Noise(size, static_cast<unsigned>(size));
    ZipWriter writer;
    writer.AddEntry("Im0.png", data, kStamp);
    const Bytes archive = std::move(writer).Finish().ToVector();
    // The entry's data follow its 30-byte local header and 7-byte name.
    const std::size_t compressed = U32(archive, 18);
    ASSERT_LE(37 + compressed, archive.size()) << size;
    const Bytes ours(archive.begin() + 37, archive.begin() + 37 + static_cast<long>(compressed));
    EXPECT_EQ(ours, ZlibLevelZero(data)) << size;
  }
}

TEST(ZipWriter, PythonZipfileAndUnzipAcceptWhatWeWrite) {
  TempDir dir;
  ZipWriter writer;
  const Bytes big = Noise(200000, 2);
  WriteFileBytes(dir / "Im0.png", big);
  WriteFileBytes(dir / "CurPic0.bmp", Noise(16438, 3));
  WriteFileBytes(dir / "Empty.png", {});
  WriteFileText(dir / "Index.ini", "[Im0]\r\nImPrec=-1\r\n");
  for (const char* name : {"Im0.png", "CurPic0.bmp", "Empty.png", "Index.ini"}) {
    // The files are written to disk first so that StampOfFile gives each entry its real
    // modification time.
    writer.AddEntry(name, ReadFileBytes(dir / name), StampOfFile(dir / name));
  }
  WriteFileBytes(dir / "project.zip", std::move(writer).Finish().ToVector());

  // The script requires version 20, MS-DOS as the creating system, no flags or extra fields, and
  // attribute 0x20. Empty entries must be stored and the rest deflated. It also compares each
  // entry with its file and checks the file time, rounded down to even seconds, the two-second
  // step of DOS times.
  const std::string script = R"(
import os, sys, time, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(os.path.join(folder, 'project.zip')) as archive:
    assert archive.testzip() is None
    names = [info.filename for info in archive.infolist()]
    assert names == ['Im0.png', 'CurPic0.bmp', 'Empty.png', 'Index.ini'], names
    for info in archive.infolist():
        assert info.create_version == 20 and info.extract_version == 20, info
        assert info.create_system == 0 and info.flag_bits == 0 and info.extra == b''
        assert info.external_attr == 0x20, hex(info.external_attr)
        assert info.compress_type == (0 if info.file_size == 0 else 8), info
        with open(os.path.join(folder, info.filename), 'rb') as f:
            assert archive.read(info) == f.read(), info.filename
        stamp = time.localtime(os.stat(os.path.join(folder, info.filename)).st_mtime)
        expected = (stamp.tm_year, stamp.tm_mon, stamp.tm_mday, stamp.tm_hour, stamp.tm_min,
                    stamp.tm_sec // 2 * 2)
        assert info.date_time == expected, (info.date_time, expected)
print('OK')
)";
  WriteFileText(dir / "check.py", script);
  const auto python = RunCommand("python3 " + ShellQuote((dir / "check.py").string()) + " " +
                                 ShellQuote(dir.Path().string()));
  EXPECT_EQ(python.exitCode, 0) << python.err;
  EXPECT_EQ(python.out, "OK\n");

  const auto unzip = RunCommand("unzip -t " + ShellQuote((dir / "project.zip").string()));
  EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
  EXPECT_NE(unzip.out.find("No errors detected"), std::string::npos) << unzip.out;
}

TEST(ZipWriter, SameNameReplacesTheEntry) {
  ZipWriter writer;
  writer.AddEntry("Im0.png", Text("first"), kStamp);
  writer.AddEntry("Index.ini", Text("index"), kStamp);
  // Names match without regard to case. The replacement drops the earlier entry and joins at the
  // end, which makes Index.ini first.
  writer.AddEntry("IM0.PNG", Text("second, longer"), kStamp);
  const Bytes archive = std::move(writer).Finish().ToVector();
  const ZipReader reader(archive);
  ASSERT_FALSE(reader.Damaged());
  ASSERT_EQ(reader.Entries().size(), 2u);
  EXPECT_EQ(reader.Entries()[0].name, "Index.ini");
  EXPECT_EQ(reader.Extract(0), Text("index"));
  EXPECT_EQ(reader.Extract(1), Text("second, longer"));
}

// AddSharedEntry must produce the same bytes as AddEntry while pointing its pieces into the
// caller's buffer instead of copying. Each pass over those bytes is counted by testing whether a
// piece's start lies inside the picture.
TEST(ZipWriter, SharedEntriesAreNotCopied) {
  const PictureBytes picture(Noise(200000, 5));  // four stored blocks
  ZipWriter copied;
  ZipWriter inPlace;
  for (ZipWriter* writer : {&copied, &inPlace}) {
    writer->AddEntry("Index.ini", Text("first"), kStamp);
    writer->AddEntry("Empty.png", {}, kStamp);
  }
  copied.AddEntry("Im0.png", picture, kStamp);
  inPlace.AddSharedEntry("Im0.png", picture, kStamp);
  // Replacing Index.ini moves it to the end, just as the later AddEntry on the copied writer does.
  // That keeps the two archives in the same order.
  inPlace.AddSharedEntry("Index.ini", picture, kStamp);  // replaces, and goes last
  copied.AddEntry("Index.ini", picture, kStamp);

  const ZipPieces pieces = std::move(inPlace).FinishPieces();
  const Bytes expected = std::move(copied).Finish().ToVector();
  EXPECT_EQ(pieces.Flatten().ToVector(), expected);
  EXPECT_EQ(pieces.Size(), expected.size());
  // Every byte of the picture comes from the caller's buffer, twice.
  std::size_t fromCaller = 0;
  for (const auto piece : pieces.Pieces()) {
    if (piece.data() >= picture.data() && piece.data() < picture.data() + picture.size()) {
      fromCaller += piece.size();
    }
  }
  // The picture is added under two names, so its bytes are referenced twice. The stored-block
  // headers between the slices are the writer's own bytes.
  EXPECT_EQ(fromCaller, 2 * picture.size());
  const ZipReader reader(expected);
  EXPECT_EQ(reader.Extract(reader.Find("Im0.png")), picture);
}

TEST(ZipWriter, PiecesKeepSharedBytesAliveWhenTheCallerLetsGo) {
  ZipWriter writer;
  {
    const PictureBytes picture(Noise(70000, 6));
    // The picture object dies at the end of this block. The pieces must therefore hold their own
    // reference for the extract below to match.
    writer.AddSharedEntry("Im0.png", picture, kStamp);
  }
  const ZipPieces pieces = std::move(writer).FinishPieces();
  const Bytes archive = pieces.Flatten().ToVector();
  EXPECT_EQ(ZipReader(archive).Extract(0), Noise(70000, 6));
}

TEST(ZipWriter, EntryStampComesFromTheFile) {
  TempDir dir;
  const auto file = dir / "Im0.png";
  WriteFileText(file, "x");
  std::tm local{};
  local.tm_year = 2023 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;
  // -1 lets mktime work out whether summer time applies, so the local time given is the one
  // stored.
  local.tm_isdst = -1;
  const utimbuf times{std::mktime(&local), std::mktime(&local)};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  ::chmod(file.c_str(), 0444);
  const ZipEntryStamp stamp = StampOfFile(file);
  // A DOS time is hour<<11 | minute<<5 | seconds/2, so 31 seconds becomes 15. A DOS date is
  // (year-1980)<<9 | month<<5 | day: 2023 gives 43, and tm_mon 5 is June, month 6.
  EXPECT_EQ(stamp.dosTime, (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(stamp.dosDate, (43 << 9) | (6 << 5) | 15);
  // After chmod 0444 the file has no write permission, which sets the read-only bit beside the
  // archive bit.
  EXPECT_EQ(stamp.externalAttributes, 0x21u);  // archive, read-only

  std::uint16_t time = 1;
  std::uint16_t date = 1;
  ToDosTime(0, time, date);  // 1970 cannot be written: the earliest DOS date stands in
  EXPECT_EQ(time, 0);
  EXPECT_EQ(date, (1 << 5) | 1);
}

TEST(ZipReader, ReadsWhatInfoZipWrites) {
  TempDir dir;
  std::filesystem::create_directory(dir / "docs");
  const Bytes picture = Noise(50000, 4);
  const std::string index(20000, 'i');
  WriteFileBytes(dir / "Im0.png", picture);
  WriteFileText(dir / "Index.ini", index);
  WriteFileText(dir / "docs" / "Note.txt", "note");
  WriteFileBytes(dir / "Empty.png", {});
  const std::string cd = "cd " + ShellQuote(dir.Path().string()) + " && ";
  // The options cover the default deflate, -0 stored, -9 strongest deflate, and -X without extra
  // fields.
  for (const std::string options : {"", "-0", "-9", "-X"}) {
    const auto result = RunCommand(cd + "rm -f a.zip && zip -q -r " + options +
                                   " a.zip Im0.png Index.ini docs Empty.png");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Bytes archive = ReadFileBytes(dir / "a.zip");
    const ZipReader reader(archive);
    ASSERT_FALSE(reader.Damaged()) << options;
    EXPECT_EQ(reader.Extract(reader.Find("im0.PNG")), picture) << options;
    EXPECT_EQ(reader.Extract(reader.Find("INDEX.INI")), Text(index)) << options;
    // A backslash in the name matches the archive's slash, and the case need not match either.
    EXPECT_EQ(reader.Extract(reader.Find("docs\\note.txt")), Text("note")) << options;
    EXPECT_TRUE(reader.Extract(reader.Find("Empty.png")).empty()) << options;
    EXPECT_EQ(reader.Find("Note.txt"), -1) << "a folder part is part of the name";
    EXPECT_EQ(reader.Find("Im1.png"), -1);
  }
  // Written as a stream, with data descriptors after the data.
  const auto streamed = RunCommand("(" + cd + "cat Im0.png | zip -q - - | cat)");
  ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
  const Bytes archive(streamed.out.begin(), streamed.out.end());
  const ZipReader reader(archive);
  ASSERT_FALSE(reader.Damaged());
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_NE(reader.Entries()[0].flags & 8, 0) << "expected a data descriptor";
  EXPECT_EQ(reader.Extract(0), picture);
}

// An archive counts as damaged only when local headers are present but the directory cannot be
// found or does not agree with them. Input with no archive in it, or empty input, is not damaged.
TEST(ZipReader, DamageRules) {
  const Bytes good = TwoEntryArchive();
  const std::size_t cd = CentralDirectory(good);
  struct Case {
    const char* what;
    Bytes archive;
    bool damaged;
  };
  Bytes offByOne = good;
  // The second entry's local header offset moves one byte past the real header.
  SetU32(offByOne, cd + 46 + 7 + 42, U32(good, cd + 46 + 7 + 42) + 1);
  Bytes pastTheEnd = good;
  SetU32(pastTheEnd, cd + 42, 0x7FFFFFF0);
  Bytes directoryOutside = good;
  SetU32(directoryOutside, EndRecord(good) + 16, 0xFFFFFF00);
  Bytes noDirectory(good.begin(), good.begin() + static_cast<long>(cd));
  Bytes notZip = Noise(5000, 9);
  // Every "PK" pair is broken up, so no ZIP signature can turn up in the noise by chance.
  for (std::size_t i = 0; i + 1 < notZip.size(); ++i) {
    if (notZip[i] == 'P' && notZip[i + 1] == 'K') notZip[i] = 'p';
  }
  const Case cases[] = {
      {"intact", good, false},
      {"entry does not point at a local header", offByOne, true},
      {"entry points past the end", pastTheEnd, true},
      {"central directory outside the data, local headers present", directoryOutside, true},
      {"no central directory, local headers present", noDirectory, true},
      {"no archive at all", notZip, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    const ZipReader reader(c.archive);
    EXPECT_EQ(reader.Damaged(), c.damaged) << c.what;
  }
  EXPECT_EQ(ZipReader(notZip).Find("Index.ini"), -1);
}

// Only ZipEntryError is caught. Any other exception goes out of the test as a failure.
std::string ExtractError(const Bytes& archive, int index) {
  try {
    ZipReader(archive).Extract(index);
  } catch (const ZipEntryError& e) {
    return e.what();
  }
  return "no error";
}

// Every change hits Im0.png's central directory record, so these cases show Extract going by the
// directory's fields. The offsets are 8 for flags, 10 for the method, 16 for the CRC, 20 for the
// compressed size and 24 for the size.
TEST(ZipReader, EntriesThatCannotBeExtracted) {
  const Bytes good = TwoEntryArchive();
  const std::size_t cd = CentralDirectory(good);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::string message;
  };
  const Case cases[] = {
      {"bzip2 method", [&](Bytes& b) { SetU16(b, cd + 10, 12); },
       "Cannot process this file: Im0.png "},
      {"encrypted", [&](Bytes& b) { SetU16(b, cd + 8, 1); }, "Cannot process this file: Im0.png "},
      {"claims far more than it holds", [&](Bytes& b) { SetU32(b, cd + 24, 0xFFFFFFF0); },
       "The entry Im0.png of the project archive is damaged: it claims more data than it holds"},
      {"claims a little more than it holds", [&](Bytes& b) { SetU32(b, cd + 24, 14); },
       "The entry Im0.png of the project archive is damaged: its compressed data do not give "
       "its size"},
      {"data run past the end", [&](Bytes& b) { SetU32(b, cd + 20, 0x00FFFFFF); },
       "The entry Im0.png of the project archive is damaged: its data run past the end of the "
       "archive"},
      {"checksum", [&](Bytes& b) { SetU32(b, cd + 16, 1234); },
       "The entry Im0.png of the project archive is damaged: its checksum does not match"},
      {"stored size mismatch", [&](Bytes& b) { SetU16(b, cd + 10, 0); },
       "The entry Im0.png of the project archive is damaged: its stored size does not match its "
       "size"},
  };
  for (const Case& c : cases) {
    Bytes archive = good;
    c.damage(archive);
    EXPECT_EQ(ExtractError(archive, 0), c.message) << c.what;
  }
  EXPECT_EQ(ExtractError(good, 0), "no error");
}

}  // namespace
}  // namespace tesselink
