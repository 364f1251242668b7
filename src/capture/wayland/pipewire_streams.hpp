#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/desktop_services.hpp"
#include "model/unique_fd.hpp"

namespace tesselink {

// The latest picture of a stream, cropped to its valid region: rows of `width` pixels of four
// bytes, the red, green and blue bytes at the offsets given.
struct StreamPicture {
  int width = 0;
  int height = 0;
  int redOffset = 0;
  int greenOffset = 1;
  int blueOffset = 2;
  std::vector<std::uint8_t> pixels;

  // The red, green and blue bytes of the pixel at (x, y).
  const std::uint8_t* At(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// The cursor as the stream's metadata last told it: where it is on the stream's picture, and
// its picture with hot spot (an empty picture while it is hidden).
struct StreamCursor {
  bool known = false;     // some buffer carried cursor metadata
  bool onStream = false;  // the cursor is over this stream's area
  int x = 0;
  int y = 0;
  CursorImage picture;
  std::uint64_t pictureSerial = 0;  // changes whenever the picture or hot spot does
};

// Video streams of a PipeWire connection, each received on PipeWire's own thread into
// shared-memory buffers (MemFd or MemPtr) in whichever 32-bit RGB layout the compositor offers,
// with crop and cursor metadata. Streams are damage-driven: the compositor sends a buffer only
// when something changed, so readers always take the latest picture and never wait for a new
// one. Everything here may be read from any thread.
class PipeWireStreams {
 public:
  // Connects over `connection` (from the portal), or to the user's PipeWire daemon when it is
  // invalid, and starts a stream for each node. Raises std::runtime_error when PipeWire cannot
  // be reached.
  PipeWireStreams(UniqueFd connection, const std::vector<std::uint32_t>& nodes);
  ~PipeWireStreams();
  PipeWireStreams(const PipeWireStreams&) = delete;
  PipeWireStreams& operator=(const PipeWireStreams&) = delete;

  std::size_t Count() const;
  // Waits until every stream has delivered a picture, or a stream failed, or `timeout` passed,
  // or `keepWaiting` returned false. True when every stream has a picture, or when one has had
  // its own for three seconds (the others show black until their first picture). A stream that
  // sends no picture for most of a second is connected anew, which makes the compositor send
  // its current picture.
  bool WaitForPictures(std::chrono::milliseconds timeout, const std::function<bool()>& keepWaiting);
  // Connects every stream anew, which makes the compositor send its current picture even when it
  // sees nothing to send (a window that went away may leave no damage behind, and the last
  // picture of an animation may be dropped as too soon after the one before). Returns at once:
  // the pictures come on PipeWire's thread, and the latest ones stay until then.
  void RequestCurrentPictures();
  // The stream's latest picture; none before its first.
  std::shared_ptr<const StreamPicture> Picture(std::size_t stream) const;
  StreamCursor Cursor(std::size_t stream) const;
  // When a picture or the cursor's place last changed on any stream.
  std::chrono::steady_clock::time_point LastChange() const;
  // Pictures received so far, over all streams.
  std::uint64_t PicturesReceived() const;
  // Why the streams stopped (an error, the compositor ended a stream, PipeWire went away), or
  // nothing while they run.
  std::optional<std::string> Failure() const;

 private:
  // Connects anew the streams that have no picture yet, or every stream.
  void Reconnect(bool onlySilent);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tesselink
