// Animated WebP through libwebp's animation encoder, which finds each frame's changed
// rectangle and keeps what stays the same by itself. Lossless at quality 100 (the default, and
// exact); below it each frame is a lossy picture of that quality.
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "generator/animation_encoder.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct AnimEncoderDeleter {
  void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

// The picture's own memory, freed on every path.
class WebpPicture {
 public:
  WebpPicture() {
    if (WebPPictureInit(&picture_) == 0) throw EncoderError("WebP: libwebp version mismatch");
  }
  ~WebpPicture() { WebPPictureFree(&picture_); }
  WebpPicture(const WebpPicture&) = delete;
  WebpPicture& operator=(const WebpPicture&) = delete;
  WebPPicture* operator->() { return &picture_; }
  WebPPicture* get() { return &picture_; }

 private:
  WebPPicture picture_{};
};

int AskToGoOn(int /*percent*/, const WebPPicture* picture) {
  const auto* stop = static_cast<const std::function<bool()>*>(picture->user_data);
  return (*stop && (*stop)()) ? 0 : 1;
}

class WebpAnimationEncoder final : public AnimationEncoder {
 public:
  explicit WebpAnimationEncoder(const EncoderSettings& settings) : settings_(settings) {
    WebPAnimEncoderOptions options;
    if (WebPAnimEncoderOptionsInit(&options) == 0)
      throw EncoderError("WebP: libwebp version mismatch");
    options.anim_params.loop_count = 0;  // for ever, as the web animation
    encoder_.reset(WebPAnimEncoderNew(settings.width, settings.height, &options));
    if (!encoder_) throw EncoderError("WebP: cannot start the animation encoder");
    if (WebPConfigInit(&config_) == 0) throw EncoderError("WebP: libwebp version mismatch");
    if (settings.quality >= 100) {
      config_.lossless = 1;
      config_.exact = 1;
      config_.method = 4;
      config_.quality = 75;  // the effort spent on the entropy coding
    } else {
      config_.lossless = 0;
      config_.method = 4;
      config_.quality = static_cast<float>(std::clamp(settings.quality, 1, 99));
    }
    config_.thread_level = settings.threads == 1 ? 0 : 1;
  }

  void AddFrame(const PixelImage& picture, std::int64_t startMs, std::int64_t durationMs) override {
    WebpPicture frame;
    frame->use_argb = 1;
    frame->width = picture.Width();
    frame->height = picture.Height();
    frame->progress_hook = AskToGoOn;
    frame->user_data = &settings_.stopRequested;
    const auto* rgba = reinterpret_cast<const std::uint8_t*>(picture.Pixels().data());
    if (WebPPictureImportRGBA(frame.get(), rgba, picture.Width() * 4) == 0)
      throw EncoderError("WebP: out of memory");
    if (WebPAnimEncoderAdd(encoder_.get(), frame.get(), Timestamp(startMs), &config_) == 0) {
      if (settings_.stopRequested && settings_.stopRequested()) throw EncodingStopped();
      Fail();
    }
    end_ = startMs + durationMs;
  }

  Bytes Finish() override {
    // The end of the last frame, so that it keeps its duration.
    if (WebPAnimEncoderAdd(encoder_.get(), nullptr, Timestamp(end_), nullptr) == 0) Fail();
    WebPData data;
    WebPDataInit(&data);
    if (WebPAnimEncoderAssemble(encoder_.get(), &data) == 0) Fail();
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
  }

 private:
  static int Timestamp(std::int64_t ms) {
    if (ms > std::numeric_limits<int>::max())
      throw EncoderError("WebP: the animation is longer than a WebP animation can be");
    return static_cast<int>(ms);
  }

  [[noreturn]] void Fail() const {
    const char* reason = WebPAnimEncoderGetError(encoder_.get());
    throw EncoderError(std::string("WebP: ") +
                       (reason != nullptr && *reason != '\0' ? reason : "the encoding failed"));
  }

  EncoderSettings settings_;
  std::unique_ptr<WebPAnimEncoder, AnimEncoderDeleter> encoder_;
  WebPConfig config_{};
  std::int64_t end_ = 0;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeWebpAnimationEncoder(const EncoderSettings& settings) {
  return std::make_unique<WebpAnimationEncoder>(settings);
}

}  // namespace tesselink
