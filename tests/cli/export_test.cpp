/*
 * Runs the tool's export subcommand on a small recording written to a temporary folder and checks
 * its exit codes, messages and files. Each test writes PNG frames and a manifest, calls the tool
 * through RunCli or a shell, then reads back what exists on disk. The signal test first makes a
 * successful export and keeps its bytes, so that the interrupted runs have something to compare
 * against.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/png_codec.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// The arguments arrive as one shell string, so callers quote every path with QuotePath.
CommandResult Export(const std::string& arguments) {
  return RunCli("export " + arguments);
}

// Two pictures and a cursor that moves and clicks.
void WriteRecording(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // The picture is changed in place after f0 is encoded, so f1 is the same light picture plus a
  // dark line on row 30 from x 10 to 69.
  PixelImage picture = SolidImage(90, 60, Opaque(250, 250, 250));
  WriteFileBytes(folder / "f0.png", EncodePng(picture));
  for (int x = 10; x < 70; ++x) picture.SetPixel(x, 30, Opaque(30, 60, 90));
  WriteFileBytes(folder / "f1.png", EncodePng(picture));
  // The cursor moves from (20, 20) to (60, 40) over 400 ms and 600 ms, and the second frame has
  // the button down.
  WriteFileText(folder / "manifest.json", R"({"frames":[
    {"image":"f0.png","duration":400,"cursor":{"x":20,"y":20,"type":"Arrow"}},
    {"image":"f1.png","duration":600,"cursor":{"x":60,"y":40,"type":"Arrow","down":true}}]})");
}

std::vector<std::string> FolderContents(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Sorting makes the result independent of the directory's iteration order, so it can be compared
  // with a literal vector.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliExport, WritesTheFileTheExtensionNamesAndSaysWhatItHolds) {
  TempDir dir;
  WriteRecording(dir / "rec");
  // The target folder does not exist yet and has a space in its name, and the extension is upper
  // case.
  const auto result =
      Export(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "new folder" / "clip.GIF"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // GIF89a is the signature that opens a GIF file.
  EXPECT_EQ(ReadFileText(dir / "new folder" / "clip.GIF").substr(0, 6), "GIF89a");
  // The move as the player draws it, 22 steps of 33 ms, then the last frame: 1326 ms.
  EXPECT_NE(result.out.find("GIF: "), std::string::npos) << result.out;
  // The two captured frames and the 90 x 60 size come from the recording, and 1326 ms is printed
  // rounded to 1.3 s.
  EXPECT_NE(result.out.find(" frames from 2 captured frames, 90 x 60, 1.3 s, "), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find((dir / "new folder" / "clip.GIF").string()), std::string::npos);
  EXPECT_TRUE(result.err.empty()) << result.err;

  // Every encoding option is given an allowed value, and --quiet must leave standard output empty.
  const auto quiet = Export(QuotePath(dir / "rec") + " -o " + QuotePath(dir / "clip.webp") +
                            " --quiet --scale 1/2 --quality 80 --fps-cap 10 --speed 2.0");
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_TRUE(quiet.out.empty()) << quiet.out;
}

TEST(CliExport, BadOptionsAndOutputsNameWhatIsAllowed) {
  TempDir dir;
  WriteRecording(dir / "rec");
  const std::string input = QuotePath(dir / "rec");
  // Usage errors exit with 2; refusing to overwrite an input frame exits with 1.
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"-o " + QuotePath(dir / "clip.bmp"), 2,
       "the output must end with .gif, .mp4, .webm, .webp, .apng or .png, not \"clip.bmp\""},
      {"-o " + QuotePath(dir / "clip.html"), 2, "tesselink-cli generate writes the web animation"},
      {"-o " + QuotePath(dir / "clip.gif") + " --scale 2", 2,
       "--scale must be 1 or 1/2 to 1/8, not \"2\""},
      {"-o " + QuotePath(dir / "clip.gif") + " --quality 101", 2, "--quality"},
      {"-o " + QuotePath(dir / "clip.gif") + " --fps-cap 0", 2, "--fps-cap"},
      {"-o " + QuotePath(dir / "clip.gif") + " --speed 1.1", 2, "--speed must be one of"},
      {"-o " + QuotePath(dir / "rec" / "f1.png"), 1, "Refusing to write"},
  };
  for (const auto& c : cases) {
    const auto result = Export(input + " " + c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << "\n" << result.err;
  }
  // Afterwards only the recording is left, so no rejected run created its file or its folder.
  EXPECT_EQ(FolderContents(dir.Path()), std::vector<std::string>{"rec"});
}

// A stop signal during the encoding ends the run; the file exported before stays as it was.
TEST(CliExport, StopSignalsLeaveThePreviousFile) {
  TempDir dir;
  WriteRecording(dir / "rec");
  const std::filesystem::path output = dir / "out" / "clip.webm";
  // This first run creates the out folder and the file whose bytes the stopped runs must leave
  // alone.
  ASSERT_EQ(Export(QuotePath(dir / "rec") + " -o " + QuotePath(output) + " --quiet").exitCode, 0);
  const std::string previous = ReadFileText(output);

  // Many frames, each with its cursor elsewhere: long enough to be stopped while it encodes.
  std::filesystem::create_directory(dir / "long");
  // A single image is shared by all 3000 frames, and the cursor's x cycles from 0 to 599.
  WriteFileBytes(dir / "long" / "f.png", EncodePng(SolidImage(640, 480, Opaque(200, 210, 220))));
  std::string frames;
  for (int k = 0; k < 3000; ++k) {
    frames += std::string(k ? "," : "") + R"({"image":"f.png","duration":100,"cursor":{"x":)" +
              std::to_string(k % 600) + R"(,"y":200,"type":"Arrow"}})";
  }
  WriteFileText(dir / "long" / "manifest.json", R"({"frames":[)" + frames + "]}");

  // A background job of a shell starts with Ctrl-C ignored, which the tool then leaves so.
  const std::string run = "env --default-signal=INT " + ShellQuote(TESSELINK_CLI_PATH) +
                          " export " + QuotePath(dir / "long") + " -o " + QuotePath(output);
  const struct {
    const char* signal;
    int exitCode;
    const char* message;
  } cases[] = {{"INT", 130, "tesselink-cli export: interrupted; no file was written"},
               {"TERM", 130, "tesselink-cli export: interrupted; no file was written"},
               {"KILL", 128 + 9, ""}};
  for (const auto& c : cases) {
    // The run writes once its output is open: an unnamed file in the output's folder.
    const auto result = RunCommand("{ " + run +
                                   " & pid=$!; for i in $(seq 1500); do "
                                   "ls -l /proc/$pid/fd 2>/dev/null | grep -q " +
                                   ShellQuote((dir / "out").string()) +
                                   " && break; sleep 0.02; done; sleep 0.3; kill -" +
                                   std::string(c.signal) + " $pid; wait $pid; echo \"exit $?\"; }");
    // INT and TERM make the tool exit with 130 itself; for KILL the shell reports 128 plus the
    // signal number 9.
    EXPECT_EQ(result.out, "exit " + std::to_string(c.exitCode) + "\n") << c.signal << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.signal << ": " << result.err;
    EXPECT_EQ(ReadFileText(output), previous) << c.signal;
    // Only the earlier file remains, so no unnamed or temporary file from the stopped run is left
    // in the folder.
    EXPECT_EQ(FolderContents(dir / "out"), std::vector<std::string>{"clip.webm"}) << c.signal;
  }
}

}  // namespace
}  // namespace tesselink
