#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generator/generation_settings.hpp"
#include "generator/millisecond_clock.hpp"
#include "generator/sheet_encoder.hpp"
#include "generator/step_log.hpp"
#include "model/drawing.hpp"
#include "model/raster.hpp"
#include "model/recording.hpp"
#include "web/page_writer.hpp"

namespace tesselink {

// What the window (or the terminal) sees of a run. Every member may be left empty.
struct GenerationHooks {
  // A step of the run begins ("1. Launching animation generation" ... "14. ...").
  std::function<void(std::string_view step)> stepStarted;
  // The progress caption changes ("Detecting and saving DIFFs, please wait...", ...; "" at the
  // end of the encoding).
  std::function<void(std::string_view caption)> captionChanged;
  // Progress: position of maximum (captured frames in the frame loop, blocks in the layout).
  std::function<void(int position, int maximum)> progress;
  // A frame picture (first output frame of each captured frame) or a block picture to show.
  std::function<void(const PixelImage&)> showPicture;
  // Block markers: shown when the run starts, hidden when the layout begins.
  std::function<void(bool visible)> showBlockMarkers;
  // Move block marker `which` (0 or 1, taking turns) to these bounds, around a block just found.
  std::function<void(const Rect& bounds, int which)> blockMarker;
  // Whether the user asked to stop; a cancelled run writes no file.
  std::function<bool()> cancelRequested;
  // Milliseconds for the timing log; the steady clock when empty.
  MillisecondClock clock;
};

enum class GenerationStatus { kDone, kCancelled, kEmptyRecording };

struct GenerationResult {
  GenerationStatus status = GenerationStatus::kDone;
  // The title the pages show, after "Sample project" has become the page's file name.
  std::string title;
  std::string id;
  // The five files: sheet, player script, animation script, standalone and self-contained page.
  OutputPaths paths;
  std::string embedTag;
  int capturedFrames = 0;
  int outputFrames = 0;
  int blocks = 0;
  // The tile sheet: its pieces (one, unless it is larger than kSheetPieceSide on a side), the
  // width and height of the largest, their files (the first is paths.sheet) and their bytes.
  int sheetPieces = 0;
  int sheetWidth = 0;
  int sheetHeight = 0;
  std::vector<std::filesystem::path> sheetFiles;
  std::uint64_t sheetBytes = 0;
};

// What a step of the run (as GenerationHooks::stepStarted names it) does, in plain words for a
// progress line: "comparing frames", "compressing the tile sheet" ...
std::string_view StepDescription(std::string_view step);

// Bounds of a block marker around a block: one pixel outside on the top and left, and a few
// pixels beyond its right and bottom edges.
Rect BlockMarkerBounds(const Rect& block);

// Turns the recording into the animation files next to settings.page. Frames whose picture is
// not a PNG, or whose size differs from the first frame's, raise a GenerationError that names
// the frame; files that cannot be written raise a FileError that names the file (one that
// cannot be replaced, such as a read-only file, before any work). The five files are written
// without names and replace the older ones together, once all are complete: a run that fails,
// is cancelled (every stage asks `cancelRequested`, the sheet's encoding included) or is
// killed leaves the previous animation exactly as it was, and an empty recording writes
// nothing. The step timings are added to `log`.
// The frames must not change during the run: a run that goes on while the user can still edit
// (on a worker thread) is given a snapshot of the recording. The hooks are called on the thread
// that runs the generation.
GenerationResult GenerateAnimation(const Recording& recording, const GenerationSettings& settings,
                                   StepLog& log, const GenerationHooks& hooks = {});
GenerationResult GenerateAnimation(const RecordingSnapshot& recording,
                                   const GenerationSettings& settings, StepLog& log,
                                   const GenerationHooks& hooks = {});

}  // namespace tesselink
