#pragma once

#include <memory>
#include <optional>

#include "model/raster.hpp"

namespace tesselink {

// A picture that is never changed once made, or none (a frame's own cursor picture). Copies
// share the picture, so copying a frame costs no pixel copy and no holder can change what
// another one sees. It reads like an optional picture. Safe to read and copy from several
// threads.
class SharedPicture {
 public:
  SharedPicture() = default;
  SharedPicture(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): reads as "none"
  // Takes the picture over (a copy of an lvalue is made on the way in).
  SharedPicture(PixelImage picture);  // NOLINT(google-explicit-constructor): like an optional

  bool has_value() const { return picture_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // The picture; only while there is one.
  const PixelImage& operator*() const { return *picture_; }
  const PixelImage* operator->() const { return picture_.get(); }
  void reset() { picture_.reset(); }

  // Whether both hold the very same picture.
  bool SharesPictureWith(const SharedPicture& other) const;

  // Equal when both are absent, or both are present with the same size and pixels.
  bool operator==(const SharedPicture& other) const;

 private:
  std::shared_ptr<const PixelImage> picture_;
};

}  // namespace tesselink
