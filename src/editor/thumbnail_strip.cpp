/*
 * Keeps one picture and one thumbnail slot per frame, fills the slots from a ThumbnailBuilder that
 * Collect polls, and remembers each thumbnail made by the address of its picture buffer. Each new
 * builder (from Build, or from an Erase or Replace during a build) is seeded with the remembered
 * thumbnails, so only pictures not seen before are decoded. When a builder finishes, its failure
 * is copied, the builder is dropped and the remembered entries may be trimmed. After that, Erase
 * and Replace edit the slots directly.
 */
#include "editor/thumbnail_strip.hpp"

#include <unordered_set>

namespace tesselink {
namespace {

constexpr std::size_t kKeptBeyondStrip = 64;

}  // namespace

ThumbnailStrip::ThumbnailStrip(unsigned workers) : workers_(workers) {}

void ThumbnailStrip::Build(const RecordingSnapshot& frames) {
  builder_.reset();
  pictures_.clear();
  for (const TScreenshot& frame : frames.Frames()) pictures_.push_back(frame.Im);
  StartBuilder();
}

void ThumbnailStrip::StartBuilder() {
  builder_.reset();
  failure_.reset();
  made_ = 0;
  // Every slot starts empty, remembered ones too: the builder hands the known thumbnails back in
  // order through TakeReady, and the Collect below takes the leading run at once.
  thumbnails_.assign(pictures_.size(), nullptr);
  std::vector<ThumbnailPicture> known(pictures_.size());
  for (std::size_t i = 0; i < pictures_.size(); ++i) known[i] = Remembered(pictures_[i]);
  builder_ = std::make_unique<ThumbnailBuilder>(pictures_, std::move(known), workers_);
  Collect();
}

ThumbnailStrip::Arrivals ThumbnailStrip::Collect() {
  if (!builder_) return {};
  ThumbnailBuilder::Batch batch = builder_->TakeReady();
  for (std::size_t k = 0; k < batch.thumbnails.size(); ++k) {
    const std::size_t frame = batch.first + k;
    thumbnails_[frame] = std::move(batch.thumbnails[k]);
    // A thumbnail that was already remembered just writes the same pair into its entry again.
    Remember(pictures_[frame], thumbnails_[frame]);
  }
  made_ += batch.thumbnails.size();
  if (builder_->Finished()) {
    failure_ = builder_->Failure();
    builder_.reset();
    // Trimming happens only here, once no builder is left running.
    ForgetUnused();
  }
  return {batch.first, batch.thumbnails.size()};
}

bool ThumbnailStrip::HasCell(std::size_t frame) const {
  if (frame >= pictures_.size()) return false;
  if (builder_) {
    const std::optional<ThumbnailFailure> failure = builder_->Failure();
    // While building, every frame before a known failure has a cell even without its thumbnail, so
    // the strip can lay the frames out before their thumbnails arrive.
    return !failure || frame < failure->frame;
  }
  // Once the build is over, a frame with no thumbnail is at or after the failure and gets no cell.
  return thumbnails_[frame] != nullptr;
}

const PixelImage* ThumbnailStrip::Thumbnail(std::size_t frame) const {
  return frame < thumbnails_.size() ? thumbnails_[frame].get() : nullptr;
}

void ThumbnailStrip::Erase(std::size_t frame) {
  if (frame >= pictures_.size()) return;
  pictures_.erase(pictures_.begin() + static_cast<std::ptrdiff_t>(frame));
  if (builder_) {
    StartBuilder();  // the thumbnails made so far are remembered, so this costs little
    return;
  }
  // made_ counts only filled slots, so it drops only when the erased frame had a thumbnail.
  if (thumbnails_[frame]) --made_;
  thumbnails_.erase(thumbnails_.begin() + static_cast<std::ptrdiff_t>(frame));
  // A failure after the erased frame moves down with the frames: with a failure at 5, erasing
  // frame 2 moves it to 4.
  if (failure_ && failure_->frame > frame) --failure_->frame;
}

void ThumbnailStrip::Replace(std::size_t frame, const PictureBytes& picture) {
  if (frame >= pictures_.size()) return;
  // The picture is decoded before anything changes, so a decoding error leaves the pictures and
  // slots as they were.
  auto thumbnail = std::make_shared<const PixelImage>(MakeThumbnail(picture));
  pictures_[frame] = picture;
  Remember(picture, thumbnail);
  if (builder_) {
    StartBuilder();
    return;
  }
  if (!thumbnails_[frame]) ++made_;
  thumbnails_[frame] = std::move(thumbnail);
}

void ThumbnailStrip::Clear() {
  builder_.reset();
  pictures_.clear();
  thumbnails_.clear();
  made_ = 0;
  failure_.reset();
  remembered_.clear();
}

void ThumbnailStrip::Remember(const PictureBytes& picture, const ThumbnailPicture& thumbnail) {
  // Empty pictures and null thumbnails are never stored, so looking them up always finds nothing.
  if (picture.empty() || !thumbnail) return;
  remembered_[picture.data()] = Remembrance{picture, thumbnail};
}

ThumbnailPicture ThumbnailStrip::Remembered(const PictureBytes& picture) const {
  if (picture.empty()) return nullptr;
  const auto found = remembered_.find(picture.data());
  // A matching address alone is not enough; the stored picture must share its buffer with this
  // one.
  if (found == remembered_.end() || !found->second.picture.SharesBufferWith(picture)) {
    return nullptr;
  }
  return found->second.thumbnail;
}

void ThumbnailStrip::ForgetUnused() {
  // Thumbnails of pictures that left the strip are kept a while: an undo brings them back.
  // Beyond twice the strip's size they go, so memory stays in proportion to the strip.
  if (remembered_.size() <= 2 * pictures_.size() + kKeptBeyondStrip) return;
  std::unordered_set<const std::uint8_t*> used;
  for (const PictureBytes& picture : pictures_) used.insert(picture.data());
  std::erase_if(remembered_, [&](const auto& entry) { return !used.contains(entry.first); });
}

}  // namespace tesselink
