// WebM with VP9 (libvpx). 4:4:4 chroma (VP9 profile 1): coloured text and thin coloured lines
// keep their edges, which 4:2:0 smears over two pixels; browsers that play WebM decode it.
// Quality Q maps onto libvpx's constant-quality level, CRF = (100 - Q) * 63 / 100 rounded: the
// default 78 is CRF 14. At CRF 30 thin text came out soft on screen recordings (mean SSIM 0.998
// on a terminal); CRF 14 keeps it as sharp as a VP9 encode of the RGB frames at CRF 30, in
// about two thirds of that file's bytes.
#include <cmath>
#include <string>

#include "generator/video_encoder.hpp"

namespace tesselink {

std::unique_ptr<AnimationEncoder> MakeWebmEncoder(const EncoderSettings& settings) {
  const int crf = static_cast<int>(std::lround((100 - settings.quality) * 63 / 100.0));
  VideoFormatSetup setup;
  setup.name = "WebM";
  setup.muxer = "webm";
  setup.encoder = "libvpx-vp9";
  setup.pixelFormat = "yuv444p";
  // Rows on several threads; "good" at speed 2 is libvpx's usual trade for files made offline.
  setup.encoderOptions = {
      {"crf", std::to_string(crf)}, {"row-mt", "1"}, {"deadline", "good"}, {"cpu-used", "2"}};
  setup.constantQuality = true;
  return MakeVideoEncoder(setup, settings);
}

}  // namespace tesselink
