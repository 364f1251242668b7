// Generation benchmark: builds a realistic 1920 x 1080 recording (typing, cursor moves, a
// scrolled page, a dialog that opens and closes, a return to an earlier screen) and reports the
// generation time and its split, the peak memory, the output sizes, the time to decode every
// captured picture once, and the tile sheet against optipng -o2.
//
// usage: bench_generate_bench [--frames N] [--keep DIR]

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "generator/generation_pipeline.hpp"
#include "generator/sheet_encoder.hpp"
#include "model/file_io.hpp"
#include "model/input_limits.hpp"
#include "model/png_codec.hpp"
#include "model/recording.hpp"

namespace {

using tesselink::Colour;
using tesselink::Opaque;
using tesselink::PixelImage;
using Clock = std::chrono::steady_clock;

// Elapsed wall time on the steady clock, in fractional milliseconds, so steps shorter than a
// millisecond still show.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- memory

std::int64_t StatusKilobytes(const std::string& key) {
  // Reads this process's status file, whose lines look like "VmRSS:   123456 kB"; the value is
  // returned in kilobytes as written there.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix test matches the key and its colon only at the start of a line; stoll skips the
    // spaces after the colon and stops at " kB".
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  }
  // -1 when no line carries the key.
  return -1;
}

// Resets the peak resident size to the current one (Linux "clear_refs" 5).
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  // False when the file could not be opened or the write failed; main then reports the peak as
  // covering the whole process.
  return static_cast<bool>(clear);
}

// ---- drawing a desktop

void FillRect(PixelImage& p, int x0, int y0, int x1, int y1, Colour c) {
  // Clips to the image; x1 and y1 are exclusive, so a rectangle from 10 to 20 covers ten pixels.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, p.Width());
  y1 = std::min(y1, p.Height());
  // Taking the larger of x0 and x1 makes a rectangle whose clipped x1 falls below x0 fill nothing
  // instead of a reversed range.
  for (int y = y0; y < y1; ++y) std::fill(p.Row(y) + x0, p.Row(y) + std::max(x0, x1), c);
}

// Draws a one-pixel outline inside the rectangle, each edge as a thin FillRect, so the corners are
// painted twice.
void Frame(PixelImage& p, int x0, int y0, int x1, int y1, Colour c) {
  FillRect(p, x0, y0, x1, y0 + 1, c);
  FillRect(p, x0, y1 - 1, x1, y1, c);
  FillRect(p, x0, y0, x0 + 1, y1, c);
  FillRect(p, x1 - 1, y0, x1, y1, c);
}

// Anti-aliased pseudo glyphs: each character is a few strokes in a 7 x 12 cell, the same strokes
// every time, so that text looks and compresses like rendered text.
class GlyphSet {
 public:
  // The cell is 8 x 14 pixels, and Draw advances by kW, so glyphs sit edge to edge.
  static constexpr int kW = 8;
  static constexpr int kH = 14;

