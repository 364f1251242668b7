#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/raster.hpp"

namespace tesselink {

// How long what a picture draws in each 8 x 8 window of the screen stays on screen, learnt in a
// first pass over the recording. A GIF frame leaves every pixel it does not redraw as it was,
// so a pixel shown in a near shade stays wrong until the screen changes there: an error in a
// first frame that stays for the whole recording is seen in every picture, one in a page that
// scrolls away at the next picture in one. Lossy coding spends its error budget by this: a
// window's share falls with its life.
//
// A life is measured two ways, and the longer one counts: in pictures, and in time on screen
// (the delays of those pictures) over the recording's mean delay. Pictures alone treat a pause
// of a second like a tenth, yet a viewer looks at the error ten times as long; time alone lets
// the many short pictures of a quick scroll each take a full share, and frame by frame they
// turn noisy. With the larger of the two, every window's error stays within its share by
// either measure.
//
// Pictures are counted as the GIF shows them: a picture equal to the one before adds none and
// lengthens that one. A window counts as redrawn once half its pixels have changed since it
// was last redrawn; fewer changes leave most of an earlier error on screen, so the window's
// life goes on.
class GifWindowLives {
 public:
  static constexpr int kWindow = 8;

  // The recording's next picture (all of one size), in the first pass, with its delay as the
  // file shows it (any unit, 0 or more; the same for every picture).
  void Add(const PixelImage& picture, std::int64_t delay);
  // After the first pass: the pictures counted; lifetimes are read from picture 0 on.
  int Pictures() const { return pictures_; }

  // The windows across the screen (after the first Add).
  int Across() const { return across_; }
  // For picture `picture` (counted as Add counted, never going back): per window, row by row,
  // the life of what it draws there in pictures: the larger of the pictures from this one on
  // that show it (1 to the pictures left) and their delays over the mean delay (the pictures
  // alone when every delay is 0).
  const std::vector<float>& LifetimesAt(int picture);

 private:
  bool Redrawn(int picture, std::size_t window) const;

  int across_ = 0;
  int down_ = 0;
  int pictures_ = 0;
  // The last picture, and per pixel whether it changed since its window was last redrawn.
  std::optional<PixelImage> last_;
  std::vector<std::uint8_t> changedSince_;
  // Per picture after the first, one bit per window: redrawn by that picture.
  std::vector<std::uint64_t> redrawn_;
  // Per picture, the delays of the pictures before it (one more: the total).
  std::vector<std::int64_t> delaysBefore_{0};
  // While reading: per window the next picture that redraws it, and the lifetimes.
  std::vector<int> next_;
  std::vector<float> lifetimes_;
  int at_ = -1;
};

}  // namespace tesselink
