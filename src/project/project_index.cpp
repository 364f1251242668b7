#include "project/project_index.hpp"

#include <algorithm>
#include <stdexcept>

#include "model/bmp_codec.hpp"
#include "model/cursor_overlay.hpp"
#include "model/cursor_types.hpp"
#include "model/frame_pictures.hpp"
#include "model/input_limits.hpp"
#include "project/ini_document.hpp"

namespace tesselink {
namespace {

constexpr std::int32_t kNoCursorYet = -80;

std::string SectionName(std::size_t index) {
  return "Im" + std::to_string(index);
}

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

void AddKey(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  text += '=';
  text += value;
  text += "\r\n";
}

// A line break inside a title would cut the index line in two and corrupt every key after it.
std::string SingleLine(std::string_view text) {
  std::string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

// The frames' cursor types as the index writes them: "Undef" cursors that could not be stored
// become "Arrow" as the writing goes on, which also ends their use as an earlier picture.
class WrittenCursorTypes {
 public:
  explicit WrittenCursorTypes(std::span<const TScreenshot> frames)
      : frames_(frames), arrow_(frames.size(), false) {}

  std::string_view Of(std::size_t i) const {
    return arrow_[i] ? kCursorArrow : std::string_view(frames_[i].CurType);
  }
  void StoredAsArrow(std::size_t i) { arrow_[i] = true; }

  // The earliest frame before i written as "Undef" whose cursor picture equals frame i's.
  std::int32_t EarlierCursorPicture(std::size_t i) const {
    for (std::size_t k = 0; k < i; ++k) {
      if (Of(k) == kCursorUndef && SameCursorPicture(frames_[k].CurPic, frames_[i].CurPic)) {
        return static_cast<std::int32_t>(k);
      }
    }
    return -1;
  }

 private:
  std::span<const TScreenshot> frames_;
  std::vector<bool> arrow_;
};

}  // namespace

bool SameCursorPicture(const SharedPicture& a, const SharedPicture& b) {
  if (!a || !b) return false;
  try {
    return EncodeBmp(*a) == EncodeBmp(*b);
  } catch (const std::exception&) {
    return false;
  }
}

std::string WriteProjectIndex(std::span<const TScreenshot> frames, const PictureSink& sink,
                              ExportReport& report) {
  std::string text;
  std::int32_t lastX = kNoCursorYet;
  std::int32_t lastY = kNoCursorYet;
  WrittenCursorTypes types(frames);
  const std::vector<std::size_t> pictureOwners = PictureOwners(frames);

  for (std::size_t i = 0; i < frames.size(); ++i) {
    const TScreenshot& frame = frames[i];
    if (i > 0) text += "\r\n";
    AddLine(text, "[" + SectionName(i) + "]");

    const bool repeat = pictureOwners[i] < i;
    AddKey(text, "ImPrec", repeat ? std::to_string(pictureOwners[i]) : "-1");
    if (!repeat && sink.storePicture) sink.storePicture(i, frame.Im);

    if (frame.CurType == kCursorUndef) {
      // A cursor picture that cannot be stored must not cost the whole project: the frame
      // falls back to the plain arrow and the export goes on.
      try {
        const std::int32_t curPrec = types.EarlierCursorPicture(i);
        AddKey(text, "CurPrec", std::to_string(curPrec));
        if (curPrec < 0) {
          if (!frame.CurPic) throw std::runtime_error("the frame has no cursor picture");
          if (sink.storeCursorPicture) sink.storeCursorPicture(i, *frame.CurPic);
        }
      } catch (const std::exception&) {
        types.StoredAsArrow(i);
        report.cursorsStoredAsArrow.push_back(i);
      }
    }

    const std::string_view type = types.Of(i);
    if (type != kCursorNone) {
      lastX = frame.CurX;
      lastY = frame.CurY;
    }
    AddKey(text, "CurType", type);
    AddKey(text, "Title", SingleLine(frame.Title));
    AddKey(text, "CurX", std::to_string(lastX));
    AddKey(text, "CurY", std::to_string(lastY));
    AddKey(text, "Dur", std::to_string(frame.Dur));
    AddKey(text, "Down", frame.Down ? "1" : "0");
  }
  // What the program writes it must read back: an index beyond the reader's limit would make a
  // project that cannot be opened.
  if (text.size() > kMaxDescriptionFileSize) {
    throw std::runtime_error("The project index of these " + std::to_string(frames.size()) +
                             " frames would be " + std::to_string(text.size()) +
                             " bytes, more than the " + LimitText(kMaxDescriptionFileSize) +
                             " a project index may have; shorten the picture titles or split "
                             "the recording");
  }
  return text;
}

std::vector<IndexFrame> ParseProjectIndex(std::string_view text) {
  const IniDocument ini(text);
  std::vector<IndexFrame> frames;
  for (std::size_t i = 0;; ++i) {
    const std::string section = SectionName(i);
    if (!ini.HasSection(section)) break;
    IndexFrame frame;
    const auto integer = [&](std::string_view key, std::int32_t fallback) {
      const auto value = ini.Value(section, key);
      if (!value) return fallback;
      return ParseIniInteger(*value).value_or(fallback);
    };
    frame.ImPrec = integer("ImPrec", -1);
    frame.CurType = ini.Value(section, "CurType").value_or(std::string(kCursorNone));
    if (frame.CurType == kCursorUndef) frame.CurPrec = integer("CurPrec", -1);
    frame.Title = ini.Value(section, "Title").value_or("");
    frame.CurX = integer("CurX", 0);
    frame.CurY = integer("CurY", 0);
    frame.Dur = integer("Dur", 16);
    frame.Down = ini.Value(section, "Down").value_or("").starts_with('1');
    frames.push_back(std::move(frame));
  }
  return frames;
}

void ReadProjectFrames(const std::vector<IndexFrame>& index, const PictureSource& source,
                       Recording& recording) {
  const std::size_t first = recording.Count();
  for (std::size_t i = 0; i < index.size(); ++i) {
    const IndexFrame& entry = index[i];
    TScreenshot frame;
    if (entry.ImPrec >= 0) {
      if (static_cast<std::size_t>(entry.ImPrec) >= i) {
        throw std::runtime_error("Frame " + std::to_string(i) + " repeats the picture of frame " +
                                 std::to_string(entry.ImPrec) + ", which is not an earlier frame");
      }
      // The bytes never change, so the repeat shares them.
      frame.Im = recording[first + static_cast<std::size_t>(entry.ImPrec)].Im;
    } else {
      frame.Im = PictureBytes(source.pictureBytes(i));
    }

    // Values come into the recording within its ranges: a type it knows, by the cursor that
    // is drawn for it, and no negative duration (the frame shows for no time either way).
    frame.CurType = CursorTypeAsDrawn(entry.CurType);
    if (frame.CurType == kCursorUndef) {
      if (entry.CurPrec >= 0) {
        if (static_cast<std::size_t>(entry.CurPrec) < i) {
          frame.CurPic = recording[first + static_cast<std::size_t>(entry.CurPrec)].CurPic;
        }
      } else if (source.cursorPicture) {
        // Only a picture of the cursor box's size can be drawn as the cursor.
        std::optional<PixelImage> picture = source.cursorPicture(i);
        if (picture && picture->Width() == kCursorBoxSize && picture->Height() == kCursorBoxSize) {
          frame.CurPic = std::move(*picture);
        }
      }
    }
    frame.Title = entry.Title;
    frame.CurX = entry.CurX;
    frame.CurY = entry.CurY;
    frame.Dur = std::max(entry.Dur, 0);
    frame.Down = entry.Down;
    recording.Append(std::move(frame));
  }
}

}  // namespace tesselink