  GlyphSet() {
    for (int c = 0; c < 128; ++c) {
      // Seeding from the character code alone gives each character the same strokes in every run
      // and in every GlyphSet.
      std::mt19937 random(static_cast<unsigned>(c * 7919 + 17));
      std::uniform_real_distribution<double> ux(0.5, 6.5);
      std::uniform_real_distribution<double> uy(2.5, 11.5);
      auto& cover = coverage_[static_cast<std::size_t>(c)];
      cover.fill(0);
      // Space keeps an all-zero coverage and so draws nothing.
      if (c == ' ') continue;
      // Two to four strokes, chosen by the code modulo 3.
      const int strokes = 2 + c % 3;
      for (int s = 0; s < strokes; ++s) {
        // Stroke ends stay within x 0.5 to 6.5 and y 2.5 to 11.5, leaving a margin inside the 8 x
        // 14 cell.
        const double ax = ux(random), ay = uy(random), bx = ux(random), by = uy(random);
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double dx = bx - ax, dy = by - ay;
            // Projects the pixel centre onto the segment, clamped to its ends; the 1e-9 keeps the
            // division finite when both ends coincide.
            const double t = std::clamp(
                ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy + 1e-9), 0.0, 1.0);
            const double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
            // Coverage falls linearly with distance: full at 0.25 pixel or nearer, none from 1.25;
            // at 0.75 it is 0.5 x 255 = 127.
            const int v = static_cast<int>(std::clamp(1.25 - d, 0.0, 1.0) * 255);
            auto& slot = cover[static_cast<std::size_t>(y * kW + x)];
            // Where strokes overlap, the stronger coverage wins, so a crossing is no darker than a
            // single stroke.
            slot = static_cast<std::uint8_t>(std::max<int>(slot, v));
          }
        }
      }
    }
  }

  void Draw(PixelImage& p, int x0, int y0, const std::string& text, Colour ink) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Masking to 7 bits keeps any byte, negative chars included, inside the 128-entry table.
      const auto& cover = coverage_[static_cast<std::size_t>(text[i]) & 127];
      const int gx = x0 + static_cast<int>(i) * kW;
      for (int y = 0; y < kH; ++y) {
        const int py = y0 + y;
        if (py < 0 || py >= p.Height()) continue;
        for (int x = 0; x < kW; ++x) {
          const int px = gx + x;
          if (px < 0 || px >= p.Width()) continue;
          const int a = cover[static_cast<std::size_t>(y * kW + x)];
          // Zero coverage leaves the pixel untouched, which skips most of each cell.
          if (a == 0) continue;
          Colour& c = p.Row(py)[px];
          // Linear blend weighted by coverage out of 255: black ink at a = 128 on white gives (0 +
          // 255 x 127) / 255 = 127.
          c.r = static_cast<std::uint8_t>((ink.r * a + c.r * (255 - a)) / 255);
          c.g = static_cast<std::uint8_t>((ink.g * a + c.g * (255 - a)) / 255);
          c.b = static_cast<std::uint8_t>((ink.b * a + c.b * (255 - a)) / 255);
        }
      }
    }
  }

 private:
  // One coverage byte per cell pixel, row by row, for each 7-bit character code.
  std::array<std::array<std::uint8_t, kW * kH>, 128> coverage_{};
};

// Filler text drawn from the caller's generator; each word is followed by a space or, about one
// time in nine, by ". ".
std::string Words(std::mt19937& random, std::size_t length) {
  static const std::vector<std::string> words = {
      "the",      "frame",   "changes",  "only",   "where",  "needed",    "and",    "blocks",
      "of",       "pixels",  "travel",   "in",     "one",    "sheet",     "while",  "player",
      "redraws",  "them",    "on",       "a",      "canvas", "recording", "cursor", "moves",
      "smoothly", "between", "captured", "frames", "page"};
  std::string text;
  while (text.size() < length) {
    text += words[random() % words.size()];
    text += random() % 9 == 0 ? ". " : " ";
  }
  // Cut to exactly length characters, so the text may end inside a word.
  text.resize(length);
  return text;
}

// Everything DrawScene needs to redraw a frame from scratch; BuildRecording changes it between
// frames.
struct Scene {
  std::vector<std::string> document;  // lines of the editor
  int scroll = 0;                     // pixels scrolled
  bool dialog = false;
  std::string dialogField;
  int hoverButton = -1;  // toolbar button under the cursor
  int tab = 0;           // 0: the document, 1: another tab
};

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLineHeight = 20;

