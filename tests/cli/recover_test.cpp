/*
 * Exercises the recover command against recordings spooled into a state folder private to each
 * test. The fixture writes a three-frame journal as a killed capture leaves it, and the tests then
 * list, recover, refuse and discard that recording through the CLI. A recovery writes a project
 * file, whose frames info --json reports, and empties the spool folder. A damaged journal is
 * refused and kept until --discard. Arguments asking for no action or for more than one exit with
 * 2.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "model/png_codec.hpp"
#include "spool/spool_lease.hpp"
#include "spool/spool_writer.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// A state folder of its own, where the tool finds the recordings of the test.
class CliRecover : public ::testing::Test {
 protected:
  CommandResult Cli(const std::string& arguments) {
    // XDG_STATE_HOME points the tool at state_, so each test sees only the recordings it spooled
    // itself.
    return RunCli(arguments, "XDG_STATE_HOME=" + QuotePath(state_.Path()));
  }
  // The same folder the tool searches, derived from the same state root.
  std::filesystem::path Folder() const { return SpoolFolder(state_.Path().c_str(), nullptr); }
  // Spools three frames as a capture that was killed leaves them.
  std::string Interrupted() {
    SpoolLease lease = SpoolLease::Create(Folder(), 1700000000000);
    SpoolWriter writer(lease);
    for (int i = 0; i < 3; ++i) {
      TScreenshot frame;
      frame.CurX = 10 * i;
      frame.CurY = 5;
      frame.CurType = i == 1 ? "Select" : "Arrow";
      frame.Down = i == 2;
      writer.AppendFrame(frame, EncodePng(SolidImage(32, 24, Opaque(0, 80 * i, 0))));
      // Only the first two frames get durations, 1000 and 1001. The third stays untimed, and
      // recovery gives it 360 ms, as asserted below: 1000 + 1001 + 360 = 2361 ms, listed as 0:02.
      if (i < 2) writer.SetDuration(static_cast<std::size_t>(i), 1000 + i);
    }
    return lease.Id();
  }

  TempDir state_;
  TempDir out_;
};

TEST_F(CliRecover, ListsWritesAndThenRemovesAnInterruptedRecording) {
  EXPECT_NE(Cli("recover --list").out.find("No interrupted recording in"), std::string::npos);
  const std::string id = Interrupted();

  const auto list = Cli("recover --list");
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // A row gives the id, the frame count and the length rounded down to whole seconds.
  EXPECT_NE(list.out.find(id + "  3 frames  0:02  "), std::string::npos) << list.out;

  const auto recover = Cli("recover " + id + " -o " + QuotePath(out_ / "back.tln"));
  ASSERT_EQ(recover.exitCode, 0) << recover.err;
  EXPECT_NE(recover.out.find("Recovered 3 frames (0:02)"), std::string::npos) << recover.out;
  // Once written, the journal is removed, so recovering the same id again at the end fails with
  // "no such recording".
  EXPECT_TRUE(std::filesystem::is_empty(Folder())) << "removed once written";

  const auto info = Cli("info --json " + QuotePath(out_ / "back.tln"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // The fields set in Interrupted come back frame by frame; for example, the third frame's CurX is
  // 10 * 2 = 20 and its Down flag is set.
  const auto frames = nlohmann::json::parse(info.out)["frames"];
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]["Dur"], 1000);
  EXPECT_EQ(frames[1]["Dur"], 1001);
  EXPECT_EQ(frames[2]["Dur"], 360);
  EXPECT_EQ(frames[1]["CurType"], "Select");
  EXPECT_EQ(frames[2]["CurX"], 20);
  EXPECT_EQ(frames[2]["Down"], true);
  EXPECT_EQ(frames[2]["Width"], 32);

  EXPECT_NE(Cli("recover " + id + " -o " + QuotePath(out_ / "again")).err.find("no such recording"),
            std::string::npos);
}

TEST_F(CliRecover, ADamagedRecordingIsRefusedKeptAndCanBeDiscarded) {
  const std::string id = Interrupted();
  const std::filesystem::path journal = Folder() / (id + ".journal");
  std::vector<std::uint8_t> bytes = ReadFileBytes(journal);
  // Flipping every bit of byte 40 damages the first record. The error reports byte 32, where that
  // record begins, rather than the flipped byte.
  bytes[40] ^= 0xff;  // inside the first record
  WriteFileBytes(journal, bytes);

  EXPECT_NE(Cli("recover --list").out.find(id + "  damaged: its journal has a damaged record"),
            std::string::npos);
  const auto refused = Cli("recover " + id + " -o " + QuotePath(out_ / "back.tln"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("cannot be recovered: its journal has a damaged record at byte 32"),
            std::string::npos)
      << refused.err;
  // A refusal writes no output and leaves the journal in place for a later --discard.
  EXPECT_FALSE(std::filesystem::exists(out_ / "back.tln"));
  EXPECT_TRUE(std::filesystem::exists(journal));

  const auto discarded = Cli("recover " + id + " --discard");
  EXPECT_EQ(discarded.exitCode, 0) << discarded.err;
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

TEST_F(CliRecover, AsksForOneThingToDo) {
  const std::string id = Interrupted();
  // Usage errors exit with 2: no action, an id without an action, two actions at once, and --list
  // given with an id.
  const std::string usageErrors[] = {
      "recover", "recover " + id, "recover " + id + " --discard -o x.tln", "recover --list " + id};
  for (const std::string& arguments : usageErrors) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Cli(arguments).exitCode, 2);
  }
  // A path-like argument is rejected as not an id, with exit 1 rather than 2, and the real
  // recording stays.
  const auto notAnId = Cli("recover ../x -o " + QuotePath(out_ / "x.tln"));
  EXPECT_EQ(notAnId.exitCode, 1);
  EXPECT_NE(notAnId.err.find("is not the id of a recording"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Folder() / (id + ".journal")));
}

}  // namespace
}  // namespace tesselink
