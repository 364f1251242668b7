#pragma once

#include <cstddef>

namespace tesselink {

// Brings the whole pages inside [data, data + size) into memory, ready for writing, in one
// system call. Filling fresh memory otherwise takes one page fault per 4 KiB page, which costs
// more than the copy itself on virtual machines. Only a hint: failures are ignored, and nothing
// happens where the system cannot do it.
void PrefaultForWriting(void* data, std::size_t size);

}  // namespace tesselink
