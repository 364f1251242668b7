/*
 * Implements the info command, which loads a recording and prints either a short summary or, with
 * --json, one JSON object that holds every frame's fields in recording order. The summary gives
 * the frame count, the first frame's picture size, the summed durations and each non-empty title,
 * numbered from 1 and passed through TerminalSafe.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/commands.hpp"
#include "cli/recording_input.hpp"
#include "cli/terminal_text.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

// A static text: the command keeps a view of it.
const std::string& Usage() {
  static const std::string usage =
      "usage: tesselink-cli info INPUT [--json] [--duration MS]\n\n"
      "Shows the frame count, picture size, total duration and titles of a recording.\n\n"
      "INPUT          a manifest (.json), a folder holding manifest.json, a project folder\n"
      "               (holds Index.ini), a project file (.tln) or a folder of PNG files (name\n"
      "               order)\n"
      "--json         one JSON object with every frame's fields, in recording order\n"
      "--duration MS  " +
      DurationOptionHelp() + "\n";
  return usage;
}

int RunInfo(const ParsedArguments& arguments, CommandContext& context) {
  const std::string input = SingleInput(arguments);
  const LoadedRecording loaded = LoadRecording(input, ReadInputOptions(arguments, context));
  const Recording& recording = loaded.recording;

  if (arguments.Has("--json")) {
    // ordered_json keeps keys in the order they are inserted, so each frame's fields come out in
    // the order listed below.
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const TScreenshot& frame : recording.Frames()) {
      // The size is read from each frame's stored PNG; the cursor picture is reported only as
      // present or absent.
      const PictureSize size = PngSize(frame.Im);
      frames.push_back({{"Width", size.width},
                        {"Height", size.height},
                        {"CurX", frame.CurX},
                        {"CurY", frame.CurY},
                        {"CurType", frame.CurType},
                        {"Down", frame.Down},
                        {"Dur", frame.Dur},
                        {"Title", frame.Title},
                        {"HasCurPic", frame.CurPic.has_value()}});
    }
    // ASCII only, with every control character escaped, so that nothing a title holds can act
    // on a terminal; bytes that are not UTF-8 become U+FFFD.
    context.out << nlohmann::ordered_json{{"frames", frames}}.dump(
                       -1, ' ', true, nlohmann::ordered_json::error_handler_t::replace)
                << "\n";
    return 0;
  }

  std::int64_t total = 0;
  // The durations are summed in 64 bits, so many large frame durations cannot overflow the total.
  for (const TScreenshot& frame : recording.Frames()) total += frame.Dur;
  context.out << "Frames: " << recording.Count() << "\n";
  // An empty recording has no first picture, so the size line is left out.
  if (!recording.Empty()) {
    const PictureSize size = PngSize(recording[0].Im);
    context.out << "Picture size: " << size.width << " x " << size.height << "\n";
  }
  context.out << "Total duration: " << total << " ms\n";
  context.out << "Titles:";
  bool any = false;
  for (std::size_t i = 0; i < recording.Count(); ++i) {
    if (recording[i].Title.empty()) continue;
    context.out << "\n  frame " << (i + 1) << ": " << TerminalSafe(recording[i].Title);
    any = true;
  }
  // With no titles the line reads "Titles: none". Otherwise each title is on its own indented
  // line, and a final newline ends the list.
  context.out << (any ? "\n" : " none\n");
  return 0;
}

}  // namespace

CommandSpec InfoCommand() {
  return {"info",     "show the frames, size, duration and titles of a recording",
          Usage(),    {"--duration"},
          {"--json"}, &RunInfo};
}

}  // namespace tesselink
