/*
 * Copies a rectangle of the root window into an RGB picture. Read clips the area to the root
 * window, leaves the rest black, and fetches the visible part through ReadShared, which keeps one
 * MIT-SHM segment and its XImage in segment_ and rebuilds them only when the size changes. When
 * that path fails once, sharedMemory_ turns off and every later read uses XGetImage. ConvertToRgb
 * then writes the pixels into the picture at the clipped part's offset. The destructor releases
 * the segment, so the reader has to go before its display is closed.
 */
#include "capture/x11/screen_reader.hpp"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "capture/x11/xlib_support.hpp"

namespace tesselink {
namespace {

// Lets a unique_ptr own an XImage from XGetImage and free it with XDestroyImage.
struct XImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};

// Writes the image's pixels as RGB into `out` (rows of `outStride` bytes) at column `column`.
void ConvertToRgb(const XImage& image, std::uint8_t* out, std::size_t outStride) {
  // The fast path needs 32-bit pixels in least significant byte first order with red in bits 16 to
  // 23, which lays each pixel out in memory as B, G, R, X.
  const bool plain32 = image.bits_per_pixel == 32 && image.red_mask == 0xFF0000 &&
                       image.green_mask == 0x00FF00 && image.blue_mask == 0x0000FF &&
                       image.byte_order == LSBFirst;
  for (int y = 0; y < image.height; ++y) {
    // `out` already points at the clipped part's first pixel, so each image row lands one picture
    // stride further down; source rows step by bytes_per_line, which may include padding beyond
    // width * 4.
    std::uint8_t* to = out + outStride * static_cast<std::size_t>(y);
    if (plain32) {
      // The common case: bytes B, G, R, X.
      const auto* from = reinterpret_cast<const std::uint8_t*>(image.data) +
                         static_cast<std::size_t>(image.bytes_per_line) * y;
      for (int x = 0; x < image.width; ++x) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to += 3;
        from += 4;
      }
      continue;
    }
    // Any other visual: take each channel from its mask, scaled to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint8_t {
      if (mask == 0) return 0;
      // Example: a 5-bit red mask 0xF800 gives shift 11 and max 31, so a raw 31 becomes 255 and a
      // raw 16 becomes 16 * 255 / 31 = 131.
      const int shift = std::countr_zero(mask);
      const unsigned long max = mask >> shift;
      return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
    };
    for (int x = 0; x < image.width; ++x) {
      // XGetPixel copes with any depth and byte order, at the cost of one call per pixel.
      const unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), x, y);
      *to++ = channel(pixel, image.red_mask);
      *to++ = channel(pixel, image.green_mask);
      *to++ = channel(pixel, image.blue_mask);
    }
  }
}

}  // namespace

struct ScreenReader::Segment {
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  // True only while the server has the segment attached, so ReleaseSegment knows whether to detach
  // it.
  bool attached = false;
};

