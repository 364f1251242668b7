/*
 * Holds at most one spool lease: keeping a new lease first removes the old one, and removing
 * resets the holder to empty.
 */
#include "editor/recording_spool.hpp"

#include <utility>

namespace tesselink {

void RecordingSpool::Keep(SpoolLease lease) {
  Remove();
  lease_.emplace(std::move(lease));
}

void RecordingSpool::Remove() noexcept {
  if (lease_) lease_->Remove();
  lease_.reset();
}

}  // namespace tesselink
