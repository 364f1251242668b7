/*
 * Turns frames into GIF pictures, each a set of per-pixel indices plus a colour table, in one of
 * three ways: against a shared global table, against a local table of the picture's own changed
 * colours, or against a libimagequant palette. The global and local paths first describe each
 * pixel as a GifPixelChoice with PixelChoices. A pixel that stayed the same may go transparent or
 * keep its colour. GifLzwPlanner then picks the indices and counts the code bytes. For lossy
 * pictures, ShadingBuilder adds near shades per colour and error budgets per screen window, which
 * the planner reads during Plan. CollectChangedColours, GifGlobalColours and GlobalIndices gather
 * colours and map them to the shared table.
 */
#include "generator/gif_pictures.hpp"

#include <libimagequant.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <span>

#include "generator/animation_encoder.hpp"
#include "generator/gif_colour_tolerance.hpp"
#include "generator/gif_window_lives.hpp"
#include "generator/pixel_rows.hpp"

namespace tesselink {
namespace {

// These deleters let std::unique_ptr free libimagequant objects through their destroy functions,
// so each throw in QuantisedPicture releases whatever was created before it.
struct LiqAttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// Reads the four bytes of a pixel word back as a Colour; std::bit_cast requires both types to be
// the same size.
Colour ColourOfWord(std::uint32_t word) {
  return std::bit_cast<Colour>(word);
}

// Gives the smallest code size, at least 2, whose 2^bits exceeds largestIndex: 3 gives 2, 4 gives
// 3 and 255 gives 8.
int BitsFor(int largestIndex) {
  int bits = 2;  // the least the format allows
  while ((1 << bits) <= largestIndex) ++bits;
  return bits;
}

// The near shades a lossy picture's changed pixels may take: per colour, the entries of the
// table it draws with that are within the tolerance's steps of it (below `usable`, never the
// transparent one); per 8 x 8 window of the screen, the error its pixels may add (see
// WindowErrorBudget), from the luma of the rendered picture there and the window's life.
class ShadingBuilder {
 public:
  // Windows lie on the screen's grid, not the area's. With windows 8 wide and an area spanning x 5
  // to 19, left_ is 0 and across_ is 19/8 - 0 + 1 = 3. Each window's budget comes from the luma
  // spread of the rendered picture over that window.
  ShadingBuilder(const PixelImage& now, const Rect& area, const std::vector<Colour>& table,
                 int usable, int transparent, const GifLossiness& lossy)
      : table_(table),
        usable_(std::min(usable, static_cast<int>(table.size()))),
        transparent_(transparent),
        steps_(lossy.tolerance.steps),
        left_(area.left / kWindow),
        top_(area.top / kWindow),
        across_((area.right - 1) / kWindow - left_ + 1) {
    const int down = (area.bottom - 1) / kWindow - top_ + 1;
    shading_.budgets.resize(static_cast<std::size_t>(across_) * down);
    for (int wy = 0; wy < down; ++wy) {
      for (int wx = 0; wx < across_; ++wx) {
        const int x0 = (left_ + wx) * kWindow;
        const int y0 = (top_ + wy) * kWindow;
        const int x1 = std::min(x0 + kWindow, now.Width());
        const int y1 = std::min(y0 + kWindow, now.Height());
        double sum = 0;
        double squares = 0;
        for (int y = y0; y < y1; ++y) {
          const Colour* row = now.Row(y);
          for (int x = x0; x < x1; ++x) {
            const double l = Luma(row[x].r, row[x].g, row[x].b);
            sum += l;
            squares += l * l;
          }
        }
        // n counts only the window's pixels inside the image, so windows at the right and bottom
        // edges average over fewer pixels.
        const double n = static_cast<double>((x1 - x0) * (y1 - y0));
        // Variance is the mean of the squares minus the squared mean; std::max stops rounding from
        // making it negative.
        const double variance = std::max(0.0, squares / n - (sum / n) * (sum / n));
        // Lifetimes are stored per screen window in rows of lossy.across. Without them each window
        // counts a life of 1. The window loss passed to WindowErrorBudget is divided by that life.
        const float lifetime =
            lossy.lifetimes != nullptr
                ? (*lossy
                        .lifetimes)[static_cast<std::size_t>(top_ + wy) * lossy.across + left_ + wx]
                : 1;
        shading_.budgets[static_cast<std::size_t>(wy) * across_ + wx] =
            static_cast<float>(WindowErrorBudget(variance, lossy.tolerance.windowLoss / lifetime));
      }
    }
  }

