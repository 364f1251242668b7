// Thumbnail strip benchmark: a recording of 3,000 frames of 1920 x 1080 (a desktop with a
// window whose text grows, a moving dialog and a clock) gets
// its thumbnail strip built as the Edit page builds it, on worker threads while the calling
// thread collects what is ready. Reports the time to the first and to the last thumbnail, the
// longest time the calling thread spent collecting at once (how long the window would be held
// up), the peak memory above the recording itself against the size of the thumbnails and of the
// decoded frames, and the row-by-row decoder against decoding whole pictures and scaling them.
//
// Every frame holds its picture bytes in a buffer of its own, as captured frames do, so that each
// one is decoded; to keep the set-up short, only every tenth frame is drawn and encoded anew
// (--distinct), and the frames after it hold copies of its bytes.
//
// usage: bench_thumbnail_bench [--frames N] [--distinct N] [--workers N] [--keep FILE.tln]
// (--keep also writes the recording as a project file, to open it in the program.)

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/strip_geometry.hpp"
#include "editor/thumbnail_builder.hpp"
#include "editor/thumbnail_strip.hpp"
#include "model/drawing.hpp"
#include "model/png_codec.hpp"
#include "model/recording.hpp"
#include "project/project_file.hpp"

namespace {

using namespace tesselink;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::int64_t StatusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  }
  return -1;
}

// Bytes the allocator has handed out and not got back (all threads).
double HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// Resets the peak resident size to the current one (Linux "clear_refs" 5).
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

void FillRect(PixelImage& p, int x0, int y0, int x1, int y1, Colour c) {
  x0 = std::clamp(x0, 0, p.Width());
  x1 = std::clamp(x1, x0, p.Width());
  y0 = std::clamp(y0, 0, p.Height());
  y1 = std::clamp(y1, y0, p.Height());
  for (int y = y0; y < y1; ++y) std::fill(p.Row(y) + x0, p.Row(y) + x1, c);
}

// A line of text-like marks: short dark strokes in word-sized groups, as rendered text looks to
// a compressor. `seed` picks the words.
void TextLine(PixelImage& p, int x, int y, int characters, unsigned seed) {
  for (int c = 0; c < characters; ++c) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 6 == 0) continue;  // a space
    const int h = 6 + static_cast<int>((seed >> 20) % 7);
    FillRect(p, x + 8 * c + 1, y + 12 - h, x + 8 * c + 3 + static_cast<int>((seed >> 24) % 3),
             y + 12, Opaque(30, 30, 40));
  }
}

// The desktop of frame `f`: the same wallpaper, window and text, plus what changes.
void DrawFrame(PixelImage& p, const PixelImage& desktop, int f) {
  std::copy(desktop.Pixels().begin(), desktop.Pixels().end(), p.Pixels().begin());
  // The text grows by two characters a frame, line by line.
  const int typed = 2 * f;
  const int line = (typed / 150) % 18;
  for (int l = 0; l <= line; ++l) {
    TextLine(p, 140, 220 + 20 * l, l < line ? 150 : typed % 150, 77u * static_cast<unsigned>(l));
  }
  // A dialog that travels across the screen.
  const int dx = 200 + (f * 7) % 1200;
  const int dy = 300 + (f * 3) % 400;
  FillRect(p, dx, dy, dx + 480, dy + 260, Opaque(240, 240, 240));
  FillRect(p, dx, dy, dx + 480, dy + 28, Opaque(52, 101, 164));
  TextLine(p, dx + 16, dy + 60, 40, static_cast<unsigned>(f));
  // The clock.
  TextLine(p, kWidth - 80, kHeight - 28, 6, static_cast<unsigned>(f / 10));
}

PixelImage Desktop() {
  PixelImage p(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const auto v = static_cast<std::uint8_t>(60 + y * 80 / kHeight);
    std::fill(p.Row(y), p.Row(y) + kWidth, Opaque(20, static_cast<std::uint8_t>(v / 2), v));
  }
  FillRect(p, 0, kHeight - 40, kWidth, kHeight, Opaque(32, 34, 38));
  FillRect(p, 120, 60, 1560, 1000, Opaque(250, 250, 250));
  FillRect(p, 120, 60, 1560, 92, Opaque(52, 101, 164));
  FillRect(p, 1260, 134, 1560, 1000, Opaque(236, 238, 242));
  for (int k = 0; k < 30; ++k) TextLine(p, 1270, 150 + 24 * k, 12, 900u + static_cast<unsigned>(k));
  // A page of text below the lines being typed, and a photograph in it: smooth shades with
  // noise, which compress the way photographs on screens do.
  for (int l = 0; l < 20; ++l)
    TextLine(p, 140, 600 + 20 * l, 140, 5000u + static_cast<unsigned>(l));
  unsigned noise = 1;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>((noise >> 16) % 24);
      p.Row(180 + y)[820 + x] = Opaque(static_cast<std::uint8_t>(90 + x / 4 + n),
                                       static_cast<std::uint8_t>(60 + y / 3 + n),
                                       static_cast<std::uint8_t>(40 + (x + y) / 8 + n));
    }
  }
  return p;
}

