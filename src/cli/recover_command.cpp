// tesselink-cli recover: lists, writes out or discards the recordings that a crash, a kill or a
// power cut interrupted, in the window or in "record". They wait in the spool folder, on disk,
// until one of these happens.

#include <ostream>

#include "cli/cli_errors.hpp"
#include "cli/commands.hpp"
#include "cli/manifest.hpp"
#include "cli/terminal_progress.hpp"
#include "cli/terminal_text.hpp"
#include "project/project_file.hpp"
#include "spool/disk_space.hpp"
#include "spool/recording_texts.hpp"
#include "spool/spool_lease.hpp"
#include "spool/spool_recovery.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kUsage =
    "usage: tesselink-cli recover --list\n"
    "       tesselink-cli recover ID -o OUT\n"
    "       tesselink-cli recover ID --discard\n\n"
    "A recording that was interrupted (a crash, a kill, a power cut) while the window or\n"
    "'tesselink-cli record' took it stays on disk until it is recovered or discarded, in\n"
    "$XDG_STATE_HOME/tesselink/recordings (~/.local/state/tesselink/recordings).\n\n"
    "--list        the interrupted recordings: id, frames, length, start, size on disk\n"
    "-o, --output  writes recording ID as a project file (OUT ending with .tln) or a manifest\n"
    "              folder, then removes it\n"
    "--discard     removes recording ID without writing it\n";

// Prints one line per interrupted recording in the spool folder. A damaged one shows only its
// damage text, without figures. An empty spool is reported as a message and still returns 0.
int List(CommandContext& context) {
  const std::filesystem::path folder = SpoolFolder();
  const std::vector<InterruptedRecording> recordings = FindInterruptedRecordings(folder);
  if (recordings.empty()) {
    // Folder paths and damage texts pass through TerminalSafe before being written to the
    // terminal.
    context.out << "No interrupted recording in " << TerminalSafe(folder.string()) << "\n";
    return 0;
  }
  for (const InterruptedRecording& recording : recordings) {
    context.out << recording.id << "  ";
    if (!recording.damage.empty()) {
      context.out << "damaged: " << TerminalSafe(recording.damage) << "\n";
      continue;
    }
    // Only a count of exactly 1 takes the singular "frame".
    context.out << recording.frames << (recording.frames == 1 ? " frame  " : " frames  ")
                << LengthText(recording.milliseconds) << "  "
                << StartTimeText(recording.startedUnixMilliseconds) << "  "
                << ByteCountText(recording.diskBytes) << "\n";
  }
  return 0;
}

// framesLeftOut takes precedence over incompleteEnd, so only one note is ever added. For example,
// 3 gives "; 3 frames at the end did not reach the disk whole and are left out". With neither set,
// nothing is appended.
std::string LeftOutNote(const RecoveredRecording& recovered) {
  if (recovered.framesLeftOut > 0) {
    return "; " + std::to_string(recovered.framesLeftOut) +
           " frames at the end did not reach the disk whole and are left out";
  }
  if (recovered.incompleteEnd) {
    return "; the frame being written when it was interrupted is left out";
  }
  return "";
}

// Every argument check comes before any access to the spool, so a usage mistake leaves the
// recordings untouched.
int RunRecover(const ParsedArguments& arguments, CommandContext& context) {
  const bool list = arguments.Has("--list");
  const bool discard = arguments.Has("--discard");
  // When both spellings are given, the value of -o wins.
  const auto output = arguments.Value("-o") ? arguments.Value("-o") : arguments.Value("--output");
  if (list) {
    // --list must come alone; combining it with an id, an output or --discard is a usage error.
    if (!arguments.Positional().empty() || discard || output) {
      throw UsageError("--list takes no recording, output or --discard");
    }
    return List(context);
  }
  const auto& positional = arguments.Positional();
  if (positional.empty()) throw UsageError("the recording's ID (or --list) is missing");
  if (positional.size() > 1) throw UsageError("unexpected argument \"" + positional[1] + "\"");
  const std::string& id = positional[0];
  // Equal flags mean both were given or neither was; exactly one of -o and --discard must be
  // present.
  if (discard == output.has_value()) throw UsageError("give either -o OUT or --discard");
  if (output && output->empty()) throw UsageError("the output (-o PATH) is missing");
  // The id is validated before SpoolFolder and the id are used together to reach a recording.
  if (!IsSpoolId(id)) {
    throw InputError("\"" + id +
                     "\" is not the id of a recording; 'tesselink-cli recover --list' shows them");
  }

  if (discard) {
    // Whatever it holds, a damaged recording included.
    SpoolLease::TakeOver(SpoolFolder(), id).Remove();
    context.out << "Discarded the recording " << id << "\n";
    return 0;
  }
  // Gives the recording rebuilt from the spool, the lease that owns its files, its start time and
  // what was left out of it.
  RecoveredRecording recovered = RecoverRecording(SpoolFolder(), id);
  const Recording& recording = recovered.recording;
  // A recording with no frame is removed and then reported as an error, so nothing is written to
  // the output.
  if (recording.Empty()) {
    recovered.lease.Remove();
    throw InputError("The recording " + id + " holds no frame; it was removed");
  }
  // The output kind is chosen by extension, as for RecordingOutput. Progress is drawn only when
  // stderr is a terminal.
  if (HasProjectFileExtension(*output)) {
    CreateFolderOf(*output);
    TerminalProgress compressing(context.errIsTerminal ? &context.err : nullptr, "Compressing");
    SaveProjectFile(recording, *output, compressing.Callback());
  } else {
    WriteManifestFolder(recording, *output);
  }
  // Only now that the frames are safe elsewhere.
  recovered.lease.Remove();
  // The length is the sum of the frame durations in milliseconds; int64 keeps long recordings from
  // overflowing.
  std::int64_t milliseconds = 0;
  for (const TScreenshot& frame : recording.Frames()) milliseconds += frame.Dur;
  context.out << "Recovered " << recording.Count() << " frames (" << LengthText(milliseconds)
              << ") of " << StartTimeText(recovered.startedUnixMilliseconds) << " to "
              << TerminalSafe(*output) << LeftOutNote(recovered) << "\n";
  return 0;
}

}  // namespace

// Registers "recover" with its summary and usage text, "--output" next to "-o", the two flags
// --list and --discard, and RunRecover as the handler.
CommandSpec RecoverCommand() {
  return {"recover",
          "list, write out or discard interrupted recordings",
          kUsage,
          {"--output"},
          {"--list", "--discard"},
          &RunRecover};
}

}  // namespace tesselink
