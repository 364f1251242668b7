// GIF: each frame stores only the rectangle that changed since the frame before; the earlier
// picture stays under it (no disposal), and pixels of the rectangle that stayed the same are
// transparent or their own colour, whichever the coder's dictionary already holds (see
// GifLzwPlanner). A recording of no more than 256 colours is exact: its frames draw with the
// file's global colour table, which grows as frames bring colours, or with a table of their
// own of just their colours, whichever makes the smaller frame (both are planned). A recording
// of more is first surveyed whole (below quality 100): the global table is planned once, the
// colours that stay longest on screen exact and every other within the tolerance of one, so
// that a frame shows a colour the table lacks in its nearest shade, or sends its own exact
// table when that costs fewer bytes than the error is worth (see GifColourTolerance). Frames
// of more than 256 colours with no near shade are quantised by libimagequant. A picture equal
// to the one before only lengthens it; one closer to the picture before the last is drawn
// over that (the last frame puts back what it covered).
#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/animation_encoder.hpp"
#include "generator/changed_area.hpp"
#include "generator/gif_colour_plan.hpp"
#include "generator/gif_colour_tolerance.hpp"
#include "generator/gif_pictures.hpp"
#include "generator/gif_window_lives.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The delay field holds hundredths of a second, at most 65535.
constexpr std::int64_t kMaxDelay = 65535;
// "GIF89a" and the logical screen descriptor come before the global colour table; the
// descriptor's fifth byte says the table's size.
constexpr std::size_t kGlobalTableOffset = 13;
constexpr std::size_t kScreenFlagsOffset = 10;
// The share of the pixels shown (times the pictures they stay) in colours the planned table
// lacks from which frames are coded lossily (see PlanGlobalColours).
constexpr double kLossyFromMissedShare = 1e-4;
// More than the 15-bit pictures can have.
constexpr int kAllColours = 1 << 24;

