#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>

#include "capture/desktop_services.hpp"

namespace tesselink {

// Reads pixels of the root window: through a shared memory segment (MIT-SHM) when the server
// offers it to this client, else with plain GetImage. The segment is kept between reads of the
// same size, so that a capture session maps it once.
class ScreenReader {
 public:
  explicit ScreenReader(Display* display);
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // The pixels of `area` in root window coordinates; parts outside the root window are black.
  ScreenPicture Read(const Rect& area);
  bool UsesSharedMemory() const { return sharedMemory_; }

 private:
  struct Segment;
  XImage* ReadShared(int x, int y, int width, int height);
  void ReleaseSegment();

  Display* display_;
  Window root_;
  Visual* visual_;
  int depth_;
  bool sharedMemory_ = false;
  std::unique_ptr<Segment> segment_;
};

}  // namespace tesselink
