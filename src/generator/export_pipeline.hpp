#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "generator/generation_pipeline.hpp"
#include "generator/output_formats.hpp"
#include "model/recording.hpp"

namespace tesselink {

struct ExportSettings {
  // The file to write; its extension chooses the format (FormatOfFile).
  std::filesystem::path output;
  // As for the web animation: one of SpeedTexts(), and smoothing 0 to kMaxSmoothing.
  std::string speedText = std::string(kDefaultSpeedText);
  int smoothing = kDefaultSmoothing;
  // 1 to 100; the format's default when none is chosen (see its row).
  std::optional<int> quality;
  // Pictures shrunk to 1 / scaleDivisor of their size, 1 to kMaxScaleDivisor.
  int scaleDivisor = 1;
  // At most this many pictures a second (shorter ones give their time to the next); 0: no cap.
  int fpsCap = 0;
  // Threads the encoder may use; 0 means one per core.
  int threads = 0;
  // Optional names of the frames (their files), added to messages about a frame.
  std::vector<std::string> frameNames;
};

inline constexpr int kMaxScaleDivisor = 8;
inline constexpr int kMaxFpsCap = 120;

struct ExportResult {
  GenerationStatus status = GenerationStatus::kDone;
  const OutputFormat* format = nullptr;
  std::filesystem::path output;
  int capturedFrames = 0;
  // Pictures the file holds, each with its own time.
  int frames = 0;
  // The pictures' size in the file.
  int width = 0;
  int height = 0;
  std::int64_t durationMs = 0;
  std::uint64_t bytes = 0;
};

// The format of settings.output, checked with the other settings: a GenerationError names the
// setting and what is allowed (an unknown extension lists the known ones; the web animation is
// GenerateAnimation's).
const OutputFormat& CheckExportSettings(const ExportSettings& settings);

// Raises a GenerationError when the recording exported with these settings is beyond what the
// format can hold (its size, its number of frames, its length); it tells the limit and the
// recording's figure. Reads only the frames' data and the first picture's PNG header.
void CheckExportLimits(std::span<const TScreenshot> frames, const ExportSettings& settings);

// Writes the recording as one file of the format its name asks for, rendered as the web
// animation shows it (see RenderFrames). Settings and limits are checked, and the file opened
// (see PendingFile), before any work; the file gets its name only once it is complete, so a
// run that fails, is cancelled (`cancelRequested` is asked after every captured frame and
// during the encoding) or is killed leaves an older file of that name as it was. Frames that
// cannot be decoded raise a GenerationError that names the frame, encoders an EncoderError,
// files a FileError. An empty recording writes nothing. The frames must not change during
// the run (see GenerateAnimation); hooks are called on the running thread: the progress is in
// captured frames (counted twice when the format plans over the whole recording first, as a
// GIF does), and a rendered picture is shown for each captured frame.
ExportResult ExportAnimation(std::span<const TScreenshot> frames, const ExportSettings& settings,
                             const GenerationHooks& hooks = {});

}  // namespace tesselink
