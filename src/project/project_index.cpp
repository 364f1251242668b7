#include "project/project_index.hpp"

#include <algorithm>
#include <stdexcept>

#include "model/bmp_codec.hpp"
#include "model/cursor_types.hpp"
#include "project/ini_document.hpp"
#include "project/page_prefault.hpp"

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

std::int32_t FindEarlierPicture(const std::vector<TScreenshot>& frames, std::size_t i) {
  for (std::size_t k = 0; k < i; ++k) {
    if (SamePictureBytes(frames[k].Im, frames[i].Im)) return static_cast<std::int32_t>(k);
  }
  return -1;
}

std::int32_t FindEarlierCursorPicture(const std::vector<TScreenshot>& frames, std::size_t i) {
  for (std::size_t k = 0; k < i; ++k) {
    if (frames[k].CurType == kCursorUndef &&
        SameCursorPicture(frames[k].CurPic, frames[i].CurPic)) {
      return static_cast<std::int32_t>(k);
    }
  }
  return -1;
}

}  // namespace

bool SamePictureBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool SameCursorPicture(const std::optional<PixelImage>& a, const std::optional<PixelImage>& b) {
  if (!a || !b) return false;
  try {
    return SamePictureBytes(EncodeBmp(*a), EncodeBmp(*b));
  } catch (const std::exception&) {
    return false;
  }
}

std::string WriteProjectIndex(Recording& recording, const PictureSink& sink) {
  std::vector<TScreenshot>& frames = recording.Frames();
  std::string text;
  std::int32_t lastX = kNoCursorYet;
  std::int32_t lastY = kNoCursorYet;

  for (std::size_t i = 0; i < frames.size(); ++i) {
    TScreenshot& frame = frames[i];
    if (i > 0) text += "\r\n";
    AddLine(text, "[" + SectionName(i) + "]");

    const std::int32_t imPrec = FindEarlierPicture(frames, i);
    AddKey(text, "ImPrec", std::to_string(imPrec));
    if (imPrec < 0 && sink.storePicture) sink.storePicture(i, frame.Im);

    if (frame.CurType == kCursorUndef) {
      // A cursor picture that cannot be stored must not cost the whole project: the frame
      // falls back to the plain arrow and the export goes on.
      try {
        const std::int32_t curPrec = FindEarlierCursorPicture(frames, i);
        AddKey(text, "CurPrec", std::to_string(curPrec));
        if (curPrec < 0) {
          if (!frame.CurPic) throw std::runtime_error("the frame has no cursor picture");
          if (sink.storeCursorPicture) sink.storeCursorPicture(i, *frame.CurPic);
        }
      } catch (const std::exception&) {
        frame.CurType = std::string(kCursorArrow);
        frame.CurPic.reset();
      }
    }

    if (frame.CurType != kCursorNone) {
      lastX = frame.CurX;
      lastY = frame.CurY;
    }
    AddKey(text, "CurType", frame.CurType);
    AddKey(text, "Title", SingleLine(frame.Title));
    AddKey(text, "CurX", std::to_string(lastX));
    AddKey(text, "CurY", std::to_string(lastY));
    AddKey(text, "Dur", std::to_string(frame.Dur));
    AddKey(text, "Down", frame.Down ? "1" : "0");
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
      // A repeated picture is a copy of hundreds of kilobytes into fresh memory.
      const std::vector<std::uint8_t>& repeated =
          recording[first + static_cast<std::size_t>(entry.ImPrec)].Im;
      frame.Im.reserve(repeated.size());
      PrefaultForWriting(frame.Im.data(), frame.Im.capacity());
      frame.Im.assign(repeated.begin(), repeated.end());
    } else {
      frame.Im = source.pictureBytes(i);
    }

    frame.CurType = entry.CurType;
    if (frame.CurType == kCursorUndef) {
      if (entry.CurPrec >= 0) {
        if (static_cast<std::size_t>(entry.CurPrec) < i) {
          frame.CurPic = recording[first + static_cast<std::size_t>(entry.CurPrec)].CurPic;
        }
      } else if (source.cursorPicture) {
        frame.CurPic = source.cursorPicture(i);
      }
    }
    frame.Title = entry.Title;
    frame.CurX = entry.CurX;
    frame.CurY = entry.CurY;
    frame.Dur = entry.Dur;
    frame.Down = entry.Down;
    recording.Append(std::move(frame));
  }
}

}  // namespace tesselink
