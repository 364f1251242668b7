#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// The generator's timing log, a developer's aid: pairs of lines, a step text followed by the
// total milliseconds spent in that step. The caller keeps it across runs, so the totals add
// up; every run puts "TOTAL: " and its milliseconds, then an empty line, at the top.
class StepLog {
 public:
  // Adds the milliseconds to the step's total; a step seen for the first time starts at 0.
  void Add(std::string_view step, std::int64_t milliseconds);
  // Inserts the run's total and an empty line at the top.
  void AddRunTotal(std::int64_t milliseconds);

  // The step's total, 0 for a step not in the log.
  std::int64_t TotalOf(std::string_view step) const;
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tesselink
