#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/picture_bytes.hpp"
#include "model/raster.hpp"
#include "model/recording.hpp"
#include "model/shared_picture.hpp"

namespace tesselink {

// What an export had to write differently from the recording: the frames whose "Undef"
// cursor picture could not be stored (or was missing) and went into the project as "Arrow".
// The caller decides whether the recording follows (Recording::StoreCursorsAsArrow).
struct ExportReport {
  std::vector<std::size_t> cursorsStoredAsArrow;
};

// Where the export puts the pictures that the index says are stored.
struct PictureSink {
  // Frame `index` stores its own picture ("Im" index ".png").
  std::function<void(std::size_t index, const PictureBytes& png)> storePicture;
  // Frame `index` stores its own cursor picture ("CurPic" index ".bmp"). A failure here turns
  // the frame's cursor type into "Arrow" and the export goes on.
  std::function<void(std::size_t index, const PixelImage& cursorPicture)> storeCursorPicture;
};

// Writes the index text of the frames (CR LF lines, sections Im0, Im1, ...), calling the sink
// for each picture entry in archive order. A frame whose cursor picture cannot be stored (or
// is missing) is written with the cursor type "Arrow" and listed in `report`, which is filled
// as the index is written (so it also tells what was done before a failure). An index longer
// than the reader takes (kMaxDescriptionFileSize) raises an error, after the sink's calls.
std::string WriteProjectIndex(std::span<const TScreenshot> frames, const PictureSink& sink,
                              ExportReport& report);

// One frame section as read from an index, every key defaulted when missing.
struct IndexFrame {
  std::int32_t ImPrec = -1;
  std::int32_t CurPrec = -1;
  std::string CurType = "None";
  std::string Title;
  std::int32_t CurX = 0;
  std::int32_t CurY = 0;
  std::int32_t Dur = 16;
  bool Down = false;

  bool operator==(const IndexFrame&) const = default;
};

// Parses index text: the frames Im0, Im1, ... up to the first missing section.
std::vector<IndexFrame> ParseProjectIndex(std::string_view text);

// Where the import takes the pictures that the index names.
struct PictureSource {
  // The bytes of "Im" index ".png"; raises an error when the entry cannot be had.
  std::function<std::vector<std::uint8_t>(std::size_t index)> pictureBytes;
  // The decoded "CurPic" index ".bmp", or nothing when it is missing or unreadable.
  std::function<std::optional<PixelImage>(std::size_t index)> cursorPicture;
};

// Appends the frames of a parsed index to the recording, one by one, taking pictures from the
// source or sharing those of the earlier frame that ImPrec / CurPrec names (a picture that
// many frames repeat is held once). An ImPrec that names no earlier frame raises an error; the
// frames read before it stay in the recording. Values are brought into the recording's
// ranges as they come in: a cursor type outside the vocabulary becomes the one it is drawn as
// (CursorTypeAsDrawn), a negative duration 0, and a cursor picture that is not 64 x 64 counts
// as one that cannot be had.
void ReadProjectFrames(const std::vector<IndexFrame>& index, const PictureSource& source,
                       Recording& recording);

// Cursor pictures are equal when their BMP encodings are; a missing picture equals nothing.
bool SameCursorPicture(const SharedPicture& a, const SharedPicture& b);

}  // namespace tesselink
