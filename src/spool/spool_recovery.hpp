#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/recording.hpp"
#include "spool/spool_lease.hpp"

namespace tesselink {

// A spool that no run holds: a recording that a crash, a kill or a power cut interrupted, or
// that a run left when it could not save it. What a list of them shows.
struct InterruptedRecording {
  std::string id;
  // When the recording started, in milliseconds since 1970 (UTC); 0 when unknown.
  std::int64_t startedUnixMilliseconds = 0;
  std::size_t frames = 0;
  // The frames' durations together.
  std::int64_t milliseconds = 0;
  // What its two files take on the disk.
  std::uint64_t diskBytes = 0;
  // Why it cannot be recovered, as the end of a sentence ("its journal ..."); empty when it can.
  std::string damage;
};

// The interrupted recordings of `folder`, newest first. Spools that no run holds and that hold
// no frame (a run stopped before its first frame) are removed on the way; a folder that does
// not exist holds none. Never raises for a spool; each damaged one is listed with its reason.
std::vector<InterruptedRecording> FindInterruptedRecordings(const std::filesystem::path& folder);

// A recording read back from its spool. Its pictures are mapped from the spool, whose lease
// keeps other runs away from it: keep the lease while the recording is in use, and Remove it
// once the recording is saved or discarded.
struct RecoveredRecording {
  SpoolLease lease;
  // The frames, with Modified set: they are in no project file.
  Recording recording;
  std::int64_t startedUnixMilliseconds = 0;
  // Frames at the end whose records reached the disk but whose pictures did not all (a power
  // cut), left out with every frame after them.
  std::size_t framesLeftOut = 0;
  // The journal ended inside a record (the run was stopped while it wrote a frame): that
  // record was left out.
  bool incompleteEnd = false;
};

// Reads the spool that `lease` holds. Raises a FileError that names the recording and the
// reason when it is damaged.
RecoveredRecording ReadSpool(SpoolLease lease);
// Takes over and reads spool `id` of `folder`. Raises a FileError when no such recording
// exists, another run holds it or it is damaged.
RecoveredRecording RecoverRecording(const std::filesystem::path& folder, std::string_view id);

}  // namespace tesselink