struct ColorMapDeleter {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using ColorMap = std::unique_ptr<ColorMapObject, ColorMapDeleter>;

int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A colour table has a power of two entries, at least two: the bits of its size.
int TableBits(int colours) {
  int bits = 1;
  while ((1 << bits) < colours) ++bits;
  return bits;
}

ColorMap MakeColorMap(const std::vector<Colour>& colours) {
  std::vector<GifColorType> entries(std::size_t{1} << TableBits(static_cast<int>(colours.size())),
                                    GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i)
    entries[i] = GifColorType{colours[i].r, colours[i].g, colours[i].b};
  ColorMap map(GifMakeMapObject(static_cast<int>(entries.size()), entries.data()));
  if (!map) throw EncoderError("GIF: cannot make a colour table");
  return map;
}

class GifEncoder final : public AnimationEncoder {
 public:
  explicit GifEncoder(const EncoderSettings& settings)
      : settings_(settings), tolerance_(ToleranceForQuality(settings.quality)) {
    int error = 0;
    gif_ = EGifOpen(&out_, WriteToBytes, &error);
    if (gif_ == nullptr) Fail("cannot start the file", error);
    EGifSetGifVersion(gif_, true);
    // The global table's room is kept at its largest; Finish writes its colours and cuts it to
    // the size they need.
    const ColorMap room = MakeColorMap(std::vector<Colour>(GifGlobalColours::kCapacity));
    Check(EGifPutScreenDesc(gif_, settings.width, settings.height, 8, 0, room.get()), "screen");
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

  bool WantsSurvey() const override { return tolerance_.steps > 0; }
  void Survey(const PixelImage& picture, std::int64_t startMs, std::int64_t durationMs) override {
    if (!survey_) survey_.emplace();
    survey_->Add(picture);
    // The delays the file will hold: what a viewer sees of each picture.
    lives_.Add(picture, DelayOf(startMs, durationMs));
  }

  void AddFrame(const PixelImage& picture, std::int64_t startMs, std::int64_t durationMs) override {
    if (survey_) PlanGlobalColours();
    const std::int64_t delay = DelayOf(startMs, durationMs);
    if (!previous_) {
      pictureNumber_ = 0;
      WriteChanges(picture, nullptr, FullArea(picture), std::min(delay, kMaxDelay));
    } else {
      Rect changed = ChangedArea(picture, *previous_);
      if (changed.Width() == 0) {
        Lengthen(delay);
        return;
      }
      ++pictureNumber_;
      // Screens often go back to what they showed before the last change (a menu closes, a
      // tooltip goes, a cursor blinks): then the last frame is made to put back what was
      // under it once its time is over, and this one is drawn over that.
      bool overUnder = false;
      if (underLast_) {
        const Rect fromUnder = ChangedArea(picture, *underLast_);
        if (Area(fromUnder) < Area(changed)) {
          PutBackUnderLast();
          changed = fromUnder;
          overUnder = true;
        }
      }
      const PixelImage& reference = overUnder ? *underLast_ : *previous_;
      if (changed.Width() == 0) {
        WriteStill(std::min(delay, kMaxDelay));
      } else {
        WriteChanges(picture, &reference, changed, std::min(delay, kMaxDelay));
      }
      if (!overUnder) underLast_ = std::move(previous_);
    }
    previous_ = picture;
    if (delay > kMaxDelay) Lengthen(delay - kMaxDelay);
  }

  Bytes Finish() override {
    int error = 0;
    const int rc = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (rc != GIF_OK) Fail("cannot end the file", error);
    WriteGlobalTable();
    return std::move(out_);
  }

 private:
  static Rect FullArea(const PixelImage& p) { return Rect{0, 0, p.Width(), p.Height()}; }
  // The delay of each frame is the difference of the hundredths its start and end fall in, so
  // what one frame's rounding loses the next one gets back and the total stays right.
  static std::int64_t DelayOf(std::int64_t startMs, std::int64_t durationMs) {
    return (startMs + durationMs) / 10 - startMs / 10;
  }
  static std::int64_t Area(const Rect& r) { return std::int64_t{r.Width()} * r.Height(); }

  [[noreturn]] static void Fail(const std::string& what, int error) {
    const char* reason = GifErrorString(error);
    throw EncoderError("GIF: " + what + ": " + (reason != nullptr ? reason : "giflib failed"));
  }
  void Check(int rc, const char* what) const {
    if (rc != GIF_OK) Fail(std::string("cannot write the ") + what, gif_->Error);
  }

  void WriteChanges(const PixelImage& picture, const PixelImage* before, const Rect& area,
                    std::int64_t delay) {
    // With near colours all of a frame's colours count: a frame of many may still be near the
    // shared ones.
    const ChangedColours colours = CollectChangedColours(
        picture, before, area, nearColours_ ? kAllColours : GifGlobalColours::kCapacity);
    const int steps = nearColours_ ? tolerance_.steps : 0;
    // A recording that fits one table stays exact: no near shades, no lossy coding.
    GifLossiness lossy;
    if (nearColours_) lossy.tolerance = tolerance_;
    if (lossy.tolerance.windowLoss > 0) {
      lossy.lifetimes = &lives_.LifetimesAt(pictureNumber_);
      lossy.across = lives_.Across();
    }
    const int count = static_cast<int>(colours.words.size());
    const bool local = count <= (colours.anyKept ? 255 : 256);
    GifColourIndices indices = GlobalIndices(global_, colours.words, steps);
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t word : colours.words)
      if (!indices.contains(word)) missing.push_back(word);
    if (!local && !global_.Fits(missing)) {
      WritePicture(QuantisedPicture(picture, before, area, settings_.quality), delay);
      return;
    }
    if (!global_.Fits(missing)) {
      WritePicture(LocalPicture(picture, before, area, colours, planner_, lossy), delay);
      return;
    }
    GifGlobalColours grown = global_;
    grown.Add(missing);
    if (!missing.empty()) indices = GlobalIndices(grown, colours.words, steps);
    const GifNearShades near{grown.Colours(), lossy};
    // The global table's growth is part of the shared frame's cost; near colours are worth
    // it only for enough bytes.
    const std::size_t growth = 3 * ((std::size_t{1} << TableBits(grown.Size())) -
                                    (std::size_t{1} << TableBits(global_.Size())));
    const auto costOf = [&](const GifPicture& shared) {
      double cost = static_cast<double>(shared.codeBytes + growth);
      if (steps > 0) cost += tolerance_.bytesPerError * GlobalPictureError(picture, shared, grown);
      return cost;
    };
    GifPicture shared = GlobalPicture(picture, before, area, indices, planner_, &near);
    double sharedCost = costOf(shared);
    // A colour far down the table widens every code of the picture: a small picture (a
    // cursor that moved over a rarely seen edge) often costs less with its few rare pixels a
    // shade off and narrower codes, at the usual price of error. Only where lossy coding is
    // on (a recording that is otherwise exact stays so), and not for the large pictures of a
    // page change: their codes are mostly at full width anyway, and planning them again takes
    // long for little.
    const bool narrowing = lossy.tolerance.windowLoss > 0 &&
                           3 * Area(area) <= std::int64_t{settings_.width} * settings_.height;
    for (int bits = shared.indexBits - 1; narrowing && bits >= 2; --bits) {
      const GifColourIndices narrow = GlobalIndices(grown, colours.words, steps, 1 << bits);
      if (narrow.size() != colours.words.size()) break;
      GifPicture candidate = GlobalPicture(picture, before, area, narrow, planner_, &near);
      const double cost = costOf(candidate);
      if (cost < sharedCost) {
        shared = std::move(candidate);
        sharedCost = cost;
      }
    }
    if (local) {
      GifPicture own = LocalPicture(picture, before, area, colours, planner_, lossy);
      // The own table is part of the cost of the frame that has one.
      const std::size_t table =
          3 * (std::size_t{1} << TableBits(static_cast<int>(own.localColours.size())));
      const double ownCost = static_cast<double>(own.codeBytes + table);
      if (ownCost < sharedCost) {
        WritePicture(own, delay);
        return;
      }
    }
    WritePicture(shared, delay);
    global_ = std::move(grown);
  }