// Repaints the whole 1920 x 1080 canvas on each call, so the picture depends only on the scene and
// nothing survives from the previous frame.
void DrawScene(PixelImage& p, const Scene& s, const GlyphSet& glyphs) {
  // Wallpaper: a soft vertical gradient.
  for (int y = 0; y < kHeight; ++y) {
    // The last channel rises from 60 on the top row to 139 on the bottom one (60 + 1079 x 80 /
    // 1080), and the middle channel is half of it.
    const auto v = static_cast<std::uint8_t>(60 + y * 80 / kHeight);
    std::fill(p.Row(y), p.Row(y) + kWidth, Opaque(20, static_cast<std::uint8_t>(v / 2), v));
  }
  // Task bar with a clock.
  FillRect(p, 0, kHeight - 40, kWidth, kHeight, Opaque(32, 34, 38));
  for (int k = 0; k < 8; ++k)
    FillRect(p, 12 + 48 * k, kHeight - 32, 44 + 48 * k, kHeight - 8, Opaque(90 + 10 * k, 120, 160));
  glyphs.Draw(p, kWidth - 70, kHeight - 28, "10:42", Opaque(230, 230, 230));
  // Main window.
  const int wx0 = 120, wy0 = 60, wx1 = 1560, wy1 = 1000;
  FillRect(p, wx0, wy0, wx1, wy1, Opaque(246, 246, 246));
  Frame(p, wx0, wy0, wx1, wy1, Opaque(120, 120, 120));
  FillRect(p, wx0 + 1, wy0 + 1, wx1 - 1, wy0 + 33, Opaque(52, 101, 164));
  glyphs.Draw(p, wx0 + 12, wy0 + 10, "Notes - Editor", Opaque(255, 255, 255));
  const char* menus[] = {"File", "Edit", "View", "Insert", "Format", "Tools", "Help"};
  for (int k = 0; k < 7; ++k)
    glyphs.Draw(p, wx0 + 12 + 70 * k, wy0 + 42, menus[k], Opaque(30, 30, 30));
  for (int k = 0; k < 12; ++k) {
    const int bx = wx0 + 10 + 44 * k;
    // The hovered toolbar button gets a light backdrop slightly larger than the button.
    if (k == s.hoverButton)
      FillRect(p, bx - 3, wy0 + 64, bx + 37, wy0 + 100, Opaque(200, 220, 245));
    FillRect(p, bx + 4, wy0 + 70, bx + 30, wy0 + 94,
             Opaque(static_cast<std::uint8_t>(80 + 13 * k), 110,
                    static_cast<std::uint8_t>(200 - 9 * k)));
  }
  // Tabs.
  for (int t = 0; t < 2; ++t) {
    const int tx = wx0 + 10 + 180 * t;
    FillRect(p, tx, wy0 + 108, tx + 170, wy0 + 134,
             t == s.tab ? Opaque(255, 255, 255) : Opaque(220, 220, 220));
    glyphs.Draw(p, tx + 10, wy0 + 114, t == 0 ? "draft.txt" : "todo.txt", Opaque(40, 40, 40));
  }
  // Side panel.
  FillRect(p, wx1 - 300, wy0 + 134, wx1 - 1, wy1 - 1, Opaque(236, 238, 242));
  for (int k = 0; k < 30; ++k)
    glyphs.Draw(p, wx1 - 290, wy0 + 150 + 24 * k, "item " + std::to_string(k + 1),
                Opaque(70, 70, 90));
  // Document area, clipped to its rectangle.
  const int dx0 = wx0 + 10, dy0 = wy0 + 134, dx1 = wx1 - 310, dy1 = wy1 - 10;
  FillRect(p, dx0, dy0, dx1, dy1, Opaque(255, 255, 255));
  // Text goes into a separate 1120 x 796 picture the size of the document area, so Draw's own
  // bounds checks clip scrolled lines at the area's edges before it is copied in.
  PixelImage area(dx1 - dx0, dy1 - dy0);
  area.Fill(Opaque(255, 255, 255));
  if (s.tab == 0) {
    for (std::size_t k = 0; k < s.document.size(); ++k) {
      // Lines are 20 pixels apart below a 10-pixel top margin and move up by the scroll offset.
      const int y = 10 + static_cast<int>(k) * kLineHeight - s.scroll;
      if (y > -kLineHeight && y < area.Height())
        glyphs.Draw(area, 12, y, s.document[k], Opaque(20, 20, 20));
    }
  } else {
    // A fixed seed rebuilt on every call gives the other tab the same 20 lines each time it is
    // shown.
    std::mt19937 random(99);
    for (int k = 0; k < 20; ++k)
      glyphs.Draw(area, 12, 10 + 30 * k, "[ ] " + Words(random, 60), Opaque(40, 60, 40));
  }
  for (int y = 0; y < area.Height(); ++y)
    std::copy_n(area.Row(y), area.Width(), p.Row(dy0 + y) + dx0);
  // Dialog.
  if (s.dialog) {
    const int x0 = 640, y0 = 320, x1 = 1280, y1 = 700;
    // A dark copy offset 6 pixels down and right, drawn first, shows as the dialog's shadow.
    FillRect(p, x0 + 6, y0 + 6, x1 + 6, y1 + 6, Opaque(90, 90, 90));
    FillRect(p, x0, y0, x1, y1, Opaque(240, 240, 240));
    FillRect(p, x0, y0, x1, y0 + 30, Opaque(52, 101, 164));
    glyphs.Draw(p, x0 + 10, y0 + 8, "Save as", Opaque(255, 255, 255));
    glyphs.Draw(p, x0 + 20, y0 + 60, "File name:", Opaque(20, 20, 20));
    FillRect(p, x0 + 120, y0 + 54, x1 - 20, y0 + 80, Opaque(255, 255, 255));
    Frame(p, x0 + 120, y0 + 54, x1 - 20, y0 + 80, Opaque(120, 120, 120));
    glyphs.Draw(p, x0 + 126, y0 + 60, s.dialogField, Opaque(0, 0, 0));
    for (int k = 0; k < 2; ++k) {
      FillRect(p, x1 - 220 + 105 * k, y1 - 50, x1 - 125 + 105 * k, y1 - 20, Opaque(225, 225, 225));
      glyphs.Draw(p, x1 - 205 + 105 * k, y1 - 42, k == 0 ? "Save" : "Cancel", Opaque(20, 20, 20));
    }
  }
}

