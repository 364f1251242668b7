/*
 * Checks that separately compressed raw deflate streams can be joined into one. zlib makes each
 * piece, and FindDeflateEnd walks the piece's blocks to the bit where the final one ends.
 * MakeDeflatePieceJoinable changes every piece but the last so that the next piece's blocks can
 * follow it. zlib's inflate then has to read the concatenation as a single stream that yields all
 * the data in order. Damaged or empty input must make FindDeflateEnd throw DeflateStreamError.
 */
#include "generator/deflate_pieces.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A complete raw deflate stream made by zlib with the given level and strategy.
Bytes RawDeflate(const Bytes& data, int level, int strategy) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or checksum around the blocks.
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // deflateBound is zlib's worst-case output size for this input; the extra 16 bytes are a margin.
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes RawInflate(const Bytes& stream, std::size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  // The spare 64 bytes let surplus output show up in the comparison instead of being cut off.
  Bytes out(expected + 64);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "nothing may follow the last piece";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Pieces of every block type (stored, fixed and dynamic Huffman codes) and of many lengths, so
// that their last codes end at every bit of a byte, join into one stream of all their data.
TEST(DeflatePiecesTest, PiecesOfEveryBlockTypeJoinIntoOneStream) {
  std::mt19937 random(5);
  struct Kind {
    int level;
    int strategy;
  };
  // Level 0 gives stored blocks, Z_FIXED fixed codes, and level 9 and Z_HUFFMAN_ONLY dynamic
  // codes.
  const Kind kinds[] = {
      {0, Z_DEFAULT_STRATEGY}, {6, Z_FIXED}, {9, Z_DEFAULT_STRATEGY}, {1, Z_HUFFMAN_ONLY}};
  Bytes all;
  Bytes joined;
  std::vector<int> endBits(8, 0);
  for (int k = 0; k < 60; ++k) {
    // The lengths run from 0 to 2999, so empty pieces are included.
    Bytes data(static_cast<std::size_t>(random() % 3000));
    const bool noisy = k % 3 == 0;
    // Every third piece is random and compresses poorly; the rest repeat a short text and compress
    // well.
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<std::uint8_t>(noisy ? random() : "screen text "[i % 12]);
    const Kind kind = kinds[k % 4];
    Bytes piece = RawDeflate(data, kind.level, kind.strategy);
    const DeflateEnd end = FindDeflateEnd(piece);
    // Rounding the end bit up to whole bytes must give the piece's size, so zlib leaves no bytes
    // after the final block.
    EXPECT_EQ((end.endBit + 7) / 8, piece.size());
    ++endBits[end.endBit % 8];
    // The last piece is left untouched, so the joined stream still ends with a final block.
    if (k < 59) MakeDeflatePieceJoinable(piece);
    all.insert(all.end(), data.begin(), data.end());
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(RawInflate(joined, all.size()), all);
  int seen = 0;
  for (const int count : endBits) seen += count > 0 ? 1 : 0;
  EXPECT_GE(seen, 5) << "the pieces should end at many different bits of their last byte";
}

TEST(DeflatePiecesTest, DamagedStreamsAreRefused) {
  const Bytes stored = RawDeflate(Bytes(100, 7), 0, Z_DEFAULT_STRATEGY);
  // Twenty bytes of a 100-byte stored block stop in the middle of its data.
  EXPECT_THROW(FindDeflateEnd(Bytes(stored.begin(), stored.begin() + 20)), DeflateStreamError);
  EXPECT_THROW(FindDeflateEnd(Bytes{0x07}), DeflateStreamError);  // block type 3
  EXPECT_THROW(FindDeflateEnd(Bytes{}), DeflateStreamError);
}

}  // namespace
}  // namespace tesselink
