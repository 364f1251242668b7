#include "generator/gif_pictures.hpp"

#include <libimagequant.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <span>

#include "generator/animation_encoder.hpp"
#include "generator/gif_colour_tolerance.hpp"
#include "generator/pixel_rows.hpp"

namespace tesselink {
namespace {

struct LiqAttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

Colour ColourOfWord(std::uint32_t word) {
  return std::bit_cast<Colour>(word);
}

int BitsFor(int largestIndex) {
  int bits = 2;  // the least the format allows
  while ((1 << bits) <= largestIndex) ++bits;
  return bits;
}

// The pixels of a picture as the coder's choices. A changed pixel takes its colour's index (its
// own, or a near one's). A pixel that stayed the same may be transparent or, when `find` has
// its colour at an index below `limit`, that index: both show the same, or near it.
template <typename FindIndex>
std::vector<GifPixelChoice> PixelChoices(const PixelImage& now, const PixelImage* before,
                                         const Rect& area, int transparent, int limit,
                                         FindIndex find) {
  std::vector<GifPixelChoice> choices(static_cast<std::size_t>(area.Width()) * area.Height());
  GifPixelChoice* out = choices.data();
  for (int y = area.top; y < area.bottom; ++y) {
    const Colour* row = now.Row(y);
    const Colour* old = before ? before->Row(y) : nullptr;
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t word = PixelWord(row[x]);
      GifPixelChoice& choice = *out++;
      if (old == nullptr || word != PixelWord(old[x])) {
        choice.first = choice.second = static_cast<std::uint8_t>(find(word));
      } else {
        const int own = find(word);
        choice.first = static_cast<std::uint8_t>(transparent);
        choice.second = static_cast<std::uint8_t>(own >= 0 && own < limit ? own : transparent);
      }
    }
  }
  return choices;
}

GifPicture PlannedPicture(const Rect& area, int transparent, int codeBits,
                          std::span<const GifPixelChoice> choices, GifLzwPlanner& planner) {
  GifPicture picture;
  picture.area = area;
  picture.transparent = transparent;
  picture.indexBits = codeBits;
  GifLzwPlan plan = planner.Plan(choices, codeBits);
  picture.indices = std::move(plan.indices);
  picture.codeBytes = plan.bytes;
  return picture;
}

}  // namespace

GifGlobalColours::GifGlobalColours() : colours_{Colour{0, 0, 0, 0}} {}

int GifGlobalColours::Find(std::uint32_t word) const {
  const auto found = index_.find(word);
  return found == index_.end() ? -1 : found->second;
}

int GifGlobalColours::Nearest(const Colour& wanted, int steps, int excluding) const {
  int best = -1;
  double bestError = 0;
  // Index 0 is the transparent entry, never a colour to show.
  for (int i = 1; i < Size(); ++i) {
    if (i == excluding || !WithinSteps(wanted, colours_[i], steps)) continue;
    const double error = LumaError(wanted, colours_[i]);
    if (best < 0 || error < bestError) {
      best = i;
      bestError = error;
    }
  }
  return best;
}

bool GifGlobalColours::Fits(const std::vector<std::uint32_t>& words) const {
  const auto missing = std::count_if(words.begin(), words.end(),
                                     [this](std::uint32_t w) { return !index_.contains(w); });
  return Size() + missing <= kCapacity;
}

void GifGlobalColours::Add(const std::vector<std::uint32_t>& words) {
  for (const std::uint32_t word : words) {
    if (index_.contains(word)) continue;
    index_.emplace(word, static_cast<std::uint8_t>(colours_.size()));
    colours_.push_back(ColourOfWord(word));
  }
}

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
      if (previousKnown && word == previous) continue;
      previous = word;
      previousKnown = true;
      if (!seen.emplace(word, true).second) continue;
      changed.words.push_back(word);
      if (static_cast<int>(changed.words.size()) > limit) return changed;
    }
  }
  return changed;
}

GifColourIndices GlobalIndices(const GifGlobalColours& colours,
                               const std::vector<std::uint32_t>& words, int steps) {
  GifColourIndices indices;
  for (const std::uint32_t word : words) {
    int index = colours.Find(word);
    if (index < 0 && steps > 0) index = colours.Nearest(ColourOfWord(word), steps);
    if (index >= 0) indices.emplace(word, static_cast<std::uint8_t>(index));
  }
  return indices;
}

GifPicture GlobalPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                         const GifColourIndices& indices, GifLzwPlanner& planner) {
  // The codes start at the width of the largest index the changed pixels take; pixels that
  // stayed the same take their own colour only below it.
  int largest = 0;
  for (const auto& [word, index] : indices) largest = std::max(largest, int{index});
  const int codeBits = BitsFor(largest);
  const auto choices =
      PixelChoices(now, before, area, 0, 1 << codeBits, [&indices](std::uint32_t w) {
        const auto found = indices.find(w);
        return found == indices.end() ? -1 : int{found->second};
      });
  return PlannedPicture(area, 0, codeBits, choices, planner);
}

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
                        const ChangedColours& changed, GifLzwPlanner& planner) {
  // Index 0 is transparent when some pixels stayed the same; the colours follow in order.
  std::vector<Colour> colours;
  if (changed.anyKept) colours.push_back(Colour{0, 0, 0, 0});
  std::unordered_map<std::uint32_t, int> index;
  for (const std::uint32_t word : changed.words) {
    index.emplace(word, static_cast<int>(colours.size()));
    colours.push_back(ColourOfWord(word));
  }
  const int transparent = changed.anyKept ? 0 : -1;
  const int codeBits = BitsFor(static_cast<int>(colours.size()) - 1);
  const auto choices = PixelChoices(now, before, area, std::max(transparent, 0), 1 << codeBits,
                                    [&index](std::uint32_t w) {
                                      const auto found = index.find(w);
                                      return found == index.end() ? -1 : found->second;
                                    });
  GifPicture picture = PlannedPicture(area, transparent, codeBits, choices, planner);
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
  liq_set_quality(attr.get(), 0, std::clamp(quality, 1, 100));
  const std::unique_ptr<liq_image, LiqImageDeleter> image(
      liq_image_create_rgba(attr.get(), rgba.data(), w, h, 0));
  if (!image) throw EncoderError("GIF: libimagequant cannot take the picture");
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || raw == nullptr) {
    throw EncoderError("GIF: libimagequant cannot find a palette");
  }
  const std::unique_ptr<liq_result, LiqResultDeleter> result(raw);
  liq_set_dithering_level(result.get(), 0);
  GifPicture picture;
  picture.area = area;
  picture.indices.resize(rgba.size());
  if (liq_write_remapped_image(result.get(), image.get(), picture.indices.data(),
                               picture.indices.size()) != LIQ_OK) {
    throw EncoderError("GIF: libimagequant cannot map the picture to its palette");
  }
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    picture.localColours.push_back(Colour{c.r, c.g, c.b, c.a});
    if (c.a < 128 && picture.transparent < 0) picture.transparent = static_cast<int>(i);
  }
  picture.indexBits = BitsFor(static_cast<int>(palette->count) - 1);
  return picture;
}

}  // namespace tesselink
