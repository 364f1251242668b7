#pragma once

class QWidget;

namespace tesselink {

// Returns once `window` (the dialog's parent; nothing happens for none) has painted itself where
// a dialog that has just closed and been destroyed lay, taking no user input meanwhile. Callers
// often read or write a file on this thread right after a dialog: without this, the screen would
// keep the dialog's picture until that work is done. Waits at most a third of a second.
void RepaintWhereDialogWas(QWidget* window);

}  // namespace tesselink
