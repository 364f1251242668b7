/*
 * Holds the window's command-line texts and reads its arguments. AnsweredWithoutWindow scans the
 * raw argv for help or version before any toolkit starts. ProjectToOpen then reads what the
 * toolkit has left, allowing a leading "-demo" and at most one project path. WindowManualPage
 * builds tesselink(1) from the same usage text plus the description, environment and files texts,
 * each read by ParseHelpText, so --help and the manual page cannot drift apart.
 */
#include "editor/window_command_line.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "manual/program_version.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kProgramName = "tesselink";

// WindowManualPage splits this text at its first table. The blocks before the table become the
// manual's Description. The table and everything after it become Options, including the closing
// toolkit paragraph. A new option therefore belongs in the table.
constexpr std::string_view kUsage =
    "usage: tesselink [-demo] [TOOLKIT-OPTIONS] [PROJECT.tln]\n"
    "       tesselink --help | --version\n"
    "\n"
    "Opens the Tesselink window: record the screen with the mouse cursor kept as data, edit the\n"
    "frames, save them as a project (.tln) and generate a lightweight web animation.\n"
    "\n"
    "-demo       as the first argument only, for recording demos of the program itself: the\n"
    "            capture countdown shows at the window's corner, and the window keeps its place\n"
    "            while the frames are laid out\n"
    "PROJECT.tln a project to open, as the Open button does\n"
    "-h, --help  show this help\n"
    "--version   show the version\n"
    "\n"
    "The window also takes the options of the Qt toolkit, such as -platform NAME and -display\n"
    "DISPLAY.\n";

// What only the manual page says.
constexpr std::string_view kDescription =
    "The window has three pages, chosen on its top bar. Capture sets up a recording (the active\n"
    "window or the whole desktop, a frame every few milliseconds or one per press of a hotkey)\n"
    "and starts it; the start/stop hotkey stops it from any window (Escape by default, which\n"
    "stays with the other programs until a capture starts; a function key, Pause or Print\n"
    "also starts one). Edit shows the frames with their cursor, which can be moved, changed,\n"
    "hidden or marked as clicked; frames can be deleted, duplicated, retimed, titled (a title\n"
    "becomes a chapter button) and edited in another picture editor, and every edit can be\n"
    "undone. Generate writes the web animation (a page, a page that needs no other file, the\n"
    "animation script, the tile sheet in PNG or WebP and the player script) or exports the\n"
    "recording as one GIF, MP4, WebM, animated WebP or APNG file.\n"
    "\n"
    "Recordings are saved as project files (.tln) and opened again with the buttons at the left\n"
    "of the top bar or by naming one on the command line; tesselink-cli(1) reads the same files.\n"
    "Capture works in X11 sessions, and in Wayland sessions through the desktop's screen-sharing\n"
    "portal, which asks once what may be recorded.\n";

// Shown only in the manual's Environment section, never by --help.
constexpr std::string_view kEnvironment =
    "DISPLAY          the X11 display to show the window on and to record\n"
    "WAYLAND_DISPLAY  the Wayland session to show the window in and to record\n"
    "XDG_CONFIG_HOME  where the remembered choices are kept (else ~/.config)\n"
    "XDG_STATE_HOME   where a recording is kept while it is made (else ~/.local/state)\n"
    "XDG_RUNTIME_DIR  where the scratch folder is made (else TMPDIR, else /tmp)\n"
    "QT_QPA_PLATFORM  the toolkit's platform: xcb (X11) or wayland\n";

// Shown only in the manual's Files section, never by --help.
constexpr std::string_view kFiles =
    "$XDG_CONFIG_HOME/tesselink/tesselink.ini\n"
    "    the choices of the Capture and Generate pages and the folders last used, per kind of\n"
    "    file\n"
    "$XDG_STATE_HOME/tesselink/recordings/\n"
    "    each recording as it is made, until it is saved; one that a killed run left is\n"
    "    offered the next time the window opens\n"
    "$XDG_RUNTIME_DIR/tesselink-XXXXXX/\n"
    "    the scratch folder of one run (pictures handed to another editor), made private and\n"
    "    removed when the window closes; one left by a run that was killed is removed by the\n"
    "    next\n";

}  // namespace

std::string_view WindowUsage() {
  return kUsage;
}

bool AnsweredWithoutWindow(int argc, const char* const* argv, std::ostream& out) {
  // Starts at 1 to skip the program's name. The first matching word wins, so "--version --help"
  // prints only the version.
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty word, which matches neither switch.
    const std::string_view word = argv[i] ? argv[i] : "";
    if (word == "--help" || word == "-h") {
      out << kUsage;
      return true;
    }
    if (word == "--version") {
      out << kProgramName << " " << kProgramVersion << "\n";
      return true;
    }
  }
  return false;
}

std::optional<std::filesystem::path> ProjectToOpen(const std::vector<std::string>& arguments) {
  std::optional<std::filesystem::path> project;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // "-demo" is skipped only at index 0. Elsewhere it fails as an unknown option: {"a.tln",
    // "-demo"} throws, while {"-demo", "a.tln"} yields a.tln.
    if (i == 0 && word == "-demo") continue;
    // A lone "-" has size 1 and so is taken as a file name, not an option.
    if (word.size() > 1 && word[0] == '-') {
      throw WindowUsageError("unknown option " + word + " (tesselink --help lists them)");
    }
    // Checked before emptiness, so {"a.tln", ""} reports a second project rather than an empty
    // name.
    if (project) throw WindowUsageError("one project at a time, not " + word + " as well");
    if (word.empty()) throw WindowUsageError("an empty project name");
    // Resolved against the working folder at the time of the call.
    project = std::filesystem::absolute(word);
  }
  return project;
}

ManualPage WindowManualPage(const std::string& releaseDate) {
  // The usage's opening paragraph leads the description; from its options table on, it is the
  // OPTIONS section.
  const HelpText usage = ParseHelpText(kUsage);
  // With no table, this is end(): Description takes every block and Options is empty.
  const auto options = std::find_if(usage.blocks.begin(), usage.blocks.end(), [](const auto& b) {
    return b.kind == HelpBlock::Kind::kTable;
  });
  std::vector<HelpBlock> description(usage.blocks.begin(), options);
  // The description text follows the usage's opening paragraph.
  for (HelpBlock& block : ParseHelpText(kDescription).blocks) description.push_back(block);
  ManualPage page;
  page.name = kProgramName;
  page.summary = "record the screen and turn it into a lightweight web animation";
  page.source = "Tesselink " + std::string(kProgramVersion);
  page.date = releaseDate;
  // The synopses come from the usage's own synopsis lines, so the manual shows the same two forms
  // as --help.
  page.synopses = usage.synopses;
  page.sections = {
      ManualPart::Of("Description", std::move(description)),
      ManualPart::Of("Options", {options, usage.blocks.end()}),
      ManualPart::Of("Environment", ParseHelpText(kEnvironment).blocks),
      ManualPart::Of("Files", ParseHelpText(kFiles).blocks),
      ManualPart::Of("See also", {HelpBlock::Paragraph("tesselink-cli(1), xdg-open(1)")}),
  };
  return page;
}

}  // namespace tesselink
