#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/png_codec.hpp"
#include "model/screenshot.hpp"

namespace tesselink {

// The rules that hold between the pictures of a recording's frames: every frame picture is a
// PNG file of the first frame's size, and a picture that repeats an earlier frame's picture
// byte for byte belongs to the earliest such frame (a project stores it there, once).

// A frame picture that breaks the rules; the text says why, Frame() tells which frame.
class FramePictureError : public std::runtime_error {
 public:
  FramePictureError(std::size_t frame, const std::string& reason)
      : std::runtime_error(reason), frame_(frame) {}
  // 0-based position of the frame in the recording.
  std::size_t Frame() const { return frame_; }

 private:
  std::size_t frame_;
};

// Every frame must have the size of frame 0; frames are checked in order, frame 0 first.
class FrameSizeRule {
 public:
  // Frame 0 sets the size; any later frame of another size raises a FramePictureError
  // ("the picture is W x H, but the first frame is W x H").
  void Check(std::size_t frame, PictureSize size);

 private:
  std::optional<PictureSize> first_;
};

// Checks the rules on the PNG headers alone (nothing is decoded): a picture that is not a PNG
// file, whose header is bad, or whose size differs from the first frame's raises a
// FramePictureError for the first such frame.
void CheckFramePictures(std::span<const TScreenshot> frames);

// The earliest frame before `index` whose picture equals frame `index`'s byte for byte, if any.
std::optional<std::size_t> EarlierFrameWithSamePicture(std::span<const TScreenshot> frames,
                                                       std::size_t index);

// For every frame, the earliest frame whose picture equals its own byte for byte (itself when
// none before it does): the answers of EarlierFrameWithSamePicture for all frames at once, in
// time that grows with the recording rather than with its square. Pictures are compared only
// with pictures of the same length and hash, and shared bytes are equal without a look.
std::vector<std::size_t> PictureOwners(std::span<const TScreenshot> frames);

}  // namespace tesselink
