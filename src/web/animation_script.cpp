/*
 * Produces the animation script's lines and the names and ids that go with it. Blocks are rendered
 * as number tuples and grouped per output frame. Durations, sheet names and chapters become
 * JavaScript array literals. Each line assigns a global keyed by the animation id. The id comes
 * from the local time counted as universal time, less a fixed epoch, written in hexadecimal.
 */
#include "web/animation_script.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "web/build_settings.hpp"
#include "web/escaping.hpp"

namespace tesselink {
namespace {

// The moment whose local time counts as id 0 (2016-01-15 12:13:20).
constexpr std::int64_t kIdEpoch = 1452860000;

// Begins with `"] = '`, which closes the `["id` key the script's button-style line leaves open,
// then assigns the style string.
constexpr std::string_view kButtonStyle =
    "\"] = 'float:none !important;font-family:Helvetica,Arial,sans-serif;white-space:nowrap;"
    "line-height:42px;border:1px solid #ffffff;display:inline;background-color:#ffffff;"
    "color:#363636;padding:4px 12px 4px 12px;font-size:1.0em;margin:auto;text-align:center;"
    "text-decoration:none;vertical-align:middle;cursor:pointer;-webkit-transition:all .3s ease;"
    "-moz-transition:all .3s ease;transition:all .3s ease;outline:none;';";

// Builds a JavaScript array literal with no spaces: {"1","2"} gives "[1,2]" and an empty list
// gives "[]".
std::string Joined(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  out += ']';
  return out;
}

std::string DurationTable(const std::vector<std::int32_t>& durations) {
  std::vector<std::string> items;
  items.reserve(durations.size());
  for (const std::int32_t d : durations) items.push_back(std::to_string(d));
  return Joined(items);
}

// The piece is left out for the first piece, so that a sheet of one piece reads as before.
std::string BlockTuple(const ScriptBlock& block) {
  // A block in piece 0 gives six numbers, such as "[0,0,16,16,32,48]"; one in piece 2 adds "2" as
  // a seventh.
  std::vector<std::string> numbers = {std::to_string(block.sheetX), std::to_string(block.sheetY),
                                      std::to_string(block.width),  std::to_string(block.height),
                                      std::to_string(block.left),   std::to_string(block.top)};
  if (block.piece > 0) numbers.push_back(std::to_string(block.piece));
  return Joined(numbers);
}

// One entry per output frame: the tuples of the blocks drawn at it, in block list order.
std::string CoordinateTable(std::span<const ScriptBlock> blocks, std::size_t frameCount,
                            int pieces) {
  // One list per output frame, filled as blocks are visited. A block shown at frames 0 and 2 of
  // three gives "[[t],[],[t]]".
  std::vector<std::vector<std::string>> frames(frameCount);
  for (const ScriptBlock& block : blocks) {
    if (block.piece < 0 || block.piece >= pieces) {
      throw std::invalid_argument("A block lies in sheet piece " + std::to_string(block.piece) +
                                  " but the sheet has " + std::to_string(pieces) + " pieces");
    }
    const std::string tuple = BlockTuple(block);
    for (const std::int32_t f : block.showAt) {
      // Each frame index must name a duration entry, since frameCount is the durations' count.
      if (f < 0 || static_cast<std::size_t>(f) >= frameCount) {
        throw std::invalid_argument("A block is shown at output frame " + std::to_string(f) +
                                    " but the animation has " + std::to_string(frameCount) +
                                    " frames");
      }
      frames[static_cast<std::size_t>(f)].push_back(tuple);
    }
  }
  std::vector<std::string> entries;
  entries.reserve(frameCount);
  for (const auto& tuples : frames) entries.push_back(Joined(tuples));
  return Joined(entries);
}

// The sheet's address: one file name, or an array of the pieces' names.
std::string SheetSource(std::string_view baseName, std::string_view extension, int pieces) {
  // With one piece the address is a plain string, for example "\"clip.png\"". With three it is an
  // array of three quoted names.
  if (pieces == 1) return "\"" + FileNameAsUrl(SheetPieceFileName(baseName, extension, 0)) + "\"";
  std::vector<std::string> names;
  for (int k = 0; k < pieces; ++k) {
    names.push_back("\"" + FileNameAsUrl(SheetPieceFileName(baseName, extension, k)) + "\"");
  }
  return Joined(names);
}

// The size of the animation picture: what the blocks of the first frame cover.
std::pair<std::int32_t, std::int32_t> PictureSize(std::span<const ScriptBlock> blocks) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  for (const ScriptBlock& block : blocks) {
    // Only a block whose first listed frame is 0 counts. Blocks at left 0 width 100 and left 100
    // width 50 give a width of 150.
    if (block.showAt.empty() || block.showAt.front() != 0) continue;
    width = std::max(width, block.left + block.width);
    height = std::max(height, block.top + block.height);
  }
  return {width, height};
}

std::string ChapterTable(const ChapterList& chapters) {
  ChapterList complete = chapters;
  // When the first chapter starts later than frame 0, a "Begin" button at frame 0 is put in front.
  // An empty list stays "[]".
  if (!complete.empty() && complete.front().FrameIndex != 0) {
    complete.insert(complete.begin(), TChapBtn{0, "Begin"});
  }
  std::vector<std::string> entries;
  entries.reserve(complete.size());
  for (const TChapBtn& chapter : complete) {
    // The chapter text goes between the quotes unchanged.
    entries.push_back("[\"" + chapter.Text + "\"," + std::to_string(chapter.FrameIndex) + "]");
  }
  return Joined(entries);
}

}  // namespace

