/*
 * Exercises the generate subcommand, which turns a folder of PNG frames and an optional manifest
 * into a page, a self-contained page, an animation script, a tile sheet and the player script. The
 * tests check the file names and the printed summary, byte-for-byte identical output for a fixed
 * --id whatever the thread count, and how options appear in the script and page. They also check
 * exit codes and messages for bad usage, bad frames, bad output paths and outputs that would
 * overwrite inputs. Two tests stop a busy run from a shell and check that the earlier output
 * survives untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "generator/sheet_encoder.hpp"
#include "model/png_codec.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

CommandResult Generate(const std::string& arguments) {
  return RunCli("generate " + arguments);
}

// Returns a 160 x 120 light picture with a dark band on rows 30 to 59, starting at column 20 and
// shade pixels wide. For example, shade 40 fills columns 20 to 59.
PixelImage Screen(int shade) {
  PixelImage picture = SolidImage(160, 120, Opaque(250, 250, 250));
  for (int y = 30; y < 60; ++y) {
    for (int x = 20; x < 20 + shade; ++x) picture.SetPixel(x, y, Opaque(30, 60, 90));
  }
  return picture;
}

// A recording with a moving cursor, a click and a chapter title.
void WriteRecording(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Shades 10, 40 and 70 give three frames that differ only in the width of the band.
  for (int k = 0; k < 3; ++k) {
    WriteFileBytes(folder / ("f" + std::to_string(k) + ".png"), EncodePng(Screen(10 + 30 * k)));
  }
  // The last frame has no duration, and the second frame's title makes it a chapter.
  WriteFileText(folder / "manifest.json", R"({"frames":[
    {"image":"f0.png","duration":200,"cursor":{"x":40,"y":40,"type":"Arrow"}},
    {"image":"f1.png","duration":300,"title":"Second step",
     "cursor":{"x":120,"y":90,"type":"Link","down":true}},
    {"image":"f2.png","cursor":{"x":120,"y":90,"type":"Link"}}]})");
}

// These are the five files written with the default png sheet, listed in sorted order.
const std::vector<std::string> kOutputNames = {"demo-AllInOnePage.html", "demo.html", "demo.js",
                                               "demo.png", "tesselink.js"};

TEST(CliGenerate, WritesTheFiveFilesAndPrintsThemWithTheEmbedTag) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // The id is given in mixed case; the page's data-ref shows it in upper case.
  const auto result = Generate(QuotePath(dir / "rec") + " -o " +
                               QuotePath(dir / "site" / "demo.html") + " --id 1a2B");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const std::string& name : kOutputNames) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "site" / name)) << name;
    EXPECT_NE(result.out.find((dir / "site" / name).string()), std::string::npos) << name;
  }
  // The tag printed is the page's, naming the script and the player with their versions.
  const std::string page = ReadFileText(dir / "site" / "demo.html");
  const std::size_t tag =
      page.find(R"(<script id="Tesselink" data-ref="1A2B" data-js="demo.js?v=)");
  ASSERT_NE(tag, std::string::npos) << page;
  // The tag line in the page ends at a carriage return, so the test takes the text up to the first
  // '\r' and looks for it in standard output.
  EXPECT_NE(result.out.find(page.substr(tag, page.find('\r', tag) - tag)), std::string::npos)
      << result.out;
  // The default title becomes the page's name; the titled frame is a chapter.
  EXPECT_NE(ReadFileText(dir / "site" / "demo.html").find("<title>demo</title>"),
            std::string::npos);
  // The chapter list opens with a "Begin" entry at 0, followed by the titled frame.
  EXPECT_NE(ReadFileText(dir / "site" / "demo.js").find("[[\"Begin\",0],[\"Second step\","),
            std::string::npos);
  EXPECT_TRUE(result.err.empty()) << result.err;  // no progress bar when not on a terminal
}

TEST(CliGenerate, SameIdGivesTheSameFiles) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // The two runs write into separate folders with identical options, so every file can be compared
  // byte for byte.
  for (const char* run : {"a", "b"}) {
    const auto result =
        Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / run / "demo.html") +
                 " --id 19540CB --quiet --speed 2.5 --smoothing 3");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  for (const std::string& name : kOutputNames) {
    EXPECT_EQ(ReadFileBytes(dir / "a" / name), ReadFileBytes(dir / "b" / name)) << name;
  }
  // The --speed value is written into the script under the given id.
  EXPECT_NE(ReadFileText(dir / "a" / "demo.js").find("Tesselink_delay[\"19540CB\"] = 2.5;"),
            std::string::npos);
}

TEST(CliGenerate, OptionsChangeTheAnimation) {
  TempDir dir;
  WriteRecording(dir / "rec");
  const auto result =
      Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "out" / "demo.html") +
               " --id 5 --smoothing 0 --no-chapters --fast --title 'Tour'");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string script = ReadFileText(dir / "out" / "demo.js");
  // The manifest's 200 and 300 ms are kept as they are, and the last frame, which has no duration,
  // still gets an entry.
  EXPECT_NE(script.find("Tesselink_blocs_durations[\"5\"]=[200,300,360];"), std::string::npos)
      << script;
  // --no-chapters leaves the button list for this id empty.
  EXPECT_NE(script.find("Tesselink_btns[\"5\"] = [];"), std::string::npos);
  // --title replaces the default title in the page's heading.
  EXPECT_NE(ReadFileText(dir / "out" / "demo.html").find("<h1>Tour</h1>"), std::string::npos);
}

// The sheet kind and the effort change the sheet's file and size; the number of threads changes
// no byte of any file.
TEST(CliGenerate, SheetKindEffortAndThreads) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // Each call writes to its own folder with the same id, so the only differences come from the
  // options.
  const auto run = [&](const std::string& folder, const std::string& options) {
    const auto result =
        Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / folder / "demo.html") +
                 " --id 7 --quiet " + options);
    EXPECT_EQ(result.exitCode, 0) << options << "\n" << result.err;
  };
  run("webp", "--sheet webp");
  run("webp1", "--sheet webp --threads 1");
  run("webpmax", "--sheet webp --effort max --threads 2");
  run("png1", "--sheet png --threads 1");
  // No --sheet is given, so png is the default, and the result is compared with the --threads 1
  // run below.
  run("png3", "--threads 3");
  EXPECT_NE(ReadFileText(dir / "webp" / "demo.js").find("= \"demo.webp\";"), std::string::npos);
  // A webp sheet replaces the png sheet rather than being written beside it.
  EXPECT_FALSE(std::filesystem::exists(dir / "webp" / "demo.png"));
  const std::vector<std::string> webpNames = {"demo.html", "demo-AllInOnePage.html", "demo.js",
                                              "demo.webp", "tesselink.js"};
  for (const std::string& name : webpNames)
    EXPECT_EQ(ReadFileBytes(dir / "webp" / name), ReadFileBytes(dir / "webp1" / name)) << name;
  for (const std::string& name : kOutputNames)
    EXPECT_EQ(ReadFileBytes(dir / "png1" / name), ReadFileBytes(dir / "png3" / name)) << name;
  // The max effort may not give a larger sheet than the default effort.
  EXPECT_LE(std::filesystem::file_size(dir / "webpmax" / "demo.webp"),
            std::filesystem::file_size(dir / "webp" / "demo.webp"));
}

TEST(CliGenerate, UsageErrorsExitWithTwoAndTheUsage) {
  TempDir dir;
  WriteRecording(dir / "rec");
  const std::string page = " -o " + QuotePath(dir / "x.html");
  // Every case must exit with 2, name the faulty part and print the usage text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {QuotePath(dir / "rec"), "the output (-o PATH) is missing"},
      {page, "INPUT is missing"},
      {QuotePath(dir / "rec") + page + " --speed 1.1", "--speed must be one of 0.4 0.5"},
      {QuotePath(dir / "rec") + page + " --smoothing 11", "--smoothing"},
      {QuotePath(dir / "rec") + page + " --id xyz", "--id must be hexadecimal digits"},
      {QuotePath(dir / "rec") + page + " --id 11112222333344445", "more than 16"},
      {QuotePath(dir / "rec") + page + " --colour red", "--colour"},
      {QuotePath(dir / "rec") + page + " --sheet gif", "--sheet must be png or webp"},
      {QuotePath(dir / "rec") + page + " --effort high", "--effort must be fast, default"},
      {QuotePath(dir / "rec") + page + " --fast --effort max", "contradict"},
      {QuotePath(dir / "rec") + page + " --threads 0", "--threads"},
  };
  for (const auto& [arguments, message] : cases) {
    const auto result = Generate(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments;
    EXPECT_NE(result.err.find(message), std::string::npos) << arguments << "\n" << result.err;
    EXPECT_NE(result.err.find("usage: tesselink-cli generate"), std::string::npos) << arguments;
  }
  // No case gets as far as writing the page.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.html"));
  // --help is not an error: it exits with 0 and prints the options on standard output.
  const auto help = Generate("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--smoothing N"), std::string::npos);
}

TEST(CliGenerate, PictureOfAnotherSizeNamesTheFrame) {
  TempDir dir;
  std::filesystem::create_directories(dir / "rec");
  // The folder has no manifest, so the frames come from the PNG files alone, and 2.png, being one
  // pixel wider, is reported as frame 2.
  WriteFileBytes(dir / "rec" / "1.png", EncodePng(SolidImage(40, 30, Opaque(1, 2, 3))));
  WriteFileBytes(dir / "rec" / "2.png", EncodePng(SolidImage(41, 30, Opaque(1, 2, 3))));
  const auto result = Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "out" / "x.html"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("frame 2"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("41 x 30"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("40 x 30"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "x.html"));
}

TEST(CliGenerate, UndecodablePictureNamesTheFrameAndItsFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "rec");
  WriteFileBytes(dir / "rec" / "1.png", EncodePng(Screen(10)));
  // A good header, damaged picture data.
  std::vector<std::uint8_t> damaged = EncodePng(Screen(20));
  // Bits are flipped from byte 60 up to the last 20 bytes, so the start and end of the file stay
  // as written.
  for (std::size_t i = 60; i < damaged.size() - 20; ++i) damaged[i] ^= 0x5A;
  WriteFileBytes(dir / "rec" / "2.png", damaged);
  const auto result = Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "out" / "x.html"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Frame 2 (" + (dir / "rec" / "2.png").string() + "): Bad PNG data"),
            std::string::npos)
      << result.err;
  // is_empty throws if the folder does not exist, so out must have been created yet hold nothing.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

TEST(CliGenerate, UnwritableFolderNamesItAndTheReason) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // A regular file stands where a folder on the output path has to be created.
  WriteFileText(dir / "file", "a file where a folder should be");
  const auto result =
      Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "file" / "sub" / "x.html"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find((dir / "file").string()), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Not a directory"), std::string::npos) << result.err;
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> FolderContents(
    const std::filesystem::path& folder) {
  // Keyed by file name, the map compares whole folders, names and bytes, regardless of the order
  // of iteration.
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = ReadFileBytes(entry.path());
  }
  return contents;
}

TEST(CliGenerate, PagesThatCannotNameAnAnimationAreRefused) {
  TempDir dir;
  WriteRecording(dir / "rec");
  std::filesystem::create_directory(dir / "out");
  // This is the name the messages suggest as an example.
  const std::string example = (dir / "out" / "animation.html").string();
  const struct {
    std::filesystem::path page;
    std::string error;
  } cases[] = {
      {dir / "out" / ".", "The page " + (dir / "out" / ".").string() +
                              " is a folder: choose a file in it, such as " + example},
      {dir / "out", "The page " + (dir / "out").string() + " is a folder"},
      {dir / "out" / ".html", "The page " + (dir / "out" / ".html").string() +
                                  " has no name before its extension: choose a name such as " +
                                  example},
      {"/dev/null", "The page /dev/null is not a regular file but a device or a pipe"},
      {dir / "out" / "tesselink.html",
       "The page cannot be named tesselink.html: its script would replace the player script "
       "tesselink.js"},
      // The self-contained page adds 18 bytes to the name: 238 bytes are too many.
      {dir / "out" / (std::string(238, 'n') + ".html"),
       "the animation's file " + std::string(238, 'n') +
           "-AllInOnePage.html would be 256 bytes long, more than the 255 bytes"},
  };
  // Every case exits with 1, and none leaves anything in out.
  for (const auto& c : cases) {
    const auto result = Generate(QuotePath(dir / "rec") + " -o " + QuotePath(c.page));
    EXPECT_EQ(result.exitCode, 1) << c.page;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.page << ": " << result.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// Names as long as a folder allows are written, whatever the temporary names the files have
// meanwhile; a name that is not UTF-8 reaches the browser percent-encoded, so that the page
// loads its script.
TEST(CliGenerate, LongAndNonUtf8PageNamesWork) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // 237 bytes plus the 18 that "-AllInOnePage.html" adds make exactly 255.
  const std::string longest(237, 'n');  // its self-contained page is 255 bytes long
  // The byte 0xE9 on its own is not valid UTF-8.
  const std::string latin1 = "caf\xE9";
  for (const std::string& base : {longest, latin1}) {
    const auto result =
        Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "site" / (base + ".html")));
    ASSERT_EQ(result.exitCode, 0) << base.size() << ": " << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "site" / (base + "-AllInOnePage.html")));
  }
  const std::string page = ReadFileText(dir / "site" / (latin1 + ".html"));
  // Both the page's script reference and the script's sheet reference carry the name as caf%E9.
  EXPECT_NE(page.find("data-js=\"caf%E9.js?v="), std::string::npos) << page;
  EXPECT_NE(ReadFileText(dir / "site" / (latin1 + ".js")).find("caf%E9.png"), std::string::npos);
}

// Compared by file identity: the same name, a name through a linked folder, a hard link.
TEST(CliGenerate, OutputsThatAreInputsAreRefused) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // The folder link and the hard link give the same input files other paths.
  std::filesystem::create_directory_symlink(dir / "rec", dir / "link");
  std::filesystem::create_directory(dir / "other");
  // copy.png and f2.png are one file under two names.
  std::filesystem::create_hard_link(dir / "rec" / "f2.png", dir / "other" / "copy.png");
  const auto inputs = FolderContents(dir / "rec");
  const struct {
    std::filesystem::path page;
    std::string error;
  } cases[] = {
      {dir / "rec" / "f0.html",
       "Refusing to write " + (dir / "rec" / "f0.png").string() + ": it is an input of this run"},
      {dir / "link" / "f1.html", "Refusing to write " + (dir / "link" / "f1.png").string() +
                                     ": it is the input file " + (dir / "rec" / "f1.png").string()},
      {dir / "other" / "copy.html", "Refusing to write " + (dir / "other" / "copy.png").string() +
                                        ": it is the input file " +
                                        (dir / "rec" / "f2.png").string()},
  };
  for (const auto& c : cases) {
    const auto result = Generate(QuotePath(dir / "rec") + " -o " + QuotePath(c.page));
    EXPECT_EQ(result.exitCode, 1) << c.page;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.page << ": " << result.err;
  }
  // Every input keeps its bytes, and the other folder still holds only the hard link.
  EXPECT_TRUE(FolderContents(dir / "rec") == inputs);
  EXPECT_EQ(FolderContents(dir / "other").size(), 1u);
}

// The pieces of a large sheet are named once the layout is done: "clip-2.png", the second piece
// of "clip.html"'s sheet, is a frame of the recording.
TEST(CliGenerate, ASheetPieceThatIsAnInputIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir / "rec");
  // Each frame is 1 pixel wide and 5000 tall; clip-2.png is both a frame and the name of the
  // second sheet piece of clip.html.
  WriteFileBytes(dir / "rec" / "a.png", EncodePng(SolidImage(1, 5000, Opaque(250, 250, 250))));
  WriteFileBytes(dir / "rec" / "clip-2.png", EncodePng(SolidImage(1, 5000, Opaque(30, 60, 90))));
  const auto inputs = FolderContents(dir / "rec");
  const auto result =
      Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "rec" / "clip.html"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Refusing to write " + (dir / "rec" / "clip-2.png").string() +
                            ": it is an input of this run"),
            std::string::npos)
      << result.err;
  // The refusal comes before any file is written, not even the page.
  EXPECT_TRUE(FolderContents(dir / "rec") == inputs) << "nothing written";
}

// A sheet taller than a piece: the summary says how many pieces, and every file written is
// listed, each piece in frame order.
TEST(CliGenerate, ASheetInPiecesIsPrintedPieceByPiece) {
  TempDir dir;
  std::filesystem::create_directory(dir / "rec");
  WriteFileBytes(dir / "rec" / "a.png", EncodePng(SolidImage(1, 5000, Opaque(250, 250, 250))));
  WriteFileBytes(dir / "rec" / "b.png", EncodePng(SolidImage(1, 5000, Opaque(30, 60, 90))));
  const auto result = Generate(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "clip.html"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Each frame is taller than a piece, so its block is cut in two.
  EXPECT_NE(result.out.find("tile sheet in 2 pieces of at most "), std::string::npos) << result.out;
  std::size_t previous = 0;
  // Each name must appear after the previous one, printed on its own line after two spaces.
  for (const std::string name : {"clip.js", "clip.png", "clip-2.png", "tesselink.js"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / name)) << name;
    const std::size_t at = result.out.find("  " + (dir / name).string() + "\n");
    ASSERT_NE(at, std::string::npos) << name << " in " << result.out;
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  // Two pieces are enough, so no third piece file exists.
  EXPECT_FALSE(std::filesystem::exists(dir / "clip-3.png"));
}

// A stop signal while the sheet is encoded, the last and longest step, ends the run; the
// animation generated before stays as it was, and nothing else is left.
TEST(CliGenerate, StopSignalsLateInARunLeaveThePreviousAnimation) {
  TempDir dir;
  WriteRecording(dir / "rec");
  const std::string page = QuotePath(dir / "site" / "demo.html");
  ASSERT_EQ(Generate(QuotePath(dir / "rec") + " -o " + page + " --quiet").exitCode, 0);
  const auto previous = FolderContents(dir / "site");

  // One frame of noise: read at once, but its sheet is compressed in two pieces at the highest
  // effort. The run starts its second thread when the sheet's encoding begins.
  std::mt19937 random(5);
  // At 3 bytes for each of 1200 pixels a row, the raw picture is about one and a half sheet
  // pieces, so the sheet is cut in two.
  const int height = static_cast<int>(kSheetPieceBytes * 3 / 2 / (1200 * 3));
  PixelImage noise(1200, height);
  // The fixed seed makes the same noise on each run, and random colours compress poorly, which
  // makes the encoding long.
  for (Colour& c : noise.Pixels()) {
    const auto v = static_cast<std::uint32_t>(random());
    c = Opaque(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
               static_cast<std::uint8_t>(v >> 16));
  }
  std::filesystem::create_directory(dir / "big");
  WriteFileBytes(dir / "big" / "noise.png", EncodePng(noise));

  // A shell starts a background job with Ctrl-C ignored, which the tool leaves ignored; env
  // gives it back, as a job in the terminal's foreground has it.
  const std::string run = "env --default-signal=INT " + ShellQuote(TESSELINK_CLI_PATH) +
                          " generate " + QuotePath(dir / "big") + " -o " + page +
                          " --effort max --threads 2";
  const struct {
    const char* signal;
    int exitCode;
    const char* message;
  } cases[] = {{"INT", 130, "tesselink-cli generate: interrupted; no file was written"},
               {"TERM", 130, "tesselink-cli generate: interrupted; no file was written"},
               {"KILL", 128 + 9, ""}};
  // Sends the signal once the sheet's encoding has begun; gives the exit status.
  const auto signalled = [](const std::string& command, const std::string& signal) {
    // The loop waits, for at most 1500 tries of 0.02 s, until the process has two threads or has
    // already become a zombie, then signals it and prints its status.
    return RunCommand("{ " + command +
                      " & pid=$!; for i in $(seq 1500); do "
                      "[ \"$(ls /proc/$pid/task 2>/dev/null | wc -l)\" -ge 2 ] && break; "
                      "grep -qs '^State:.*Z' /proc/$pid/status && break; sleep 0.02; done; "
                      "kill -" +
                      signal + " $pid; wait $pid; echo \"exit $?\"; }");
  };
  for (const auto& c : cases) {
    const auto result = signalled(run, c.signal);
    EXPECT_EQ(result.out, "exit " + std::to_string(c.exitCode) + "\n") << c.signal << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.signal << ": " << result.err;
    // The site folder still holds exactly the files and bytes of the first run.
    EXPECT_TRUE(FolderContents(dir / "site") == previous) << c.signal;
  }
  // A run started under nohup (SIGHUP ignored) keeps the hangup ignored, and finishes.
  const auto nohup = signalled("trap '' HUP; " + run + " --effort fast --quiet", "HUP");
  EXPECT_EQ(nohup.out, "exit 0\n") << nohup.err;
  // This finished run replaced the earlier animation, so the folder differs from it.
  EXPECT_FALSE(FolderContents(dir / "site") == previous);
}

TEST(CliGenerate, OpenStartsTheDesktopsBrowserWithTheStandalonePage) {
  TempDir dir;
  WriteRecording(dir / "rec");
  std::filesystem::create_directories(dir / "bin");
  WriteFileText(dir / "bin" / "xdg-open",
                "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened\"\n");
  std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  const auto result =
      RunCommand("PATH=" + QuotePath(dir / "bin") + ":\"$PATH\" " + ShellQuote(TESSELINK_CLI_PATH) +
                 " generate " + QuotePath(dir / "rec") + " -o " +
                 QuotePath(dir / "o p" / "demo.html") + " --open --quiet");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Exactly one argument reached the opener: the page's full path, space included.
  EXPECT_EQ(ReadFileText(dir / "bin" / "opened"), (dir / "o p" / "demo.html").string() + "\n");
}

}  // namespace
}  // namespace tesselink
