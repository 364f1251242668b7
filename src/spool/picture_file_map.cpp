/*
 * Maps parts of the pictures file read-only and lends them out as PictureBytes. A part that fits
 * inside one 64 MiB window shares that window's mapping, found again through the weak pointers in
 * windows_ while any PictureBytes still holds it. A part across a window edge gets its own
 * mapping. Each PictureBytes owns its Mapping through an aliasing shared_ptr, so munmap runs when
 * the last one goes.
 */
#include "spool/picture_file_map.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tesselink {

// One mmap'ed range of the file, unmapped when the last picture in it goes.
class PictureFileMap::Mapping {
 public:
  Mapping(int fd, std::uint64_t start, std::uint64_t length) : start_(start), length_(length) {
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (address == MAP_FAILED) {
      throw std::system_error(errno, std::generic_category(),
                              "Cannot map the recording's pictures into memory");
    }
    address_ = static_cast<const std::uint8_t*>(address);
  }
  ~Mapping() { ::munmap(const_cast<std::uint8_t*>(address_), length_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  const std::uint8_t* At(std::uint64_t offset) const { return address_ + (offset - start_); }

 private:
  const std::uint8_t* address_ = nullptr;
  std::uint64_t start_;
  std::uint64_t length_;
};

PictureFileMap::PictureFileMap(UniqueFd file) : file_(std::move(file)) {}

std::shared_ptr<const PictureFileMap::Mapping> PictureFileMap::Map(std::uint64_t start,
                                                                   std::uint64_t length) const {
  return std::make_shared<const Mapping>(file_.Get(), start, length);
}

PictureBytes PictureFileMap::Bytes(std::uint64_t offset, std::size_t length) {
  if (length == 0) return {};
  const std::uint64_t window = offset / kWindowBytes;
  std::shared_ptr<const Mapping> mapping;
  // For example, offset 70 MiB with length 1 MiB lies in window 1 (64 to 128 MiB), while offset 63
  // MiB with length 2 MiB ends past 64 MiB and takes the else branch.
  if (offset + length <= (window + 1) * kWindowBytes) {
    // Mapping a window that reaches past the end of the file is allowed; only its written
    // part is ever read.
    std::weak_ptr<const Mapping>& shared = windows_[window];
    mapping = shared.lock();
    if (!mapping) {
      mapping = Map(window * kWindowBytes, kWindowBytes);
      shared = mapping;
    }
  } else {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned file offset, so the start is rounded down to a page and At adds
    // the difference back.
    const std::uint64_t start = offset / page * page;
    mapping = Map(start, offset + length - start);
  }
  return PictureBytes(std::shared_ptr<const std::uint8_t>(mapping, mapping->At(offset)), length);
}

}  // namespace tesselink