  // The set of near shades of a colour shown at `own` (0: none).
  std::uint16_t SetOf(std::uint32_t word, int own) {
    // There is one set per distinct colour word. The first call builds it and later calls return
    // the cached number, including 0 when the colour has no near shades.
    const auto [found, added] = setOf_.emplace(word, 0);
    if (!added) return found->second;
    const Colour wanted = ColourOfWord(word);
    std::vector<GifNearIndex> near;
    for (int i = 0; i < usable_; ++i) {
      // The pixel's own index and the transparent entry are left out; when transparent is -1,
      // nothing is excluded. usable_ keeps every offered index within the picture's code size.
      if (i == own || i == transparent_ || !WithinSteps(wanted, table_[i], steps_)) continue;
      near.push_back(GifNearIndex{static_cast<std::uint8_t>(i),
                                  static_cast<float>(LumaError(wanted, table_[i]))});
    }
    // Shades are sorted by error and cut to kMostShades, so the planner meets the least error
    // first and can stop at the first shade over budget.
    std::sort(near.begin(), near.end(),
              [](const GifNearIndex& a, const GifNearIndex& b) { return a.error < b.error; });
    if (near.size() > GifShading::kMostShades) near.resize(GifShading::kMostShades);
    // Set numbers are 1 + position, so 0 can mean none. Once there are 0xffff sets, new colours
    // get none, which keeps the number within uint16.
    if (!near.empty() && shading_.sets.size() < 0xffff) {
      shading_.sets.push_back(std::move(near));
      found->second = static_cast<std::uint16_t>(shading_.sets.size());
    }
    return found->second;
  }
  // Returns the budget slot of the screen window holding (x, y), counted row-major from the area's
  // top-left window.
  std::uint32_t WindowOf(int x, int y) const {
    return static_cast<std::uint32_t>((y / kWindow - top_) * across_ + (x / kWindow - left_));
  }
  const GifShading& Shading() const { return shading_; }

 private:
  static constexpr int kWindow = GifWindowLives::kWindow;
  const std::vector<Colour>& table_;
  int usable_;
  int transparent_;
  int steps_;
  int left_;
  int top_;
  int across_;
  std::unordered_map<std::uint32_t, std::uint16_t> setOf_;
  GifShading shading_;
};

// The pixels of a picture as the coder's choices. A changed pixel takes its colour's index (its
// own, or a near one's), or with `shading` a near shade. A pixel that stayed the same may be
// transparent or, when `find` has its colour at an index below `limit`, that index: both show
// the same, or near it.
template <typename FindIndex>
std::vector<GifPixelChoice> PixelChoices(const PixelImage& now, const PixelImage* before,
                                         const Rect& area, int transparent, int limit,
                                         FindIndex find, ShadingBuilder* shading) {
  // There is one choice per pixel of the area, in row-major order, which is also the layout of the
  // indices the planner returns.
  std::vector<GifPixelChoice> choices(static_cast<std::size_t>(area.Width()) * area.Height());
  GifPixelChoice* out = choices.data();
  for (int y = area.top; y < area.bottom; ++y) {
    const Colour* row = now.Row(y);
    const Colour* old = before ? before->Row(y) : nullptr;
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t word = PixelWord(row[x]);
      GifPixelChoice& choice = *out++;
      // Without an earlier picture, every pixel counts as changed.
      if (old == nullptr || word != PixelWord(old[x])) {
        const int own = find(word);
        // A changed pixel has no free choice: first and second both hold its colour's index.
        choice.first = choice.second = static_cast<std::uint8_t>(own);
        if (shading != nullptr) {
          choice.shades = shading->SetOf(word, own);
          choice.window = shading->WindowOf(x, y);
        }
      } else {
        const int own = find(word);
        // For a pixel that stayed the same, first is transparent, and the planner takes it unless
        // second repeats the pixel before. Second is the pixel's own index only when find gives
        // one below limit.
        choice.first = static_cast<std::uint8_t>(transparent);
        choice.second = static_cast<std::uint8_t>(own >= 0 && own < limit ? own : transparent);
      }
    }
  }
  return choices;
}

// Runs the planner over the choices and moves its indices and byte count into the picture. The
// shading, when given, is only read during this call.
GifPicture PlannedPicture(const Rect& area, int transparent, int codeBits,
                          std::span<const GifPixelChoice> choices, GifLzwPlanner& planner,
                          const ShadingBuilder* shading) {
  GifPicture picture;
  picture.area = area;
  picture.transparent = transparent;
  picture.indexBits = codeBits;
  GifLzwPlan plan =
      planner.Plan(choices, codeBits, shading != nullptr ? &shading->Shading() : nullptr);
  picture.indices = std::move(plan.indices);
  picture.codeBytes = plan.bytes;
  return picture;
}

}  // namespace

// A fully transparent entry holds index 0 from the start, so Add places colours from index 1 on.
GifGlobalColours::GifGlobalColours() : colours_{Colour{0, 0, 0, 0}} {}

