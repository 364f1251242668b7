#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

// An output format's encoder: it takes the rendered pictures in order, each with its time on
// screen, and gives the file's bytes at the end. Pictures are whole frames of one size, opaque;
// two in a row may be equal (after a short picture was joined into the next), and an encoder
// then only lengthens the one before. The file is held in memory: even a long recording's
// export is small next to its decoded frames, and some containers are rewritten at the end
// (an MP4's index moves to the front).
class AnimationEncoder {
 public:
  virtual ~AnimationEncoder() = default;
  // `startMs` is the picture's place on the timeline, `durationMs` (above 0) how long it stays.
  virtual void AddFrame(const PixelImage& picture, std::int64_t startMs,
                        std::int64_t durationMs) = 0;
  // Whether the encoder plans over the whole recording: then every picture is given to Survey,
  // in order, with the times AddFrame will get, before the first AddFrame (a GIF chooses its
  // shared colour table so, and where its errors are seen longest).
  virtual bool WantsSurvey() const { return false; }
  virtual void Survey(const PixelImage& /*picture*/, std::int64_t /*startMs*/,
                      std::int64_t /*durationMs*/) {}
  // Ends the file after the last picture; called once, and only after at least one picture.
  virtual std::vector<std::uint8_t> Finish() = 0;
};

// What every encoder is given.
struct EncoderSettings {
  int width = 0;
  int height = 0;
  // 1 to 100; each format reads it in its own way (see its row in the format table).
  int quality = 100;
  // Threads the encoder may use; 0 means one per core.
  int threads = 0;
  // Asked during long encodings; true stops the encoding with EncodingStopped.
  std::function<bool()> stopRequested;
};

// An encoding stopped because stopRequested said so.
class EncodingStopped : public std::runtime_error {
 public:
  EncodingStopped() : std::runtime_error("The encoding was stopped") {}
};

// An encoder library that failed; the message names the format and the library's reason.
class EncoderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using EncoderFactory = std::unique_ptr<AnimationEncoder> (*)(const EncoderSettings&);

// The encoders, one file each.
std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderSettings& settings);
std::unique_ptr<AnimationEncoder> MakeWebpAnimationEncoder(const EncoderSettings& settings);
std::unique_ptr<AnimationEncoder> MakeApngEncoder(const EncoderSettings& settings);
std::unique_ptr<AnimationEncoder> MakeMp4Encoder(const EncoderSettings& settings);
std::unique_ptr<AnimationEncoder> MakeWebmEncoder(const EncoderSettings& settings);

}  // namespace tesselink
