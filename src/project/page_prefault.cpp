/*
 * Asks the kernel, where MADV_POPULATE_WRITE exists, to fault in the pages of a large region
 * before it is filled, leaving blocks under 64 KiB alone.
 */
#include "project/page_prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tesselink {

void PrefaultForWriting(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // Below this the faults cost less than the call.
  constexpr std::size_t kWorthIt = std::size_t{64} << 10;
  if (data == nullptr || size < kWorthIt) return;
  static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only pages lying wholly inside the range are touched. With 4096-byte pages, data 0x1001 and
  // size 0x10000, the range becomes 0x2000 to 0x11000.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(pageSize - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace tesselink
