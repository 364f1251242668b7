#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generator/cursor_smoothing.hpp"
#include "generator/sheet_codecs.hpp"
#include "generator/sheet_encoder.hpp"
#include "model/animation_title.hpp"

namespace tesselink {

// The speed factors a viewer can be given, slowest first (the Generate page's speed list).
const std::vector<std::string>& SpeedTexts();
inline constexpr std::string_view kDefaultSpeedText = "1.0";
// Cursor smoothing runs from 0 (off) to kMaxSmoothing.
inline constexpr int kDefaultSmoothing = 8;

// A recording that cannot become an animation, or settings that cannot be used; the message
// names the frame or the setting and the reason.
class GenerationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GenerationSettings {
  // The animation title; empty or kDefaultAnimationTitle means "none chosen", and the page's
  // file name becomes the title.
  std::string title;
  // One of SpeedTexts().
  std::string speedText = std::string(kDefaultSpeedText);
  // Cursor smoothing 0 (off) to kMaxSmoothing.
  int smoothing = kDefaultSmoothing;
  // Picture titles become chapter buttons.
  bool chapterButtons = true;
  // The standalone page to write; the other files go next to it.
  std::filesystem::path page;
  // Upper-case hexadecimal id to use instead of the one from the clock (reproducible output).
  std::optional<std::string> fixedId;
  // Optional names of the frames (their files), added to messages about a frame.
  std::vector<std::string> frameNames;
  // The program's name, written into the self-contained page.
  std::string applicationTitle = "tesselink";
  SheetCompression sheetCompression = SheetCompression::kBest;
  // The tile sheet's picture format, a row of SheetCodecs(); never null. A sheet larger than a
  // piece (kSheetPieceSide, or the format's largest side when that is less) is written in
  // pieces.
  const SheetCodec* sheetCodec = &DefaultSheetCodec();
  // Asked about the file of every sheet piece after the first before it is opened, once the
  // layout tells how many there are; raises to refuse it (the command line refuses a file that
  // the run reads).
  std::function<void(const std::filesystem::path&)> checkOutput;
  // Threads the run may use; 0 means one per core. The files are the same whatever the number.
  int threads = 0;
};

// The title the pages show: an empty title counts as kDefaultAnimationTitle, which becomes the
// chosen page's file name without folder and extension.
std::string PageTitle(std::string_view title, const std::filesystem::path& page);

// Raises a GenerationError that names the setting when the settings cannot be used: a speed
// not in the list, smoothing outside 0..kMaxSmoothing, a bad fixed id, a negative number of
// threads, a page that CheckPagePath refuses.
void CheckGenerationSettings(const GenerationSettings& settings);

// Raises a GenerationError when the page cannot name an animation: no page, a folder ("DIR/.",
// an existing folder), a page with no name before its extension ("DIR/.html"), something that
// exists but is not a regular file (a device such as /dev/null, a pipe), or a page named
// "tesselink", whose script would replace the player script.
void CheckPagePath(const std::filesystem::path& page);

}  // namespace tesselink
