#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "archive_bytes.hpp"
#include "model/input_limits.hpp"
#include "project/lzma_stream.hpp"
#include "project/project_file.hpp"
#include "project_test_data.hpp"

namespace tesselink {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// Runs the action in a child process and gives how far it raised the child's peak memory
// (the peak starts at what the process holds when the child is made), or -1 when it failed.
// The action's error text, if any, goes to `error`.
std::int64_t PeakGrowthOf(const std::function<void()>& action, std::string& error) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const std::uint64_t before = PeakResidentBytes();
    std::string report;
    try {
      action();
    } catch (const std::exception& e) {
      report = e.what();
    }
    report = std::to_string(PeakResidentBytes() - before) + "\n" + report;
    const bool written =
        ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.find('\n') == std::string::npos) {
    return -1;
  }
  error = text.substr(text.find('\n') + 1);
  return std::stoll(text.substr(0, text.find('\n')));
}

// Both ways a project is read: the archive whole, and a project file streamed. Each is
// prepared (the project file compressed) before the memory is watched.
struct ImportWay {
  const char* name;
  std::function<std::function<Recording()>(const Bytes& archive)> prepare;
};

std::vector<ImportWay> ImportWays(const TempDir& dir) {
  return {
      {"archive read whole",
       [](const Bytes& archive) {
         return std::function<Recording()>([&archive] { return ReadProjectArchive(archive); });
       }},
      {"project file streamed",
       [&dir](const Bytes& archive) {
         const auto file = dir / "hostile.tln";
         WriteFileBytes(file, EncodeLzmaStream(archive).ToVector());
         return std::function<Recording()>([file] { return OpenProjectFile(file); });
       }},
  };
}

TEST(ImportLimits, EntriesTheIndexDoesNotNameAreNeverInflated) {
  // One frame, and eight more entries of 200 MiB each that the index never names: under the
  // picture limit, numbered like pictures or not, a few kilobytes in the file.
  const RawEntry zeros = DeflatedZeros("", 200 * kMiB);
  std::vector<RawEntry> entries = {StoredEntry("Im0.png", ShadePng(1))};
  for (const char* name : {"Im1.png", "Im2.png", "im3.PNG", "CurPic0.bmp", "CurPic5.bmp",
                           "Index.ini.bak", "notes.txt", "Im0.png"}) {
    RawEntry entry = zeros;
    entry.name = name;
    entries.push_back(std::move(entry));
  }
  entries.push_back(StoredEntry("Index.ini", Text("[Im0]\r\nCurType=Arrow\r\nDur=40\r\n")));
  const Bytes archive = ArchiveOf(entries);
  ASSERT_LT(archive.size(), 8 * kMiB);

  TempDir dir;
  for (const ImportWay& way : ImportWays(dir)) {
    const auto import = way.prepare(archive);
    std::string error;
    const std::int64_t growth = PeakGrowthOf(
        [&] {
          const Recording loaded = import();
          if (loaded.Count() != 1 || loaded[0].Dur != 40) throw std::runtime_error("wrong frames");
        },
        error);
    EXPECT_EQ(error, "") << way.name;
    EXPECT_GE(growth, 0) << way.name;
    EXPECT_LT(growth, static_cast<std::int64_t>(150 * kMiB)) << way.name;
  }
}

TEST(ImportLimits, AnEntryAboveItsLimitIsRefusedBeforeItIsInflated) {
  const RawEntry huge = DeflatedZeros("Im0.png", 300 * kMiB);
  RawEntry hugeIndex = DeflatedZeros("Index.ini", 65 * kMiB);
  RawEntry hugeCursor = DeflatedZeros("CurPic0.bmp", 2 * kMiB);
  const std::string index = "[Im0]\r\nCurType=Undef\r\n";
  const struct {
    const char* what;
    std::vector<RawEntry> entries;
    std::string error;
  } cases[] = {
      {"picture",
       {huge, StoredEntry("Index.ini", Text(index))},
       "Im0.png in the project file is 314572800 bytes, more than the 256 MiB this program "
       "reads for it"},
      {"index",
       {StoredEntry("Im0.png", ShadePng(1)), hugeIndex},
       "Index.ini in the project file is 68157440 bytes, more than the 64 MiB this program "
       "reads for it"},
      // A cursor picture that cannot be had leaves the frame "Undef" without one.
      {"cursor picture",
       {StoredEntry("Im0.png", ShadePng(1)), hugeCursor, StoredEntry("Index.ini", Text(index))},
       ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const Bytes archive = ArchiveOf(c.entries);
    for (const ImportWay& way : ImportWays(dir)) {
      const auto import = way.prepare(archive);
      std::string error;
      const std::int64_t growth = PeakGrowthOf(
          [&] {
            const Recording loaded = import();
            if (loaded.Count() != 1 || loaded[0].CurType != "Undef" || loaded[0].CurPic) {
              throw std::runtime_error("wrong frames");
            }
          },
          error);
      EXPECT_EQ(error, c.error) << c.what << ", " << way.name;
      EXPECT_GE(growth, 0) << c.what << ", " << way.name;
      EXPECT_LT(growth, static_cast<std::int64_t>(150 * kMiB)) << c.what << ", " << way.name;
    }
  }
}

TEST(ImportLimits, AFramePictureThatTheIndexRepeatsIsHeldOnce) {
  // A 20 MiB picture that ninety-nine more frames repeat through ImPrec.
  std::string index;
  for (int i = 0; i < 100; ++i) {
    index += "[Im" + std::to_string(i) + "]\r\nImPrec=" + (i == 0 ? "-1" : "0") + "\r\nDur=5\r\n";
  }
  const Bytes archive =
      ArchiveOf({DeflatedZeros("Im0.png", 20 * kMiB), StoredEntry("Index.ini", Text(index))});
  TempDir dir;
  for (const ImportWay& way : ImportWays(dir)) {
    const auto import = way.prepare(archive);
    std::string error;
    const std::int64_t growth = PeakGrowthOf(
        [&] {
          const Recording loaded = import();
          if (loaded.Count() != 100) throw std::runtime_error("wrong frames");
          for (const TScreenshot& frame : loaded.Frames()) {
            if (!frame.Im.SharesBufferWith(loaded[0].Im)) throw std::runtime_error("a copy");
          }
        },
        error);
    EXPECT_EQ(error, "") << way.name;
    EXPECT_LT(growth, static_cast<std::int64_t>(150 * kMiB)) << way.name;
  }
}

}  // namespace
}  // namespace tesselink
