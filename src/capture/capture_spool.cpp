/*
 * Keeps one capture's spool: the constructor takes a lease stamped with the current time, checks
 * free space and opens the writer, removing the spool if either step throws, and hands the spooler
 * a check of the same folder's free space. FinishWriting records the spooler's state and the
 * writer's frame count before dropping both, so later queries and the destructor rely on those
 * copies.
 */
#include "capture/capture_spool.hpp"

#include <chrono>

#include "spool/disk_space.hpp"

namespace tesselink {

namespace {

std::int64_t UnixMillisecondsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CaptureSpool::CaptureSpool(const std::filesystem::path& folder)
    : lease_(SpoolLease::Create(folder, UnixMillisecondsNow())) {
  try {
    CheckFreeSpace(lease_.Folder());
    writer_ = std::make_unique<SpoolWriter>(lease_);
  } catch (...) {
    lease_.Remove();
    throw;
  }
  spooler_ = std::make_unique<FrameSpooler>(*writer_,
                                            [folder = lease_.Folder()] { CheckFreeSpace(folder); });
}

// The spooler refers to the writer, which refers to the lease.
CaptureSpool::~CaptureSpool() {
  FinishWriting();
  if (framesWritten_ == 0) lease_.Remove();
}

bool CaptureSpool::HoldsEveryFrame(const Recording& frames) const {
  // After FinishWriting the recorded copies answer; for example, 12 frames written against 13 in
  // the recording gives false.
  const bool spooling = spooler_ ? spooler_->Spooling() : complete_;
  const std::size_t written = writer_ ? writer_->FrameCount() : framesWritten_;
  return spooling && written == frames.Count();
}

void CaptureSpool::FinishWriting() {
  if (!writer_) return;
  complete_ = spooler_->Spooling();
  framesWritten_ = writer_->FrameCount();
  spooler_.reset();
  writer_.reset();
}

SpoolLease CaptureSpool::TakeLease() {
  FinishWriting();
  if (framesWritten_ == 0) lease_.Remove();
  // The lease left behind is not held: the destructor's removal then does nothing.
  return std::move(lease_);
}

void CaptureSpool::Remove() noexcept {
  spooler_.reset();
  writer_.reset();
  lease_.Remove();
}

}  // namespace tesselink
