/*
 * Builds the tesselink-cli manual page from the command table and the tool's help texts, so the
 * page matches what --help prints. Each command adds its synopsis lines to the page's synopsis and
 * a subsection to Commands. Fixed texts for inputs, environment and examples go through the same
 * help-text parser and become sections in a fixed order.
 */
#include "cli/cli_manual.hpp"

#include "cli/commands.hpp"
#include "cli/tool_help.hpp"
#include "manual/program_version.hpp"

namespace tesselink {
namespace {

// What only the manual page says: how inputs are given, the environment, the files, examples.
constexpr std::string_view kInputs =
    "A recording (INPUT) is a manifest (a .json file, or a folder holding manifest.json), a\n"
    "project file (.tln), a project folder (it holds Index.ini) or a folder of PNG files, taken\n"
    "in name order. A manifest lists the frames in order:\n"
    "\n"
    "  {\"frames\":[{\"image\":\"f0001.png\",\"duration\":160,\"title\":\"Intro\",\n"
    "    \"cursor\":{\"x\":412,\"y\":300,\"type\":\"Arrow\",\"down\":false}}]}\n"
    "\n"
    "Paths are relative to the manifest; x and y are the cursor's hot spot; a 64 x 64 picture\n"
    "(PNG or BMP) is given only with the type Undef. Progress is drawn on the standard error when\n"
    "it is a terminal; messages name the file and the reason, with control characters escaped.\n";

// Written in the help-text layout, since it is parsed by ParseHelpText like the other texts.
constexpr std::string_view kEnvironment =
    "DISPLAY           the X11 display that record captures\n"
    "WAYLAND_DISPLAY, XDG_SESSION_TYPE\n"
    "                  tell a Wayland session from an X11 one, for record\n";

constexpr std::string_view kExamples =
    "Try the commands on the demo recording:\n"
    "\n"
    "  tesselink-cli sample -o demo\n"
    "  tesselink-cli generate demo -o demo-page/demo.html --title \"Demo\" --open\n"
    "\n"
    "Record the desktop for five seconds and make a web animation with a WebP tile sheet:\n"
    "\n"
    "  tesselink-cli record --seconds 5 -o clip.tln\n"
    "  tesselink-cli generate clip.tln -o clip/clip.html --sheet webp\n"
    "\n"
    "Edit a recording's frames as files and pack them back:\n"
    "\n"
    "  tesselink-cli unpack clip.tln -o clip-frames\n"
    "  tesselink-cli pack clip-frames -o clip-edited.tln\n";

// Drops any synopses the parse finds and keeps only the blocks, for texts used as plain sections.
std::vector<HelpBlock> Blocks(std::string_view text) {
  return ParseHelpText(text).blocks;
}

}  // namespace

ManualPage CliManualPage(const InstalledPlaces& places, const std::string& releaseDate) {
  ManualPage page;
  page.name = kToolName;
  page.summary = "turn screen recordings into lightweight web animations";
  page.source = "Tesselink " + std::string(kProgramVersion);
  page.date = releaseDate;

  ManualPart commands = ManualPart::Of("Commands", {});
  for (const CommandSpec& command : AllCommands()) {
    // Each command's synopses go both into the page's synopsis, in command-table order, and into
    // that command's own subsection.
    HelpText usage = ParseHelpText(command.usage);
    page.synopses.insert(page.synopses.end(), usage.synopses.begin(), usage.synopses.end());
    commands.subsections.push_back(
        ManualPart::Of(std::string(command.name), std::move(usage.blocks), usage.synopses));
  }
  // The ways to call the tool without a command.
  const HelpText tool = ParseHelpText(kToolSynopsis);
  // Every synopsis of the tool's own usage except the first is added after the commands' synopses;
  // kToolSynopsis must yield at least one synopsis line.
  page.synopses.insert(page.synopses.end(), tool.synopses.begin() + 1, tool.synopses.end());

  // The Description section is the tool summary followed by the text on inputs.
  std::vector<HelpBlock> description = Blocks(kToolSummary);
  for (HelpBlock& block : Blocks(kInputs)) description.push_back(std::move(block));
  page.sections.push_back(ManualPart::Of("Description", std::move(description)));
  page.sections.push_back(std::move(commands));
  page.sections.push_back(ManualPart::Of("Options", Blocks(kToolOptions)));
  page.sections.push_back(ManualPart::Of("Exit status", Blocks(kToolExitStatus)));
  page.sections.push_back(ManualPart::Of("Environment", Blocks(kEnvironment)));
  // The Files entry comes from places, so the installed module folder appears with a trailing
  // slash.
  page.sections.push_back(ManualPart::Of(
      "Files", {HelpBlock::Table({{places.moduleFolder + "/",
                                   "the screen capture modules that record loads"}})}));
  page.sections.push_back(ManualPart::Of("Examples", Blocks(kExamples)));
  page.sections.push_back(
      ManualPart::Of("See also", {HelpBlock::Paragraph("tesselink(1), xdg-open(1)")}));
  return page;
}

}  // namespace tesselink