  // A recording of no more colours than one table holds stays exact, as without a survey. One
  // of more gets the shared table planned over all its frames, and near colours.
  void PlanGlobalColours() {
    survey_->Finish();
    if (survey_->DistinctColours() > GifGlobalColours::kCapacity) {
      const std::vector<std::uint32_t> table =
          survey_->PlanTable(GifGlobalColours::kCapacity - 1, tolerance_.steps);
      global_.Add(table);
      // Lossy coding is a trade for recordings the table cannot show exactly anyway. One
      // whose colours outside the table are specks (a terminal session with 313 colours,
      // the few beyond the table on the cursor's edge: 0.2 in 10,000 of the pixels shown) is
      // otherwise exact and stays so; documents and toolkit applications (727 and 957 colours)
      // show 8 to 9 in 10,000 outside it.
      if (survey_->MissedShare(table) < kLossyFromMissedShare) tolerance_.windowLoss = 0;
      nearColours_ = true;
    }
    if (!nearColours_ || tolerance_.windowLoss == 0) lives_ = GifWindowLives{};
    survey_.reset();
  }

  // Adds to the last frame's time, or when its delay is full, frames that change nothing.
  void Lengthen(std::int64_t delay) {
    const std::int64_t room = kMaxDelay - lastDelay_;
    const std::int64_t added = std::min(delay, room);
    SetLastDelay(lastDelay_ + added);
    delay -= added;
    if (delay <= 0) return;
    for (; delay > 0; delay -= kMaxDelay) WriteStill(std::min(delay, kMaxDelay));
    underLast_ = previous_;
  }

  // A frame that changes nothing, for its time: one transparent pixel.
  void WriteStill(std::int64_t delay) {
    GifPicture still;
    still.area = Rect{0, 0, 1, 1};
    still.indices = {0};
    still.transparent = 0;
    WritePicture(still, delay);
  }

  // The last frame's disposal becomes "restore to previous".
  void PutBackUnderLast() {
    std::uint8_t& flags = out_[lastDelayOffset_ - 1];
    flags = static_cast<std::uint8_t>((flags & ~0x1c) | (DISPOSE_PREVIOUS << 2));
  }

