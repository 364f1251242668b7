/*
 * Decodes frame thumbnails on worker threads that share one job list through an atomic counter,
 * and hands them to a single caller strictly in frame order. The finished thumbnails and the
 * earliest failure sit under one mutex. TakeReady moves out the run of consecutive ready frames
 * after the last frame handed over, stopping at a gap or at the failed frame. Finished and Failure
 * both read that same cursor, so a failure shows only once every frame before it was taken.
 */
#include "editor/thumbnail_builder.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include "editor/strip_geometry.hpp"
#include "model/frame_numbering.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

constexpr int kWorkerNiceness = 10;

}  // namespace

PixelImage MakeThumbnail(const PictureBytes& picture) {
  const PictureSize size = PngSize(picture.Span());
  const ThumbnailSize thumbnail = ThumbnailSizeFor(size.width, size.height);
  return DecodePngScaled(picture.Span(), thumbnail.width, thumbnail.height);
}

unsigned DefaultThumbnailWorkers() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

ThumbnailBuilder::ThumbnailBuilder(std::vector<PictureBytes> pictures,
                                   std::vector<ThumbnailPicture> known, unsigned workers)
    : pictures_(std::move(pictures)), made_(std::move(known)) {
  // Pads `known` with nulls to one slot per picture; a longer `known` is cut to fit.
  made_.resize(pictures_.size());
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    if (!made_[i]) jobs_.push_back(i);
  }
  // There are never more threads than jobs: when every thumbnail is known, no thread starts and
  // TakeReady hands them all over at once.
  const std::size_t threads = std::min<std::size_t>(std::max(workers, 1u), jobs_.size());
  for (std::size_t t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

ThumbnailBuilder::~ThumbnailBuilder() {
  stop_ = true;
  // stop_ is set first so that each worker leaves at its next loop check; the jthreads join as
  // they are destroyed.
  workers_.clear();  // joins
}

void ThumbnailBuilder::Work() {
  // Below the window's thread, which gets the processor whenever it has something to do.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness);
  while (!stop_) {
    // The atomic increment gives each job to exactly one worker, and a worker ends once the
    // counter passes the last job.
    const std::size_t job = nextJob_++;
    if (job >= jobs_.size()) return;
    const std::size_t frame = jobs_[job];
    {
      // Frames after a failure get no thumbnail; jobs come in frame order, so stop here.
      const std::lock_guard lock(mutex_);
      // Only frames after a failure are skipped. An earlier frame is still decoded, because it may
      // fail as well and become the earliest failure.
      if (failed_ && failed_->frame < frame) return;
    }
    try {
      auto thumbnail = std::make_shared<const PixelImage>(MakeThumbnail(pictures_[frame]));
      const std::lock_guard lock(mutex_);
      made_[frame] = std::move(thumbnail);
    } catch (const std::exception& e) {
      const std::lock_guard lock(mutex_);
      // Only the lowest failing frame is kept: if frame 7 failed and frame 4 fails later, frame 4
      // is kept.
      if (!failed_ || frame < failed_->frame) {
        failed_ = ThumbnailFailure{frame,
                                   "Frame " + std::to_string(FrameNumber(frame)) + ": " + e.what()};
      }
    }
  }
}

ThumbnailBuilder::Batch ThumbnailBuilder::TakeReady() {
  const std::lock_guard lock(mutex_);
  Batch batch;
  batch.first = handedOver_;
  const std::size_t end = failed_ ? failed_->frame : made_.size();
  // With frames 0 to 2 and 4 made, this call hands over 0 to 2, and a later call starts at 3 once
  // that frame arrives.
  while (handedOver_ < end && made_[handedOver_]) {
    // The builder keeps no thumbnail once handed over.
    batch.thumbnails.push_back(std::move(made_[handedOver_]));
    ++handedOver_;
  }
  return batch;
}

bool ThumbnailBuilder::Finished() const {
  const std::lock_guard lock(mutex_);
  return handedOver_ == (failed_ ? failed_->frame : made_.size());
}

std::optional<ThumbnailFailure> ThumbnailBuilder::Failure() const {
  const std::lock_guard lock(mutex_);
  // A failure recorded early stays hidden until handedOver_ reaches its frame, so the caller gets
  // every thumbnail before it first.
  if (failed_ && handedOver_ == failed_->frame) return failed_;
  return std::nullopt;
}

}  // namespace tesselink
