#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/picture_bytes.hpp"
#include "model/raster.hpp"

namespace tesselink {

// A thumbnail: the frame picture scaled down to at most 80 x 60. Shared, never changed.
using ThumbnailPicture = std::shared_ptr<const PixelImage>;

// The thumbnail of a frame picture (PNG bytes), decoded a row at a time so that the whole
// picture is never held. Bad data raises an ImageFormatError.
PixelImage MakeThumbnail(const PictureBytes& picture);

// A frame whose picture could not be decoded, and why.
struct ThumbnailFailure {
  std::size_t frame = 0;
  std::string message;
};

// How many threads decode thumbnails: one per core, at most eight. They run at a lower priority
// than the window's thread, which gets the processor first whenever it has work.
unsigned DefaultThumbnailWorkers();

// Makes the thumbnails of a list of frame pictures on worker threads, while the caller's thread
// goes on (the window stays usable). Thumbnails are handed over in frame order: frame k only
// once frames 0 to k - 1 are there. A picture that cannot be decoded stops the list at its
// frame: that frame and the later ones get no thumbnail. Besides the thumbnails, a worker holds
// one row of one picture at a time. Destroying the builder stops the workers and waits for
// them (at most the time to finish the pictures they are decoding).
class ThumbnailBuilder {
 public:
  // `known` gives, for some frames, a thumbnail made before (null for the others; it may be
  // shorter than `pictures`); only the others are decoded.
  ThumbnailBuilder(std::vector<PictureBytes> pictures, std::vector<ThumbnailPicture> known,
                   unsigned workers = DefaultThumbnailWorkers());
  ~ThumbnailBuilder();
  ThumbnailBuilder(const ThumbnailBuilder&) = delete;
  ThumbnailBuilder& operator=(const ThumbnailBuilder&) = delete;

  // The thumbnails that are ready since the last call, of the frames `first` onwards, in
  // order. Safe on one thread at a time.
  struct Batch {
    std::size_t first = 0;
    std::vector<ThumbnailPicture> thumbnails;
  };
  Batch TakeReady();

  // Every thumbnail was handed over, or all of them before a failure.
  bool Finished() const;
  // The first frame that failed, once every frame before it was handed over.
  std::optional<ThumbnailFailure> Failure() const;
  std::size_t Count() const { return pictures_.size(); }

 private:
  void Work();

  const std::vector<PictureBytes> pictures_;
  // Frames without a known thumbnail, in order; workers take them one after the other.
  std::vector<std::size_t> jobs_;
  std::atomic<std::size_t> nextJob_{0};
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;
  std::vector<ThumbnailPicture> made_;      // by frame; guarded by mutex_
  std::optional<ThumbnailFailure> failed_;  // the earliest failure; guarded by mutex_
  std::size_t handedOver_ = 0;              // guarded by mutex_

  std::vector<std::jthread> workers_;
};

}  // namespace tesselink
