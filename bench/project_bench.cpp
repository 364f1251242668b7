// Project file benchmark: export and import of a realistic 1920 x 1080 recording, compared in
// the same run with xz compressing and decompressing the same ZIP archive at the same LZMA
// settings. Import runs in a fresh process so that its peak memory can be measured.
//
// usage: bench_project_bench [FRAMES] [--rounds N] [--keep DIR]
//        default 300 frames; N rounds of export and 3 N of import (default N = 3), each against
//        xz, and medians compared; --keep leaves the project file, the ZIP archive and xz's
//        file in DIR

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/file_io.hpp"
#include "model/png_codec.hpp"
#include "project/project_file.hpp"
#include "project/zip_reader.hpp"

extern char** environ;

namespace {

using tesselink::Colour;
using tesselink::Opaque;
using tesselink::PixelImage;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr const char* kXzSettings = "--lzma1=dict=8MiB,nice=128,mf=bt4,lc=3,lp=0,pb=2";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- a desktop that changes a little from frame to frame

void FillRect(PixelImage& image, int x, int y, int w, int h, Colour colour) {
  for (int row = std::max(0, y); row < std::min(image.Height(), y + h); ++row) {
    Colour* line = image.Row(row);
    for (int col = std::max(0, x); col < std::min(image.Width(), x + w); ++col) line[col] = colour;
  }
}

// A 7 x 11 glyph whose strokes depend on the character, so that text looks like text to a
// compressor: repeated shapes with variety.
void DrawGlyph(PixelImage& image, int x, int y, char c, Colour ink) {
  std::uint32_t bits = static_cast<std::uint32_t>(c) * 2654435761u;
  for (int row = 0; row < 11; ++row) {
    for (int col = 0; col < 7; ++col) {
      const int bit = (row * 7 + col) % 31;
      const bool vertical = col == 1 && row > 1;
      if (vertical || ((bits >> bit) & 1u && (row + col) % 3 != 0)) {
        FillRect(image, x + col, y + row, 1, 1, ink);
      }
    }
  }
}

void DrawText(PixelImage& image, int x, int y, const std::string& text, Colour ink) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') DrawGlyph(image, x + static_cast<int>(i) * 8, y, text[i], ink);
  }
}

std::string Words(std::mt19937& random, std::size_t length) {
  static const char* kWords[] = {"project", "frame", "cursor", "window", "the",       "of", "tile",
                                 "render",  "click", "save",   "open",   "animation", "a",  "to"};
  std::string text;
  while (text.size() < length) {
    text += kWords[random() % std::size(kWords)];
    text += ' ';
  }
  return text.substr(0, length);
}

class Desktop {
 public:
  Desktop() : image_(kWidth, kHeight), random_(42) {
    for (int y = 0; y < kHeight; ++y) {  // wallpaper gradient
      const auto shade = static_cast<std::uint8_t>(60 + y * 80 / kHeight);
      FillRect(image_, 0, y, kWidth, 1, Opaque(20, shade, static_cast<std::uint8_t>(shade + 40)));
    }
    FillRect(image_, 0, kHeight - 40, kWidth, 40, Opaque(32, 32, 40));  // task bar
    for (int i = 0; i < 8; ++i)
      FillRect(image_, 60 + i * 56, kHeight - 34, 44, 28, Opaque(70, 80, 110));
    DrawWindow(80, 60, 1100, 800, "Editor - notes.txt");
    DrawWindow(1240, 120, 620, 520, "Files");
    for (int line = 0; line < 40; ++line) {
      DrawText(image_, 1256, 160 + line * 12, Words(random_, 70), Opaque(30, 30, 30));
    }
    for (int line = 0; line < 30; ++line) {
      DrawText(image_, 96, 100 + line * 16, Words(random_, 125), Opaque(20, 20, 20));
    }
  }

  // Advances by one captured frame: typing, a clock, now and then a scroll.
  void Step(int frame) {
    const int line = 30 + (typed_ / 120) % 18;
    const int column = typed_ % 120;
    const std::string burst = Words(random_, 3 + random_() % 5);
    DrawText(image_, 96 + column * 8, 100 + line * 16, burst, Opaque(20, 20, 20));
    typed_ += static_cast<int>(burst.size());
    FillRect(image_, kWidth - 120, kHeight - 30, 100, 20, Opaque(32, 32, 40));
    DrawText(image_, kWidth - 110, kHeight - 26, "12:" + std::to_string(10 + frame / 60 % 50),
             Opaque(220, 220, 220));
    if (frame % 50 == 49) {  // scroll the file list by one line
      for (int y = 160; y < 620; ++y) {
        std::copy(image_.Row(y + 12) + 1256, image_.Row(y + 12) + 1840, image_.Row(y) + 1256);
      }
      FillRect(image_, 1256, 620, 584, 12, Opaque(245, 245, 245));
      DrawText(image_, 1256, 620, Words(random_, 70), Opaque(30, 30, 30));
    }
  }

