#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "generator/animation_encoder.hpp"

namespace tesselink {

// What a recording can become: the web animation (pages, script and tile sheet, made by
// GenerateAnimation) or one file of a common format (made by ExportAnimation), for the places
// that take an image or a video but no page: a README, a chat, a slide, a mail. The Generate
// page lists the rows in this order, the web animation first; the command line finds a file's
// format by its extension. A new format is a new encoder file and a row.
struct OutputFormat {
  // The format's name in messages ("GIF", "MP4").
  std::string_view name{};
  // The Generate page's list entry ("GIF", "MP4 video (H.264)").
  std::string_view caption{};
  // The file name extensions it is written with, the usual one first (".gif").
  std::vector<std::string_view> extensions{};
  // The save dialog's filter ("GIF animation (*.gif)").
  std::string_view fileFilter{};
  // Empty for the web animation, which has its own pipeline.
  EncoderFactory makeEncoder = nullptr;
  // The quality (1 to 100) when none is chosen, and what it means for this format.
  int defaultQuality = 100;
  std::string_view qualityMeaning{};
  // The shortest time a picture may stay: shorter ones give their time to the next picture.
  int minimumFrameMs = 1;
  // The format's limits; 0 means none. Checked before any work.
  int largestSide = 0;
  std::int64_t maxPixels = 0;
  std::int64_t maxFrames = 0;
  std::int64_t maxDurationMs = 0;
  // Videos are encoded at even sizes (see EvenSide).
  bool evenSides = false;

  bool IsWebAnimation() const { return makeEncoder == nullptr; }
};

// Every format, the web animation first (the default).
std::span<const OutputFormat> OutputFormats();
const OutputFormat& WebAnimationFormat();

// The format a file name asks for by its extension (compared without regard to case), or
// nullptr when none has it.
const OutputFormat* FormatOfFile(const std::filesystem::path& file);

// The extensions of the file formats, for messages: ".gif, .mp4, .webm, .webp, .apng or .png".
std::string FileExtensionList();

}  // namespace tesselink
