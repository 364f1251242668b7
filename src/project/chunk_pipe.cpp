/*
 * Passes bytes from a writer to a reader through a fixed set of equal buffers, so the writer
 * blocks when they are all in use instead of taking more memory. Each buffer index moves from
 * free_ to the writer (Room, Wrote), into filled_ on HandOver, to the reader (Next), and back to
 * free_ on the reader's next call. The writer's fields are used outside the mutex, so only one
 * thread may write.
 */
#include "project/chunk_pipe.hpp"

#include <stdexcept>

namespace tesselink {

ChunkPipe::ChunkPipe(std::size_t chunkSize, std::size_t chunkCount) : chunkSize_(chunkSize) {
  if (chunkSize == 0 || chunkCount == 0) {
    throw std::invalid_argument("A chunk pipe needs at least one chunk of at least one byte");
  }
  for (std::size_t i = 0; i < chunkCount; ++i) {
    buffers_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize));
    free_.push_back(i);
  }
}

std::span<std::uint8_t> ChunkPipe::Room() {
  if (!filling_) {
    std::unique_lock lock(mutex_);
    // Blocks until a buffer is free or Stop is called; Stop wins even when a buffer is free.
    changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) throw PipeStopped();
    fillBuffer_ = free_.front();
    free_.pop_front();
    fillSize_ = 0;
    filling_ = true;
  }
  // The unfilled rest of the current chunk; calling this again before Wrote returns the same room.
  return {buffers_[fillBuffer_].get() + fillSize_, chunkSize_ - fillSize_};
}

void ChunkPipe::Wrote(std::size_t count) {
  if (!filling_ || count > chunkSize_ - fillSize_) {
    throw std::logic_error("More bytes written to a chunk than it has room for");
  }
  fillSize_ += count;
  // A full chunk goes to the reader at once; a partial one waits for Close.
  if (fillSize_ == chunkSize_) {
    std::lock_guard lock(mutex_);
    HandOver();
  }
}

void ChunkPipe::HandOver() {
  // An empty chunk goes back to the free list, so the reader never receives an empty chunk before
  // the end.
  if (filling_ && fillSize_ > 0) {
    filled_.push_back({fillBuffer_, fillSize_});
  } else if (filling_) {
    free_.push_back(fillBuffer_);
  }
  filling_ = false;
  changed_.notify_all();
}

void ChunkPipe::Close() {
  std::lock_guard lock(mutex_);
  HandOver();
  closed_ = true;
  changed_.notify_all();
}

std::span<const std::uint8_t> ChunkPipe::Next() {
  std::unique_lock lock(mutex_);
  // The chunk returned last time is released here, so its span stays valid only until the next
  // call.
  if (reading_) {
    free_.push_back(readBuffer_);
    reading_ = false;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return closed_ || !filled_.empty(); });
  // An empty span is returned only once the pipe is closed and every filled chunk has been read.
  if (filled_.empty()) return {};
  const Filled next = filled_.front();
  filled_.pop_front();
  readBuffer_ = next.buffer;
  reading_ = true;
  return {buffers_[next.buffer].get(), next.size};
}

void ChunkPipe::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace tesselink