// Returns -1 when the word has no entry.
int GifGlobalColours::Find(std::uint32_t word) const {
  const auto found = index_.find(word);
  return found == index_.end() ? -1 : found->second;
}

// Finds the entry within steps of wanted, below both `below` and the table's size, with the least
// luma error. Ties keep the lower index, and the result is -1 when nothing qualifies.
int GifGlobalColours::Nearest(const Colour& wanted, int steps, int below) const {
  int best = -1;
  double bestError = 0;
  // Index 0 is the transparent entry, never a colour to show.
  for (int i = 1; i < std::min(Size(), below); ++i) {
    if (!WithinSteps(wanted, colours_[i], steps)) continue;
    const double error = LumaError(wanted, colours_[i]);
    if (best < 0 || error < bestError) {
      best = i;
      bestError = error;
    }
  }
  return best;
}

// Checks whether adding the words keeps the table within kCapacity, counting only words not
// already in it.
bool GifGlobalColours::Fits(const std::vector<std::uint32_t>& words) const {
  const auto missing = std::count_if(words.begin(), words.end(),
                                     [this](std::uint32_t w) { return !index_.contains(w); });
  return Size() + missing <= kCapacity;
}

// New words take the next index in order; words already present keep theirs.
void GifGlobalColours::Add(const std::vector<std::uint32_t>& words) {
  for (const std::uint32_t word : words) {
    if (index_.contains(word)) continue;
    index_.emplace(word, static_cast<std::uint8_t>(colours_.size()));
    colours_.push_back(ColourOfWord(word));
  }
}

// Gathers the distinct changed colours in order of first sight, and whether any pixel stayed the
// same.
ChangedColours CollectChangedColours(const PixelImage& now, const PixelImage* before,
                                     const Rect& area, int limit) {
  ChangedColours changed;
  std::unordered_map<std::uint32_t, bool> seen;
  bool previousKnown = false;
  std::uint32_t previous = 0;  // runs of one colour are looked up once
  for (int y = area.top; y < area.bottom; ++y) {
    const Colour* row = now.Row(y);
    const Colour* old = before ? before->Row(y) : nullptr;
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t word = PixelWord(row[x]);
      if (old != nullptr && word == PixelWord(old[x])) {
        changed.anyKept = true;
        continue;
      }
      // A repeat of the last changed colour skips the hash lookup, even across kept pixels or row
      // ends, since that colour is already recorded.
      if (previousKnown && word == previous) continue;
      previous = word;
      previousKnown = true;
      if (!seen.emplace(word, true).second) continue;
      changed.words.push_back(word);
      // Returns as soon as limit + 1 colours are found, so a size above limit tells the caller
      // they don't fit. In that case anyKept covers only the pixels scanned so far.
      if (static_cast<int>(changed.words.size()) > limit) return changed;
    }
  }
  return changed;
}

// Maps each word to its exact entry when that entry is below `below`. Otherwise, when steps is
// positive, it uses the nearest entry within those steps. Words with neither are left out of the
// map.
GifColourIndices GlobalIndices(const GifGlobalColours& colours,
                               const std::vector<std::uint32_t>& words, int steps, int below) {
  GifColourIndices indices;
  for (const std::uint32_t word : words) {
    int index = colours.Find(word);
    if (index >= below) index = -1;
    if (index < 0 && steps > 0) index = colours.Nearest(ColourOfWord(word), steps, below);
    if (index >= 0) indices.emplace(word, static_cast<std::uint8_t>(index));
  }
  return indices;
}

GifPicture GlobalPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                         const GifColourIndices& indices, GifLzwPlanner& planner,
                         const GifNearShades* near) {
  // The codes start at the width of the largest index the changed pixels take; pixels that
  // stayed the same take their own colour only below it.
  int largest = 0;
  // For example, changed indices 0 to 5 give a code size of 3, so pixels that stayed the same keep
  // their own colour only at indices below 8.
  for (const auto& [word, index] : indices) largest = std::max(largest, int{index});
  const int codeBits = BitsFor(largest);
  std::optional<ShadingBuilder> shading;
  // Shading applies only with near colours and a positive window loss. Its shades are drawn from
  // indices below 1 << codeBits so the code size holds, with entry 0 as the transparent one.
  if (near != nullptr && near->lossy.tolerance.windowLoss > 0)
    shading.emplace(now, area, near->colours, 1 << codeBits, 0, near->lossy);
  const auto choices = PixelChoices(
      now, before, area, 0, 1 << codeBits,
      [&indices](std::uint32_t w) {
        const auto found = indices.find(w);
        return found == indices.end() ? -1 : int{found->second};
      },
      shading ? &*shading : nullptr);
  return PlannedPicture(area, 0, codeBits, choices, planner, shading ? &*shading : nullptr);
}

