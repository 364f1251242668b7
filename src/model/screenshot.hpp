#pragma once

#include <cstdint>
#include <string>

#include "model/picture_bytes.hpp"
#include "model/shared_picture.hpp"

namespace tesselink {

// How long a new frame stays on screen, in milliseconds, until something sets its duration.
inline constexpr std::int32_t kNewFrameDuration = 360;

// One captured frame: the picture without the cursor, and the cursor as data.
// The picture bytes and the cursor picture never change once made; a copy of a record shares
// them, and a new picture replaces the old one as a whole.
struct TScreenshot {
  // The frame picture: the complete bytes of a PNG file.
  PictureBytes Im;
  // Top-left corner of the 64 x 64 cursor box; the hot spot is at (CurX + 32, CurY + 32).
  std::int32_t CurX = 0;
  std::int32_t CurY = 0;
  // A name of the cursor type vocabulary; "None" hides the cursor.
  std::string CurType;
  // The cursor's own 64 x 64 picture, only for "Undef"; $FAFAFA pixels are transparent.
  SharedPicture CurPic;
  // How long the frame stays on screen, in milliseconds.
  std::int32_t Dur = kNewFrameDuration;
  // A mouse button was pressed since the previous frame: the click mark is drawn.
  bool Down = false;
  // A non-empty title makes the frame a chapter of the animation.
  std::string Title;

  bool operator==(const TScreenshot&) const = default;
};

// Size of the cursor box, and the offset of the hot spot inside it.
inline constexpr int kCursorBoxSize = 64;
inline constexpr int kCursorHotSpot = 32;

}  // namespace tesselink
