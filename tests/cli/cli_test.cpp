/*
 * Tests of the command-line tool, run as a separate process through RunCli. They cover the JSON
 * manifest reader, round trips between manifest folders and packed projects, rejected inputs,
 * escaping of printed text, write failures and usage messages. Each test builds its inputs in a
 * TempDir from solid-colour PNG or BMP pictures, runs commands and checks the exit code and
 * substrings of standard output or error. InfoJson parses "info --json", so many tests compare
 * whole recordings as JSON values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "model/bmp_codec.hpp"
#include "model/png_codec.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

void WritePng(const std::filesystem::path& path, int width, int height, std::uint8_t shade) {
  // The shade lets a test write pictures of one size whose bytes differ.
  WriteFileBytes(path, EncodePng(SolidImage(width, height, Opaque(shade, 0, 0))));
}

nlohmann::json InfoJson(const std::filesystem::path& input) {
  const auto result = RunCli("info --json " + QuotePath(input));
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // If the run fails, parsing the empty output throws, which also fails the test.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return nlohmann::json::parse(result.out);
}

TEST(CliManifest, ReadsFieldsDefaultsAndHotSpot) {
  TempDir dir;
  WritePng(dir / "a.png", 20, 10, 1);
  WritePng(dir / "b.png", 20, 10, 2);
  PixelImage cursor = SolidImage(64, 64, Opaque(0, 0, 0));
  // This pixel has alpha 0, so it is transparent in the PNG the tool reads.
  cursor.SetPixel(0, 0, Colour{9, 9, 9, 0});  // transparent in PNG: becomes the key colour
  WriteFileBytes(dir / "cur.png", EncodePng(cursor));
  WriteFileText(dir / "manifest.json", R"({"frames":[
    {"image":"a.png","duration":160,"title":"Intro",
     "cursor":{"x":412,"y":300,"type":"undef","down":true,"picture":"cur.png"}},
    {"image":"b.png"},
    {"image":"a.png","cursor":{"x":0,"y":-5}}]})");

  const auto info = InfoJson(dir.Path());
  const auto& frames = info["frames"];
  ASSERT_EQ(frames.size(), 3u);
  // The frame record holds the manifest's cursor position less 32 on each axis: 412, 300 become
  // 380, 268, and frame 3's 0, -5 become -32, -37. "undef" in lower case is read as Undef.
  EXPECT_EQ(frames[0], nlohmann::json::parse(R"({"Width":20,"Height":10,"CurX":380,"CurY":268,
      "CurType":"Undef","Down":true,"Dur":160,"Title":"Intro","HasCurPic":true})"));
  // A frame with no cursor gets type None, position 0, no click and the default duration of 360
  // ms.
  EXPECT_EQ(frames[1], nlohmann::json::parse(R"({"Width":20,"Height":10,"CurX":0,"CurY":0,
      "CurType":"None","Down":false,"Dur":360,"Title":"","HasCurPic":false})"));
  // A cursor given without a type is an Arrow.
  EXPECT_EQ(frames[2]["CurType"], "Arrow");
  EXPECT_EQ(frames[2]["CurX"], -32);
  EXPECT_EQ(frames[2]["CurY"], -37);
  // The JSON keeps the frame record's field order.
  EXPECT_EQ(RunCli("info --json " + QuotePath(dir.Path())).out.substr(0, 20),
            R"({"frames":[{"Width":)");
}

TEST(CliRoundTrip, SampleWritesAProjectFileOrAFolder) {
  TempDir dir;
  // A name ending in .tln gets a single project file, and any other name a folder. Both must
  // describe the same recording.
  ASSERT_EQ(RunCli("sample -o " + QuotePath(dir / "demo.tln")).exitCode, 0);
  ASSERT_EQ(RunCli("sample -o " + QuotePath(dir / "demo")).exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "demo.tln"));
  EXPECT_TRUE(InfoJson(dir / "demo.tln") == InfoJson(dir / "demo"));
}

TEST(CliRoundTrip, PackOfUnpackGivesBackTheSameRecording) {
  TempDir dir;
  ASSERT_EQ(RunCli("sample -o " + QuotePath(dir / "sample")).exitCode, 0);
  // Add an "Undef" frame with its own cursor picture, and a hidden cursor that still has a
  // position and a click, to the sample.
  auto manifest = nlohmann::json::parse(ReadFileText(dir / "sample" / "manifest.json"));
  PixelImage cursor = SolidImage(64, 64, Opaque(250, 250, 250));
  cursor.SetPixel(32, 32, Opaque(200, 0, 0));
  WriteFileBytes(dir / "sample" / "own.bmp", EncodeBmp(cursor));
  // Index 1 is the second frame and index 2 the third; the sample must have both, as the check
  // further on makes sure.
  manifest["frames"][1]["cursor"] = {{"x", 5}, {"y", 6}, {"type", "Undef"}, {"picture", "own.bmp"}};
  manifest["frames"][2]["cursor"] = {{"x", 50}, {"y", 60}, {"type", "None"}, {"down", true}};
  WriteFileText(dir / "sample" / "manifest.json", manifest.dump());

  auto original = InfoJson(dir / "sample");
  ASSERT_GT(original["frames"].size(), 20u);
  ASSERT_EQ(
      RunCli("pack " + QuotePath(dir / "sample") + " -o " + QuotePath(dir / "project")).exitCode,
      0);
  EXPECT_TRUE(std::filesystem::exists(dir / "project" / "Index.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "project" / "CurPic1.bmp"));
  // A project stores a hidden cursor at the position of the nearest earlier visible one.
  original["frames"][2]["CurX"] = original["frames"][1]["CurX"];
  original["frames"][2]["CurY"] = original["frames"][1]["CurY"];
  EXPECT_TRUE(InfoJson(dir / "project") == original) << InfoJson(dir / "project").dump();

  ASSERT_EQ(RunCli("unpack " + QuotePath(dir / "project") + " -o " + QuotePath(dir / "unpacked"))
                .exitCode,
            0);
  EXPECT_TRUE(InfoJson(dir / "unpacked") == original);
  ASSERT_EQ(
      RunCli("pack " + QuotePath(dir / "unpacked") + " -o " + QuotePath(dir / "again")).exitCode,
      0);
  // Packing the unpacked folder must rebuild every file of the first project byte for byte. Only
  // names found in the first project are compared.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "project")) {
    EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(dir / "again" / entry.path().filename()))
        << entry.path().filename();
  }
}

TEST(CliInput, FolderOfPngFilesInNameOrder) {
  TempDir dir;
  WritePng(dir / "b.png", 4, 4, 2);
  // The upper-case .PNG still counts, notes.txt is skipped, and name order puts a.PNG first.
  WritePng(dir / "a.PNG", 4, 4, 1);
  WritePng(dir / "c.png", 4, 4, 3);
  WriteFileText(dir / "notes.txt", "not a frame");
  // --duration 100 gives each of the 3 frames 100 ms, so 300 ms in all. The InfoJson run below has
  // no option and shows the default 360.
  const auto result = RunCli("info --duration 100 " + QuotePath(dir.Path()));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Frames: 3\nPicture size: 4 x 4\nTotal duration: 300 ms\n"),
            std::string::npos)
      << result.out;
  const auto info = InfoJson(dir.Path());
  EXPECT_EQ(info["frames"][0]["CurType"], "None");
  EXPECT_EQ(info["frames"][0]["Dur"], 360);
}

TEST(CliErrors, NameTheFileAndTheReason) {
  TempDir dir;
  WritePng(dir / "big.png", 30, 20, 1);
  WritePng(dir / "small.png", 10, 20, 1);
  WriteFileText(dir / "fake.png", "this is text");
  // Each case rewrites the same manifest.json, and every listed piece must appear in the error
  // text.
  const struct {
    const char* name;
    const char* manifest;
    std::vector<std::string> expected;
  } cases[] = {
      {"missing image", R"({"frames":[{"image":"gone.png"}]})", {"gone.png", "No such file"}},
      {"not a png", R"({"frames":[{"image":"fake.png"}]})", {"fake.png", "not a PNG"}},
      {"unknown cursor type",
       R"({"frames":[{"image":"big.png","cursor":{"x":1,"y":1,"type":"Pointer"}}]})",
       {"Pointer", "Arrow, Select, Busy", "Undef"}},
      {"sizes differ",
       R"({"frames":[{"image":"big.png"},{"image":"big.png"},{"image":"small.png"}]})",
       {"small.png", "frame 3", "10 x 20", "30 x 20"}},
      {"malformed json", "{\"frames\":[\n{\"image\": }]}", {"manifest.json", "line 2", "column"}},
      {"negative duration",
       R"({"frames":[{"image":"big.png","duration":-5}]})",
       {"duration", "-5"}},
      {"picture without undef",
       R"({"frames":[{"image":"big.png","cursor":{"x":1,"y":1,"picture":"big.png"}}]})",
       {"Undef"}},
      // A key the tool does not know is refused, never ignored (a misspelt duration would give
      // every frame the default one): the message names it and the keys there are.
      {"unknown frame key",
       R"({"frames":[{"image":"big.png","duration_ms":40}]})",
       {"frame 1", "unknown key \"duration_ms\"",
        "\"image\", \"duration\", \"title\", \"cursor\""}},
      {"unknown cursor key",
       R"({"frames":[{"image":"big.png","cursor":{"x":1,"y":1,"clicked":true}}]})",
       {"frame 1 cursor", "unknown key \"clicked\"", "\"down\", \"picture\""}},
      {"unknown top key", R"({"frame":[],"frames":[]})", {"unknown key \"frame\"", "\"frames\""}},
  };
  for (const auto& c : cases) {
    WriteFileText(dir / "manifest.json", c.manifest);
    const auto result = RunCli("info " + QuotePath(dir / "manifest.json"));
    EXPECT_EQ(result.exitCode, 1) << c.name;
    for (const std::string& part : c.expected) {
      EXPECT_NE(result.err.find(part), std::string::npos) << c.name << ": " << result.err;
    }
  }
  // A path that is neither a file nor a folder gets its own message.
  const auto missing = RunCli("info " + QuotePath(dir / "nowhere"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no such file or folder"), std::string::npos);
}

TEST(CliInput, ReadsOnlyRegularFilesWithinTheLimits) {
  TempDir dir;
  WritePng(dir / "a.png", 8, 8, 1);
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  // A sparse file: it claims 300 MiB on no disk space, and is refused before a byte is read.
  WriteFileText(dir / "huge.png", "");
  // 300 << 20 is 314572800 bytes, the size the message must show. 2 << 20 is 2 MiB, above the 1
  // MiB limit for a cursor picture.
  ASSERT_EQ(::truncate((dir / "huge.png").c_str(), 300 << 20), 0);
  WriteFileText(dir / "huge-cursor.bmp", "");
  ASSERT_EQ(::truncate((dir / "huge-cursor.bmp").c_str(), 2 << 20), 0);
  const struct {
    const char* what;
    std::string manifest;
    std::string error;
  } cases[] = {
      {"endless device", R"({"frames":[{"image":"/dev/zero"}]})",
       "Cannot read /dev/zero: it is not a regular file"},
      {"pipe", R"({"frames":[{"image":"pipe.png"}]})",
       "Cannot read " + (dir / "pipe.png").string() + ": it is not a regular file"},
      {"folder", R"({"frames":[{"image":"."}]})", "Is a directory"},
      {"huge picture", R"({"frames":[{"image":"huge.png"}]})",
       "Cannot read " + (dir / "huge.png").string() +
           ": the file is 314572800 bytes, more than the 256 MiB this program reads"},
      {"huge cursor picture",
       R"({"frames":[{"image":"a.png","cursor":{"x":1,"y":1,"type":"Undef","picture":"huge-cursor.bmp"}}]})",
       "more than the 1 MiB this program reads"},
  };
  for (const auto& c : cases) {
    WriteFileText(dir / "manifest.json", c.manifest);
    const auto result = RunCli("info " + QuotePath(dir / "manifest.json"));
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.what << ": " << result.err;
  }
  // A project file must be a regular file as well.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.tln");
  const auto zero = RunCli("info " + QuotePath(dir / "zero.tln"));
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_NE(zero.err.find("it is not a regular file"), std::string::npos) << zero.err;
}

TEST(CliInput, FramesThatNameOneFileShareItsBytesAndUnpackWritesItOnce) {
  TempDir dir;
  WritePng(dir / "a.png", 8, 8, 1);
  WritePng(dir / "b.png", 8, 8, 2);
  // The symlink, the "./" path and the plain name all reach a.png.
  std::filesystem::create_symlink(dir / "a.png", dir / "also-a.png");
  WriteFileText(dir / "manifest.json", R"({"frames":[{"image":"a.png"},{"image":"b.png"},
    {"image":"./a.png"},{"image":"also-a.png","duration":5}]})");
  ASSERT_EQ(RunCli("unpack " + QuotePath(dir.Path()) + " -o " + QuotePath(dir / "out")).exitCode,
            0);
  const auto manifest = nlohmann::json::parse(ReadFileText(dir / "out" / "manifest.json"));
  std::vector<std::string> images;
  for (const auto& frame : manifest["frames"]) images.push_back(frame["image"]);
  // a.png is written once, as f0001.png, and b.png becomes f0002.png; no f0003.png may exist.
  EXPECT_EQ(images, (std::vector<std::string>{"f0001.png", "f0002.png", "f0001.png", "f0001.png"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "f0003.png"));
  // Equal info shows the shared file kept each frame's own fields, such as frame 4's 5 ms.
  EXPECT_EQ(InfoJson(dir / "out"), InfoJson(dir.Path()));
}

TEST(CliInfo, TitlesCannotActOnTheTerminal) {
  TempDir dir;
  WritePng(dir / "a.png", 8, 8, 1);
  // Retitles the terminal, clears it, a C1 control sequence, reversed text, a stray byte.
  const std::string title =
      "\\u001b]0;pwned\\u0007\\u001b[2J\\u009b31m \\u202eevil\\\\ ok \\u00e9t\\u00e9";
  WriteFileText(dir / "manifest.json",
                R"({"frames":[{"image":"a.png","title":")" + title + R"("}]})");
  const auto text = RunCli("info " + QuotePath(dir / "manifest.json"));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find(
                "frame 1: \\e]0;pwned\\x07\\e[2J\\u009b31m \\u202eevil\\\\ ok \xC3\xA9t\xC3\xA9\n"),
            std::string::npos)
      << text.out;
  const auto json = RunCli("info --json " + QuotePath(dir / "manifest.json"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Neither output may hold a byte below 0x20 other than newline. The JSON title must still equal
  // the original once parsed.
  for (const std::string& output : {text.out, json.out}) {
    for (const char c : output) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "control byte " << int{byte};
    }
  }
  EXPECT_EQ(nlohmann::json::parse(json.out)["frames"][0]["Title"],
            nlohmann::json::parse("\"" + title + "\""));
  // File names in messages are shown the same way.
  const auto error = RunCli("info " + QuotePath(dir / "\x1b[2J.json"));
  EXPECT_EQ(error.exitCode, 1);
  EXPECT_EQ(error.err.find('\x1b'), std::string::npos) << error.err;
}

TEST(CliRoundTrip, WhatUnpackWritesPackReadsBack) {
  // A project whose index holds what the reader accepts but no manifest would: a negative
  // duration, cursor types outside the vocabulary, cursors at the edges of the 32-bit range.
  TempDir dir;
  std::filesystem::create_directory(dir / "project");
  WritePng(dir / "project" / "Im0.png", 8, 8, 1);
  WriteFileBytes(dir / "project" / "CurPic2.bmp", EncodeBmp(SolidImage(64, 64, Opaque(1, 2, 3))));
  // The lines end in \r\n. The expectations below show the unknown "pointer" read as Arrow, "link"
  // as Link and the negative Dur as 0. The third frame gets a cursor picture from CurPic2.bmp.
  WriteFileText(dir / "project" / "Index.ini",
                "[Im0]\r\nImPrec=-1\r\nCurType=pointer\r\nCurX=2147483647\r\nCurY=-2147483648\r\n"
                "Dur=-40\r\nDown=1\r\n\r\n"
                "[Im1]\r\nImPrec=0\r\nCurType=link\r\nCurX=-2147483648\r\nDur=2147483647\r\n\r\n"
                "[Im2]\r\nImPrec=0\r\nCurType=Undef\r\nCurPrec=-1\r\nTitle=Last\r\n");
  const auto original = InfoJson(dir / "project");
  ASSERT_EQ(original["frames"].size(), 3u);
  EXPECT_EQ(original["frames"][0]["CurType"], "Arrow");
  EXPECT_EQ(original["frames"][0]["Dur"], 0);
  EXPECT_EQ(original["frames"][1]["CurType"], "Link");
  EXPECT_EQ(original["frames"][2]["HasCurPic"], true);

  // Both a folder and a .tln file are packed, each from a fresh unpack into the same folder.
  for (const char* packed : {"again", "again.tln"}) {
    const auto unpack =
        RunCli("unpack " + QuotePath(dir / "project") + " -o " + QuotePath(dir / "unpacked"));
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    const auto pack =
        RunCli("pack " + QuotePath(dir / "unpacked") + " -o " + QuotePath(dir / packed));
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_EQ(InfoJson(dir / packed), original) << packed;
  }
}

// Manifests kept from fuzzing and hand-made hostile ones, next to the pictures they name:
// "valid-..." must be read; every other one must be refused with a message, never crash.
TEST(CliRegressions, EveryKeptManifestIsHandled) {
  // TESSELINK_SOURCE_DIR is a path given at build time.
  const std::filesystem::path kept =
      std::filesystem::path(TESSELINK_SOURCE_DIR) / "tests" / "cli" / "regressions";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kept)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    // Only the "valid-" prefix of the file name decides whether the run must succeed.
    const bool valid = entry.path().filename().string().starts_with("valid-");
    const auto result = RunCli("info " + QuotePath(entry.path()));
    EXPECT_EQ(result.exitCode, valid ? 0 : 1) << entry.path().filename() << ": " << result.err;
    if (!valid) {
      EXPECT_NE(result.err, "") << entry.path().filename();
    }
  }
  // Without this check an empty or moved folder would let the test pass while checking nothing.
  EXPECT_GT(files, 0) << "no manifests found in " << kept;
}

// What the tool prints must reach its reader: a full disk behind standard output is an error,
// never a success with a truncated or missing result.
TEST(CliOutput, AFailedWriteToStandardOutputIsReported) {
  TempDir dir;
  WritePng(dir / "a.png", 8, 8, 1);
  WriteFileText(dir / "manifest.json", R"({"frames":[{"image":"a.png"}]})");
  for (const std::string& arguments :
       {"info --json " + QuotePath(dir.Path()), "info " + QuotePath(dir.Path()),
        "pack " + QuotePath(dir.Path()) + " -o " + QuotePath(dir / "p.tln")}) {
    // Every write to /dev/full fails for lack of space. The redirection sits inside the braces, so
    // only the tool's standard output goes there and its error still reaches the captured stream.
    const auto result =
        RunCommand("{ " + ShellQuote(TESSELINK_CLI_PATH) + " " + arguments + " > /dev/full; }");
    EXPECT_EQ(result.exitCode, 1) << arguments;
    EXPECT_NE(result.err.find("cannot write to standard output"), std::string::npos)
        << arguments << ": " << result.err;
  }
}

// Counts say "1 frame", not "1 frames", wherever the tool counts.
TEST(CliOutput, OneFrameIsCountedInTheSingular) {
  TempDir dir;
  WritePng(dir / "a.png", 8, 8, 1);
  WriteFileText(dir / "manifest.json", R"({"frames":[{"image":"a.png"}]})");
  const struct {
    std::string arguments;
    std::string expected;
  } cases[] = {
      {"pack " + QuotePath(dir.Path()) + " -o " + QuotePath(dir / "p.tln"), "Wrote 1 frame to "},
      {"unpack " + QuotePath(dir / "p.tln") + " -o " + QuotePath(dir / "u"),
       "Wrote 1 frame and manifest.json to "},
      {"generate " + QuotePath(dir.Path()) + " -o " + QuotePath(dir / "page.html"),
       "1 output frame from 1 captured frame, 1 block, tile sheet"},
  };
  for (const auto& c : cases) {
    const auto result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << c.arguments << ": " << result.err;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
  }
}

TEST(CliUsage, HelpAndUsageErrors) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* expected;
  } cases[] = {
      {"--help", 0, "commands:"},
      {"", 2, "usage: tesselink-cli COMMAND"},
      {"frobnicate", 2, "unknown command"},
      {"info --help", 0, "usage: tesselink-cli info"},
      {"pack --help", 0, "usage: tesselink-cli pack"},
      {"unpack --help", 0, "usage: tesselink-cli unpack"},
      {"sample --help", 0, "usage: tesselink-cli sample"},
      {"sample -o clip.gif", 2, "sample writes a project file (a name ending with .tln)"},
      {"info", 2, "INPUT is missing"},
      {"info a b", 2, "unexpected argument"},
      {"info --bogus x", 2, "unknown option --bogus"},
      {"pack x", 2, "-o PATH"},
      {"info --duration soon x", 2, "--duration takes a whole number"},
  };
  for (const auto& c : cases) {
    const auto result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    // Help and usage text may go to either stream, so both are searched.
    EXPECT_NE((result.out + result.err).find(c.expected), std::string::npos)
        << c.arguments << ": " << result.out << result.err;
  }
}

}  // namespace
}  // namespace tesselink