// Sums the luma error of the shown pixels against the global table; transparent pixels add
// nothing. The index pointer walks the area row-major, matching the layout of picture.indices.
double GlobalPictureError(const PixelImage& now, const GifPicture& picture,
                          const GifGlobalColours& colours) {
  const Rect& a = picture.area;
  const std::vector<Colour>& table = colours.Colours();
  double error = 0;
  const std::uint8_t* index = picture.indices.data();
  for (int y = a.top; y < a.bottom; ++y) {
    const Colour* row = now.Row(y);
    for (int x = a.left; x < a.right; ++x, ++index) {
      if (*index == picture.transparent) continue;
      error += LumaError(row[x], table[*index]);
    }
  }
  return error;
}

GifPicture LocalPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                        const ChangedColours& changed, GifLzwPlanner& planner,
                        const GifLossiness& lossy) {
  // Index 0 is transparent when some pixels stayed the same; the colours follow in order.
  std::vector<Colour> colours;
  // Indices follow the order of changed.words, which therefore fixes the order of the table.
  if (changed.anyKept) colours.push_back(Colour{0, 0, 0, 0});
  std::unordered_map<std::uint32_t, int> index;
  for (const std::uint32_t word : changed.words) {
    index.emplace(word, static_cast<int>(colours.size()));
    colours.push_back(ColourOfWord(word));
  }
  // -1 marks a picture with no transparent entry.
  const int transparent = changed.anyKept ? 0 : -1;
  // For example, three changed colours plus a transparent entry make four entries, a largest index
  // of 3 and a code size of 2.
  const int codeBits = BitsFor(static_cast<int>(colours.size()) - 1);
  std::optional<ShadingBuilder> shading;
  if (lossy.tolerance.windowLoss > 0)
    shading.emplace(now, area, colours, 1 << codeBits, transparent, lossy);
  // std::max keeps the index given to PixelChoices non-negative; PixelChoices uses it only for
  // pixels that stayed the same.
  const auto choices = PixelChoices(
      now, before, area, std::max(transparent, 0), 1 << codeBits,
      [&index](std::uint32_t w) {
        const auto found = index.find(w);
        return found == index.end() ? -1 : found->second;
      },
      shading ? &*shading : nullptr);
  GifPicture picture =
      PlannedPicture(area, transparent, codeBits, choices, planner, shading ? &*shading : nullptr);
  // A local picture carries its own table, with index 0 transparent when anyKept is set.
  picture.localColours = std::move(colours);
  return picture;
}

GifPicture QuantisedPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                            int quality) {
  const int w = area.Width();
  const int h = area.Height();
  // The pixels that stayed the same go in as transparent, so that they get the transparent
  // entry.
  std::vector<Colour> rgba(static_cast<std::size_t>(w) * h);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const Colour c = now.Row(y)[x];
      const bool kept = before != nullptr && SamePixel(c, before->Row(y)[x]);
      rgba[static_cast<std::size_t>(y - area.top) * w + (x - area.left)] =
          kept ? Colour{0, 0, 0, 0} : c;
    }
  }
  const std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
  if (!attr) throw EncoderError("GIF: libimagequant cannot start");
  liq_set_max_colors(attr.get(), 256);
  // A minimum quality of 0 keeps quantizing from being refused for missing a target; the requested
  // quality is clamped to 1..100.
  liq_set_quality(attr.get(), 0, std::clamp(quality, 1, 100));
  const std::unique_ptr<liq_image, LiqImageDeleter> image(
      liq_image_create_rgba(attr.get(), rgba.data(), w, h, 0));
  if (!image) throw EncoderError("GIF: libimagequant cannot take the picture");
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || raw == nullptr) {
    throw EncoderError("GIF: libimagequant cannot find a palette");
  }
  const std::unique_ptr<liq_result, LiqResultDeleter> result(raw);
  // Dithering level 0 maps each pixel to its nearest palette entry without spreading error to its
  // neighbours.
  liq_set_dithering_level(result.get(), 0);
  GifPicture picture;
  picture.area = area;
  picture.indices.resize(rgba.size());
  // The remapped indices are written row-major over the area, the same layout as rgba.
  if (liq_write_remapped_image(result.get(), image.get(), picture.indices.data(),
                               picture.indices.size()) != LIQ_OK) {
    throw EncoderError("GIF: libimagequant cannot map the picture to its palette");
  }
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    picture.localColours.push_back(Colour{c.r, c.g, c.b, c.a});
    // The first palette entry under half alpha becomes the transparent index; the check on
    // picture.transparent keeps later ones from replacing it.
    if (c.a < 128 && picture.transparent < 0) picture.transparent = static_cast<int>(i);
  }
  // The code size follows the palette count: 256 entries give 8 bits and 5 entries give 3.
  picture.indexBits = BitsFor(static_cast<int>(palette->count) - 1);
  return picture;
}

}  // namespace tesselink
