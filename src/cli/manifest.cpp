/*
 * Reads and writes the manifest format: a JSON object whose "frames" array names each frame's PNG
 * picture, with an optional duration, title and cursor. ReadManifest checks every key and value
 * and resolves file names against the manifest's folder. It reads each picture file once, however
 * many frames name it, and records every file it reads so that outputs can be checked against
 * them. WriteManifestFolder does the reverse, writing numbered picture and cursor files and then
 * the manifest through a PendingFolder, which it commits last. Cursor positions in the file are
 * hot spots; in a frame they are box corners, kCursorHotSpot apart.
 */
#include "cli/manifest.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "cli/cli_errors.hpp"
#include "model/bmp_codec.hpp"
#include "model/cursor_types.hpp"
#include "model/drawing.hpp"
#include "model/file_io.hpp"
#include "model/frame_pictures.hpp"
#include "model/input_limits.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

[[noreturn]] void Fail(const std::filesystem::path& manifest, const std::string& where,
                       const std::string& why) {
  // Every manifest error reads "path: where: why", for example "m.json: frame 3 duration: expected
  // a whole number".
  throw InputError(manifest.string() + ": " + where + ": " + why);
}

std::int64_t WholeNumber(const Json& value, const std::filesystem::path& manifest,
                         const std::string& where, std::int64_t low, std::int64_t high) {
  // Only integers pass: the JSON reader stores 3.0 as a float, so it is refused here too.
  if (!value.is_number_integer()) Fail(manifest, where, "expected a whole number");
  // An unsigned value above the int64 maximum is clamped to that maximum before the range check,
  // so a huge number fails with a range message instead of wrapping to a negative value.
  const std::int64_t number =
      value.is_number_unsigned()
          ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
          : value.get<std::int64_t>();
  if (number < low || number > high) {
    Fail(manifest, where,
         "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not " + std::to_string(number));
  }
  return number;
}

std::string Text(const Json& value, const std::filesystem::path& manifest,
                 const std::string& where) {
  if (!value.is_string()) Fail(manifest, where, "expected a text");
  return value.get<std::string>();
}

// A key that this tool does not know is refused rather than ignored: a misspelt "duration"
// would otherwise give every frame the default duration without a word.
void CheckKeys(const Json& object, std::initializer_list<std::string_view> known,
               const std::filesystem::path& manifest, const std::string& where) {
  // The first unknown key throws, and the message lists every known key, for example: unknown key
  // "durtion"; the keys are "image", "duration", "title", "cursor".
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    std::string list;
    for (const std::string_view name : known) {
      list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    Fail(manifest, where,
         "unknown key \"" + key + "\"; " + (known.size() == 1 ? "the key is " : "the keys are ") +
             list);
  }
}

std::string NumberedName(const std::string& prefix, std::size_t number, std::size_t count,
                         const std::string& extension) {
  std::string digits = std::to_string(number);
  // Numbers are zero-padded to at least 4 digits, or to the width of count if that is wider, so
  // the names sort in frame order: frame 7 of 120 is f0007.png, and frame 7 of 12345 is
  // f00007.png.
  const std::size_t width = std::max<std::size_t>(4, std::to_string(count).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return prefix + digits + extension;
}

// The files of frame `frame` (from 0) of a recording of `count` frames.
std::string ManifestPictureName(std::size_t frame, std::size_t count) {
  return NumberedName("f", frame + 1, count, ".png");
}
std::string ManifestCursorName(std::size_t frame, std::size_t count) {
  return NumberedName("cursor", frame + 1, count, ".bmp");
}
bool HasCursorPictureFile(const TScreenshot& frame) {
  // Only an Undef cursor that has a picture gets a cursor file, which matches the reader: it
  // refuses a picture for any other type.
  return frame.CurType == kCursorUndef && frame.CurPic.has_value();
}

}  // namespace

PixelImage LoadCursorPictureFile(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path, kMaxCursorPictureFileSize);
  PixelImage picture;
  try {
    if (LooksLikePng(bytes)) {
      picture = DecodePng(bytes);
      for (Colour& c : picture.Pixels()) {
        // PNG alpha becomes a key colour. Pixels below alpha 128 become kTransparentKeyColour, and
        // the rest are made fully opaque.
        c = c.a < 128 ? kTransparentKeyColour : Colour{c.r, c.g, c.b, 255};
      }
    } else if (LooksLikeBmp(bytes)) {
      picture = DecodeBmp(bytes);
    } else {
      throw ImageFormatError("not a PNG or BMP file");
    }
  } catch (const ImageFormatError& e) {
    // Decoder errors are turned into InputErrors that name the file.
    throw InputError(path.string() + ": " + e.what());
  }
  // The size is checked after decoding, whichever format the file was in; only 64 x 64 is
  // accepted.
  if (picture.Width() != 64 || picture.Height() != 64) {
    throw InputError(path.string() + ": a cursor picture must be 64 x 64 pixels, not " +
                     std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
  }
  return picture;
}

