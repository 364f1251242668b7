#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "capture/desktop_services.hpp"

namespace tesselink {

// A frame's picture once encoded: its PNG bytes, or the failure that stopped the encoding.
struct EncodedFrame {
  std::size_t frame = 0;
  std::vector<std::uint8_t> png;
  std::exception_ptr error;
  double encodeMilliseconds = 0;
};

// Encodes grabbed pictures as PNG on worker threads, so that grabbing the next frame does not
// wait for the compression of the last one. The number of pictures waiting is bounded: Add
// blocks while the workers are that far behind, so memory stays bounded and the capture timer
// simply runs late, with durations that still follow the grab times. Results carry the index of
// their frame, so the caller puts each picture in its place whatever order they finish in.
// Destroying the queue waits for the pictures being encoded and drops the rest.
class EncodingQueue {
 public:
  // workers = 0 picks one per core (at most 4).
  explicit EncodingQueue(int workers = 0, std::size_t maxWaiting = 0);
  ~EncodingQueue();
  EncodingQueue(const EncodingQueue&) = delete;
  EncodingQueue& operator=(const EncodingQueue&) = delete;

  void Add(std::size_t frame, ScreenPicture picture);
  // The pictures finished since the last call, without waiting.
  std::vector<EncodedFrame> TakeFinished();
  // Waits until every picture added is encoded, and returns those not yet taken.
  std::vector<EncodedFrame> WaitForAll();
  // Pictures added and not yet taken.
  std::size_t Outstanding() const;

 private:
  struct Job {
    std::size_t frame;
    ScreenPicture picture;
  };
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable jobAdded_;
  std::condition_variable jobDone_;
  std::deque<Job> waiting_;
  std::vector<EncodedFrame> finished_;
  std::size_t busy_ = 0;
  std::size_t maxWaiting_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tesselink
