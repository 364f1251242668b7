#include "model/frame_pictures.hpp"

namespace tesselink {
namespace {

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

}  // namespace

void FrameSizeRule::Check(std::size_t frame, PictureSize size) {
  if (!first_) {
    first_ = size;
  } else if (size != *first_) {
    throw FramePictureError(frame, "the picture is " + SizeText(size) +
                                       ", but the first frame is " + SizeText(*first_));
  }
}

void CheckFramePictures(std::span<const TScreenshot> frames) {
  FrameSizeRule sizes;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const PictureBytes& png = frames[i].Im;
    if (!LooksLikePng(png)) throw FramePictureError(i, "not a PNG file");
    PictureSize size;
    try {
      size = PngSize(png);
    } catch (const ImageFormatError& e) {
      throw FramePictureError(i, e.what());
    }
    sizes.Check(i, size);
  }
}

std::optional<std::size_t> EarlierFrameWithSamePicture(std::span<const TScreenshot> frames,
                                                       std::size_t index) {
  for (std::size_t k = 0; k < index; ++k) {
    if (frames[k].Im == frames[index].Im) return k;
  }
  return std::nullopt;
}

}  // namespace tesselink
