#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generator/animation_encoder.hpp"

namespace tesselink {

// What a video format chooses; the machinery that runs FFmpeg's libraries is shared.
struct VideoFormatSetup {
  // For messages: "MP4", "WebM".
  std::string name;
  // libavformat's muxer and libavcodec's encoder ("mp4", "libx264").
  std::string muxer;
  std::string encoder;
  // The encoder's pixel format, by libavutil's name ("yuv420p", "yuv444p").
  std::string pixelFormat;
  // Options of the encoder and of the muxer, as the FFmpeg command line names them.
  std::vector<std::pair<std::string, std::string>> encoderOptions;
  std::vector<std::pair<std::string, std::string>> muxerOptions;
  // Constant-quality modes of some encoders need the bit rate set to 0.
  bool constantQuality = false;
};

// A video of the rendered pictures through libavcodec and libavformat. Every picture keeps its
// own time (its start is its timestamp, in milliseconds), so a pause of the recording is one
// frame that stays, not copies at a fixed rate. The chroma formats need even sizes: a picture
// of odd width or height gets its last column or row repeated. Colours are converted with the
// BT.709 matrix, limited range, and the stream is labelled so.
std::unique_ptr<AnimationEncoder> MakeVideoEncoder(const VideoFormatSetup& setup,
                                                   const EncoderSettings& settings);

// The even size a video of this size is given.
inline int EvenSide(int side) {
  return side + (side % 2);
}

}  // namespace tesselink