LoadedRecording ReadManifest(const std::filesystem::path& manifestPath) {
  Json document;
  try {
    // The text read is capped at kMaxDescriptionFileSize, the same limit that the writer checks
    // against.
    document = Json::parse(ReadFileText(manifestPath, kMaxDescriptionFileSize));
  } catch (const Json::parse_error& e) {
    // The library's text names the line and column of the fault.
    throw InputError(manifestPath.string() + ": malformed JSON: " + e.what());
  }
  if (!document.is_object() || !document.contains("frames") || !document["frames"].is_array()) {
    throw InputError(manifestPath.string() + ": expected an object with a \"frames\" array");
  }

  // The top level may hold only "frames"; this check runs after the structure check, so a missing
  // or wrong "frames" gets its own message.
  CheckKeys(document, {"frames"}, manifestPath, "the manifest");

  const std::filesystem::path folder = manifestPath.parent_path();
  LoadedRecording loaded;
  // The manifest itself counts as an input, so no output may replace it.
  loaded.inputs.Add(manifestPath);
  // A file that several frames name is read once, and the frames share its bytes.
  std::map<std::pair<std::uint64_t, std::uint64_t>, PictureBytes> picturesRead;
  // Pictures are cached by device and inode, so different paths to the same file share one read. A
  // file whose identity cannot be found is read each time and never cached.
  const auto readPicture = [&](const std::filesystem::path& image) {
    const std::optional<FileIdentity> identity = IdentityOf(image);
    if (identity) {
      const auto found = picturesRead.find(std::pair(identity->device, identity->inode));
      if (found != picturesRead.end()) return found->second;
    }
    PictureBytes bytes(ReadFileBytes(image, kMaxPictureFileSize));
    // A file joins the inputs only on its first read; a cache hit returns early.
    loaded.inputs.Add(image);
    if (identity) picturesRead.emplace(std::pair(identity->device, identity->inode), bytes);
    return bytes;
  };
  const Json& frames = document["frames"];
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Json& entry = frames[i];
    const std::string where = "frame " + std::to_string(i + 1);
    if (!entry.is_object()) Fail(manifestPath, where, "expected an object");
    CheckKeys(entry, {"image", "duration", "title", "cursor"}, manifestPath, where);
    if (!entry.contains("image")) Fail(manifestPath, where, "\"image\" is missing");

    const std::filesystem::path image =
        folder / Text(entry["image"], manifestPath, where + " image");
    TScreenshot frame;
    frame.Im = readPicture(image);
    // A missing duration gives kNewFrameDuration; a duration that is given must be from 0 to the
    // int32 maximum.
    frame.Dur = entry.contains("duration")
                    ? static_cast<std::int32_t>(
                          WholeNumber(entry["duration"], manifestPath, where + " duration", 0,
                                      std::numeric_limits<std::int32_t>::max()))
                    : kNewFrameDuration;
    if (entry.contains("title")) frame.Title = Text(entry["title"], manifestPath, where + " title");

    // A frame without a cursor object has the None type; one with a cursor object but no type gets
    // Arrow.
    frame.CurType = std::string(kCursorNone);
    if (entry.contains("cursor")) {
      const Json& cursor = entry["cursor"];
      if (!cursor.is_object()) Fail(manifestPath, where + " cursor", "expected an object");
      CheckKeys(cursor, {"x", "y", "type", "down", "picture"}, manifestPath, where + " cursor");
      // Any cursor box corner a frame can hold, written as its hot spot.
      constexpr std::int64_t kLow =
          std::int64_t{std::numeric_limits<std::int32_t>::min()} + kCursorHotSpot;
      constexpr std::int64_t kHigh =
          std::int64_t{std::numeric_limits<std::int32_t>::max()} + kCursorHotSpot;
      // x and y are required, and each must lie in a range shifted by kCursorHotSpot, so that the
      // corner left after subtracting it always fits in int32.
      const auto coordinate = [&](const char* name) -> std::int32_t {
        if (!cursor.contains(name))
          Fail(manifestPath, where + " cursor", std::string("\"") + name + "\" is missing");
        return static_cast<std::int32_t>(
            WholeNumber(cursor[name], manifestPath, where + " cursor " + name, kLow, kHigh) -
            kCursorHotSpot);
      };
      frame.CurX = coordinate("x");
      frame.CurY = coordinate("y");
      frame.CurType = std::string(kCursorArrow);
      if (cursor.contains("type")) {
        const std::string type = Text(cursor["type"], manifestPath, where + " cursor type");
        // The type is stored in its canonical spelling, which is also what the writer puts back
        // out.
        const auto canonical = CanonicalCursorTypeName(type);
        if (!canonical) {
          Fail(manifestPath, where + " cursor type",
               "unknown cursor type \"" + type + "\"; valid types are " +
                   CursorTypeNamesForMessage());
        }
        frame.CurType = *canonical;
      }
      if (cursor.contains("down")) {
        if (!cursor["down"].is_boolean())
          Fail(manifestPath, where + " cursor down", "expected true or false");
        frame.Down = cursor["down"].get<bool>();
      }
      if (cursor.contains("picture")) {
        // The type is read before the picture, whatever the key order in the JSON, so this check
        // always sees the final type.
        if (frame.CurType != kCursorUndef) {
          Fail(manifestPath, where + " cursor picture",
               "a cursor picture is used only with the type \"Undef\", not \"" + frame.CurType +
                   "\"");
        }
        const std::filesystem::path picture =
            folder / Text(cursor["picture"], manifestPath, where + " cursor picture");
        frame.CurPic = LoadCursorPictureFile(picture);
        // The cursor picture becomes an input only after it has loaded without error.
        loaded.inputs.Add(picture);
      }
    }
    // frameNames gets one entry per frame, in order: the resolved path of that frame's picture.
    loaded.frameNames.push_back(image.string());
    loaded.recording.Append(std::move(frame));
  }
  return loaded;
}

