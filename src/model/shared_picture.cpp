/*
 * Identity and value comparison for a picture that is shared through a pointer and never changed.
 */
#include "model/shared_picture.hpp"

namespace tesselink {

SharedPicture::SharedPicture(PixelImage picture)
    : picture_(std::make_shared<const PixelImage>(std::move(picture))) {}

bool SharedPicture::SharesPictureWith(const SharedPicture& other) const {
  // Two empty holders share nothing, so this is false when both lack a picture, unlike operator==.
  return picture_ != nullptr && picture_ == other.picture_;
}

bool SharedPicture::operator==(const SharedPicture& other) const {
  if (picture_ == other.picture_) return true;
  if (!picture_ || !other.picture_) return false;
  return *picture_ == *other.picture_;
}

}  // namespace tesselink
