/*
 * Runs PNG encoding on a fixed set of worker threads that share one mutex, a deque of waiting jobs
 * and a vector of finished results. Add blocks on `jobDone_` while the deque is full, and a worker
 * signals `jobDone_` when it takes a job or finishes one. Workers sleep on `jobAdded_`. `busy_`
 * counts the jobs being encoded so that WaitForAll can tell when nothing is in flight.
 */
#include "capture/encoding_queue.hpp"

#include <algorithm>
#include <chrono>

#include "capture/screen_png.hpp"

namespace tesselink {

EncodingQueue::EncodingQueue(int workers, std::size_t maxWaiting) {
  if (workers <= 0) {
    // hardware_concurrency may report 0; the clamp turns that into 1, and 8 cores into 4.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // The grabbing thread waits on the X server most of the time; every core can encode.
    workers = std::clamp(cores, 1, 4);
  }
  // With the default, 4 workers allow 8 pictures to wait.
  maxWaiting_ = maxWaiting > 0 ? maxWaiting : static_cast<std::size_t>(workers) * 2;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

EncodingQueue::~EncodingQueue() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    // Waiting pictures are dropped, and workers check `stopping_` before taking a job, so only the
    // jobs already being encoded finish.
    waiting_.clear();
  }
  jobAdded_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void EncodingQueue::Add(std::size_t frame, ScreenPicture picture) {
  std::unique_lock lock(mutex_);
  jobDone_.wait(lock, [this] { return waiting_.size() < maxWaiting_; });
  waiting_.push_back(Job{frame, std::move(picture)});
  lock.unlock();
  jobAdded_.notify_one();
}

std::vector<EncodedFrame> EncodingQueue::TakeFinished() {
  const std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

std::vector<EncodedFrame> EncodingQueue::WaitForAll() {
  std::unique_lock lock(mutex_);
  // An empty deque alone is not enough, because jobs still being encoded would then be missed.
  jobDone_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
  return std::exchange(finished_, {});
}

std::size_t EncodingQueue::Outstanding() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size() + busy_ + finished_.size();
}

void EncodingQueue::Work() {
  // One encoder per thread, reused for every job that thread takes.
  ScreenPngEncoder encoder;
  for (;;) {
    std::unique_lock lock(mutex_);
    jobAdded_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    // Raised under the same lock as the pop, so a job is never in neither `waiting_` nor `busy_`.
    ++busy_;
    lock.unlock();
    jobDone_.notify_all();  // a place in the queue is free

    EncodedFrame result;
    result.frame = job.frame;
    const auto start = std::chrono::steady_clock::now();
    try {
      result.png = encoder.Encode(job.picture);
    } catch (...) {
      // A failure travels to the caller in the result instead of ending the thread.
      result.error = std::current_exception();
    }
    result.encodeMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Frees the picture's memory before this thread waits for the lock again.
    job.picture = {};

    lock.lock();
    finished_.push_back(std::move(result));
    --busy_;
    lock.unlock();
    jobDone_.notify_all();
  }
}

}  // namespace tesselink
