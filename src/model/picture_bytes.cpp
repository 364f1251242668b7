/*
 * Holds immutable picture bytes in a shared buffer, with an equality test that skips reading when
 * both share the buffer and compares bytes otherwise.
 */
#include "model/picture_bytes.hpp"

#include <algorithm>

namespace tesselink {
namespace {

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

PictureBytes::PictureBytes(std::vector<std::uint8_t>&& bytes) : size_(bytes.size()) {
  if (bytes.empty()) return;
  auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // The aliasing constructor points at the vector's bytes while owning the vector, which stays
  // alive with any copy.
  data_ = std::shared_ptr<const std::uint8_t>(owner, owner->data());
}

PictureBytes::PictureBytes(std::shared_ptr<const std::uint8_t> data, std::size_t size)
    : data_(size > 0 ? std::move(data) : nullptr), size_(data_ ? size : 0) {}

PictureBytes PictureBytes::CopyOf(std::span<const std::uint8_t> bytes) {
  return PictureBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool PictureBytes::SharesBufferWith(const PictureBytes& other) const {
  return data_ != nullptr && data_ == other.data_ && size_ == other.size_;
}

bool PictureBytes::operator==(const PictureBytes& other) const {
  return SharesBufferWith(other) || SameBytes(Span(), other.Span());
}

bool PictureBytes::operator==(const std::vector<std::uint8_t>& bytes) const {
  return SameBytes(Span(), bytes);
}

}  // namespace tesselink
