// A stand-in for a picture editor that the user picks for "Edit picture with...": it gets the
// path of a PNG file as its only argument and does to it what TESSELINK_FAKE_EDITOR says:
//   invert (default)  inverts the colours and saves the picture
//   slow              the same after 300 ms
//   resave            saves the same pixels again, with other bytes
//   resize            saves a picture one pixel wider
//   garbage           saves a file that is no picture
//   remove            deletes the file
//   nothing           leaves the file alone
//   fail              inverts the colours, then ends with the exit status 3
//   crash             is stopped by a signal
// Any other number of arguments than one ends it with the exit status 2.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "model/file_io.hpp"
#include "model/input_limits.hpp"
#include "model/png_codec.hpp"

namespace {

using namespace tesselink;

void Invert(const std::filesystem::path& file) {
  PixelImage picture = DecodePng(ReadFileBytes(file, kMaxPictureFileSize));
  for (Colour& pixel : picture.Pixels()) {
    pixel =
        Colour{static_cast<std::uint8_t>(255 - pixel.r), static_cast<std::uint8_t>(255 - pixel.g),
               static_cast<std::uint8_t>(255 - pixel.b), pixel.a};
  }
  WriteFileBytes(file, EncodePng(picture));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "expected exactly one argument, got %d\n", argc - 1);
    return 2;
  }
  const std::filesystem::path file = argv[1];
  const char* variable = std::getenv("TESSELINK_FAKE_EDITOR");
  const std::string mode = variable != nullptr ? variable : "invert";
  try {
    if (mode == "invert") {
      Invert(file);
    } else if (mode == "slow") {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Invert(file);
    } else if (mode == "resave") {
      WriteFileBytes(
          file, EncodePng(DecodePng(ReadFileBytes(file, kMaxPictureFileSize)), PngSpeed::kFast));
    } else if (mode == "resize") {
      const PixelImage picture = DecodePng(ReadFileBytes(file, kMaxPictureFileSize));
      WriteFileBytes(file, EncodePng(PixelImage(picture.Width() + 1, picture.Height())));
    } else if (mode == "garbage") {
      WriteFileText(file, "not a picture");
    } else if (mode == "remove") {
      std::filesystem::remove(file);
    } else if (mode == "fail") {
      Invert(file);
      return 3;
    } else if (mode == "crash") {
      std::raise(SIGTERM);
    } else if (mode != "nothing") {
      std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
      return 4;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 5;
  }
  return 0;
}
