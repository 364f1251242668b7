// Reconstruction check of a generated animation against its recording, independent of how the
// blocks were found: replays the animation script's blocks from the tile sheet (PNG or WebP) onto
// a canvas, frame after frame, and compares every output frame with the recording's frame
// (cursor drawn where the generator draws it, sub-steps included) after the 15-bit reduction.
//
// usage: bench_verify_animation RECORDING PAGE.html [--smoothing N]
// Prints "N output frames exact" and exits 0, or names the first frame and pixel that differ.

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "cli/recording_input.hpp"
#include "generator/cursor_smoothing.hpp"
#include "generator/generation_pipeline.hpp"
#include "generator/sheet_encoder.hpp"
#include "model/cursor_overlay.hpp"
#include "model/file_io.hpp"
#include "model/input_limits.hpp"
#include "model/png_codec.hpp"
#include "model/webp_codec.hpp"

namespace {

using namespace tesselink;

// Tile sheets may be taller than the pictures the program accepts as frames, so the sheet is
// decoded here without that bound.
PixelImage DecodeSheetPng(const std::vector<unsigned char>& bytes) {
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
      spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
      spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0)
    throw std::runtime_error("the PNG sheet cannot be read");
  PixelImage image(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
  if (spng_decode_image(ctx.get(), image.Pixels().data(), size, SPNG_FMT_RGBA8, 0) != 0)
    throw std::runtime_error("the PNG sheet cannot be decoded");
  return image;
}

// The value assigned on the script line that starts with `prefix` (up to the final ";").
std::string Assigned(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::size_t equals = line.find('=', prefix.size());
    std::string value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == ';' || value.back() == ' ' || value.back() == '\r'))
      value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
  }
  throw std::runtime_error("the animation script has no line " + prefix);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

int Check(const std::filesystem::path& input, const std::filesystem::path& page, int smoothing) {
  const LoadedRecording loaded = LoadRecording(input);
  const std::vector<TScreenshot>& frames = loaded.recording.Frames();
  const std::filesystem::path base = page.parent_path() / page.stem();
  const std::vector<unsigned char> scriptBytes =
      ReadFileBytes(base.string() + ".js", kMaxPictureFileSize);
  const std::vector<std::string> script =
      Lines(std::string(scriptBytes.begin(), scriptBytes.end()));
  const std::string id = nlohmann::json::parse(Assigned(script, "Tesselink_id")).get<std::string>();
  const std::string key = "[\"" + id + "\"]";
  // One sheet, or an array of its pieces; a block in a piece after the first names it.
  auto sheetNames = nlohmann::json::parse(Assigned(script, "Tesselink_img_src" + key));
  if (sheetNames.is_string()) sheetNames = nlohmann::json::array({sheetNames});
  const auto coords = nlohmann::json::parse(Assigned(script, "Tesselink_blocs_coords" + key));
  const auto durations = nlohmann::json::parse(Assigned(script, "Tesselink_blocs_durations" + key));
  std::vector<PixelImage> sheets;
  for (const auto& name : sheetNames) {
    const std::vector<unsigned char> sheetBytes =
        ReadFileBytes(page.parent_path() / name.get<std::string>(), kMaxPictureFileSize);
    sheets.push_back(LooksLikePng(sheetBytes) ? DecodeSheetPng(sheetBytes)
                                              : DecodeWebp(sheetBytes));
  }

  PixelImage canvas;
  std::size_t f = 0;
  const std::span<const TScreenshot> all(frames);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const PixelImage decoded = DecodePng(frames[i].Im);
    if (canvas.Empty()) canvas = PixelImage(decoded.Width(), decoded.Height());
    const int n = SubStepCount(all, i, smoothing);
    const TScreenshot* next = i + 1 < frames.size() ? &frames[i + 1] : nullptr;
    for (int j = 0; j < std::max(n, 1); ++j, ++f) {
      if (f >= coords.size()) throw std::runtime_error("the script has too few frames");
      if (durations[f].get<int>() != OutputFrameDuration(frames[i].Dur, n))
        throw std::runtime_error("frame " + std::to_string(f) + " has the wrong duration");
      for (const auto& tuple : coords[f]) {
        const int sx = tuple[0], sy = tuple[1], w = tuple[2], h = tuple[3], dx = tuple[4],
                  dy = tuple[5];
        const PixelImage& sheet = sheets.at(tuple.size() > 6 ? tuple[6].get<std::size_t>() : 0);
        for (int y = 0; y < h; ++y) std::copy_n(sheet.Row(sy + y) + sx, w, canvas.Row(dy + y) + dx);
      }
      PixelImage expected = decoded;
      const CursorPosition cursor = SmoothedCursor(frames[i], next, j, n);
      DrawCursorOnPicture(expected, frames[i], cursor.x, cursor.y);
      for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
          const Colour e = expected.Row(y)[x];
          const Colour want = Opaque(ReduceChannel(e.r), ReduceChannel(e.g), ReduceChannel(e.b));
          const Colour got = canvas.Row(y)[x];
          if (!want.SameRgb(got)) {
            std::cerr << "output frame " << f << " (captured frame " << i + 1 << ", sub-step " << j
                      << ") differs at " << x << ", " << y << "\n";
            return 1;
          }
        }
      }
    }
  }
  if (f != coords.size()) throw std::runtime_error("the script has more frames than the recording");
  std::cout << f << " output frames exact\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_verify_animation RECORDING PAGE.html [--smoothing N]\n";
    return 2;
  }
  int smoothing = tesselink::kDefaultSmoothing;
  if (argc == 5 && std::string(argv[3]) == "--smoothing") smoothing = std::atoi(argv[4]);
  try {
    return Check(argv[1], argv[2], smoothing);
  } catch (const std::exception& e) {
    std::cerr << "bench_verify_animation: " << e.what() << "\n";
    return 1;
  }
}
