/*
 * Implements the generate command, which turns a recording into a web animation: pages, scripts
 * and a tile sheet. The file also defines the --speed, --smoothing and --id readers that the
 * export command shares. RunGenerate reads and checks the settings, loads the recording and checks
 * every output name against the input files. It then creates the page's folder and runs
 * GenerateAnimation under terminal progress hooks. After a successful run it prints a summary and
 * the embed tag; with --open it runs xdg-open on the standalone page and waits for it to finish.
 */
#include "cli/generate_command.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "cli/cli_errors.hpp"
#include "cli/recording_input.hpp"
#include "cli/run_hooks.hpp"
#include "cli/terminal_text.hpp"
#include "generator/generation_pipeline.hpp"
#include "generator/sheet_codecs.hpp"

// Declared here for posix_spawnp, so that the browser opener inherits this process's environment.
extern char** environ;

namespace tesselink {
namespace {

// The sheet formats' command words as the synopsis lists them: "png|webp".
std::string SheetChoices() {
  std::string choices;
  for (const SheetCodec& codec : SheetCodecs()) {
    // Joins each codec's command word with "|", in the order SheetCodecs lists them, so the
    // synopsis follows the codec table.
    choices += (choices.empty() ? "" : "|") + std::string(codec.commandWord);
  }
  return choices;
}

// The defaults and ranges in the text are those the generator uses.
const std::string& Usage() {
  // The text is built once, on the first call; its lists of choices come from SheetChoices,
  // SpeedList and the shared constants.
  static const std::string usage =
      "usage: tesselink-cli generate INPUT -o PAGE.html [--title TEXT] [--speed S]\n"
      "                              [--smoothing N] [--no-chapters] [--id HEX]\n"
      "                              [--sheet " +
      SheetChoices() +
      "] [--effort fast|default|max] [--fast]\n"
      "                              [--threads N] [--duration MS] [--open] [--quiet]\n\n"
      "Turns a recording into a web animation: PAGE.html (loads the files next to it),\n"
      "PAGE-AllInOnePage.html (needs no other file), PAGE.js, PAGE.png (or PAGE.webp) and\n"
      "tesselink.js.\n\n"
      "INPUT          a manifest (.json), a folder holding manifest.json, a project folder (holds\n"
      "               Index.ini), a project file (.tln) or a folder of PNG files (name order)\n"
      "-o, --output   the page to write; missing folders are created\n"
      "--title TEXT   the animation title (default \"" +
      std::string(kDefaultAnimationTitle) +
      "\", which becomes the page's\n"
      "               file name)\n"
      "--speed S      overall speed: " +
      SpeedList() + "\n               (default " + std::string(kDefaultSpeedText) +
      ")\n"
      "--smoothing N  cursor smoothing, 0 (off) to " +
      std::to_string(kMaxSmoothing) + " (default " + std::to_string(kDefaultSmoothing) +
      ")\n"
      "--no-chapters  no chapter buttons for the picture titles\n"
      "--id HEX       use this animation id instead of one from the clock (reproducible files)\n"
      "--sheet KIND   the tile sheet: png (plays in every browser; default) or webp (lossless,\n"
      "               smaller; plays in current browsers)\n"
      "--effort E     how hard the tile sheet is compressed: fast, default or max (the smallest\n"
      "               file, several times slower)\n"
      "--fast         the same as --effort fast\n"
      "--threads N    threads to use (default: one per core); the files are the same either way\n"
      "--duration MS  " +
      DurationOptionHelp() +
      "\n"
      "--open         open the standalone page in the default browser\n"
      "--quiet        print nothing but errors\n";
  return usage;
}

void OpenInBrowser(const std::filesystem::path& page) {
  const std::string program = "xdg-open";
  const std::string argument = page.string();
  // posix_spawnp takes non-const char pointers, hence the casts. The list must end with a null
  // pointer, which marks the end of the arguments.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(argument.c_str()), nullptr};
  pid_t child = 0;
  // The p variant looks up xdg-open on PATH. It returns the error number instead of setting errno,
  // which is why rc is what goes to strerror.
  const int rc = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    throw std::runtime_error("Cannot open " + argument +
                             " in the browser: xdg-open: " + std::strerror(rc));
  }
  int status = 0;
  // Waits for xdg-open to finish, trying again when a signal interrupts the wait; any other
  // failure to wait is reported.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      throw std::runtime_error("Cannot open " + argument + ": " + std::strerror(errno));
  }
  // A non-zero exit counts as failure, and so does a child ended by a signal. Such a child has no
  // exit status, so the message shows -1 for it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("Cannot open " + argument +
                             " in the browser: xdg-open failed (exit status " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
  }
}

