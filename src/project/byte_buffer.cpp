/*
 * Owns a byte block from the C allocator. Moves hand the pointer over and leave the source empty,
 * growth goes through realloc, and each growth asks for huge pages.
 */
#include "project/byte_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tesselink {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Page faults are a large part of filling tens of megabytes; huge pages make them 512 times
// fewer. Only the whole huge pages inside the block can be advised; failure is harmless.
void AdviseHugePages(std::uint8_t* data, std::size_t capacity) {
  // Smaller blocks are skipped; a block of two huge pages or more always contains at least one
  // whole aligned huge page.
  if (capacity < 2 * kHugePage) return;
  // begin rounds the start up and end rounds the block's end down to 2 MiB multiples. Example:
  // data at 1 MiB with a 5 MiB capacity advises the range from 2 MiB to 6 MiB.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + capacity) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

ByteBuffer::~ByteBuffer() {
  std::free(data_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void ByteBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // realloc keeps the old bytes and works as malloc when data_ is null; on failure the old block
  // is still owned.
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(grown);
  capacity_ = capacity;
  AdviseHugePages(data_, capacity_);
}

void ByteBuffer::Resize(std::size_t size) {
  // Each growth adds at least half the current capacity, so repeated Appends cost amortised
  // constant time. Example: capacity 100 resized to 110 reserves 150.
  if (size > capacity_) Reserve(std::max(size, capacity_ + capacity_ / 2));
  size_ = size;
}

void ByteBuffer::Append(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::size_t at = size_;
  Resize(size_ + bytes.size());
  std::memcpy(data_ + at, bytes.data(), bytes.size());
}

bool ByteBuffer::operator==(const std::vector<std::uint8_t>& bytes) const {
  // memcmp is not reached for empty buffers, whose data_ can be null.
  return bytes.size() == size_ && (size_ == 0 || std::memcmp(bytes.data(), data_, size_) == 0);
}

}  // namespace tesselink
