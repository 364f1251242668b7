#pragma once

#include "model/recording.hpp"

namespace tesselink {

// A short demo recording drawn by our own code: a contact form in an application window on a
// desktop. The user types a name and an e-mail address, opens the File menu, saves, and closes
// the confirmation dialog. Two frames carry titles (chapters). The cursor moves, changes shape
// over text fields and buttons, and clicks.
Recording MakeSampleRecording();

}  // namespace tesselink