std::string SheetPieceFileName(std::string_view baseName, std::string_view extension, int piece) {
  std::string name(baseName);
  // Piece numbers in names start at 2: base "clip", ".webp", piece 2 gives "clip-3.webp".
  if (piece > 0) name += "-" + std::to_string(piece + 1);
  return name + std::string(extension);
}

std::string AnimationIdForLocalTime(std::int64_t localSeconds) {
  // A clock before the epoch gives the 64-bit two's complement of the negative value.
  std::uint64_t value =
      static_cast<std::uint64_t>(localSeconds) - static_cast<std::uint64_t>(kIdEpoch);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id;
  // A do-while, so a value of 0 still yields the single digit "0". Digits are added at the front,
  // most significant last: 255 becomes "FF".
  do {
    id.insert(id.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return id;
}

std::string AnimationIdNow() {
  using namespace std::chrono;
  // Rounding to the nearest second, not truncating, matches the header's promise.
  const std::time_t now = system_clock::to_time_t(round<seconds>(system_clock::now()));
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw std::runtime_error("Cannot read the local time for the animation id");
  }
  // The local calendar time counted as if it were universal time.
  const sys_days day = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                       std::chrono::day{static_cast<unsigned>(local.tm_mday)};
  // The local date's days since 1970 times 86400, plus the local hour, minute and second. Because
  // the local time is counted as if it were UTC, no time-zone offset enters the id.
  const std::int64_t seconds = day.time_since_epoch().count() * std::int64_t{86400} +
                               local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return AnimationIdForLocalTime(seconds);
}

std::vector<std::string> BuildAnimationScript(std::span<const ScriptBlock> blocks,
                                              const std::vector<std::int32_t>& durations,
                                              const ChapterList& chapters,
                                              std::string_view speedText, std::string_view id,
                                              std::string_view sheetFileName,
                                              std::string_view sheetExtension, int sheetPieces) {
  // Checked before anything else, since SheetSource and the block piece checks depend on a
  // positive count.
  if (sheetPieces < 1) {
    throw std::invalid_argument("A sheet of " + std::to_string(sheetPieces) + " pieces");
  }
  // Every global below is indexed by this key, for example ["1A2B"], so several animations can
  // share a page.
  const std::string key = "[\"" + std::string(id) + "\"]";
  const auto [width, height] = PictureSize(blocks);
  return {
      "// This code has been generated with Tesselink",
      std::string("// Download and more info: ") + build_settings::kWebsiteUrl,
      "Tesselink_id = \"" + std::string(id) + "\";",
      "Tesselink_img_src" + key + " = " + SheetSource(sheetFileName, sheetExtension, sheetPieces) +
          ";",
      "Tesselink_delay" + key + " = " + std::string(speedText) + ";",
      "Tesselink_blocs_durations" + key + "=" + DurationTable(durations) + ";",
      "Tesselink_blocs_coords" + key + "=" +
          CoordinateTable(blocks, durations.size(), sheetPieces) + ";",
      "Tesselink_width" + key + " = " + std::to_string(width) + ";",
      "Tesselink_height" + key + " = " + std::to_string(height) + ";",
      "Tesselink_btns" + key + " = " + ChapterTable(chapters) + ";",
      "Tesselink_btns_style[\"" + std::string(id) + std::string(kButtonStyle),
      "Tesselink_btns_hover" + key + " = 'border:1px solid #ff712c;background-color:#f8f8f8;';",
      "Tesselink_btns_pos" + key + " = 'below';",
      "Tesselink_btns_col" + key + " = '#ff712c';",
      "Tesselink_btns_fw" + key + " = 'normal';",
      "//Tesselink_lab_style" + key +
          " = 'top:8px;left:240px;background:#000000;font-weight:normal;color:#ffffff;"
          "padding:6px 16px 6px 16px;';",
  };
}

}  // namespace tesselink
