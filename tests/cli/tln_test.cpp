#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

std::string Q(const std::filesystem::path& path) {
  return testing::QuotePath(path);
}

// Runs the tool with its working folder under `runtime`, so that runs do not share one.
testing::CommandResult Cli(const TempDir& runtime, const std::string& arguments) {
  return testing::RunCli(arguments, "XDG_RUNTIME_DIR=" + Q(runtime.Path()));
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
  const auto bytes = testing::ReadFileBytes(dir_ / "demo.tln");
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
    EXPECT_EQ(testing::ReadFileBytes(entry.path()),
              testing::ReadFileBytes(dir_ / "b" / entry.path().filename()))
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
  const auto bytes = testing::ReadFileBytes(dir_ / "demo.tln");
  testing::WriteFileBytes(dir_ / "cut.tln",
                          std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
  const auto result = Cli(runtime_, "info " + Q(dir_ / "cut.tln"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find((dir_ / "cut.tln").string() + ": Stream read error"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(runtime_ / "tesselink-cli"));
}

TEST_F(CliProjectFile, FailedPackKeepsTheOlderProjectFile) {
  testing::WriteFileText(dir_ / "old.tln", "older project");
  // A working folder that is a link is refused before anything is written.
  std::filesystem::create_directory_symlink(dir_.Path(), runtime_ / "tesselink-cli");
  const auto result = Cli(runtime_, "pack " + Q(dir_ / "sample") + " -o " + Q(dir_ / "old.tln"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("symbolic link"), std::string::npos) << result.err;
  EXPECT_EQ(testing::ReadFileText(dir_ / "old.tln"), "older project");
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
