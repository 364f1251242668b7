#pragma once

#include <string>
#include <vector>

#include "model/bmp_codec.hpp"
#include "model/png_codec.hpp"
#include "model/recording.hpp"
#include "support/test_support.hpp"

namespace tesselink {

// A small PNG whose bytes differ for each shade.
inline std::vector<std::uint8_t> ShadePng(std::uint8_t shade) {
  return EncodePng(SolidImage(5, 4, Opaque(shade, static_cast<std::uint8_t>(255 - shade), 7)));
}

// A 64 x 64 cursor picture with a transparent ($FAFAFA) background and a coloured square.
inline PixelImage CursorPicture(std::uint8_t shade) {
  PixelImage picture = SolidImage(64, 64, Opaque(250, 250, 250));
  for (int y = 32; y < 40; ++y) {
    for (int x = 32; x < 40; ++x) picture.SetPixel(x, y, Colour{shade, 0, 0, 255});
  }
  return picture;
}

inline TScreenshot MakeFrame(std::vector<std::uint8_t> im, std::string type, int x, int y,
                             int duration = 360, bool down = false, std::string title = {}) {
  TScreenshot frame;
  frame.Im = PictureBytes(std::move(im));
  frame.CurType = std::move(type);
  frame.CurX = x;
  frame.CurY = y;
  frame.Dur = duration;
  frame.Down = down;
  frame.Title = std::move(title);
  if (frame.CurType == "Undef") frame.CurPic = CursorPicture(static_cast<std::uint8_t>(x));
  return frame;
}

// A recording that uses every field: repeated pictures, "Undef" cursors with repeated and
// distinct pictures, a hidden cursor, titles, clicks and durations. Hidden-cursor frames sit at
// the previous frame's position, which is what the index stores for them.
inline Recording SampleRecording() {
  Recording recording;
  recording.Append(MakeFrame(ShadePng(10), "Arrow", 100, 50, 500, false, "Intro"));
  recording.Append(MakeFrame(ShadePng(20), "Undef", 7, -3, 120, true));
  recording.Append(MakeFrame(ShadePng(10), "Undef", 7, 9, 360, false, "Repeat = again"));
  recording.Append(MakeFrame(ShadePng(30), "None", 7, 9, 16, true));
  recording.Append(MakeFrame(ShadePng(40), "Undef", 99, 1, 42));
  recording.Append(MakeFrame(ShadePng(30), "Link", -20, 2000, 1));
  return recording;
}

}  // namespace tesselink