GenerationSettings ReadSettings(const ParsedArguments& arguments, const CommandContext& context) {
  GenerationSettings settings;
  settings.page = OutputPath(arguments);
  settings.applicationTitle = context.applicationTitle;
  if (const auto title = arguments.Value("--title")) settings.title = *title;
  if (const auto speed = SpeedOption(arguments)) settings.speedText = *speed;
  if (const auto smoothing = SmoothingOption(arguments)) settings.smoothing = *smoothing;
  // The id is checked and normalised here, so a bad --id fails before any input is read.
  if (const auto id = arguments.Value("--id")) settings.fixedId = NormalisedAnimationId(*id);
  settings.chapterButtons = !arguments.Has("--no-chapters");
  // --fast alone selects fast compression; without it the starting point is kBest, the same level
  // that --effort default names.
  settings.sheetCompression =
      arguments.Has("--fast") ? SheetCompression::kFast : SheetCompression::kBest;
  if (const auto effort = arguments.Value("--effort")) {
    if (*effort == "fast") {
      settings.sheetCompression = SheetCompression::kFast;
    } else if (*effort == "default") {
      settings.sheetCompression = SheetCompression::kBest;
    } else if (*effort == "max") {
      settings.sheetCompression = SheetCompression::kMax;
    } else {
      throw UsageError("--effort must be fast, default or max, not \"" + *effort + "\"");
    }
    // --fast together with --effort fast is allowed, since they agree. Any other effort given with
    // --fast is refused rather than letting one option win.
    if (arguments.Has("--fast") && *effort != "fast")
      throw UsageError("--fast and --effort " + *effort + " contradict each other");
  }
  if (const auto sheet = arguments.Value("--sheet")) {
    // FindSheetCodec gives a null codec for an unknown word. Without --sheet, sheetCodec keeps the
    // GenerationSettings default, which the output names are later derived from.
    settings.sheetCodec = FindSheetCodec(*sheet);
    if (!settings.sheetCodec) {
      throw UsageError("--sheet must be " + CommandWordsOfSheetCodecs() + ", not \"" + *sheet +
                       "\"");
    }
  }
  if (const auto threads = arguments.Value("--threads")) {
    settings.threads = IntegerOption("--threads", *threads, 1, 256);
  }
  return settings;
}

int RunGenerate(const ParsedArguments& arguments, CommandContext& context) {
  const std::string input = SingleInput(arguments);
  GenerationSettings settings = ReadSettings(arguments, context);
  const bool quiet = arguments.Has("--quiet");
  InputOptions inputOptions = ReadInputOptions(arguments, context);
  if (quiet) inputOptions.progressOut = nullptr;

  // A page that cannot be one fails before the recording is read or a folder made.
  CheckGenerationSettings(settings);
  LoadedRecording loaded = LoadRecording(input, inputOptions);
  if (loaded.recording.Empty()) throw InputError(input + ": the recording has no frames");
  settings.frameNames = loaded.frameNames;
  // Derives the sheet, both scripts and both pages from the page path and the codec's extension.
  // Each one is refused if it is an input file, before any folder is made.
  const OutputPaths outputs = DeriveOutputPaths(settings.page, settings.sheetCodec->extension);
  for (const auto& output : {outputs.sheet, outputs.playerScript, outputs.animationScript,
                             outputs.standalonePage, outputs.selfContainedPage}) {
    loaded.inputs.CheckNotAnInput(output);
  }
  // The pieces of a large sheet are named once the layout tells how many there are.
  settings.checkOutput = [&loaded](const std::filesystem::path& output) {
    loaded.inputs.CheckNotAnInput(output);
  };
  CreateFolderOf(settings.page);

  // Every stage checks for a stop, the sheet's encoding included; a stopped run writes no
  // file, since the outputs have no names until all are complete.
  TerminalRunHooks run(context, "Generating", quiet, &StepDescription);
  StepLog log;
  const GenerationResult result = GenerateAnimation(loaded.recording, settings, log, run.Hooks());
  run.EndProgress();
  if (result.status == GenerationStatus::kCancelled) {
    context.err << "tesselink-cli generate: interrupted; no file was written\n";
    return 130;
  }

  if (!quiet) {
    const OutputPaths& paths = result.paths;
    context.out << "Animation \"" << TerminalSafe(result.title) << "\": "
                << CountOf(static_cast<std::uint64_t>(result.outputFrames), "output frame")
                << " from "
                << CountOf(static_cast<std::uint64_t>(result.capturedFrames), "captured frame")
                << ", " << CountOf(static_cast<std::uint64_t>(result.blocks), "block")
                << ", tile sheet ";
    // When the sheet is split, the size printed is the most any piece may have, not the size of
    // the whole sheet.
    if (result.sheetPieces > 1) {
      context.out << "in " << result.sheetPieces << " pieces of at most ";
    }
    context.out << result.sheetWidth << " x " << result.sheetHeight << " (" << result.sheetBytes
                << " bytes)\n"
                << "Wrote:\n"
                << "  " << TerminalSafe(paths.standalonePage.string()) << "\n"
                << "  " << TerminalSafe(paths.selfContainedPage.string()) << "\n"
                << "  " << TerminalSafe(paths.animationScript.string()) << "\n";
    // One line per sheet file, so a split sheet lists each of its pieces.
    for (const std::filesystem::path& piece : result.sheetFiles) {
      context.out << "  " << TerminalSafe(piece.string()) << "\n";
    }
    context.out << "  " << TerminalSafe(paths.playerScript.string()) << "\n"
                << "Embed tag:\n  " << result.embedTag << "\n";
  }
  // --open runs only after every file is written and the summary printed; if opening fails, the
  // exception comes after the files already exist.
  if (arguments.Has("--open")) OpenInBrowser(result.paths.standalonePage);
  return 0;
}

}  // namespace

