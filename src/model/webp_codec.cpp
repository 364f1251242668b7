#include "model/webp_codec.hpp"

#include <webp/decode.h>
#include <webp/encode.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tesselink {
namespace {

// A WebPPicture that is always freed, with a memory writer for its output.
class Picture {
 public:
  Picture() {
    if (!WebPPictureInit(&picture_)) throw ImageFormatError("libwebp version mismatch");
    WebPMemoryWriterInit(&writer_);
    picture_.writer = WebPMemoryWrite;
    picture_.custom_ptr = &writer_;
  }
  ~Picture() {
    WebPPictureFree(&picture_);
    WebPMemoryWriterClear(&writer_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  WebPPicture* Get() { return &picture_; }
  Bytes Output() const { return Bytes(writer_.mem, writer_.mem + writer_.size); }

 private:
  WebPPicture picture_{};
  WebPMemoryWriter writer_{};
};

std::string EncodingErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "the picture is too large for WebP";
    case VP8_ENC_ERROR_USER_ABORT:
      return "stopped";
    default:
      return "libwebp error " + std::to_string(static_cast<int>(error));
  }
}

// One encoding and what its thread and the caller share. libwebp reports its progress too
// seldom to stop at once (at the highest method, a large picture goes tens of seconds without
// a report), so the encoding runs on a thread of its own, and the caller, asking whether to
// stop every few milliseconds, can walk away from it: the thread then ends at libwebp's next
// report, and frees what it holds.
struct Encoding {
  Picture picture;
  WebPConfig config{};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  int succeeded = 0;
};

// libwebp's progress hook: 0 stops the encoding.
int KeepEncoding(int /*percent*/, const WebPPicture* picture) {
  return static_cast<const Encoding*>(picture->user_data)->stop ? 0 : 1;
}

constexpr auto kStopPollInterval = std::chrono::milliseconds(20);

// Runs the encoding and waits for it, asking `stopRequested` meanwhile; raises
// WebpEncodingStopped as soon as it says so.
int EncodeUnlessStopped(const std::shared_ptr<Encoding>& encoding,
                        const std::function<bool()>& stopRequested) {
  if (stopRequested()) throw WebpEncodingStopped();
  std::thread([encoding] {
    const int succeeded = WebPEncode(&encoding->config, encoding->picture.Get());
    const std::lock_guard lock(encoding->mutex);
    encoding->succeeded = succeeded;
    encoding->done = true;
    encoding->finished.notify_all();
  }).detach();
  std::unique_lock lock(encoding->mutex);
  while (!encoding->finished.wait_for(lock, kStopPollInterval, [&] { return encoding->done; })) {
    lock.unlock();
    bool stop = true;
    try {
      stop = stopRequested();
    } catch (...) {
    }
    lock.lock();
    if (stop && !encoding->done) {
      encoding->stop = true;
      throw WebpEncodingStopped();
    }
  }
  return encoding->succeeded;
}

}  // namespace

bool LooksLikeWebp(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

Bytes EncodeWebpLossless(PixelImage image, const WebpLosslessSettings& settings) {
  if (image.Empty()) throw ImageFormatError("Cannot encode an empty picture as WebP");
  if (image.Width() > kMaxWebpSide || image.Height() > kMaxWebpSide) {
    throw ImageFormatError("A WebP picture is at most " + std::to_string(kMaxWebpSide) + " x " +
                           std::to_string(kMaxWebpSide) + " pixels, not " +
                           std::to_string(image.Width()) + " x " + std::to_string(image.Height()));
  }
  const auto encoding = std::make_shared<Encoding>();
  WebPConfig& config = encoding->config;
  if (!WebPConfigInit(&config)) throw ImageFormatError("libwebp version mismatch");
  config.lossless = 1;
  config.method = settings.method;
  config.quality = settings.quality;
  config.thread_level = settings.multithreaded ? 1 : 0;
  config.exact = 1;
  if (!WebPValidateConfig(&config)) throw ImageFormatError("Invalid WebP settings");

  WebPPicture* p = encoding->picture.Get();
  p->use_argb = 1;
  p->width = image.Width();
  p->height = image.Height();
  if (!WebPPictureAlloc(p))
    throw ImageFormatError("Cannot encode the picture as WebP: out of memory");
  // Write the ARGB words directly: every pixel opaque, the colour channels as they are.
  for (int y = 0; y < image.Height(); ++y) {
    const Colour* row = image.Row(y);
    std::uint32_t* out = p->argb + static_cast<std::size_t>(y) * p->argb_stride;
    for (int x = 0; x < image.Width(); ++x) {
      out[x] =
          0xFF000000u | (std::uint32_t{row[x].r} << 16) | (std::uint32_t{row[x].g} << 8) | row[x].b;
    }
  }
  image = PixelImage();
  p->progress_hook = KeepEncoding;
  p->user_data = encoding.get();
  const int succeeded = settings.stopRequested
                            ? EncodeUnlessStopped(encoding, settings.stopRequested)
                            : WebPEncode(&config, p);
  if (!succeeded) {
    if (p->error_code == VP8_ENC_ERROR_USER_ABORT) throw WebpEncodingStopped();
    throw ImageFormatError("Cannot encode the picture as WebP: " +
                           EncodingErrorText(p->error_code));
  }
  return encoding->picture.Output();
}

PixelImage DecodeWebp(std::span<const std::uint8_t> bytes) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
    throw ImageFormatError("not a WebP picture");
  PixelImage image(width, height);
  const std::size_t stride = static_cast<std::size_t>(width) * sizeof(Colour);
  const std::size_t size = stride * static_cast<std::size_t>(height);
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(),
                         reinterpret_cast<std::uint8_t*>(image.Pixels().data()), size,
                         static_cast<int>(stride)) == nullptr) {
    throw ImageFormatError("damaged WebP picture");
  }
  return image;
}

}  // namespace tesselink
