#include "editor/window_command_line.hpp"

#include <algorithm>
#include <ostream>

#include "manual/program_version.hpp"

namespace tesselink {
namespace {

constexpr std::string_view kProgramName = "tesselink";

constexpr std::string_view kUsage =
    "usage: tesselink [-demo] [TOOLKIT-OPTIONS]\n"
    "       tesselink --help | --version\n"
    "\n"
    "Opens the Tesselink window: record the screen with the mouse cursor kept as data, edit the\n"
    "frames, save them as a project (.tln) and generate a lightweight web animation.\n"
    "\n"
    "-demo       as the first argument only, for recording demos of the program itself: the\n"
    "            capture countdown shows at the window's corner, and the window keeps its place\n"
    "            while the frames are laid out\n"
    "-h, --help  show this help\n"
    "--version   show the version\n"
    "\n"
    "The window also takes the options of the Qt toolkit, such as -platform NAME and -display\n"
    "DISPLAY.\n";

// What only the manual page says.
constexpr std::string_view kDescription =
    "The window has three pages, chosen on its top bar. Capture sets up a recording (the active\n"
    "window or the whole desktop, a frame every few milliseconds or one per press of a hotkey)\n"
    "and starts it; the start/stop hotkey, Escape by default, works in any window. Edit shows\n"
    "the frames with their cursor, which can be moved, changed, hidden or marked as clicked;\n"
    "frames can be deleted, duplicated, retimed, titled (a title becomes a chapter button) and\n"
    "edited in another picture editor, and every edit can be undone. Generate writes the web\n"
    "animation: a page, a page that needs no other file, the animation script, the tile sheet\n"
    "(PNG or WebP) and the player script.\n"
    "\n"
    "Recordings are saved as project files (.tln) and opened again with the buttons at the left\n"
    "of the top bar; tesselink-cli(1) reads the same files. Capture needs an X11 session.\n";

constexpr std::string_view kEnvironment =
    "DISPLAY          the X11 display to show the window on and to record\n"
    "XDG_RUNTIME_DIR  where the scratch folder is made (else TMPDIR, else /tmp)\n"
    "QT_QPA_PLATFORM  the toolkit's platform; capture needs xcb (X11)\n";

constexpr std::string_view kFiles =
    "$XDG_RUNTIME_DIR/tesselink-XXXXXX/\n"
    "    the scratch folder of one run (pictures handed to another editor), made private and\n"
    "    removed when the window closes; one left by a run that was killed is removed by the\n"
    "    next\n";

}  // namespace

std::string_view WindowUsage() {
  return kUsage;
}

bool AnsweredWithoutWindow(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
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

ManualPage WindowManualPage(const std::string& releaseDate) {
  // The usage's opening paragraph leads the description; from its options table on, it is the
  // OPTIONS section.
  const HelpText usage = ParseHelpText(kUsage);
  const auto options = std::find_if(usage.blocks.begin(), usage.blocks.end(), [](const auto& b) {
    return b.kind == HelpBlock::Kind::kTable;
  });
  std::vector<HelpBlock> description(usage.blocks.begin(), options);
  for (HelpBlock& block : ParseHelpText(kDescription).blocks) description.push_back(block);
  ManualPage page;
  page.name = kProgramName;
  page.summary = "record the screen and turn it into a lightweight web animation";
  page.source = "Tesselink " + std::string(kProgramVersion);
  page.date = releaseDate;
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
