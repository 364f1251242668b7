#include "generator/gif_colour_plan.hpp"

#include <algorithm>
#include <bit>
#include <unordered_set>
#include <utility>

#include "generator/changed_area.hpp"
#include "generator/gif_colour_tolerance.hpp"
#include "generator/pixel_rows.hpp"

namespace tesselink {

void GifColourSurvey::Add(const PixelImage& picture) {
  if (!shown_) {
    shown_ = picture;
    shownSince_.assign(static_cast<std::size_t>(picture.Width()) * picture.Height(), 0);
    pictures_ = 1;
    CountDrawn(picture, Rect{0, 0, picture.Width(), picture.Height()}, nullptr);
    return;
  }
  const Rect area = ChangedArea(picture, *shown_);
  CountDrawn(picture, area, &*shown_);
  for (int y = area.top; y < area.bottom; ++y) {
    const Colour* row = picture.Row(y);
    Colour* old = shown_->Row(y);
    std::uint32_t* since = shownSince_.data() + static_cast<std::size_t>(y) * picture.Width();
    CountShown(old, since, area.left, area.right, row);
    for (int x = area.left; x < area.right; ++x) {
      if (SamePixel(row[x], old[x])) continue;
      old[x] = row[x];
      since[x] = pictures_;
    }
  }
  ++pictures_;
}

void GifColourSurvey::CountDrawn(const PixelImage& picture, const Rect& area,
                                 const PixelImage* before) {
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t last = 0;
  bool any = false;
  for (int y = area.top; y < area.bottom; ++y) {
    const Colour* row = picture.Row(y);
    const Colour* old = before != nullptr ? before->Row(y) : nullptr;
    for (int x = area.left; x < area.right; ++x) {
      if (old != nullptr && SamePixel(row[x], old[x])) continue;
      const std::uint32_t word = PixelWord(row[x]);
      if (any && word == last) continue;
      any = true;
      last = word;
      if (seen.insert(word).second) ++drawnIn_[word];
    }
  }
}

void GifColourSurvey::Finish() {
  if (!shown_) return;
  for (int y = 0; y < shown_->Height(); ++y) {
    CountShown(shown_->Row(y), shownSince_.data() + static_cast<std::size_t>(y) * shown_->Width(),
               0, shown_->Width(), nullptr);
  }
  shown_.reset();
  shownSince_ = {};
}

void GifColourSurvey::CountShown(const Colour* shown, const std::uint32_t* since, int from, int to,
                                 const Colour* replacing) {
  // Runs of one colour are counted at once; screens are mostly runs.
  std::uint32_t run = 0;
  std::uint64_t frames = 0;
  for (int x = from; x < to; ++x) {
    if (replacing != nullptr && SamePixel(replacing[x], shown[x])) continue;
    const std::uint32_t word = PixelWord(shown[x]);
    if (frames > 0 && word != run) {
      framesShown_[run] += frames;
      frames = 0;
    }
    run = word;
    frames += pictures_ - since[x];
  }
  if (frames > 0) framesShown_[run] += frames;
}

namespace {

// The indices (into `byUse`) of a table that takes the `exact` most drawn colours as they are,
// then covers the others in order of use, a colour taken unless one taken is within `steps`,
// until `capacity` is reached.
std::vector<std::size_t> CoverTable(const std::vector<Colour>& byUse, std::size_t exact,
                                    std::size_t capacity, int steps) {
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < byUse.size() && chosen.size() < capacity; ++i) {
    const bool covered =
        i >= exact && std::any_of(chosen.begin(), chosen.end(), [&](std::size_t c) {
          return WithinSteps(byUse[i], byUse[c], steps);
        });
    if (!covered) chosen.push_back(i);
  }
  return chosen;
}

// Whether `chosen` leaves no colour of `byUse` without one within `steps`.
bool CoversAll(const std::vector<Colour>& byUse, const std::vector<std::size_t>& chosen,
               int steps) {
  return std::all_of(byUse.begin(), byUse.end(), [&](const Colour& colour) {
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](std::size_t c) { return WithinSteps(colour, byUse[c], steps); });
  });
}

}  // namespace

std::vector<std::uint32_t> GifColourSurvey::PlanTable(int capacity, int steps) const {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> counted(framesShown_.begin(),
                                                               framesShown_.end());
  std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<Colour> byUse;
  byUse.reserve(counted.size());
  for (const auto& entry : counted) byUse.push_back(std::bit_cast<Colour>(entry.first));
  const auto limit = static_cast<std::size_t>(capacity);
  // The colours drawn most (backgrounds, text) are kept exact: an error there stays on screen
  // frame after frame. As many as still leave room to bring every other colour within
  // `steps`; when even none do, the table covers what it can.
  std::size_t low = 0;
  std::size_t high = std::min(limit, byUse.size());
  if (!CoversAll(byUse, CoverTable(byUse, 0, limit, steps), steps)) high = 0;
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (CoversAll(byUse, CoverTable(byUse, middle, limit, steps), steps)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  std::vector<std::size_t> chosen = CoverTable(byUse, low, limit, steps);
  // Free entries take the most drawn colours not yet in the table.
  std::vector<bool> taken(byUse.size(), false);
  for (const std::size_t i : chosen) taken[i] = true;
  for (std::size_t i = 0; i < byUse.size() && chosen.size() < limit; ++i) {
    if (!taken[i]) chosen.push_back(i);
  }
  // The colours drawn by the most pictures get the lowest indices (those drawn more
  // first among equals): a picture of only those starts with narrower codes.
  const auto drawnIn = [this](std::uint32_t word) {
    const auto found = drawnIn_.find(word);
    return found == drawnIn_.end() ? std::uint32_t{0} : found->second;
  };
  std::sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
    const std::uint32_t da = drawnIn(counted[a].first);
    const std::uint32_t db = drawnIn(counted[b].first);
    return da != db ? da > db : a < b;
  });
  std::vector<std::uint32_t> table;
  table.reserve(chosen.size());
  for (const std::size_t i : chosen) table.push_back(counted[i].first);
  return table;
}

double GifColourSurvey::MissedShare(const std::vector<std::uint32_t>& table) const {
  std::uint64_t all = 0;
  std::uint64_t missed = 0;
  for (const auto& [word, shown] : framesShown_) {
    all += shown;
    if (std::find(table.begin(), table.end(), word) == table.end()) missed += shown;
  }
  return all == 0 ? 0.0 : static_cast<double>(missed) / static_cast<double>(all);
}

}  // namespace tesselink
