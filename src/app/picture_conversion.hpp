#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>

#include "model/drawing.hpp"
#include "model/picture_bytes.hpp"
#include "model/raster.hpp"

namespace tesselink {

// A picture of ours as Qt sees it, without a copy: valid while `picture` lives unchanged.
QImage ImageView(const PixelImage& picture);
// A picture of ours as a pixmap of its own, for a label.
QPixmap PixmapOf(const PixelImage& picture);
// A frame picture (PNG bytes) decoded for the view; bad data raises an ImageFormatError.
QPixmap DecodeFramePixmap(const PictureBytes& png);

QRect QRectOf(const Rect& rect);

}  // namespace tesselink
