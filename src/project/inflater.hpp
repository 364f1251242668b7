#pragma once

#include <zlib.h>

#include <stdexcept>

namespace tesselink {

// Owns a zlib stream that inflates raw deflate data, as ZIP entries hold them.
class Inflater {
 public:
  Inflater() {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
      throw std::runtime_error("Cannot start zlib inflate");
    }
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* Get() { return &stream_; }

 private:
  z_stream stream_{};
};

}  // namespace tesselink
