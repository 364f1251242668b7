#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tesselink {

// The encoded bytes of a picture (a frame's PNG file), never changed once made. Copies share
// one buffer: copying a frame, taking a snapshot of the recording or handing the bytes to an
// export running on another thread costs no copy, and no holder can change what another one
// sees. The buffer is a vector on the heap, or part of a file mapped into memory (a recording
// spooled to disk as it is taken), which the page cache keeps or drops as memory allows. A
// default value holds no bytes. Safe to read and copy from several threads.
class PictureBytes {
 public:
  PictureBytes() = default;
  // Takes over the bytes without copying them.
  explicit PictureBytes(std::vector<std::uint8_t>&& bytes);
  // `size` bytes at `data`, kept readable and unchanged for as long as `data` (or a copy of
  // it) lives: an aliasing pointer into a mapping that it keeps mapped.
  PictureBytes(std::shared_ptr<const std::uint8_t> data, std::size_t size);
  // A buffer of its own holding a copy of the bytes.
  static PictureBytes CopyOf(std::span<const std::uint8_t> bytes);

  // Container-style access, so that the bytes pass wherever a span of bytes is expected.
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size() == 0; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size(); }
  std::span<const std::uint8_t> Span() const { return {data(), size()}; }

  // Whether both hold the very same buffer, which makes them equal without reading a byte.
  bool SharesBufferWith(const PictureBytes& other) const;

  // Byte-for-byte equality; buffers of different lengths are unequal without being read.
  bool operator==(const PictureBytes& other) const;
  bool operator==(const std::vector<std::uint8_t>& bytes) const;

 private:
  std::shared_ptr<const std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace tesselink
