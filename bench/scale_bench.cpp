// Scale benchmark: reading a project index, writing and reading a project file and the search
// for repeated pictures, each at two sizes five times apart. Work that grows with the recording
// takes some five times as long at the larger size; work that grows with its square, twenty-five
// times. A 50,000-frame index is the case that once took half a minute.
//
// usage: bench_scale_bench

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "model/frame_pictures.hpp"
#include "project/project_file.hpp"
#include "project/project_index.hpp"

namespace {

// The processor time of the whole process (every thread), the least of five runs, in seconds:
// on a shared machine the wall clock says more about the neighbours than about the work.
double Seconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const std::clock_t start = std::clock();
    work();
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

std::string IndexText(int frames) {
  std::string text;
  for (int i = 0; i < frames; ++i) {
    text += "[Im" + std::to_string(i) +
            "]\r\nImPrec=-1\r\nCurType=Arrow\r\nTitle=\r\nCurX=" + std::to_string(i % 800) +
            "\r\nCurY=40\r\nDur=360\r\nDown=0\r\n\r\n";
  }
  return text;
}

// Frames whose pictures all have the same length and the same first bytes, the hardest case
// for a search that compares pictures, and every tenth repeats an earlier one.
tesselink::Recording Frames(int count) {
  tesselink::Recording recording;
  for (int i = 0; i < count; ++i) {
    const int shown = i % 10 == 9 ? i / 2 : i;
    std::mt19937 random(static_cast<unsigned>(shown));
    std::vector<std::uint8_t> bytes(160, 7);
    for (std::size_t b = 64; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(random());
    tesselink::TScreenshot frame;
    frame.Im = tesselink::PictureBytes(std::move(bytes));
    frame.CurType = "Arrow";
    recording.Append(std::move(frame));
  }
  return recording;
}

void Row(const std::string& what, int smaller, double small, int larger, double large) {
  std::cout << std::left << std::setw(26) << what << std::right << std::fixed
            << std::setprecision(3) << std::setw(8) << smaller << " frames" << std::setw(8) << small
            << " s" << std::setw(8) << larger << " frames" << std::setw(8) << large << " s"
            << std::setprecision(1) << std::setw(7) << large / small << "x\n";
}

}  // namespace

int main() {
  // A project file holds at most 65535 entries; the index alone has no such bound. The larger
  // sizes keep the working sets out of the processor's caches at both ends of each row, so
  // that the ratio shows how the work grows, not when the caches overflow.
  constexpr int kFrames = 50000;
  constexpr int kManyFrames = 5 * kFrames;
  constexpr int kProjectFrames = 10000;
  constexpr int kLargeProjectFrames = 5 * kProjectFrames;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tesselink-scale-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::cout << "Processor time, least of five runs; ratio near 5 for work that grows with the\n"
               "recording, near 25 for work that grows with its square.\n";

  const std::string index = IndexText(kFrames);
  const std::string manyIndex = IndexText(kManyFrames);
  Row("index text read", kFrames, Seconds([&] { (void)tesselink::ParseProjectIndex(index); }),
      kManyFrames, Seconds([&] { (void)tesselink::ParseProjectIndex(manyIndex); }));

  const tesselink::Recording frames = Frames(kFrames);
  const tesselink::Recording manyFrames = Frames(kManyFrames);
  Row("repeated pictures found", kFrames,
      Seconds([&] { (void)tesselink::PictureOwners(frames.Frames()); }), kManyFrames,
      Seconds([&] { (void)tesselink::PictureOwners(manyFrames.Frames()); }));

  const tesselink::Recording small = Frames(kProjectFrames);
  const tesselink::Recording large = Frames(kLargeProjectFrames);
  Row("project file written", kProjectFrames,
      Seconds([&] { tesselink::SaveProjectFile(small, dir / "small.tln"); }), kLargeProjectFrames,
      Seconds([&] { tesselink::SaveProjectFile(large, dir / "large.tln"); }));
  Row("project file read", kProjectFrames,
      Seconds([&] { (void)tesselink::OpenProjectFile(dir / "small.tln"); }), kLargeProjectFrames,
      Seconds([&] { (void)tesselink::OpenProjectFile(dir / "large.tln"); }));

  std::filesystem::remove_all(dir);
  return 0;
}