// Cursor position in screen pixels, its type name and whether a button is pressed, set by the
// script on each frame.
struct CursorState {
  int x = 900;
  int y = 500;
  std::string type = "Arrow";
  bool down = false;
};

// Plays a fixed script against one Scene and one cursor, redrawing the canvas and PNG-encoding it
// for every frame; pngBytes receives the summed size of those encodings.
tesselink::Recording BuildRecording(int frameCount, std::uint64_t& pngBytes) {
  const GlyphSet glyphs;
  std::mt19937 random(1234);
  Scene scene;
  for (int k = 0; k < 40; ++k) scene.document.push_back(Words(random, 70 + random() % 80));
  std::string typing = Words(random, 4000);
  std::size_t typed = 0;
  CursorState cursor;
  PixelImage canvas(kWidth, kHeight);
  tesselink::Recording recording;
  pngBytes = 0;

  // Moves at most step pixels in a straight line towards the target, truncating each axis, and
  // lands exactly on it once within step.
  auto moveTowards = [&](int tx, int ty, int step) {
    const double dx = tx - cursor.x, dy = ty - cursor.y;
    const double d = std::hypot(dx, dy);
    if (d <= step) {
      cursor.x = tx;
      cursor.y = ty;
    } else {
      cursor.x += static_cast<int>(dx * step / d);
      cursor.y += static_cast<int>(dy * step / d);
    }
  };
  // Appends the next count characters of the 4000-character typing text, stopping quietly once
  // that text is used up.
  auto typeChars = [&](std::string& line, int count) {
    for (int c = 0; c < count && typed < typing.size(); ++c) line += typing[typed++];
  };

  for (int f = 0; f < frameCount; ++f) {
    // Each frame maps to phase f x 320 / frameCount, so other counts stretch or skip phases: at
    // 100 frames, f = 37 gives 118 and f = 38 gives 121, and checks for an exact phase such as the
    // Scrolling title never fire.
    const int phase = f * 320 / frameCount;  // the script below is written for 320 frames
    int duration = 360;
    cursor.down = false;
    scene.hoverButton = -1;
    if (phase < 80) {  // typing at the end of the document
      // A new line starts once the last one passes 140 characters.
      if (scene.document.back().size() > 140) scene.document.emplace_back();
      typeChars(scene.document.back(), 2 + static_cast<int>(random() % 3));
      cursor.type = "Select";
      // The cursor follows the end of the last line at 8 pixels per character, stopping at 140
      // characters.
      cursor.x =
          140 + 8 * static_cast<int>(std::min<std::size_t>(scene.document.back().size(), 140));
      cursor.y = 60 + 134 + 10 + (static_cast<int>(scene.document.size()) - 1) * kLineHeight -
                 scene.scroll - 24;
      duration = 160;
      // Once the text reaches below y 900 the page scrolls 200 pixels, ten lines, which lifts the
      // cursor on the next frame.
      if (cursor.y > 900) scene.scroll += 200;
    } else if (phase < 120) {  // the cursor travels to the toolbar, hovering buttons
      cursor.type = "Arrow";
      moveTowards(130 + 44 * (phase % 12), 60 + 82 - 32, 140);
      // Button k starts at x 130 + 44 k, so dividing the offset by 44 gives the button; only a
      // cursor above y 160 counts as hovering.
      scene.hoverButton = cursor.y < 160 ? (cursor.x - 130) / 44 : -1;
      if (scene.hoverButton >= 0) cursor.type = "Link";
      duration = 200;
    } else if (phase < 170) {  // scrolling the page
      cursor.type = "Arrow";
      cursor.x = 800;
      cursor.y = 600;
      // Phases 120 to 144 scroll up 36 pixels a frame, stopping at 0; phases 145 to 169 scroll
      // down 36 a frame.
      scene.scroll = std::max(0, scene.scroll - 36 + (phase >= 145 ? 72 : 0));
      duration = 120;
    } else if (phase < 230) {  // a dialog opens, a name is typed, and it closes again
      scene.dialog = phase < 225;
      // From phase 176 each frame adds one character; the modulo wraps the index, and typed keeps
      // growing, so later typing resumes past these characters.
      if (scene.dialog && phase > 175) scene.dialogField += typing[typed++ % typing.size()];
      if (phase < 180) moveTowards(1000, 400, 150);
      cursor.type = scene.dialog && phase < 220 ? "Select" : "Arrow";
      // From phase 220 the cursor heads for (1090, 660), over the Save button, and presses it at
      // phase 224, the last frame with the dialog shown.
      if (phase >= 220) moveTowards(1090, 660, 120), cursor.down = phase == 224;
      duration = 180;
    } else if (phase < 270) {  // switching to the other tab and back
      // The second tab shows from phase 240 to 254; the clicks at 240 and 255 fall on the frames
      // where the tab switches.
      scene.tab = (phase >= 240 && phase < 255) ? 1 : 0;
      cursor.type = "Link";
      // The cursor heads for the tab not shown: x 330 lies on the second tab, x 150 on the first.
      moveTowards(scene.tab == 0 ? 330 : 150, 180, 200);
      cursor.down = phase == 240 || phase == 255;
      duration = 400;
    } else {  // more typing, then the cursor wanders over the side panel
      if (phase < 300) {
        typeChars(scene.document.back(), 3);
        cursor.type = "Select";
      } else {
        cursor.type = "Arrow";
        // Past phase 300 the target steps down the side panel 24 pixels a phase, the spacing of
        // its items, with a small sideways wobble.
        moveTowards(1300 + 20 * (phase % 7), 200 + 24 * (phase - 300), 90);
      }
      duration = 250;
    }
    DrawScene(canvas, scene, glyphs);
    tesselink::TScreenshot frame;
    frame.Im = tesselink::PictureBytes(tesselink::EncodePng(canvas));
    pngBytes += frame.Im.size();
    // The stored cursor position is the drawn point minus 32 on each axis.
    frame.CurX = cursor.x - 32;
    frame.CurY = cursor.y - 32;
    frame.CurType = cursor.type;
    frame.Down = cursor.down;
    frame.Dur = duration;
    // Titles mark the starts of three script sections, and only when some frame lands exactly on
    // that phase.
    if (phase == 0) frame.Title = "Typing";
    if (phase == 120) frame.Title = "Scrolling";
    if (phase == 170) frame.Title = "Saving";
    recording.Append(std::move(frame));
  }
  return recording;
}

