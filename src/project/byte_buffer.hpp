#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesselink {

// A growable block of bytes for archives of tens of megabytes: growing it neither clears the
// new room nor, for large blocks, copies what is already there (the C allocator can move whole
// pages), and large blocks ask the system for huge pages. Only the first Size() bytes count.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  bool Empty() const { return size_ == 0; }
  std::uint8_t* Data() { return data_; }
  const std::uint8_t* Data() const { return data_; }
  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  operator std::span<const std::uint8_t>() const { return Bytes(); }

  // Makes room for at least `capacity` bytes; the content is kept. Raises std::bad_alloc.
  void Reserve(std::size_t capacity);
  // Sets the size; growing leaves the new bytes unset (callers write them).
  void Resize(std::size_t size);
  void Append(std::span<const std::uint8_t> bytes);

  std::vector<std::uint8_t> ToVector() const { return {data_, data_ + size_}; }
  bool operator==(const std::vector<std::uint8_t>& bytes) const;

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tesselink
