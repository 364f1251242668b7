#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/recording.hpp"

namespace tesselink {

// Frames are numbered from 1 wherever a person reads about them (the window, the command line,
// messages); indexes from 0 stay inside the program.
std::size_t FrameNumber(std::size_t index);

// Where a frame stands in its recording, as the Edit page shows it: "3 / 12", and the moment the
// frame appears when the recording plays, "0:01.250" (the durations of the frames before it; a
// negative duration counts as none).
struct FramePosition {
  std::string number;
  std::string time;
};
// Raises std::out_of_range for an index that names no frame.
FramePosition PositionOfFrame(const Recording& recording, std::size_t index);

// A moment in minutes, seconds and milliseconds ("0:01.250"), with hours in front from one hour
// on ("1:02:03.004").
std::string TimeText(std::int64_t milliseconds);

}  // namespace tesselink