Recording BuildRecording(int frames, int distinct, std::uint64_t& pngBytes) {
  const PixelImage desktop = Desktop();
  std::vector<PictureBytes> pictures(static_cast<std::size_t>(distinct));
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        PixelImage canvas(kWidth, kHeight);
        for (int d = static_cast<int>(t); d < distinct; d += static_cast<int>(threads)) {
          DrawFrame(canvas, desktop, d * frames / distinct);
          pictures[static_cast<std::size_t>(d)] = PictureBytes(EncodePng(canvas));
        }
      });
    }
  }
  Recording recording;
  pngBytes = 0;
  for (int f = 0; f < frames; ++f) {
    TScreenshot frame;
    frame.Im =
        PictureBytes::CopyOf(pictures[static_cast<std::size_t>(f * distinct / frames)].Span());
    pngBytes += frame.Im.size();
    frame.CurType = "Arrow";
    recording.Append(std::move(frame));
  }
  return recording;
}

std::string TextArgument(int argc, char** argv, const std::string& name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return argv[i + 1];
  }
  return {};
}

int Argument(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = Argument(argc, argv, "--frames", 3000);
  const int distinct = std::clamp(Argument(argc, argv, "--distinct", frames / 10), 1, frames);
  const auto workers =
      static_cast<unsigned>(Argument(argc, argv, "--workers", DefaultThumbnailWorkers()));

  std::printf("Thumbnail strip: %d frames of %d x %d, %u worker thread(s), %u core(s)\n", frames,
              kWidth, kHeight, workers, std::thread::hardware_concurrency());
  const auto made = Clock::now();
  std::uint64_t pngBytes = 0;
  const Recording recording = BuildRecording(frames, distinct, pngBytes);
  std::printf("  recording made in %.1f s: %d distinct pictures, %.0f MB of PNG bytes\n",
              MillisecondsSince(made) / 1000.0, distinct, pngBytes / 1e6);

  if (const std::string keep = TextArgument(argc, argv, "--keep"); !keep.empty()) {
    SaveProjectFile(recording, keep);
    std::printf("  kept as %s\n", keep.c_str());
  }

  const RecordingSnapshot snapshot = recording.Snapshot();
  ::malloc_trim(0);  // what making the recording freed is not counted
  const std::int64_t before = StatusKilobytes("VmRSS");
  const double heapBefore = HeapInUse();
  double heapPeak = heapBefore;
  const bool peakReset = ResetPeakMemory();

  ThumbnailStrip strip(workers);
  const auto start = Clock::now();
  strip.Build(snapshot);
  double first = -1;
  double longestCollect = 0;
  while (strip.Building()) {
    // The window's thread: collect what is ready, then go back to its events.
    const auto collect = Clock::now();
    strip.Collect();
    longestCollect = std::max(longestCollect, MillisecondsSince(collect));
    heapPeak = std::max(heapPeak, HeapInUse());
    if (first < 0 && strip.Made() > 0) first = MillisecondsSince(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double last = MillisecondsSince(start);
  const std::int64_t peak = StatusKilobytes("VmHWM");

  std::uint64_t thumbnailBytes = 0;
  for (std::size_t i = 0; i < strip.Count(); ++i) {
    if (const PixelImage* t = strip.Thumbnail(i)) thumbnailBytes += t->Pixels().size_bytes();
  }
  const double decodedFrames = static_cast<double>(frames) * kWidth * kHeight * 4;
  std::printf("  first thumbnail after %.0f ms, last after %.1f s (%.1f ms a frame)%s\n", first,
              last / 1000.0, last / frames,
              strip.Failure() ? (" FAILED: " + strip.Failure()->message).c_str() : "");
  std::printf("  longest collection on the window's thread: %.2f ms\n", longestCollect);
  std::printf("  memory: resident %.0f MB with the recording, peak %.0f MB while building\n",
              before / 1024.0, peak / 1024.0);
  if (peakReset && before > 0 && peak > 0) {
    const double above = (peak - before) * 1024.0;
    const double heap = heapPeak - heapBefore;
    std::printf(
        "  above the recording: resident %.0f MB, allocated %.0f MB (sampled); the "
        "thumbnails are %.0f MB (allocated / thumbnails %.2f); decoded frames would be "
        "%.0f MB (allocated / decoded frames %.4f)\n",
        above / 1e6, heap / 1e6, thumbnailBytes / 1e6, heap / static_cast<double>(thumbnailBytes),
        decodedFrames / 1e6, heap / decodedFrames);
  }

  // Row by row against the whole picture then scaled, one thread, on a sample of frames.
  const int sample = std::min(frames, 40);
  const ThumbnailSize size = ThumbnailSizeFor(kWidth, kHeight);
  double rows = 0;
  double whole = 0;
  for (int f = 0; f < sample; ++f) {
    const PictureBytes& picture = snapshot[static_cast<std::size_t>(f * (frames / sample))].Im;
    auto t = Clock::now();
    const PixelImage fast = DecodePngScaled(picture.Span(), size.width, size.height);
    rows += MillisecondsSince(t);
    t = Clock::now();
    PixelImage slow(size.width, size.height);
    StretchDraw(slow, Rect{0, 0, size.width, size.height}, DecodePng(picture.Span()));
    whole += MillisecondsSince(t);
    if (!(fast == slow)) {
      std::printf("  MISMATCH between the two decoders on frame %d\n", f);
      return 1;
    }
  }
  std::printf(
      "  one frame, one thread: row by row %.1f ms, whole picture then scaled %.1f ms "
      "(ratio %.2f)\n",
      rows / sample, whole / sample, rows / whole);
  return 0;
}
