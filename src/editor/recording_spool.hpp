#pragma once

#include <optional>
#include <string>

#include "spool/spool_lease.hpp"

namespace tesselink {

// The spool behind the window's recording: the file that its captured (or recovered) frames
// live in, held from the end of the capture until the recording is saved, emptied, replaced or
// given up when the window closes. Then the spool goes, so that a saved or discarded recording
// leaves nothing behind. A run that ends otherwise (killed, crashed, the power gone) leaves it
// for the next start to offer back.
class RecordingSpool {
 public:
  // The recording now lives in the spool of `lease`; a spool held before goes (its recording
  // was replaced).
  void Keep(SpoolLease lease);
  bool Held() const { return lease_ && lease_->Held(); }
  // The spool's id, empty when none is held.
  std::string Id() const { return Held() ? lease_->Id() : std::string(); }
  // The recording was saved or discarded: the spool goes. Pictures already mapped from it stay
  // readable.
  void Remove() noexcept;

 private:
  std::optional<SpoolLease> lease_;
};

}  // namespace tesselink
