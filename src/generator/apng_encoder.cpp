// APNG, written here: a PNG whose first picture is the first frame, followed by the rectangles
// that change, each replacing the pixels under it (blend "source") and left in place (dispose
// "none"). Lossless and exact; every current browser plays it as an image. Each rectangle is
// compressed by the PNG encoder, whose image data becomes the frame's data.
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "generator/animation_encoder.hpp"
#include "generator/changed_area.hpp"
#include "model/drawing.hpp"
#include "model/png_chunks.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame's delay is a fraction of 16-bit numbers: milliseconds over 1000, at most 65535.
constexpr std::int64_t kMaxDelayMs = 65535;

void AppendBigEndian16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}
std::uint32_t ReadBigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The image data of a PNG file that the PNG encoder wrote: 8-bit RGB, not interlaced.
std::vector<Bytes> ImageData(std::span<const std::uint8_t> png) {
  std::vector<Bytes> pieces;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = ReadBigEndian(png, at);
    const std::string_view type(reinterpret_cast<const char*>(png.data()) + at + 4, 4);
    const auto data = png.subspan(at + 8, length);
    if (type == "IHDR" && (data[8] != 8 || data[9] != kPngTruecolour || data[12] != 0))
      throw EncoderError("APNG: the PNG encoder wrote an unexpected pixel format");
    if (type == "IDAT") pieces.emplace_back(data.begin(), data.end());
    at += 12 + length;
  }
  return pieces;
}

class ApngEncoder final : public AnimationEncoder {
 public:
  explicit ApngEncoder(const EncoderSettings& settings) : settings_(settings) {
    out_.assign(std::begin(kPngSignature), std::end(kPngSignature));
    AppendPngChunk(out_, "IHDR",
                   PngHeaderData(static_cast<std::uint32_t>(settings.width),
                                 static_cast<std::uint32_t>(settings.height), 8, kPngTruecolour));
    // The number of frames is known at the end: written as 0 now, then set.
    controlAt_ = out_.size();
    Bytes control;
    AppendBigEndian32(control, 0);
    AppendBigEndian32(control, 0);  // plays for ever, as the web animation
    AppendPngChunk(out_, "acTL", control);
  }

  void AddFrame(const PixelImage& picture, std::int64_t /*startMs*/,
                std::int64_t durationMs) override {
    Rect area{0, 0, picture.Width(), picture.Height()};
    if (previous_) area = ChangedArea(picture, *previous_);
    // Nothing changed: one pixel, rewritten as it is, carries the frame's time.
    if (area.Width() == 0) area = Rect{0, 0, 1, 1};
    WriteFrame(picture, area, std::min(durationMs, kMaxDelayMs));
    for (std::int64_t rest = durationMs - kMaxDelayMs; rest > 0; rest -= kMaxDelayMs)
      WriteFrame(picture, Rect{0, 0, 1, 1}, std::min(rest, kMaxDelayMs));
    previous_ = picture;
  }

  Bytes Finish() override {
    AppendPngChunk(out_, "IEND", {});
    Bytes control;
    AppendBigEndian32(control, frames_);
    AppendBigEndian32(control, 0);
    Bytes chunk;
    AppendPngChunk(chunk, "acTL", control);
    std::copy(chunk.begin(), chunk.end(), out_.begin() + static_cast<std::ptrdiff_t>(controlAt_));
    return std::move(out_);
  }

 private:
  void WriteFrame(const PixelImage& picture, const Rect& area, std::int64_t delayMs) {
    Bytes control;
    AppendBigEndian32(control, sequence_++);
    AppendBigEndian32(control, static_cast<std::uint32_t>(area.Width()));
    AppendBigEndian32(control, static_cast<std::uint32_t>(area.Height()));
    AppendBigEndian32(control, static_cast<std::uint32_t>(area.left));
    AppendBigEndian32(control, static_cast<std::uint32_t>(area.top));
    AppendBigEndian16(control, static_cast<std::uint16_t>(delayMs));
    AppendBigEndian16(control, 1000);
    control.push_back(0);  // dispose: none, the frame stays
    control.push_back(0);  // blend: source, the rectangle replaces what was there
    AppendPngChunk(out_, "fcTL", control);

    const Bytes png = EncodePng(picture.Crop(area.left, area.top, area.Width(), area.Height()));
    for (const Bytes& data : ImageData(png)) {
      if (frames_ == 0) {
        AppendPngChunk(out_, "IDAT", data);  // the first frame is the default picture
        continue;
      }
      Bytes frameData;
      AppendBigEndian32(frameData, sequence_++);
      frameData.insert(frameData.end(), data.begin(), data.end());
      AppendPngChunk(out_, "fdAT", frameData);
    }
    ++frames_;
    if (settings_.stopRequested && settings_.stopRequested()) throw EncodingStopped();
  }

  EncoderSettings settings_;
  Bytes out_;
  std::size_t controlAt_ = 0;
  std::uint32_t sequence_ = 0;
  std::uint32_t frames_ = 0;
  std::optional<PixelImage> previous_;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeApngEncoder(const EncoderSettings& settings) {
  return std::make_unique<ApngEncoder>(settings);
}

}  // namespace tesselink
