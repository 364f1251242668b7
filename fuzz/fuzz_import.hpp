#pragma once

#include <cstdint>
#include <span>

namespace tesselink {

// Runs the import path on `data`, taken as a whole project file or as the archive inside one.
// Every failure must surface as an exception; anything else is a finding.
void ImportProjectFileBytes(std::span<const std::uint8_t> data);
void ImportProjectArchiveBytes(std::span<const std::uint8_t> data);

}  // namespace tesselink
