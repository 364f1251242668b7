/*
 * Implements the export command, which writes a recording as one GIF, MP4, WebM, animated WebP or
 * APNG file, with the format chosen by the output's extension. RunExport reads the command line
 * into ExportSettings, loads the recording and hands its frames to ExportAnimation, with progress
 * and stopping handled by TerminalRunHooks. The checks run cheapest first: the settings are
 * checked before the recording is read, and the format's limits before the output folder is
 * created. A stopped run writes nothing, prints to the error stream and returns 130. The usage
 * text is built once, from the format table and the shared option limits.
 */
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/generate_command.hpp"
#include "cli/recording_input.hpp"
#include "cli/run_hooks.hpp"
#include "cli/terminal_text.hpp"
#include "generator/export_pipeline.hpp"

namespace tesselink {
namespace {

// The file formats and what their quality means, from the format table.
std::string FormatLines() {
  std::string lines;
  for (const OutputFormat& format : OutputFormats()) {
    // The web animation is also in the format table, but the generate command writes it, so it is
    // left out of this list.
    if (format.IsWebAnimation()) continue;
    std::string extensions;
    for (const std::string_view e : format.extensions)
      extensions += (extensions.empty() ? "" : " ") + std::string(e);
    // Each format takes two lines. The first has its extensions, padded to 13 columns with at
    // least one space, and then the caption. The second is indented 15 spaces and gives the
    // default quality and what it means. For example, ".gif" (4 characters) gets 13 - 4 = 9 spaces
    // of padding.
    lines +=
        "  " + extensions + std::string(std::max<std::size_t>(1, 13 - extensions.size()), ' ') +
        std::string(format.caption) + "\n" + std::string(15, ' ') + "quality " +
        std::to_string(format.defaultQuality) + ": " + std::string(format.qualityMeaning) + "\n";
  }
  return lines;
}

const std::string& Usage() {
  // The text is built on the first call and then kept for the life of the program; only its listed
  // values come from the format table and the option constants.
  static const std::string usage =
      "usage: tesselink-cli export INPUT -o OUT.gif|.mp4|.webm|.webp|.apng [--speed S]\n"
      "                            [--smoothing N] [--quality Q] [--scale 1/N] [--fps-cap N]\n"
      "                            [--threads N] [--duration MS] [--quiet]\n\n"
      "Writes a recording as one GIF, MP4, WebM, animated WebP or APNG file, for the places\n"
      "that take an image or a video but no web page: the frames as the web animation shows\n"
      "them (cursor, clicks, smoothing, speed and pauses), each for its own time.\n\n"
      "INPUT          as for generate: a manifest, a folder, a project folder or file (.tln)\n"
      "-o, --output   the file to write; its extension chooses the format:\n" +
      FormatLines() + "--speed S      overall speed: " + SpeedList() + " (default " +
      std::string(kDefaultSpeedText) +
      ")\n"
      "--smoothing N  cursor smoothing, 0 (off) to " +
      std::to_string(kMaxSmoothing) + " (default " + std::to_string(kDefaultSmoothing) +
      ")\n"
      "--quality Q    1 to 100 (default and meaning by format, above)\n"
      "--scale 1/N    shrink the pictures to 1/2, 1/3 ... 1/" +
      std::to_string(kMaxScaleDivisor) +
      " of their size (default 1: as recorded)\n"
      "--fps-cap N    at most N pictures a second, 1 to " +
      std::to_string(kMaxFpsCap) +
      " (default: each as recorded)\n"
      "--threads N    threads the encoder may use (default: one per core)\n"
      "--duration MS  " +
      DurationOptionHelp() +
      "\n"
      "--quiet        print nothing but errors\n";
  return usage;
}

int ScaleOption(const std::string& text) {
  if (text == "1") return 1;
  const std::string prefix = "1/";
  // Only "1", or "1/" followed by one or two digits, is accepted. The two-digit cap keeps
  // std::stoi from overflowing on long input. "1/03" gives 3, while "1/0", "1/" and "2/3" all
  // reach the UsageError.
  if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size()) {
    const std::string divisor = text.substr(prefix.size());
    if (std::all_of(divisor.begin(), divisor.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        divisor.size() <= 2) {
      const int n = std::stoi(divisor);
      if (n >= 1 && n <= kMaxScaleDivisor) return n;
    }
  }
  throw UsageError("--scale must be 1 or 1/2 to 1/" + std::to_string(kMaxScaleDivisor) +
                   ", not \"" + text + "\"");
}

ExportSettings ReadSettings(const ParsedArguments& arguments) {
  ExportSettings settings;
  settings.output = OutputPath(arguments);
  // FormatOfFile gives null for an unknown extension. An extension that names the web animation is
  // refused as well, with a pointer to the generate command, so the exporter only ever sees a
  // format it can write.
  if (FormatOfFile(settings.output) == nullptr || FormatOfFile(settings.output)->IsWebAnimation()) {
    const bool page = FormatOfFile(settings.output) != nullptr;
    throw UsageError("the output must end with " + FileExtensionList() + ", not \"" +
                     settings.output.filename().string() + "\"" +
                     (page ? " (tesselink-cli generate writes the web animation)" : ""));
  }
  // Options that are not given keep the defaults that ExportSettings starts with.
  if (const auto speed = SpeedOption(arguments)) settings.speedText = *speed;
  if (const auto smoothing = SmoothingOption(arguments)) settings.smoothing = *smoothing;
  if (const auto quality = arguments.Value("--quality"))
    settings.quality = IntegerOption("--quality", *quality, 1, 100);
  if (const auto scale = arguments.Value("--scale")) settings.scaleDivisor = ScaleOption(*scale);
  if (const auto fps = arguments.Value("--fps-cap"))
    settings.fpsCap = IntegerOption("--fps-cap", *fps, 1, kMaxFpsCap);
  if (const auto threads = arguments.Value("--threads"))
    settings.threads = IntegerOption("--threads", *threads, 1, 256);
  return settings;
}

// Rounds milliseconds to the nearest tenth of a second and prints one decimal. 1234 ms gives (1234
// + 50) / 100 = 12, printed "1.2 s". 95 ms gives 1, a single digit, printed "0.1 s". 40 ms gives
// "0.0 s".
std::string Seconds(std::int64_t ms) {
  const std::string tenths = std::to_string((ms + 50) / 100);
  return (tenths.size() > 1 ? tenths.substr(0, tenths.size() - 1) : "0") + "." + tenths.back() +
         " s";
}

int RunExport(const ParsedArguments& arguments, CommandContext& context) {
  const std::string input = SingleInput(arguments);
  ExportSettings settings = ReadSettings(arguments);
  const bool quiet = arguments.Has("--quiet");
  InputOptions inputOptions = ReadInputOptions(arguments, context);
  // With --quiet, loading gets no progress stream, so only errors reach the terminal.
  if (quiet) inputOptions.progressOut = nullptr;

  // An output that cannot be one fails before the recording is read or a folder made.
  CheckExportSettings(settings);
  LoadedRecording loaded = LoadRecording(input, inputOptions);
  if (loaded.recording.Empty()) throw InputError(input + ": the recording has no frames");
  settings.frameNames = loaded.frameNames;
  // Refuses an output path that is one of the files the recording was read from, so an export
  // cannot overwrite its own input.
  loaded.inputs.CheckNotAnInput(settings.output);
  // A recording the format cannot hold is said before any folder is made or frame rendered.
  CheckExportLimits(loaded.recording.Frames(), settings);
  CreateFolderOf(settings.output);

  TerminalRunHooks run(context, "Exporting", quiet);
  const ExportResult result = ExportAnimation(loaded.recording.Frames(), settings, run.Hooks());
  // Progress is ended before either the interruption message or the summary is printed, so neither
  // is mixed with the progress display.
  run.EndProgress();
  if (result.status == GenerationStatus::kCancelled) {
    context.err << "tesselink-cli export: interrupted; no file was written\n";
    return 130;
  }
  if (!quiet) {
    // The summary gives the format name, the frames written and captured, the picture size, the
    // duration rounded by Seconds and the byte count. The path passes through TerminalSafe before
    // it is printed.
    context.out << result.format->name << ": "
                << CountOf(static_cast<std::uint64_t>(result.frames), "frame") << " from "
                << CountOf(static_cast<std::uint64_t>(result.capturedFrames), "captured frame")
                << ", " << result.width << " x " << result.height << ", "
                << Seconds(result.durationMs) << ", " << result.bytes << " bytes\nWrote:\n  "
                << TerminalSafe(result.output.string()) << "\n";
  }
  return 0;
}

}  // namespace

// Registers the command by its name, one-line summary, usage text, the options that take a value,
// the flags that take none, and the function that runs it.
CommandSpec ExportCommand() {
  return {"export",
          "write a recording as a GIF, MP4, WebM, animated WebP or APNG file",
          Usage(),
          {"--output", "--speed", "--smoothing", "--quality", "--scale", "--fps-cap", "--threads",
           "--duration"},
          {"--quiet"},
          &RunExport};
}

}  // namespace tesselink
