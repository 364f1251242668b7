#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tesselink {

// Joining raw deflate streams that were compressed independently (on several threads) into one
// stream, the way parallel gzip tools do: every piece but the last loses its "final block" mark
// and ends with an empty stored block, which brings the next piece to a byte boundary.

// A raw deflate stream that cannot be read (a fault of the compressor, never of the user).
class DeflateStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a complete raw deflate stream's last block starts and where its data ends, in bits.
struct DeflateEnd {
  std::uint64_t finalBlockBit = 0;
  std::uint64_t endBit = 0;
};
// Walks the blocks of the stream (decoding the Huffman codes, producing nothing).
DeflateEnd FindDeflateEnd(std::span<const std::uint8_t> stream);

// Turns a complete raw deflate stream into one that the next piece can follow: the last block is
// no longer final, and an empty stored block ends the piece on a byte boundary.
void MakeDeflatePieceJoinable(std::vector<std::uint8_t>& stream);

}  // namespace tesselink
