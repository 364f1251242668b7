#pragma once

#include <exception>
#include <string>
#include <utility>

#include "app/dialogs.hpp"

namespace tesselink {

// Runs a handler; a failure it raises is shown in the standard error box, with the error's own
// text, and goes no further (the toolkit must not see exceptions).
template <typename Handler>
void ReportFailures(Dialogs& dialogs, const std::string& caption, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    dialogs.ShowError(caption, e.what());
  }
}

}  // namespace tesselink
