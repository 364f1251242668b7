/*
 * Learns, in a first pass, which 8 x 8 windows each picture redraws, then turns that into
 * lifetimes per window for each picture. Add keeps the last picture and per-pixel change flags,
 * adds one row of window bits for each counted picture, and keeps running delay totals.
 * LifetimesAt frees the first pass's pixel state on its first call and moves each window's next
 * redrawing picture forward, so it must be called with pictures in rising order.
 */
#include "generator/gif_window_lives.hpp"

#include <algorithm>

#include "generator/changed_area.hpp"
#include "generator/pixel_rows.hpp"

namespace tesselink {

// The first picture only sizes the windows, rounding up: a picture 100 pixels wide gives 13
// windows across.
void GifWindowLives::Add(const PixelImage& picture, std::int64_t delay) {
  if (!last_) {
    delaysBefore_.push_back(delay);
    last_ = picture;
    across_ = (picture.Width() + kWindow - 1) / kWindow;
    down_ = (picture.Height() + kWindow - 1) / kWindow;
    changedSince_.assign(static_cast<std::size_t>(picture.Width()) * picture.Height(), 0);
    pictures_ = 1;
    return;
  }
  const Rect area = ChangedArea(picture, *last_);
  if (area.Width() == 0) {
    // A picture equal to the last is not counted; its delay lengthens the last counted picture's
    // share of the total.
    delaysBefore_.back() += delay;
    return;
  }
  // delaysBefore_ stays cumulative: after pictures with delays 40 and 60 it holds 0, 40, 100.
  delaysBefore_.push_back(delaysBefore_.back() + delay);
  const std::size_t windows = static_cast<std::size_t>(across_) * down_;
  const std::size_t words = (windows + 63) / 64;
  const std::size_t first = redrawn_.size();
  // A zeroed bit row for this picture, at row pictures_ - 1, which Redrawn reads as picture - 1;
  // 200 windows take 4 words.
  redrawn_.resize(first + words, 0);
  const int width = picture.Width();
  const int height = picture.Height();
  // Per window of the changed area's band: the pixels changed since it was last redrawn.
  const int left = area.left / kWindow;
  const int right = (area.right - 1) / kWindow;
  // Only windows that overlap the changed area can gain changed pixels.
  for (int wy = area.top / kWindow; wy <= (area.bottom - 1) / kWindow; ++wy) {
    const int y0 = wy * kWindow;
    const int y1 = std::min(y0 + kWindow, height);
    for (int wx = left; wx <= right; ++wx) {
      const int x0 = wx * kWindow;
      const int x1 = std::min(x0 + kWindow, width);
      int changed = 0;
      for (int y = y0; y < y1; ++y) {
        const Colour* row = picture.Row(y);
        Colour* old = last_->Row(y);
        std::uint8_t* flags = changedSince_.data() + static_cast<std::size_t>(y) * width;
        for (int x = x0; x < x1; ++x) {
          if (!SamePixel(row[x], old[x])) {
            // last_ is updated in place, so it stays equal to the latest picture.
            old[x] = row[x];
            flags[x] = 1;
          }
          // Counts flags set by earlier pictures too, so small changes add up until the window
          // counts as redrawn.
          changed += flags[x];
        }
      }
      // Half the window's pixels must have changed: 32 of a full 8 x 8, 16 of an 8 x 4 window at
      // the bottom edge.
      if (2 * changed < (x1 - x0) * (y1 - y0)) continue;
      const std::size_t window = static_cast<std::size_t>(wy) * across_ + wx;
      redrawn_[first + window / 64] |= std::uint64_t{1} << (window % 64);
      // Clearing the flags starts the count afresh for the next redraw.
      for (int y = y0; y < y1; ++y)
        std::fill_n(changedSince_.data() + static_cast<std::size_t>(y) * width + x0, x1 - x0, 0);
    }
  }
  ++pictures_;
}

// Valid only for pictures 1 on; picture 0 has no bit row.
bool GifWindowLives::Redrawn(int picture, std::size_t window) const {
  const std::size_t words = (static_cast<std::size_t>(across_) * down_ + 63) / 64;
  const std::uint64_t word = redrawn_[static_cast<std::size_t>(picture - 1) * words + window / 64];
  return ((word >> (window % 64)) & 1) != 0;
}

const std::vector<float>& GifWindowLives::LifetimesAt(int picture) {
  const std::size_t windows = static_cast<std::size_t>(across_) * down_;
  // The first call drops the first pass's pixel state; next_ at 0 makes every window search for
  // its next redrawing picture.
  if (at_ < 0) {
    last_.reset();
    changedSince_ = {};
    next_.assign(windows, 0);
    lifetimes_.assign(windows, 1);
  }
  at_ = picture;
  const auto total = static_cast<double>(delaysBefore_.back());
  const double meanDelay = pictures_ > 0 ? total / pictures_ : 0;
  for (std::size_t w = 0; w < windows; ++w) {
    int& next = next_[w];
    // Recomputed only once the picture reaches it, so each window's scan only moves forward over
    // the whole second pass.
    if (next <= picture) {
      next = picture + 1;
      while (next < pictures_ && !Redrawn(next, w)) ++next;
    }
    const double shown = static_cast<double>(delaysBefore_[static_cast<std::size_t>(next)] -
                                             delaysBefore_[static_cast<std::size_t>(picture)]);
    // When no later picture redraws the window, next stops at pictures_, whose delaysBefore_ entry
    // is the total.
    const double pictures = next - picture;
    // For picture 3 redrawn again at 5, delays of 50 and 400 and a mean of 100: shown 450 gives
    // 4.5, which beats 2 pictures.
    lifetimes_[w] =
        static_cast<float>(meanDelay > 0 ? std::max(pictures, shown / meanDelay) : pictures);
  }
  return lifetimes_;
}

}  // namespace tesselink
