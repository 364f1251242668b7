/*
 * Presents our RGBA pixel images and rectangles as Qt types for display.
 */
#include "app/picture_conversion.hpp"

#include "model/png_codec.hpp"

namespace tesselink {

QImage ImageView(const PixelImage& picture) {
  // Each row is Width × 4 bytes, four 8-bit channels per pixel, with no padding between rows.
  return QImage(reinterpret_cast<const uchar*>(picture.Pixels().data()), picture.Width(),
                picture.Height(), picture.Width() * 4, QImage::Format_RGBA8888);
}

QPixmap PixmapOf(const PixelImage& picture) {
  return QPixmap::fromImage(ImageView(picture));
}

QPixmap DecodeFramePixmap(const PictureBytes& png) {
  // The decoded image is a temporary; fromImage copies its pixels before the view into it dies.
  return PixmapOf(DecodePng(png.Span()));
}

QRect QRectOf(const Rect& rect) {
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

}  // namespace tesselink
