/*
 * Walks a raw deflate stream block by block without producing output, only to learn where its last
 * block begins and where its bits end. BitReader reads bits least-significant first within each
 * byte, as deflate stores them. MakeCode builds canonical Huffman tables from code lengths, which
 * Decode uses one bit at a time. The skip functions consume stored, fixed and dynamic blocks.
 * MakeDeflatePieceJoinable uses the two positions to clear the final mark, trim the stream and
 * append an empty stored block.
 */
#include "generator/deflate_pieces.hpp"

#include <array>

namespace tesselink {
namespace {

constexpr int kMaxCodeBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct HuffmanCode {
  std::array<std::uint16_t, kMaxCodeBits + 1> count{};
  std::vector<std::uint16_t> symbol;
};

// Counts codes per length, then gives each length the first slot after all shorter codes, and
// lists symbols by length and then by symbol value, which is the canonical order. Length 0 is
// counted but gets no slot.
HuffmanCode MakeCode(std::span<const std::uint8_t> lengths) {
  HuffmanCode code;
  for (const std::uint8_t length : lengths) ++code.count[length];
  // offset[len] is the first slot in `symbol` for codes of length len; lengths 1, 1 and 2 give
  // slots 0 and 2.
  std::array<std::uint16_t, kMaxCodeBits + 2> offset{};
  for (int len = 1; len <= kMaxCodeBits; ++len)
    offset[len + 1] = static_cast<std::uint16_t>(offset[len] + code.count[len]);
  code.symbol.assign(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) code.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }
  return code;
}

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint64_t Position() const { return position_; }

  // The first bit read becomes the least significant bit of the value, as deflate's extra bits and
  // header fields require.
  std::uint32_t Bits(int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<std::uint32_t>(Bit()) << i;
    return value;
  }

  int Bit() {
    // Every read past the last byte throws, so no truncated stream can loop forever.
    if (position_ >= data_.size() * 8) throw DeflateStreamError("deflate stream ends too early");
    const int bit = (data_[position_ / 8] >> (position_ % 8)) & 1;
    ++position_;
    return bit;
  }

  // Rounds up to a multiple of 8; a reader already on a byte boundary stays where it is.
  void SkipToByte() { position_ = (position_ + 7) / 8 * 8; }
  // There is no bound check here; FindDeflateEnd checks the position after skipping.
  void SkipBytes(std::uint64_t n) { position_ += n * 8; }

  // Huffman codes arrive most-significant bit first, so each bit is shifted into `value`. `first`
  // is the first code of the current length and `index` is that length's first slot. A value below
  // first + count is a code of this length.
  int Decode(const HuffmanCode& code) {
    int value = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      value |= Bit();
      const int count = code.count[len];
      if (value - count < first) return code.symbol[index + (value - first)];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    // No code of up to 15 bits matched, which happens when the lengths leave codes unused.
    throw DeflateStreamError("bad Huffman code in a deflate stream");
  }

 private:
  std::span<const std::uint8_t> data_;
  std::uint64_t position_ = 0;
};

// The number of extra bits after each length symbol 257 to 285, and after each distance symbol 0
// to 29.
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads literals until the end-of-block symbol 256. Each length symbol is followed by its extra
// bits, a distance symbol and that symbol's extra bits.
void SkipSymbols(BitReader& in, const HuffmanCode& literals, const HuffmanCode& distances) {
  for (;;) {
    const int symbol = in.Decode(literals);
    if (symbol < 256) continue;
    if (symbol == 256) return;
    if (symbol > 285) throw DeflateStreamError("bad length symbol in a deflate stream");
    in.Bits(kLengthExtra[static_cast<std::size_t>(symbol - 257)]);
    const int distance = in.Decode(distances);
    // A dynamic distance code can hold up to 32 symbols; 30 and 31 cannot appear in a valid
    // stream.
    if (distance > 29) throw DeflateStreamError("bad distance symbol in a deflate stream");
    in.Bits(kDistanceExtra[static_cast<std::size_t>(distance)]);
  }
}