// ---- reporting

std::string Megabytes(double bytes) {
  // Fixed notation with one decimal, in units of 1024 x 1024 bytes: 8294400 bytes prints as 7.9
  // MiB.
  std::ostringstream out;
  out.precision(1);
  out << std::fixed << bytes / (1024.0 * 1024.0) << " MiB";
  return out.str();
}

// One report line: the label left-aligned in 42 columns, the time right-aligned with one decimal.
void Row(const std::string& label, double ms) {
  std::printf("  %-42s %9.1f ms\n", label.c_str(), ms);
}

}  // namespace

int main(int argc, char** argv) {
  int frameCount = 320;
  std::filesystem::path keep;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--frames" && a + 1 < argc) {
      // At least 2 frames; a value atoi cannot read gives 0 and so 2.
      frameCount = std::max(2, std::atoi(argv[++a]));
    } else if (arg == "--keep" && a + 1 < argc) {
      keep = argv[++a];
    } else {
      // An unknown argument, or an option without its value, stops with status 2.
      std::cerr << "usage: bench_generate_bench [--frames N] [--keep DIR]\n";
      return 2;
    }
  }

  std::printf("Building a %d x %d recording of %d frames...\n", kWidth, kHeight, frameCount);
  std::uint64_t pngBytes = 0;
  auto start = Clock::now();
  const tesselink::Recording recording = BuildRecording(frameCount, pngBytes);
  std::printf("  built in %.1f s, %s of PNG pictures\n\n", MillisecondsSince(start) / 1000,
              Megabytes(static_cast<double>(pngBytes)).c_str());

  // Reference: decode every captured picture once.
  start = Clock::now();
  // Decodes each stored picture and discards it, giving the baseline the generation time is
  // compared with below.
  for (const auto& frame : recording.Frames()) (void)tesselink::DecodePng(frame.Im);
  const double decodeAll = MillisecondsSince(start);

  // Without --keep the output goes to a fixed folder under the temporary directory, removed at the
  // end.
  const std::filesystem::path folder =
      keep.empty() ? std::filesystem::temp_directory_path() / "tesselink-bench" : keep;
  std::filesystem::create_directories(folder);
  tesselink::GenerationSettings settings;
  settings.page = folder / "bench.html";
  settings.fixedId = "1";
  tesselink::StepLog log;
  // Taken before the peak reset, so it includes the recording already built and held.
  const std::int64_t rssBefore = StatusKilobytes("VmRSS");
  // After a successful reset, the VmHWM read after generation covers only the peak reached during
  // GenerateAnimation.
  const bool peakReset = ResetPeakMemory();
  start = Clock::now();
  const tesselink::GenerationResult result = tesselink::GenerateAnimation(recording, settings, log);
  const double total = MillisecondsSince(start);
  const std::int64_t peak = StatusKilobytes("VmHWM");

  // Sums the logged time of one step by its name; each text below must match the name the pipeline
  // logs exactly.
  auto step = [&](const char* text) { return static_cast<double>(log.TotalOf(text)); };
  const double decode = step("2. Loading PNG picture");
  const double copy = step("3. Loading \"FastPixelAccess\" picture");
  const double cursor = step("4. Drawing cursor on picture") + step("5. Displaying picture");
  const double detect = step("6. Verifying differences with previous image") +
                        step("7. Trying to remove images with too much differences") +
                        step("8. Loop on every selected bloc") + step("9. Go to next image");
  const double reuse = step("10. Trying to find enhancements for each bloc");
  const double layout = step("11. Determining blocs area on the PNG") +
                        step("12. Drawing blocs on the final PNG file");
  const double encode = step("13. Saving PNG file");
  const double writing = step("14. Creating blocs array and resulting files");

  std::printf("Generation: %d captured frames -> %d output frames, %d blocks, sheet %d x %d\n",
              result.capturedFrames, result.outputFrames, result.blocks, result.sheetWidth,
              result.sheetHeight);
  Row("total", total);
  Row("  PNG decode", decode);
  Row("  frame picture copy", copy);
  Row("  cursor drawing", cursor);
  Row("  change detection and blocks", detect);
  Row("  reuse pass", reuse);
  Row("  layout and drawing of the sheet", layout);
  Row("  sheet encode (best) and write", encode);
  Row("  scripts and pages", writing);
  Row("reference: decode every captured PNG once", decodeAll);
  // Leaves out the sheet encode and compares the rest with decodeAll; 2.00 means generation took
  // twice as long as decoding every picture once.
  const double withoutEncode = total - encode;
  std::printf(
      "  generation without the sheet encode: %.1f ms = %.2f x the decode-all time (target <= "
      "2)\n\n",
      withoutEncode, withoutEncode / decodeAll);

  // A decoded frame counted at 4 bytes per pixel: 1920 x 1080 x 4 = 8294400 bytes.
  const double frameBytes = 4.0 * kWidth * kHeight;
  std::printf("Memory: peak resident %s%s (recording held: %s before the run)\n",
              Megabytes(peak * 1024.0).c_str(), peakReset ? " during the run" : " (whole process)",
              Megabytes(rssBefore * 1024.0).c_str());
  std::printf("  one decoded frame is %s; all %d decoded would be %s\n\n",
              Megabytes(frameBytes).c_str(), frameCount,
              Megabytes(frameBytes * frameCount).c_str());

  // file_size throws when a path does not exist, which ends the program.
  const auto size = [](const std::filesystem::path& p) {
    return static_cast<double>(std::filesystem::file_size(p));
  };
  std::printf(
      "Output: sheet %.0f bytes, script %.0f bytes, self-contained page %.0f bytes, standalone "
      "page %.0f bytes\n\n",
      size(result.paths.sheet), size(result.paths.animationScript),
      size(result.paths.selfContainedPage), size(result.paths.standalonePage));

  // The same sheet with the fast setting, and what optipng -o2 makes of it.
  const PixelImage sheet = tesselink::DecodePng(
      tesselink::ReadFileBytes(result.paths.sheet, tesselink::kMaxPictureFileSize));
  start = Clock::now();
  // The sheet read back from disk is encoded again with the fast and the best setting, each timed
  // on its own.
  const auto fast = tesselink::EncodeTileSheet(sheet, tesselink::SheetCompression::kFast);
  const double fastMs = MillisecondsSince(start);
  start = Clock::now();
  const auto best = tesselink::EncodeTileSheet(sheet, tesselink::SheetCompression::kBest);
  const double bestMs = MillisecondsSince(start);
  const std::filesystem::path optiInput = folder / "sheet-for-optipng.png";
  // optipng starts from the fast encoding.
  tesselink::WriteFileBytes(optiInput, fast);
  const std::filesystem::path optiOutput = folder / "sheet-optipng.png";
  // Removing any earlier output first makes the existence check below reflect this run only.
  std::filesystem::remove(optiOutput);
  // Both paths are wrapped in single quotes for the shell.
  const std::string command =
      "optipng -quiet -o2 -out '" + optiOutput.string() + "' '" + optiInput.string() + "'";
  start = Clock::now();
  const int optiStatus = std::system(command.c_str());
  const double optiMs = MillisecondsSince(start);
  std::printf("Tile sheet %d x %d:\n", sheet.Width(), sheet.Height());
  std::printf("  ours, best:  %10zu bytes in %8.1f ms\n", best.size(), bestMs);
  std::printf("  ours, fast:  %10zu bytes in %8.1f ms\n", fast.size(), fastMs);
  // A nonzero status from system or a missing output file is reported as optipng being
  // unavailable.
  if (optiStatus == 0 && std::filesystem::exists(optiOutput)) {
    std::printf("  optipng -o2: %10.0f bytes in %8.1f ms\n", size(optiOutput), optiMs);
    std::printf("  best vs optipng: %.1f%% of its size in %.0f%% of its time\n",
                100.0 * static_cast<double>(best.size()) / size(optiOutput),
                100.0 * bestMs / optiMs);
  } else {
    std::printf("  optipng -o2: not available (exit status %d)\n", optiStatus);
  }
  // Only the temporary folder is removed; a --keep folder stays with all outputs.
  if (keep.empty()) std::filesystem::remove_all(folder);
  return 0;
}
