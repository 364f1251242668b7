// GIF: each frame stores only the rectangle that changed since the frame before, with the
// pixels that stayed the same left transparent, so that the frames keep what they do not
// repeat; the earlier picture stays under them (no disposal). A frame whose changed pixels have
// at most 256 colours (255 when some pixels stay transparent) gets those colours as its own
// palette and is exact, which covers most screen content, whose pictures here are already
// reduced to 15-bit colour. Others are quantised by libimagequant, without dithering: dithered
// text looks grainy and its noise compresses badly.
#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "generator/animation_encoder.hpp"
#include "generator/changed_area.hpp"
#include "generator/pixel_rows.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The delay field holds hundredths of a second, at most 65535.
constexpr std::int64_t kMaxDelay = 65535;

struct LiqAttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct ColorMapDeleter {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using ColorMap = std::unique_ptr<ColorMapObject, ColorMapDeleter>;

int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// One frame's rectangle as palette indices, with its palette and transparent index.
struct IndexedFrame {
  Rect area;
  std::vector<std::uint8_t> indices;
  std::vector<GifColorType> palette;
  int transparent = NO_TRANSPARENT_COLOR;
};

class GifEncoder final : public AnimationEncoder {
 public:
  explicit GifEncoder(const EncoderSettings& settings) : settings_(settings) {
    int error = 0;
    gif_ = EGifOpen(&out_, WriteToBytes, &error);
    if (gif_ == nullptr) Fail("cannot start the file", error);
    EGifSetGifVersion(gif_, true);
    Check(EGifPutScreenDesc(gif_, settings.width, settings.height, 8, 0, nullptr), "screen");
    // Loops for ever, as the web animation does.
    static const std::uint8_t kLoop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop");
    Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"), "loop");
    Check(EGifPutExtensionBlock(gif_, 3, kLoop), "loop");
    Check(EGifPutExtensionTrailer(gif_), "loop");
  }
  ~GifEncoder() override {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  void AddFrame(const PixelImage& picture, std::int64_t startMs, std::int64_t durationMs) override {
    // The delay of each frame is the difference of the hundredths its start and end fall in,
    // so what one frame's rounding loses the next one gets back and the total stays right.
    std::int64_t delay = (startMs + durationMs) / 10 - startMs / 10;
    const Rect changed = previous_ ? ChangedArea(picture, *previous_) : FullArea(picture);
    if (changed.Width() == 0) {
      WriteStill(std::min(delay, kMaxDelay));
    } else {
      WriteFrame(Indexed(picture, changed), std::min(delay, kMaxDelay));
    }
    for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay) WriteStill(std::min(delay, kMaxDelay));
    previous_ = picture;
  }

  Bytes Finish() override {
    int error = 0;
    const int rc = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (rc != GIF_OK) Fail("cannot end the file", error);
    return std::move(out_);
  }

 private:
  static Rect FullArea(const PixelImage& p) { return Rect{0, 0, p.Width(), p.Height()}; }

  [[noreturn]] static void Fail(const std::string& what, int error) {
    const char* reason = GifErrorString(error);
    throw EncoderError("GIF: " + what + ": " + (reason != nullptr ? reason : "giflib failed"));
  }
  void Check(int rc, const char* what) const {
    if (rc != GIF_OK) Fail(std::string("cannot write the ") + what, gif_->Error);
  }

  // The changed pixels of the rectangle as indices: exact when they have few enough colours.
  IndexedFrame Indexed(const PixelImage& picture, const Rect& area) const {
    const int w = area.Width();
    const int h = area.Height();
    const auto kept = [&](int x, int y) {
      return previous_ && SamePixel(picture.Row(y)[x], previous_->Row(y)[x]);
    };
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    std::vector<GifColorType> colours;  // in index order
    bool anyKept = false;
    bool exact = true;
    for (int y = area.top; y < area.bottom && exact; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (kept(x, y)) {
          anyKept = true;
          continue;
        }
        const std::uint32_t word = PixelWord(picture.Row(y)[x]);
        if (indexOf.contains(word)) continue;
        if (indexOf.size() == 256) {
          exact = false;
          break;
        }
        indexOf.emplace(word, static_cast<std::uint8_t>(indexOf.size()));
        const Colour& c = picture.Row(y)[x];
        colours.push_back(GifColorType{c.r, c.g, c.b});
      }
    }
    // The transparent index takes one of the 256.
    if (anyKept && indexOf.size() == 256) exact = false;
    if (!exact) return Quantised(picture, area);

