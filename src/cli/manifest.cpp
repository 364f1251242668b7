#include "cli/manifest.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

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
  throw InputError(manifest.string() + ": " + where + ": " + why);
}

std::int64_t WholeNumber(const Json& value, const std::filesystem::path& manifest,
                         const std::string& where, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) Fail(manifest, where, "expected a whole number");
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

std::string NumberedName(const std::string& prefix, std::size_t number, std::size_t count,
                         const std::string& extension) {
  std::string digits = std::to_string(number);
  const std::size_t width = std::max<std::size_t>(4, std::to_string(count).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return prefix + digits + extension;
}

}  // namespace

PixelImage LoadCursorPictureFile(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path, kMaxCursorPictureFileSize);
  PixelImage picture;
  try {
    if (LooksLikePng(bytes)) {
      picture = DecodePng(bytes);
      for (Colour& c : picture.Pixels()) {
        c = c.a < 128 ? kTransparentKeyColour : Colour{c.r, c.g, c.b, 255};
      }
    } else if (LooksLikeBmp(bytes)) {
      picture = DecodeBmp(bytes);
    } else {
      throw ImageFormatError("not a PNG or BMP file");
    }
  } catch (const ImageFormatError& e) {
    throw InputError(path.string() + ": " + e.what());
  }
  if (picture.Width() != 64 || picture.Height() != 64) {
    throw InputError(path.string() + ": a cursor picture must be 64 x 64 pixels, not " +
                     std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
  }
  return picture;
}

LoadedRecording ReadManifest(const std::filesystem::path& manifestPath) {
  Json document;
  try {
    document = Json::parse(ReadFileText(manifestPath, kMaxDescriptionFileSize));
  } catch (const Json::parse_error& e) {
    // The library's text names the line and column of the fault.
    throw InputError(manifestPath.string() + ": malformed JSON: " + e.what());
  }
  if (!document.is_object() || !document.contains("frames") || !document["frames"].is_array()) {
    throw InputError(manifestPath.string() + ": expected an object with a \"frames\" array");
  }

  const std::filesystem::path folder = manifestPath.parent_path();
  LoadedRecording loaded;
  loaded.inputs.Add(manifestPath);
  // A file that several frames name is read once, and the frames share its bytes.
  std::map<std::pair<std::uint64_t, std::uint64_t>, PictureBytes> picturesRead;
  const auto readPicture = [&](const std::filesystem::path& image) {
    const std::optional<FileIdentity> identity = IdentityOf(image);
    if (identity) {
      const auto found = picturesRead.find(std::pair(identity->device, identity->inode));
      if (found != picturesRead.end()) return found->second;
    }
    PictureBytes bytes(ReadFileBytes(image, kMaxPictureFileSize));
    loaded.inputs.Add(image);
    if (identity) picturesRead.emplace(std::pair(identity->device, identity->inode), bytes);
    return bytes;
  };
  const Json& frames = document["frames"];
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Json& entry = frames[i];
    const std::string where = "frame " + std::to_string(i + 1);
    if (!entry.is_object()) Fail(manifestPath, where, "expected an object");
    if (!entry.contains("image")) Fail(manifestPath, where, "\"image\" is missing");

    const std::filesystem::path image =
        folder / Text(entry["image"], manifestPath, where + " image");
    TScreenshot frame;
    frame.Im = readPicture(image);
    frame.Dur = entry.contains("duration")
                    ? static_cast<std::int32_t>(
                          WholeNumber(entry["duration"], manifestPath, where + " duration", 0,
                                      std::numeric_limits<std::int32_t>::max()))
                    : kNewFrameDuration;
    if (entry.contains("title")) frame.Title = Text(entry["title"], manifestPath, where + " title");

    frame.CurType = std::string(kCursorNone);
    if (entry.contains("cursor")) {
      const Json& cursor = entry["cursor"];
      if (!cursor.is_object()) Fail(manifestPath, where + " cursor", "expected an object");
      // Any cursor box corner a frame can hold, written as its hot spot.
      constexpr std::int64_t kLow =
          std::int64_t{std::numeric_limits<std::int32_t>::min()} + kCursorHotSpot;
      constexpr std::int64_t kHigh =
          std::int64_t{std::numeric_limits<std::int32_t>::max()} + kCursorHotSpot;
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
        if (frame.CurType != kCursorUndef) {
          Fail(manifestPath, where + " cursor picture",
               "a cursor picture is used only with the type \"Undef\", not \"" + frame.CurType +
                   "\"");
        }
        const std::filesystem::path picture =
            folder / Text(cursor["picture"], manifestPath, where + " cursor picture");
        frame.CurPic = LoadCursorPictureFile(picture);
        loaded.inputs.Add(picture);
      }
    }
    loaded.frameNames.push_back(image.string());
    loaded.recording.Append(std::move(frame));
  }
  return loaded;
}

void WriteManifestFolder(const Recording& recording, const std::filesystem::path& folder,
                         const InputFiles& inputs) {
  // Frames that repeat a picture name the file of the earliest frame that has it, so that a
  // picture is written once however often it is shown.
  const std::size_t count = recording.Count();
  const std::vector<std::size_t> owners = PictureOwners(recording.Frames());
  std::vector<std::string> images(count);
  std::vector<std::string> cursors(count);
  std::vector<std::filesystem::path> written = {folder / kManifestFileName};
  for (std::size_t i = 0; i < count; ++i) {
    images[i] = NumberedName("f", owners[i] + 1, count, ".png");
    if (owners[i] == i) written.push_back(folder / images[i]);
    if (recording[i].CurType == kCursorUndef && recording[i].CurPic) {
      cursors[i] = NumberedName("cursor", i + 1, count, ".bmp");
      written.push_back(folder / cursors[i]);
    }
  }
  for (const auto& file : written) inputs.CheckNotAnInput(file);

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw FileError("Cannot create the folder " + folder.string() + ": " + ec.message());
  OrderedJson frames = OrderedJson::array();
  for (std::size_t i = 0; i < count; ++i) {
    const TScreenshot& frame = recording[i];
    if (owners[i] == i) WriteFileBytes(folder / images[i], frame.Im);

    OrderedJson entry;
    entry["image"] = images[i];
    entry["duration"] = frame.Dur;
    if (!frame.Title.empty()) entry["title"] = frame.Title;
    const bool plainNone =
        frame.CurType == kCursorNone && frame.CurX == 0 && frame.CurY == 0 && !frame.Down;
    if (!plainNone) {
      OrderedJson cursor;
      cursor["x"] = static_cast<std::int64_t>(frame.CurX) + kCursorHotSpot;
      cursor["y"] = static_cast<std::int64_t>(frame.CurY) + kCursorHotSpot;
      cursor["type"] = frame.CurType;
      cursor["down"] = frame.Down;
      if (!cursors[i].empty()) {
        WriteFileBytes(folder / cursors[i], EncodeBmp(*frame.CurPic));
        cursor["picture"] = cursors[i];
      }
      entry["cursor"] = std::move(cursor);
    }
    frames.push_back(std::move(entry));
  }
  OrderedJson document;
  document["frames"] = std::move(frames);
  WriteFileText(folder / kManifestFileName, document.dump(1) + "\n");
}

}  // namespace tesselink