  void SetLastDelay(std::int64_t delay) {
    out_[lastDelayOffset_] = static_cast<std::uint8_t>(delay & 0xff);
    out_[lastDelayOffset_ + 1] = static_cast<std::uint8_t>(delay >> 8);
    lastDelay_ = delay;
  }

  void WriteControl(std::int64_t delay, int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
          "frame delay");
    // The block ends with its flags, the delay's two bytes, the transparent index and a
    // terminator.
    lastDelayOffset_ = out_.size() - 4;
    lastDelay_ = delay;
  }

  void WritePicture(const GifPicture& picture, std::int64_t delay) {
    WriteControl(delay, picture.transparent);
    const Rect& a = picture.area;
    if (picture.localColours.empty()) {
      // giflib starts a picture's codes at the bit depth of the colour table it uses. A
      // picture drawn with the global table's first entries needs fewer bits, and narrower
      // codes compress better, so the depth giflib reads is that of the indices used; the
      // table in the file keeps its size.
      // giflib keeps a copy of the last frame's own table, and drops it without freeing it when
      // a frame without one follows.
      if (gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
      }
      gif_->SColorMap->BitsPerPixel = picture.indexBits;
      const int rc = EGifPutImageDesc(gif_, a.left, a.top, a.Width(), a.Height(), false, nullptr);
      gif_->SColorMap->BitsPerPixel = 8;
      Check(rc, "frame");
    } else {
      const ColorMap map = MakeColorMap(picture.localColours);
      Check(EGifPutImageDesc(gif_, a.left, a.top, a.Width(), a.Height(), false, map.get()),
            "frame");
    }
    for (int y = 0; y < a.Height(); ++y) {
      // giflib takes the line as writable bytes but only masks it to the code size, which
      // the indices already fit.
      auto* line = const_cast<GifPixelType*>(picture.indices.data()) +
                   static_cast<std::size_t>(y) * a.Width();
      Check(EGifPutLine(gif_, line, a.Width()), "frame");
    }
  }

  // The global table room written at the start gets its colours and shrinks to their size.
  void WriteGlobalTable() {
    const int bits = TableBits(global_.Size());
    const std::size_t entries = std::size_t{1} << bits;
    const std::vector<Colour>& colours = global_.Colours();
    for (std::size_t i = 0; i < colours.size(); ++i) {
      std::uint8_t* entry = out_.data() + kGlobalTableOffset + 3 * i;
      entry[0] = colours[i].r;
      entry[1] = colours[i].g;
      entry[2] = colours[i].b;
    }
    const auto tableEnd = static_cast<std::ptrdiff_t>(kGlobalTableOffset + 3 * entries);
    const auto roomEnd =
        static_cast<std::ptrdiff_t>(kGlobalTableOffset + 3 * GifGlobalColours::kCapacity);
    out_.erase(out_.begin() + tableEnd, out_.begin() + roomEnd);
    out_[kScreenFlagsOffset] =
        static_cast<std::uint8_t>((out_[kScreenFlagsOffset] & ~0x07) | (bits - 1));
  }

  EncoderSettings settings_;
  GifColourTolerance tolerance_;
  Bytes out_;
  GifFileType* gif_ = nullptr;
  // What the last frame shows, and what was under it.
  std::optional<PixelImage> previous_;
  std::optional<PixelImage> underLast_;
  GifGlobalColours global_;
  // Before the first frame, what the survey found; then whether near colours within the
  // tolerance may stand in for colours the global table lacks.
  std::optional<GifColourSurvey> survey_;
  bool nearColours_ = false;
  // How long what each picture draws stays on screen, and which picture this is (pictures
  // equal to the one before not counted).
  GifWindowLives lives_;
  int pictureNumber_ = 0;
  GifLzwPlanner planner_;
  std::size_t lastDelayOffset_ = 0;
  std::int64_t lastDelay_ = 0;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderSettings& settings) {
  return std::make_unique<GifEncoder>(settings);
}

}  // namespace tesselink
