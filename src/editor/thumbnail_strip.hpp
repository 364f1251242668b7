#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "editor/thumbnail_builder.hpp"
#include "model/recording.hpp"

namespace tesselink {

// The pictures of the Edit page's thumbnail strip, one per frame, kept in step with the
// recording. Thumbnails are remembered by picture: a rebuild after an edit or an undo decodes
// only the pictures it has not seen, so it is quick however long the recording is. Used on one
// thread (the window's); the decoding runs on the builder's workers.
class ThumbnailStrip {
 public:
  explicit ThumbnailStrip(unsigned workers = DefaultThumbnailWorkers());

  // Starts building the thumbnails of these frames, replacing the strip's content. Call
  // Collect() from time to time until Building() is false.
  void Build(const RecordingSnapshot& frames);
  // Takes in the thumbnails made since the last call; returns the first frame that got one and
  // how many (0 when none).
  struct Arrivals {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  Arrivals Collect();
  bool Building() const { return builder_ != nullptr; }
  // The frame whose picture could not be decoded, once the thumbnails before it are in.
  const std::optional<ThumbnailFailure>& Failure() const { return failure_; }

  // The frames of the strip, and how many have their thumbnail.
  std::size_t Count() const { return pictures_.size(); }
  std::size_t Made() const { return made_; }
  // Whether frame i has a place in the strip: while building, every frame that is not behind a
  // failure; afterwards, the frames that got a thumbnail.
  bool HasCell(std::size_t frame) const;
  // The thumbnail of frame i; null while it is being made, or when it has none.
  const PixelImage* Thumbnail(std::size_t frame) const;

  // Frame i went (deleted): the later thumbnails move one place down. A build under way goes
  // on with the frames that remain.
  void Erase(std::size_t frame);
  // Frame i got a new picture: its thumbnail is made now, on this thread. A picture that
  // cannot be decoded raises an ImageFormatError and leaves the strip as it was.
  void Replace(std::size_t frame, const PictureBytes& picture);
  // Empties the strip and forgets every thumbnail.
  void Clear();

 private:
  void StartBuilder();
  void Remember(const PictureBytes& picture, const ThumbnailPicture& thumbnail);
  ThumbnailPicture Remembered(const PictureBytes& picture) const;
  void ForgetUnused();

  unsigned workers_;
  std::vector<PictureBytes> pictures_;
  std::vector<ThumbnailPicture> thumbnails_;
  std::size_t made_ = 0;
  std::optional<ThumbnailFailure> failure_;
  std::unique_ptr<ThumbnailBuilder> builder_;

  // Thumbnails by picture buffer. The entry holds the picture, so the buffer's address cannot
  // be reused by another picture while it is a key.
  struct Remembrance {
    PictureBytes picture;
    ThumbnailPicture thumbnail;
  };
  std::unordered_map<const std::uint8_t*, Remembrance> remembered_;
};

}  // namespace tesselink
