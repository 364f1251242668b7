#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "model/picture_bytes.hpp"
#include "model/unique_fd.hpp"

namespace tesselink {

// Hands out parts of a file as PictureBytes that read the file through a memory mapping, so
// that a long recording's pictures take no heap: the kernel reads them in when they are used
// and drops them again when memory is short. The file is mapped in large windows, shared by the
// pictures that lie inside one; a picture across a window's edge gets a mapping of its own. A
// window is unmapped once no PictureBytes refers to it any more.
//
// The file may grow while it is mapped (a capture appends to it), and the bytes handed out stay
// valid after this object, the file descriptor and even the file's name are gone. The file must
// never shrink below a part handed out: reading a page beyond the end of a mapped file kills
// the process, so callers hand out only parts they know are written. Used from one thread; the
// PictureBytes it makes may go anywhere.
class PictureFileMap {
 public:
  // Takes the descriptor of a file open for reading.
  explicit PictureFileMap(UniqueFd file);
  PictureFileMap(const PictureFileMap&) = delete;
  PictureFileMap& operator=(const PictureFileMap&) = delete;

  // The `length` bytes at `offset`. Raises a std::system_error when the mapping fails (the
  // address space or the number of mappings is exhausted).
  PictureBytes Bytes(std::uint64_t offset, std::size_t length);

  // The size of the windows, a multiple of every page size.
  static constexpr std::uint64_t kWindowBytes = std::uint64_t{64} << 20;

 private:
  class Mapping;
  std::shared_ptr<const Mapping> Map(std::uint64_t start, std::uint64_t length) const;

  UniqueFd file_;
  std::map<std::uint64_t, std::weak_ptr<const Mapping>> windows_;
};

}  // namespace tesselink
