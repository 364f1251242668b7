#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "generator/gif_colour_tolerance.hpp"
#include "generator/gif_lzw_planner.hpp"
#include "model/drawing.hpp"
#include "model/raster.hpp"

namespace tesselink {

// One GIF picture: the rectangle of the screen it covers, as indices into a colour table.
struct GifPicture {
  Rect area;
  // Row by row, area.Width() x area.Height().
  std::vector<std::uint8_t> indices;
  // The picture's own colour table; empty when it uses the file's global one.
  std::vector<Colour> localColours;
  // The index that leaves the pixel below as it was, or -1 when none does.
  int transparent = -1;
  // Bits that hold the largest index used (2 to 8): where the picture's codes start.
  int indexBits = 2;
  // The bytes of the picture's codes in the file, when known before writing (0 otherwise).
  std::size_t codeBytes = 0;
};

// The file's global colour table, grown as pictures take colours from it: index 0 is the
// transparent one, each colour gets the next index the first time a picture uses it, and an
// index never changes, so that the table can be written once at the end.
class GifGlobalColours {
 public:
  static constexpr int kCapacity = 256;

  GifGlobalColours();

  int Size() const { return static_cast<int>(colours_.size()); }
  const std::vector<Colour>& Colours() const { return colours_; }
  // The colour's index, or -1.
  int Find(std::uint32_t word) const;
  // The index below `below` of the colour held within `steps` of `wanted` (see WithinSteps)
  // that is least off in luma; -1 when none is.
  int Nearest(const Colour& wanted, int steps, int below = kCapacity) const;
  // Whether `words` (distinct) fit: those not held yet fit in the free entries.
  bool Fits(const std::vector<std::uint32_t>& words) const;
  // Gives each of `words` not held yet the next index; they must fit.
  void Add(const std::vector<std::uint32_t>& words);

 private:
  std::vector<Colour> colours_;
  std::unordered_map<std::uint32_t, std::uint8_t> index_;
};

// What changed in `area` of `now` since `before` (none: every pixel is new): the distinct
// colours of the changed pixels in the order they appear, at most `limit` + 1 of them (more
// than `limit` is all that matters then), and whether some pixels stayed the same.
struct ChangedColours {
  std::vector<std::uint32_t> words;
  bool anyKept = false;
};
ChangedColours CollectChangedColours(const PixelImage& now, const PixelImage* before,
                                     const Rect& area, int limit);

// The global index below `below` that shows each of `words`: the colour's own or, when the
// table lacks it there and `steps` is above 0, the nearest within `steps`. Colours neither
// held nor near are left out. A lower `below` lets a picture start with narrower codes.
using GifColourIndices = std::unordered_map<std::uint32_t, std::uint8_t>;
GifColourIndices GlobalIndices(const GifGlobalColours& colours,
                               const std::vector<std::uint32_t>& words, int steps,
                               int below = GifGlobalColours::kCapacity);

// How far a lossy picture may stray: near shades within the tolerance's steps, and in each
// 8 x 8 window of the screen (see GifWindowLives) its windowLoss spread over the window's life
// on screen.
struct GifLossiness {
  GifColourTolerance tolerance;
  // Per window, row by row, `across` to a row: the life of what this picture draws there, in
  // pictures (1 or more; see GifWindowLives::LifetimesAt). None: one each.
  const std::vector<float>* lifetimes = nullptr;
  int across = 0;
};

// What a lossy picture drawn with the global colours may show instead of its pixels' colours:
// the table's entries, within `lossy`.
struct GifNearShades {
  const std::vector<Colour>& colours;
  GifLossiness lossy;
};

// The area drawn with the global colours, through `indices`, which must have every colour of
// the area's changed pixels (what CollectChangedColours found in it); exact when each colour
// has its own index. Pixels that stayed the same are transparent or their own colour, as
// `planner` finds cheaper. With `near`, changed pixels may show near shades where the coder
// gains by it, within the tolerance's bounds.
GifPicture GlobalPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                         const GifColourIndices& indices, GifLzwPlanner& planner,
                         const GifNearShades* near = nullptr);

// How far a picture drawn with the global colours is from `now`: the sum of LumaError over
// the pixels it draws (transparent ones show what was there and are not counted).
double GlobalPictureError(const PixelImage& now, const GifPicture& picture,
                          const GifGlobalColours& colours);

// The area drawn exactly with a table of its own: `changed` must have at most 256 colours,
// 255 when some pixels stayed the same (the transparent index takes the other). With a
// tolerance that allows it (windowLoss above 0), changed pixels may show the table's near
// shades where the coder gains by it.
GifPicture LocalPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                        const ChangedColours& changed, GifLzwPlanner& planner,
                        const GifLossiness& lossy = {});

// The area drawn with at most 256 colours that libimagequant picks for it (`quality` 1 to 100,
// its least acceptable quality), without dithering: dithered text looks grainy and its noise
// compresses badly. Pixels that stayed the same are transparent. Throws EncoderError when the
// library fails.
GifPicture QuantisedPicture(const PixelImage& now, const PixelImage* before, const Rect& area,
                            int quality);

}  // namespace tesselink