bool IsManifestFolderFile(std::string_view name) {
  const auto numbered = [&](std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
      return false;
    }
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Matches the manifest's own name, f<digits>.png and cursor<digits>.bmp, with at least one
  // digit: "f.png" and "f12a.png" do not match.
  return name == kManifestFileName || numbered("f", ".png") || numbered("cursor", ".bmp");
}

PendingFolder OpenManifestFolder(const std::filesystem::path& folder) {
  return PendingFolder(folder, IsManifestFolderFile);
}

void WriteManifestFolder(const Recording& recording, PendingFolder& output) {
  // Frames that repeat a picture name the file of the earliest frame that has it, so that a
  // picture is written once however often it is shown.
  const std::size_t count = recording.Count();
  const std::vector<std::size_t> owners = PictureOwners(recording.Frames());
  OrderedJson frames = OrderedJson::array();
  for (std::size_t i = 0; i < count; ++i) {
    const TScreenshot& frame = recording[i];
    OrderedJson entry;
    // A repeated picture is named by its owner's number, so several entries can name one file.
    entry["image"] = ManifestPictureName(owners[i], count);
    entry["duration"] = frame.Dur;
    if (!frame.Title.empty()) entry["title"] = frame.Title;
    // The common no-cursor frame (None type, at 0,0, not pressed) is written without a cursor
    // object.
    const bool plainNone =
        frame.CurType == kCursorNone && frame.CurX == 0 && frame.CurY == 0 && !frame.Down;
    if (!plainNone) {
      OrderedJson cursor;
      // The corner is widened to 64 bits before the hot spot is added, so a corner near the int32
      // maximum cannot overflow; the reader subtracts the hot spot again.
      cursor["x"] = static_cast<std::int64_t>(frame.CurX) + kCursorHotSpot;
      cursor["y"] = static_cast<std::int64_t>(frame.CurY) + kCursorHotSpot;
      cursor["type"] = frame.CurType;
      cursor["down"] = frame.Down;
      // Cursor files are numbered by the frame itself, not by the picture's owner, since each such
      // frame has its own picture.
      if (HasCursorPictureFile(frame)) cursor["picture"] = ManifestCursorName(i, count);
      entry["cursor"] = std::move(cursor);
    }
    frames.push_back(std::move(entry));
  }
  OrderedJson document;
  document["frames"] = std::move(frames);
  // dump(1) indents by one space per level; the text is built in full so its size can be checked
  // before anything is written.
  const std::string manifest = document.dump(1) + "\n";
  // What the tool writes it must read back, and a manifest beyond the reader's limit would not
  // be: refused before any picture is written.
  if (manifest.size() > kMaxDescriptionFileSize) {
    throw InputError("The manifest of these " + std::to_string(count) + " frames would be " +
                     std::to_string(manifest.size()) + " bytes, more than the " +
                     LimitText(kMaxDescriptionFileSize) +
                     " a manifest may have; shorten the picture titles or split the recording");
  }
  // Only owner frames write their picture. The manifest is written after every picture, and Commit
  // is called only once all files are written.
  for (std::size_t i = 0; i < count; ++i) {
    const TScreenshot& frame = recording[i];
    if (owners[i] == i) output.Write(ManifestPictureName(i, count), frame.Im.Span());
    if (HasCursorPictureFile(frame)) {
      output.Write(ManifestCursorName(i, count), EncodeBmp(*frame.CurPic));
    }
  }
  output.Write(kManifestFileName, manifest);
  output.Commit();
}

void WriteManifestFolder(const Recording& recording, const std::filesystem::path& folder,
                         const InputFiles& inputs) {
  const std::size_t count = recording.Count();
  const std::vector<std::size_t> owners = PictureOwners(recording.Frames());
  // Every name about to be written is checked against the input files before the folder is opened,
  // so writing cannot replace a file the recording came from.
  inputs.CheckNotAnInput(folder / kManifestFileName);
  for (std::size_t i = 0; i < count; ++i) {
    if (owners[i] == i) inputs.CheckNotAnInput(folder / ManifestPictureName(i, count));
    if (HasCursorPictureFile(recording[i])) {
      inputs.CheckNotAnInput(folder / ManifestCursorName(i, count));
    }
  }
  PendingFolder output = OpenManifestFolder(folder);
  WriteManifestFolder(recording, output);
}

}  // namespace tesselink
