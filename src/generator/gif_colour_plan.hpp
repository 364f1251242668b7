#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/drawing.hpp"
#include "model/raster.hpp"

namespace tesselink {

// The colours a GIF of a recording will have to show, counted over the whole recording before
// it is encoded, so that the shared colour table can be chosen once for all frames instead of
// filling up with the first frame's colours and leaving later ones (a click mark, a dialog)
// a table of their own per frame.
class GifColourSurvey {
 public:
  // The recording's next picture (all of one size).
  void Add(const PixelImage& picture);
  // After the last picture: counts what stays on screen to the end.
  void Finish();

  // After Finish.
  std::size_t DistinctColours() const { return framesShown_.size(); }

  // At most `capacity` colours (as pixel words) for the shared table, chosen by how much they
  // are seen: each pixel counts for the pictures it stays on screen, since an error in a
  // colour that stays is seen in every picture. All of them when they fit. Otherwise the most
  // seen are kept exact, as many as leave room to bring each other colour within `steps` (see
  // WithinSteps) of one in the table; free entries take the most seen colours left.
  std::vector<std::uint32_t> PlanTable(int capacity, int steps) const;

  // Of all pixels times the pictures they were shown, the share whose colour is not among
  // `table` (after Finish).
  double MissedShare(const std::vector<std::uint32_t>& table) const;

 private:
  // Counts the pixels from..to of a row of `shown` for the pictures they were shown: all, or
  // those that `replacing` changes.
  void CountShown(const Colour* shown, const std::uint32_t* since, int from, int to,
                  const Colour* replacing);
  // Counts once each colour that `picture` draws in `area` (where it differs from `before`).
  void CountDrawn(const PixelImage& picture, const Rect& area, const PixelImage* before);

  // What the screen shows, and since which picture each pixel has shown it.
  std::optional<PixelImage> shown_;
  std::vector<std::uint32_t> shownSince_;
  std::uint32_t pictures_ = 0;
  // Per colour, pixels times the pictures they were shown.
  std::unordered_map<std::uint32_t, std::uint64_t> framesShown_;
  // Per colour, the pictures that draw it (where they change the screen).
  std::unordered_map<std::uint32_t, std::uint32_t> drawnIn_;
};

}  // namespace tesselink