  const PixelImage& Image() const { return image_; }

 private:
  void DrawWindow(int x, int y, int w, int h, const std::string& title) {
    FillRect(image_, x + 6, y + 6, w, h, Opaque(10, 10, 20));  // shadow
    FillRect(image_, x, y, w, h, Opaque(245, 245, 245));
    FillRect(image_, x, y, w, 30, Opaque(60, 90, 160));
    DrawText(image_, x + 12, y + 10, title, Opaque(255, 255, 255));
  }

  PixelImage image_;
  std::mt19937 random_;
  int typed_ = 0;
};

tesselink::Recording MakeRecording(int frames) {
  Desktop desktop;
  tesselink::Recording recording;
  for (int i = 0; i < frames; ++i) {
    tesselink::TScreenshot frame;
    if (i % 10 == 9) {
      // Idle: the same picture, in a buffer of its own as a capture would make it.
      frame.Im = tesselink::PictureBytes::CopyOf(recording[static_cast<std::size_t>(i - 1)].Im);
    } else {
      desktop.Step(i);
      frame.Im = tesselink::PictureBytes(
          tesselink::EncodePng(desktop.Image(), tesselink::PngSpeed::kFast));
    }
    frame.CurType = i % 7 == 3 ? "Select" : "Arrow";
    frame.CurX = 200 + i * 3;
    frame.CurY = 300 + (i % 40) * 5;
    frame.Down = i % 25 == 0;
    if (i % 60 == 0) frame.Title = "Step " + std::to_string(i / 60 + 1);
    recording.Append(std::move(frame));
  }
  return recording;
}

// ---- measuring other processes

struct ChildRun {
  double seconds = 0;
  int status = -1;
};