ScreenReader::ScreenReader(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      visual_(DefaultVisual(display, DefaultScreen(display))),
      depth_(DefaultDepth(display, DefaultScreen(display))) {
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  // This only says the extension exists; the server can still refuse the segment later, which
  // ReadShared detects and reports as null.
  sharedMemory_ = XShmQueryVersion(display_, &major, &minor, &pixmaps) == True;
}

ScreenReader::~ScreenReader() {
  ReleaseSegment();
}

void ScreenReader::ReleaseSegment() {
  if (!segment_) return;
  if (segment_->attached) {
    XShmDetach(display_, &segment_->info);
    // XSync waits until the server has processed the detach before this side unmaps the memory.
    XSync(display_, False);
  }
  if (segment_->image) XDestroyImage(segment_->image);
  // shmaddr is null when shmget failed and (char*)-1 when shmat failed; in neither case is
  // anything mapped.
  if (segment_->info.shmaddr && segment_->info.shmaddr != reinterpret_cast<char*>(-1)) {
    shmdt(segment_->info.shmaddr);
  }
  segment_.reset();
}

XImage* ScreenReader::ReadShared(int x, int y, int width, int height) {
  // A segment of another size cannot be reused, since XShmGetImage reads exactly the image's width
  // and height.
  if (!segment_ || segment_->image->width != width || segment_->image->height != height) {
    ReleaseSegment();
    auto segment = std::make_unique<Segment>();
    // Created without data: the pixel buffer is the shared segment made below, sized from the
    // bytes_per_line this image reports.
    segment->image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                     nullptr, &segment->info, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height));
    if (!segment->image) return nullptr;
    // Moved into segment_ before the shared memory exists, so each failure below can clean up
    // through ReleaseSegment.
    segment_ = std::move(segment);
    const std::size_t size = static_cast<std::size_t>(segment_->image->bytes_per_line) *
                             static_cast<std::size_t>(height);
    // A new private segment, readable and writable by this user only.
    segment_->info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment_->info.shmid < 0) {
      ReleaseSegment();
      return nullptr;
    }
    segment_->info.shmaddr = static_cast<char*>(shmat(segment_->info.shmid, nullptr, 0));
    // Marked for removal at once: the kernel frees it when both sides have let go, even if this
    // program dies.
    shmctl(segment_->info.shmid, IPC_RMID, nullptr);
    if (segment_->info.shmaddr == reinterpret_cast<char*>(-1)) {
      ReleaseSegment();
      return nullptr;
    }
    segment_->image->data = segment_->info.shmaddr;
    // False lets the server write into the segment, which XShmGetImage needs.
    segment_->info.readOnly = False;
    ErrorTrap trap(display_);
    XShmAttach(display_, &segment_->info);
    // A server on another machine cannot reach our memory and refuses the segment.
    if (trap.Failed()) {
      segment_->attached = false;
      ReleaseSegment();
      return nullptr;
    }
    segment_->attached = true;
  }
  ErrorTrap trap(display_);
  const Bool read = XShmGetImage(display_, root_, segment_->image, x, y, AllPlanes);
  // A null result makes Read turn shared memory off for the rest of this reader's life.
  if (!read || trap.Failed()) return nullptr;
  return segment_->image;
}

ScreenPicture ScreenReader::Read(const Rect& area) {
  // An empty or inverted area is a caller error, not a black picture.
  if (area.Width() <= 0 || area.Height() <= 0) {
    throw std::invalid_argument("The capture area " + std::to_string(area.Width()) + " x " +
                                std::to_string(area.Height()) + " is empty");
  }
  ScreenPicture picture;
  picture.width = area.Width();
  picture.height = area.Height();
  picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0);

  Window rootReturn = 0;
  int rootX = 0;
  int rootY = 0;
  unsigned rootWidth = 0;
  unsigned rootHeight = 0;
  unsigned border = 0;
  unsigned depth = 0;
  // The root window's size bounds what the server can read; asking past its edge would fail.
  XGetGeometry(display_, root_, &rootReturn, &rootX, &rootY, &rootWidth, &rootHeight, &border,
               &depth);
  // Example on a 1920 x 1080 root: area left -100, top 0, right 200, bottom 100 clips to left 0
  // with width 200 and height 100, and origin starts 100 pixels (300 bytes) into the picture's
  // first row.
  const int left = std::max(area.left, 0);
  const int top = std::max(area.top, 0);
  const int right = std::min(area.right, static_cast<int>(rootWidth));
  const int bottom = std::min(area.bottom, static_cast<int>(rootHeight));
  if (right <= left || bottom <= top) return picture;  // wholly off the screen: black
  const int width = right - left;
  const int height = bottom - top;

  // The stride is the whole picture's row, not the clipped width, so the clipped rows land at
  // their own columns.
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
  std::uint8_t* origin = picture.rgb.data() + stride * static_cast<std::size_t>(top - area.top) +
                         static_cast<std::size_t>(left - area.left) * 3;
  if (sharedMemory_) {
    if (const XImage* shared = ReadShared(left, top, width, height)) {
      ConvertToRgb(*shared, origin, stride);
      return picture;
    }
    sharedMemory_ = false;  // refused once, refused for good: do not retry every frame
  }
  ErrorTrap trap(display_);
  std::unique_ptr<XImage, XImageDeleter> image(
      XGetImage(display_, root_, left, top, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap));
  // Unlike the shared path, a failure here is an error for the caller.
  if (!image || trap.Failed())
    throw std::runtime_error("Cannot read the screen pixels from the X server");
  ConvertToRgb(*image, origin, stride);
  return picture;
}

}  // namespace tesselink