    IndexedFrame frame;
    frame.area = area;
    frame.palette = std::move(colours);
    if (anyKept) {
      frame.transparent = static_cast<int>(frame.palette.size());
      frame.palette.push_back(GifColorType{0, 0, 0});
    }
    frame.indices.resize(static_cast<std::size_t>(w) * h);
    std::uint8_t* out = frame.indices.data();
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        *out++ = kept(x, y) ? static_cast<std::uint8_t>(frame.transparent)
                            : indexOf.at(PixelWord(picture.Row(y)[x]));
      }
    }
    return frame;
  }

  // More than 255 colours: libimagequant finds the palette, the kept pixels given to it as
  // transparent so that they get the transparent entry.
  IndexedFrame Quantised(const PixelImage& picture, const Rect& area) const {
    const int w = area.Width();
    const int h = area.Height();
    std::vector<Colour> rgba(static_cast<std::size_t>(w) * h);
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const Colour c = picture.Row(y)[x];
        const bool kept = previous_ && SamePixel(c, previous_->Row(y)[x]);
        rgba[static_cast<std::size_t>(y - area.top) * w + (x - area.left)] =
            kept ? Colour{0, 0, 0, 0} : c;
      }
    }
    const std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
    if (!attr) throw EncoderError("GIF: libimagequant cannot start");
    liq_set_max_colors(attr.get(), 256);
    liq_set_quality(attr.get(), 0, std::clamp(settings_.quality, 1, 100));
    const std::unique_ptr<liq_image, LiqImageDeleter> image(
        liq_image_create_rgba(attr.get(), rgba.data(), w, h, 0));
    if (!image) throw EncoderError("GIF: libimagequant cannot take the picture");
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || raw == nullptr) {
      throw EncoderError("GIF: libimagequant cannot find a palette");
    }
    const std::unique_ptr<liq_result, LiqResultDeleter> result(raw);
    liq_set_dithering_level(result.get(), 0);
    IndexedFrame frame;
    frame.area = area;
    frame.indices.resize(rgba.size());
    if (liq_write_remapped_image(result.get(), image.get(), frame.indices.data(),
                                 frame.indices.size()) != LIQ_OK) {
      throw EncoderError("GIF: libimagequant cannot map the picture to its palette");
    }
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
      const liq_color& c = palette->entries[i];
      frame.palette.push_back(GifColorType{c.r, c.g, c.b});
      if (c.a < 128 && frame.transparent == NO_TRANSPARENT_COLOR)
        frame.transparent = static_cast<int>(i);
    }
    return frame;
  }

  void WriteControl(std::int64_t delay, int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
          "frame delay");
  }

  void WriteFrame(const IndexedFrame& frame, std::int64_t delay) {
    WriteControl(delay, frame.transparent);
    // A colour table has a power of two entries, at least two.
    int size = 2;
    while (size < static_cast<int>(frame.palette.size())) size *= 2;
    std::vector<GifColorType> colours(frame.palette);
    colours.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    const ColorMap map(GifMakeMapObject(size, colours.data()));
    if (!map) throw EncoderError("GIF: cannot make a colour table");
    const Rect& a = frame.area;
    Check(EGifPutImageDesc(gif_, a.left, a.top, a.Width(), a.Height(), false, map.get()), "frame");
    for (int y = 0; y < a.Height(); ++y) {
      // giflib takes the line as writable bytes but only reads it.
      auto* line =
          const_cast<GifPixelType*>(frame.indices.data()) + static_cast<std::size_t>(y) * a.Width();
      Check(EGifPutLine(gif_, line, a.Width()), "frame");
    }
  }

  // A frame that changes nothing: one transparent pixel, for the time only.
  void WriteStill(std::int64_t delay) {
    IndexedFrame still;
    still.area = Rect{0, 0, 1, 1};
    still.palette = {GifColorType{0, 0, 0}};
    still.transparent = 0;
    still.indices = {0};
    WriteFrame(still, delay);
  }

  EncoderSettings settings_;
  Bytes out_;
  GifFileType* gif_ = nullptr;
  std::optional<PixelImage> previous_;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderSettings& settings) {
  return std::make_unique<GifEncoder>(settings);
}

}  // namespace tesselink
