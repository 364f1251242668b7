#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

std::string Q(const std::filesystem::path& path) {
  return QuotePath(path);
}

// Runs the tool with its working folder under `runtime`, so that runs do not share one.
CommandResult Cli(const TempDir& runtime, const std::string& arguments) {
  return RunCli(arguments, "XDG_RUNTIME_DIR=" + Q(runtime.Path()));
}

class CliProjectFile : public ::testing::Test {
 protected:
  // The sample recording takes a while to draw; every test starts from the same one.
  static void SetUpTestSuite() {
    shared_ = std::make_unique<TempDir>();
    TempDir runtime;
    const auto sample = Cli(runtime, "sample -o " + Q(*shared_ / "sample"));
    ASSERT_EQ(sample.exitCode, 0) << sample.err;
    const auto pack =
        Cli(runtime, "pack " + Q(*shared_ / "sample") + " -o " + Q(*shared_ / "demo.tln"));
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_EQ(pack.err, "") << "no progress bar when stderr is not a terminal";
  }
  static void TearDownTestSuite() { shared_.reset(); }

  void SetUp() override {
    std::filesystem::copy(shared_->Path(), dir_.Path(), std::filesystem::copy_options::recursive);
  }

  nlohmann::json Info(const std::filesystem::path& input) {
    const auto result = Cli(runtime_, "info --json " + Q(input));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
  }

  static inline std::unique_ptr<TempDir> shared_;
  TempDir dir_;
  TempDir runtime_;
};

TEST_F(CliProjectFile, PackWritesAProjectFileThatEveryCommandReads) {
  const auto bytes = ReadFileBytes(dir_ / "demo.tln");
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5),
            (std::vector<std::uint8_t>{0x5D, 0x00, 0x00, 0x80, 0x00}));

  const auto original = Info(dir_ / "sample");
  ASSERT_GT(original["frames"].size(), 1u);
  EXPECT_EQ(Info(dir_ / "demo.tln"), original);

  // unpack of the project file writes the same files as unpack of the sample itself.
  ASSERT_EQ(Cli(runtime_, "unpack " + Q(dir_ / "sample") + " -o " + Q(dir_ / "a")).exitCode, 0);
  const auto unpacked = Cli(runtime_, "unpack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "b"));
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "a")) {
    EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(dir_ / "b" / entry.path().filename()))
        << entry.path().filename();
  }

  // A project file packs into a project file again, and peers read the archive inside.
  ASSERT_EQ(Cli(runtime_, "pack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "again.tln")).exitCode,
            0);
  EXPECT_EQ(Info(dir_ / "again.tln"), original);
  const auto peers =
      RunCommand("xz --format=lzma -d -c " + Q(dir_ / "again.tln") + " > " + Q(dir_ / "inner.zip") +
                 " && unzip -t " + Q(dir_ / "inner.zip") + " | tail -n 1 >&2");
  EXPECT_EQ(peers.exitCode, 0) << peers.err;

  // Every run removed its working folder.
  EXPECT_FALSE(std::filesystem::exists(runtime_ / "tesselink-cli"));
}

TEST_F(CliProjectFile, DamagedProjectFilesAreReportedWithTheirName) {
  const auto bytes = ReadFileBytes(dir_ / "demo.tln");
  WriteFileBytes(dir_ / "cut.tln", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
  const auto result = Cli(runtime_, "info " + Q(dir_ / "cut.tln"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find((dir_ / "cut.tln").string() + ": Stream read error"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(runtime_ / "tesselink-cli"));
}

TEST_F(CliProjectFile, RunsWriteNothingButTheirOutputsAndShareNoFolder) {
  // What a user keeps in the temporary folder, under the name the working folder once had,
  // and an output written there, stay.
  std::filesystem::create_directory(runtime_ / "tesselink-cli");
  WriteFileText(runtime_ / "tesselink-cli" / "notes.txt", "mine");
  const auto into = Cli(runtime_, "pack " + Q(dir_ / "demo.tln") + " -o " +
                                      Q(runtime_ / "tesselink-cli" / "copy.tln"));
  ASSERT_EQ(into.exitCode, 0) << into.err;
  EXPECT_EQ(ReadFileText(runtime_ / "tesselink-cli" / "notes.txt"), "mine");
  EXPECT_EQ(Info(runtime_ / "tesselink-cli" / "copy.tln"), Info(dir_ / "demo.tln"));

  // Runs of the same user at the same time: each reads and writes only its own files.
  const std::string tool = "TMPDIR=" + Q(runtime_.Path()) +
                           " XDG_RUNTIME_DIR=" + Q(runtime_.Path()) + " " +
                           ShellQuote(TESSELINK_CLI_PATH);
  std::string command;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    command += "(" + tool + " pack " + Q(dir_ / "sample") + " -o " + Q(dir_ / ("p" + n + ".tln")) +
               " && " + tool + " unpack " + Q(dir_ / ("p" + n + ".tln")) + " -o " +
               Q(dir_ / ("u" + n)) + " && echo ok" + n + ") & ";
  }
  const auto together = RunCommand("{ " + command + "wait; }");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(together.out.find("ok" + std::to_string(i)), std::string::npos) << together.err;
    EXPECT_EQ(Info(dir_ / ("u" + std::to_string(i))), Info(dir_ / "sample"));
  }
  // Nothing but what the user put there is left in the temporary folder.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime_.Path())) {
    left.push_back(std::filesystem::relative(entry.path(), runtime_.Path()).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"tesselink-cli", "tesselink-cli/copy.tln",
                                            "tesselink-cli/notes.txt"}));
}