void SkipDynamicBlock(BitReader& in) {
  // The header gives 257 to 288 literal and length codes, 1 to 32 distance codes, and 4 to 19
  // lengths for the code-length code.
  const int literalCount = static_cast<int>(in.Bits(5)) + 257;
  const int distanceCount = static_cast<int>(in.Bits(5)) + 1;
  const int lengthCodeCount = static_cast<int>(in.Bits(4)) + 4;
  constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> lengthLengths{};
  for (int k = 0; k < lengthCodeCount; ++k)
    lengthLengths[kOrder[static_cast<std::size_t>(k)]] = static_cast<std::uint8_t>(in.Bits(3));
  const HuffmanCode lengthCode = MakeCode(lengthLengths);
  std::vector<std::uint8_t> lengths;
  const std::size_t total = static_cast<std::size_t>(literalCount + distanceCount);
  while (lengths.size() < total) {
    // Symbols 0 to 15 are lengths. 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10
    // zeros, and 18 writes 11 to 138 zeros.
    const int symbol = in.Decode(lengthCode);
    if (symbol < 16) {
      lengths.push_back(static_cast<std::uint8_t>(symbol));
      continue;
    }
    std::uint8_t repeated = 0;
    std::uint32_t times = 0;
    if (symbol == 16) {
      if (lengths.empty()) throw DeflateStreamError("bad code lengths in a deflate stream");
      repeated = lengths.back();
      times = 3 + in.Bits(2);
    } else if (symbol == 17) {
      times = 3 + in.Bits(3);
    } else {
      times = 11 + in.Bits(7);
    }
    // A repeat may not run past the literal and distance lengths together.
    if (lengths.size() + times > total)
      throw DeflateStreamError("bad code lengths in a deflate stream");
    lengths.insert(lengths.end(), times, repeated);
  }
  const std::span<const std::uint8_t> all(lengths);
  // One run of lengths holds both codes; the literal lengths come first.
  SkipSymbols(in, MakeCode(all.first(static_cast<std::size_t>(literalCount))),
              MakeCode(all.subspan(static_cast<std::size_t>(literalCount))));
}

void SkipFixedBlock(BitReader& in) {
  // The fixed code's lengths are 8 for 0 to 143, 9 for 144 to 255, 7 for 256 to 279 and 8 for 280
  // to 287. Both tables are built once, on first use.
  static const HuffmanCode literals = [] {
    std::array<std::uint8_t, 288> lengths{};
    for (std::size_t s = 0; s < lengths.size(); ++s)
      lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return MakeCode(lengths);
  }();
  static const HuffmanCode distances = [] {
    std::array<std::uint8_t, 30> lengths{};
    lengths.fill(5);
    return MakeCode(lengths);
  }();
  SkipSymbols(in, literals, distances);
}

}  // namespace

DeflateEnd FindDeflateEnd(std::span<const std::uint8_t> stream) {
  BitReader in(stream);
  for (;;) {
    DeflateEnd end;
    // Each block's start is recorded; the one kept is that of the block carrying the final mark.
    end.finalBlockBit = in.Position();
    const bool final = in.Bit() != 0;
    const std::uint32_t type = in.Bits(2);
    // A stored block is byte-aligned, and its 16-bit length must equal the complement of the 16
    // bits that follow it.
    if (type == 0) {
      in.SkipToByte();
      const std::uint32_t length = in.Bits(16);
      const std::uint32_t check = in.Bits(16);
      if ((length ^ 0xFFFFu) != check) throw DeflateStreamError("bad stored block length");
      in.SkipBytes(length);
      if (in.Position() > stream.size() * 8)
        throw DeflateStreamError("deflate stream ends too early");
    } else if (type == 1) {
      SkipFixedBlock(in);
    } else if (type == 2) {
      SkipDynamicBlock(in);
    } else {
      throw DeflateStreamError("bad block type in a deflate stream");
    }
    if (final) {
      end.endBit = in.Position();
      return end;
    }
  }
}

void MakeDeflatePieceJoinable(std::vector<std::uint8_t>& stream) {
  const DeflateEnd end = FindDeflateEnd(stream);
  // finalBlockBit 13 means bit 5 of byte 1.
  stream[end.finalBlockBit / 8] &= static_cast<std::uint8_t>(~(1u << (end.finalBlockBit % 8)));
  stream.resize((end.endBit + 7) / 8);
  // endBit 13 keeps bits 0 to 4 of byte 1, with mask 0x1F.
  if (end.endBit % 8 != 0) {  // clear whatever follows the last code in its byte
    stream.back() &= static_cast<std::uint8_t>((1u << (end.endBit % 8)) - 1);
  }
  // The empty stored block: three zero header bits, then the rest of that byte, then the length
  // 0 and its complement.
  const unsigned freeBits = end.endBit % 8 == 0 ? 0 : 8 - end.endBit % 8;
  if (freeBits < 3) stream.push_back(0);
  stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

}  // namespace tesselink