ChildRun RunChild(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : extraEnvironment) {
    envp.push_back(const_cast<char*>(variable.c_str()));
  }
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + arguments[0]);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  ChildRun run;
  run.seconds = SecondsSince(start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ChildRun RunShell(const std::string& command) {
  return RunChild({"/bin/sh", "-c", command});
}

// The durations of repeated runs of one measurement; a failed run stops the benchmark.
class Timings {
 public:
  void Add(double seconds) { seconds_.push_back(seconds); }
  void Add(const ChildRun& run) {
    if (run.status != 0) throw std::runtime_error("a measured run failed");
    seconds_.push_back(run.seconds);
  }
  double Median() const {
    std::vector<double> sorted = seconds_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

 private:
  std::vector<double> seconds_;
};

std::string Quote(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// The peak resident size of this process so far (VmHWM), in bytes.
std::uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// The child side of the import measurement: imports and writes its own peak memory to
// `report` (the parent cannot take it from wait4, which also counts the parent's memory
// when the child was started with vfork). The child then ends at once: freeing the recording
// belongs to whatever the program does next, not to the import, and xz has nothing to free.
[[noreturn]] void ImportOnly(const std::filesystem::path& file,
                             const std::filesystem::path& report) {
  const tesselink::Recording recording = tesselink::OpenProjectFile(file);
  {
    std::ofstream out(report);
    out << PeakResidentBytes() << " " << recording.Count() << "\n";
    if (!out.flush()) _exit(1);
  }
  _exit(0);
}

int Benchmark(int frames, int rounds, const std::filesystem::path& keep) {
  const std::filesystem::path dir =
      keep.empty() ? std::filesystem::temp_directory_path() /
                         ("tesselink-project-bench-" + std::to_string(getpid()))
                   : keep;
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ignored;
      if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{keep.empty() ? dir : std::filesystem::path()};

  std::cout << "Drawing and encoding " << frames << " frames of " << kWidth << " x " << kHeight
            << "..." << std::endl;
  tesselink::Recording recording = MakeRecording(frames);
  std::uint64_t frameBytes = 0;
  for (const auto& frame : recording.Frames()) frameBytes += frame.Im.size();

  // The ZIP archive that xz gets, built exactly as the export builds it.
  const auto archive = tesselink::BuildProjectArchive(recording);
  tesselink::WriteFileBytes(dir / "archive.zip", archive.Bytes());

  // Timings on a shared virtual machine vary by tens of percent from run to run, so each side
  // runs several times, the two sides taking turns, and the medians are compared.
  Timings exportTimes, importTimes, importHugeTimes, xzCompress, xzDecompress, xzDecompressToFile;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    tesselink::SaveProjectFile(recording, dir / "bench.tln");
    exportTimes.Add(SecondsSince(start));
    xzCompress.Add(RunShell(std::string("xz --format=lzma ") + kXzSettings + " -c " +
                            Quote(dir / "archive.zip") + " > " + Quote(dir / "xz.lzma")));
  }
  recording = {};

  const std::vector<std::string> importOnly = {"/proc/self/exe", "--import-only",
                                               (dir / "bench.tln").string(),
                                               (dir / "import-report").string()};
  // On virtual machines first-touch page faults are a large part of the import, which must
  // hold every frame in memory while xz streams its output away. The huge-page runs show the
  // import with malloc on huge pages, to tell that cost apart from the code's own.
  std::vector<std::string> importOnlyHuge = importOnly;
  importOnlyHuge.back() += "-huge";
  for (int round = 0; round < 3 * rounds; ++round) {
    importTimes.Add(RunChild(importOnly));
    xzDecompress.Add(RunShell("xz --format=lzma -d -c " + Quote(dir / "xz.lzma") + " > /dev/null"));
    xzDecompressToFile.Add(RunShell("xz --format=lzma -d -c " + Quote(dir / "xz.lzma") + " > " +
                                    Quote(dir / "xz-output.zip")));
    importHugeTimes.Add(RunChild(importOnlyHuge, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}));
  }

  const auto fileSize = std::filesystem::file_size(dir / "bench.tln");
  const auto xzSize = std::filesystem::file_size(dir / "xz.lzma");
  double peakBytes = 0;
  std::size_t importedFrames = 0;
  std::ifstream(dir / "import-report") >> peakBytes >> importedFrames;
  if (importedFrames != static_cast<std::size_t>(frames)) {
    std::cerr << "the import gave " << importedFrames << " frames\n";
    return 1;
  }
  const double memoryLimit =
      static_cast<double>(frameBytes) + 2.0 * static_cast<double>(archive.Size());
  const double mib = 1024.0 * 1024.0;
  std::printf("frames               %d (%.1f MiB of PNG pictures in the recording)\n", frames,
              frameBytes / mib);
  std::printf("ZIP archive          %.1f MiB, project file %.1f MiB (xz: %.1f MiB)\n",
              archive.Size() / mib, fileSize / mib, xzSize / mib);
  std::printf("rounds               %d of export, %d of import; medians compared\n", rounds,
              3 * rounds);
  std::printf("export               %.2f s   xz compress   %.2f s   ratio %.3f (target <= 1.15)\n",
              exportTimes.Median(), xzCompress.Median(),
              exportTimes.Median() / xzCompress.Median());
  std::printf("import               %.2f s   xz decompress %.2f s   ratio %.3f (target <= 1.20)\n",
              importTimes.Median(), xzDecompress.Median(),
              importTimes.Median() / xzDecompress.Median());
  std::printf("                               xz decompress %.2f s   ratio %.3f (into a file)\n",
              xzDecompressToFile.Median(), importTimes.Median() / xzDecompressToFile.Median());
  std::printf(
      "import, huge pages   %.2f s   xz decompress %.2f s   ratio %.3f "
      "(GLIBC_TUNABLES=glibc.malloc.hugetlb=1)\n",
      importHugeTimes.Median(), xzDecompress.Median(),
      importHugeTimes.Median() / xzDecompress.Median());
  std::printf("import peak memory   %.1f MiB, limit %.1f MiB (pictures + 2 x ZIP): %s\n",
              peakBytes / mib, memoryLimit / mib, peakBytes <= memoryLimit ? "within" : "OVER");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--import-only") {
      ImportOnly(argv[2], argv[3]);
    }
    int frames = 300;
    int rounds = 3;
    std::filesystem::path keep;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--keep" && i + 1 < argc) {
        keep = argv[++i];
      } else if (argument == "--rounds" && i + 1 < argc) {
        rounds = std::atoi(argv[++i]);
      } else {
        frames = std::atoi(argv[i]);
      }
      if (frames <= 0 || rounds <= 0) {
        std::cerr << "usage: bench_project_bench [FRAMES] [--rounds N] [--keep DIR]\n";
        return 2;
      }
    }
    return Benchmark(frames, rounds, keep);
  } catch (const std::exception& e) {
    std::cerr << "bench_project_bench: " << e.what() << "\n";
    return 1;
  }
}
