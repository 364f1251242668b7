#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tesselink {

// Writes `bytes` to a new file next to `target` and renames it over `target` only when the
// whole content is on disk, so a failure never leaves a truncated or half-written file behind
// and an existing file keeps its content until the last step. An existing file's permission
// bits are kept. Errors name the file and the reason.
void ReplaceFileAtomically(const std::filesystem::path& target,
                           std::span<const std::uint8_t> bytes);

}  // namespace tesselink
