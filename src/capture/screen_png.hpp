#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/desktop_services.hpp"

namespace tesselink {

// Encodes screen pictures as PNG fast enough to keep up with the capture timer: rows are left
// unfiltered and compressed at a fast deflate level. The frames are compressed again later (in
// the tile sheet and in the project file), so speed matters more than size here. One encoder
// keeps its compressor between pictures; use one per thread.
class ScreenPngEncoder;

// What the program records it must read back: raises std::invalid_argument, with a message
// that names the size and the limit, for an area whose frames could be refused when read (more
// than kMaxPictureSide a side or kMaxPicturePixels, or a PNG file that, for pixels that do
// not compress, would pass kMaxPictureFileSize). Checked before a recording starts.
void CheckRecordableArea(int width, int height);

class ScreenPngEncoder {
 public:
  ScreenPngEncoder();
  ~ScreenPngEncoder();
  ScreenPngEncoder(const ScreenPngEncoder&) = delete;
  ScreenPngEncoder& operator=(const ScreenPngEncoder&) = delete;

  // The complete bytes of a PNG file (8-bit truecolour). An empty picture, or one whose pixel
  // bytes do not match its size, raises std::invalid_argument.
  std::vector<std::uint8_t> Encode(const ScreenPicture& picture);

 private:
  struct Compressor;
  std::unique_ptr<Compressor> compressor_;
  std::vector<std::uint8_t> rows_;
};

}  // namespace tesselink