TEST_F(CliProjectFile, AKilledPackLeavesNothingBehind) {
  WriteFileText(dir_ / "old.tln", "older project");
  // A temporary file that a killed run of an older version left, and one a live run holds.
  WriteFileText(dir_ / "old.tln.part-abcdefghij", "abandoned");
  WriteFileText(dir_ / "old.tln.part-0123456789", "in use");
  const int held = ::open((dir_ / "old.tln.part-0123456789").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const std::string pack = "XDG_RUNTIME_DIR=" + Q(runtime_.Path()) + " " +
                           ShellQuote(TESSELINK_CLI_PATH) + " pack " + Q(dir_ / "sample") + " -o " +
                           Q(dir_ / "old.tln");
  for (const char* delay : {"0.05", "0.3", "1", "2"}) {
    WriteFileText(dir_ / "old.tln", "older project");
    RunCommand("{ " + pack + " & pid=$!; sleep " + std::string(delay) +
               "; kill -9 $pid; wait $pid; echo $?; }");
    // The signal may come before or after the new file takes the old one's name (even between
    // that and the "Wrote" line), so the file is either the old one or the whole new project,
    // never a part of it.
    if (ReadFileText(dir_ / "old.tln") != "older project") {
      EXPECT_EQ(Info(dir_ / "old.tln"), Info(dir_ / "sample")) << "after " << delay << " s";
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.find(".part-") == std::string::npos || name.starts_with("old.tln.part-"))
          << name << " after " << delay << " s";
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime_.Path())) << delay;
  }
  // A run that writes the same file removes what killed runs left, and nothing a live run holds.
  const auto finished = RunCommand(pack);
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(Info(dir_ / "old.tln"), Info(dir_ / "sample"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "old.tln.part-abcdefghij"));
  EXPECT_EQ(ReadFileText(dir_ / "old.tln.part-0123456789"), "in use");
  ::close(held);
}

TEST_F(CliProjectFile, OutputsThatCannotOrMustNotBeWritten) {
  // A missing folder is made, as generate makes it.
  const auto deeper = Cli(
      runtime_, "pack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "missing" / "deeper" / "x.tln"));
  EXPECT_EQ(deeper.exitCode, 0) << deeper.err;
  EXPECT_EQ(Info(dir_ / "missing" / "deeper" / "x.tln"), Info(dir_ / "demo.tln"));

  std::filesystem::create_hard_link(dir_ / "demo.tln", dir_ / "same.tln");
  std::filesystem::create_symlink(dir_ / "sample" / "f0001.png", dir_ / "link.tln");
  WriteFileText(dir_ / "locked.tln", "older project");
  std::filesystem::permissions(dir_ / "locked.tln", std::filesystem::perms::owner_read);
  const auto demo = ReadFileBytes(dir_ / "demo.tln");
  const auto firstFrame = ReadFileBytes(dir_ / "sample" / "f0001.png");
  const struct {
    std::string arguments;
    std::string error;
  } cases[] = {
      {"pack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "demo.tln"),
       "Refusing to write " + (dir_ / "demo.tln").string() + ": it is an input of this run"},
      {"pack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "same.tln"),
       "Refusing to write " + (dir_ / "same.tln").string() + ": it is the input file " +
           (dir_ / "demo.tln").string()},
      {"unpack " + Q(dir_ / "sample") + " -o " + Q(dir_ / "sample"),
       "Refusing to write " + (dir_ / "sample" / "manifest.json").string()},
      {"pack " + Q(dir_ / "sample") + " -o " + Q(dir_ / "link.tln"),
       "Refusing to write " + (dir_ / "link.tln").string() + ": it is the input file " +
           (dir_ / "sample" / "f0001.png").string()},
      {"pack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "locked.tln"),
       "Cannot replace " + (dir_ / "locked.tln").string() + ": the file is read-only"},
  };
  for (const auto& c : cases) {
    const auto result = Cli(runtime_, c.arguments);
    EXPECT_EQ(result.exitCode, 1) << c.arguments;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << c.arguments << ": " << result.err;
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "demo.tln"), demo);
  EXPECT_EQ(ReadFileBytes(dir_ / "sample" / "f0001.png"), firstFrame);
  EXPECT_EQ(ReadFileText(dir_ / "locked.tln"), "older project");
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Contents(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = ReadFileBytes(entry.path());
  }
  return contents;
}