std::string SpeedList() {
  std::string list;
  // Joins the speed texts with single spaces, in SpeedTexts order; the usage text and the --speed
  // error message both use the result.
  for (const std::string& speed : SpeedTexts()) list += (list.empty() ? "" : " ") + speed;
  return list;
}

std::optional<std::string> SpeedOption(const ParsedArguments& arguments) {
  const auto speed = arguments.Value("--speed");
  if (!speed) return std::nullopt;
  const auto& speeds = SpeedTexts();
  // The value is compared as text, exactly as typed, so it must be spelt the way the list spells
  // it.
  if (std::find(speeds.begin(), speeds.end(), *speed) == speeds.end()) {
    throw UsageError("--speed must be one of " + SpeedList() + ", not \"" + *speed + "\"");
  }
  return *speed;
}

std::optional<int> SmoothingOption(const ParsedArguments& arguments) {
  const auto smoothing = arguments.Value("--smoothing");
  if (!smoothing) return std::nullopt;
  // When the option is absent, the result is nullopt so the caller keeps its own default; when
  // present, the value must be from 0 to kMaxSmoothing.
  return IntegerOption("--smoothing", *smoothing, 0, kMaxSmoothing);
}

std::string NormalisedAnimationId(std::string_view text) {
  // The empty string is refused, as is any character that is not a hexadecimal digit in either
  // case.
  const bool hex = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!hex) throw UsageError("--id must be hexadecimal digits, not \"" + std::string(text) + "\"");
  // Strips leading zeros. For an all-zero id, find_first_not_of gives npos; min clamps that to the
  // size, substr then gives an empty string, and the next line turns it into "0". For example,
  // "00aF3" becomes "aF3".
  std::string id(text.substr(std::min(text.find_first_not_of('0'), text.size())));
  if (id.empty()) id = "0";
  // The length is checked after the zeros are stripped, so an id longer than 16 characters is
  // accepted when its extra characters are leading zeros.
  if (id.size() > 16) throw UsageError("--id has more than 16 hexadecimal digits");
  // Upper case makes the same id typed in either case give the same files: "aF3" becomes "AF3".
  std::transform(id.begin(), id.end(), id.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return id;
}

// Registers generate with its value options and its flags; --effort and --fast are both listed,
// and ReadSettings settles how they combine.
CommandSpec GenerateCommand() {
  return {"generate",
          "turn a recording into a web animation (pages, script and tile sheet)",
          Usage(),
          {"--output", "--title", "--speed", "--smoothing", "--id", "--duration", "--sheet",
           "--effort", "--threads"},
          {"--no-chapters", "--fast", "--open", "--quiet"},
          &RunGenerate};
}

}  // namespace tesselink
