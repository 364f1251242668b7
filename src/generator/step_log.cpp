/*
 * Keeps the timing log as alternating step and total lines: a step is found by its text, and the
 * line after it is rewritten as the new sum.
 */
#include "generator/step_log.hpp"

#include <algorithm>

namespace tesselink {

void StepLog::Add(std::string_view step, std::int64_t milliseconds) {
  auto at = std::find(lines_.begin(), lines_.end(), step);
  // A step that is missing, or found only as the very last line, gets a new pair whose total
  // starts at "0".
  if (at == lines_.end() || at + 1 == lines_.end()) {
    lines_.emplace_back(step);
    lines_.emplace_back("0");
    at = lines_.end() - 2;
  }
  std::string& total = *(at + 1);
  total = std::to_string(std::stoll(total) + milliseconds);
}

void StepLog::AddRunTotal(std::int64_t milliseconds) {
  lines_.insert(lines_.begin(), {"TOTAL: " + std::to_string(milliseconds), ""});
}

std::int64_t StepLog::TotalOf(std::string_view step) const {
  const auto at = std::find(lines_.begin(), lines_.end(), step);
  if (at == lines_.end() || at + 1 == lines_.end()) return 0;
  return std::stoll(*(at + 1));
}

}  // namespace tesselink