// A folder output is written like a file output: it replaces an earlier one whole, never mixed
// with what was there, or not at all.
TEST_F(CliProjectFile, FolderOutputsReplaceTheEarlierOneWholeOrNotAtAll) {
  ASSERT_EQ(Cli(runtime_, "unpack " + Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "out")).exitCode, 0);
  // A shorter recording in its place leaves none of the longer one's pictures.
  std::filesystem::create_directory(dir_ / "two");
  // The sample's first and last frame, as the two frames of another recording.
  std::filesystem::copy_file(dir_ / "sample" / "f0001.png", dir_ / "two" / "f0001.png");
  std::filesystem::copy_file(dir_ / "sample" / "f0057.png", dir_ / "two" / "f0002.png");
  WriteFileText(dir_ / "two" / "manifest.json",
                R"({"frames":[{"image":"f0002.png"},{"image":"f0001.png"}]})");
  for (const char* command : {"unpack", "pack"}) {
    const std::filesystem::path out = dir_ / (std::string(command) + "-out");
    ASSERT_EQ(
        Cli(runtime_, std::string(command) + " " + Q(dir_ / "demo.tln") + " -o " + Q(out)).exitCode,
        0);
    ASSERT_EQ(
        Cli(runtime_, std::string(command) + " " + Q(dir_ / "two") + " -o " + Q(out)).exitCode, 0);
    EXPECT_EQ(Contents(out).size(), 3u) << command;
  }

  // A run that fails half way (a file larger than the file size limit lets it write) leaves
  // the earlier recording as it was, and nothing beside it.
  std::uintmax_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "sample")) {
    largest = std::max(largest, entry.file_size());
  }
  ASSERT_EQ(Cli(runtime_, "unpack " + Q(dir_ / "two") + " -o " + Q(dir_ / "out")).exitCode, 0);
  const auto before = Contents(dir_ / "out");
  const auto failed = RunCommand("trap '' XFSZ; XDG_RUNTIME_DIR=" + Q(runtime_.Path()) +
                                 " prlimit --fsize=" + std::to_string(largest - 1) + " " +
                                 ShellQuote(TESSELINK_CLI_PATH) + " unpack " +
                                 Q(dir_ / "demo.tln") + " -o " + Q(dir_ / "out"));
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed.err;
  EXPECT_TRUE(Contents(dir_ / "out") == before);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
  }

  // A folder that holds anything else is refused before any work, and keeps it.
  for (const char* command : {"unpack", "pack"}) {
    const std::filesystem::path out = dir_ / (std::string(command) + "-out");
    WriteFileText(out / "notes.txt", "mine");
    const auto refused =
        Cli(runtime_, std::string(command) + " " + Q(dir_ / "two") + " -o " + Q(out));
    EXPECT_EQ(refused.exitCode, 1) << command;
    EXPECT_NE(refused.err.find("the folder holds notes.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFileText(out / "notes.txt"), "mine");
  }
}

// A file name may be as long as its folder allows (255 bytes): the temporary name the file has
// before it replaces the target is made to fit. A longer one is refused before any work.
TEST_F(CliProjectFile, NamesAsLongAsTheFolderAllows) {
  const std::filesystem::path longest = dir_ / (std::string(251, 'p') + ".tln");
  const auto written = Cli(runtime_, "pack " + Q(dir_ / "demo.tln") + " -o " + Q(longest));
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(Info(longest), Info(dir_ / "demo.tln"));
  const auto again = Cli(runtime_, "pack " + Q(dir_ / "demo.tln") + " -o " + Q(longest));
  EXPECT_EQ(again.exitCode, 0) << again.err;

  const std::filesystem::path tooLong = dir_ / (std::string(252, 'p') + ".tln");
  const auto refused = Cli(runtime_, "pack " + Q(dir_ / "demo.tln") + " -o " + Q(tooLong));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("the name is 256 bytes long, more than the 255 bytes"),
            std::string::npos)
      << refused.err;
}

TEST_F(CliProjectFile, ProgressBarOnATerminal) {
  // script(1) gives the tool a terminal for stderr.
  const std::string command = "XDG_RUNTIME_DIR=" + Q(runtime_.Path()) + " " +
                              ShellQuote(TESSELINK_CLI_PATH) + " pack " + Q(dir_ / "demo.tln") +
                              " -o " + Q(dir_ / "tty.tln") + " >/dev/null";
  const auto result = RunCommand("script -qec " + ShellQuote(command) + " /dev/null");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Decompressing ["), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Compressing [########################################] 100%"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\x1b[K"), std::string::npos) << "the bar is erased at the end";
}

}  // namespace
}  // namespace tesselink
