// MP4 with H.264 (libx264): plays everywhere a video plays. 4:2:0 chroma, since that is what
// every browser and phone decodes (4:4:4 H.264 does not play in most browsers); text stays
// sharp in the luma, which carries it. Quality Q maps onto x264's constant-rate factor,
// CRF = (100 - Q) * 51 / 100 rounded: the default 65 is CRF 18, close to visually lossless.
// The index goes to the front (+faststart), so that a browser starts playing at once. No
// B-frames: their reordering shifts the decoding times ahead of the first picture, and players
// then disagree on the file's length by a frame or two; screen content gains little from them.
#include <cmath>
#include <string>

#include "generator/video_encoder.hpp"

namespace tesselink {

std::unique_ptr<AnimationEncoder> MakeMp4Encoder(const EncoderSettings& settings) {
  const int crf = static_cast<int>(std::lround((100 - settings.quality) * 51 / 100.0));
  VideoFormatSetup setup;
  setup.name = "MP4";
  setup.muxer = "mp4";
  setup.encoder = "libx264";
  setup.pixelFormat = "yuv420p";
  setup.encoderOptions = {{"crf", std::to_string(crf)}, {"preset", "medium"}, {"bf", "0"}};
  setup.muxerOptions = {{"movflags", "+faststart"}};
  return MakeVideoEncoder(setup, settings);
}

}  // namespace tesselink
