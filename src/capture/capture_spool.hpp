#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "capture/frame_spooler.hpp"
#include "model/recording.hpp"
#include "spool/spool_lease.hpp"
#include "spool/spool_writer.hpp"

namespace tesselink {

// The spool of one capture, from its first frame to the moment its recording is saved or
// discarded: the lease that marks it as in use, and while frames are taken, the writer and the
// spooler that the frame grabber hands them to (SetSpooler(&Spooler())), which checks the free
// space of the disk after each frame.
//
// Ending the object without Remove keeps the spool for a later recovery: that is what a run
// does that cannot save its frames. The pictures handed out stay valid after Remove and after
// the object is gone, so a recording that maps them may outlive it.
class CaptureSpool {
 public:
  // Starts an empty spool in `folder` (made when missing), stamped with the time now. Raises
  // LowDiskSpace, with the spool removed again, when the disk is short before the first frame,
  // and a FileError that names the folder when it cannot be used.
  explicit CaptureSpool(const std::filesystem::path& folder);
  // Removes the spool when it holds no frame (there is nothing to recover), else keeps it.
  ~CaptureSpool();
  CaptureSpool(const CaptureSpool&) = delete;
  CaptureSpool& operator=(const CaptureSpool&) = delete;

  const std::string& Id() const { return lease_.Id(); }
  const std::filesystem::path& Folder() const { return lease_.Folder(); }

  // Where the grabber puts the frames; only between the constructor and FinishWriting.
  FrameSpooler& Spooler() { return *spooler_; }
  // Whether frames still go to the spool: false once it stopped (its failure was raised by the
  // grabber) or the writing finished.
  bool Writing() const { return spooler_ && spooler_->Spooling(); }
  // Whether the spool holds every frame of `frames` as it is: it has been writing since the
  // first and did not stop (a short disk or a failed write stop it).
  bool HoldsEveryFrame(const Recording& frames) const;

  // The capture is over (its pictures all stored): the writer closes, the lease stays.
  void FinishWriting();
  // The recording was saved or discarded: the spool goes.
  void Remove() noexcept;
  // The capture is over and its recording goes on without this object (the window keeps it
  // until it is saved or discarded): finishes writing and hands over the lease. A spool that
  // holds no frame is removed instead, and the lease returned is not held.
  SpoolLease TakeLease();

 private:
  SpoolLease lease_;
  std::unique_ptr<SpoolWriter> writer_;
  std::unique_ptr<FrameSpooler> spooler_;
  std::size_t framesWritten_ = 0;
  bool complete_ = true;
};

}  // namespace tesselink
