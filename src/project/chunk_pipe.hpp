#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tesselink {

// Raised on the producer's side once the consumer has stopped taking chunks.
class PipeStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "The reader stopped taking data"; }
};

// Hands bytes from one thread to another in chunks, through a fixed set of buffers: the
// producer fills a chunk in place and waits while every buffer is in use, so it never runs
// more than the set ahead of the consumer and the buffers stay warm in the caches.
class ChunkPipe {
 public:
  ChunkPipe(std::size_t chunkSize, std::size_t chunkCount);

  // Producer: free room in the chunk being filled (never empty); waits for a free buffer when
  // needed. Raises PipeStopped once the consumer has stopped.
  std::span<std::uint8_t> Room();
  // Producer: the first `count` bytes of the room now hold data; a full chunk is handed over.
  void Wrote(std::size_t count);
  // Producer: hands over what is left and tells the consumer that nothing more will come.
  void Close();

  // Consumer: the next chunk, waiting for it; empty once the producer has closed the pipe and
  // everything has been taken. The previous chunk goes back to the producer.
  std::span<const std::uint8_t> Next();
  // Consumer: takes nothing more; the producer's next wait ends with PipeStopped.
  void Stop();

 private:
  struct Filled {
    std::size_t buffer;
    std::size_t size;
  };

  void HandOver();  // with the lock held

  const std::size_t chunkSize_;
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> free_;
  std::deque<Filled> filled_;
  bool closed_ = false;
  bool stopped_ = false;
  // Producer's own state.
  bool filling_ = false;
  std::size_t fillBuffer_ = 0;
  std::size_t fillSize_ = 0;
  // Consumer's own state.
  bool reading_ = false;
  std::size_t readBuffer_ = 0;
};

}  // namespace tesselink
