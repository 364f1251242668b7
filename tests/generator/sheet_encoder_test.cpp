#include "generator/sheet_encoder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "generator/sheet_codecs.hpp"
#include "model/png_codec.hpp"
#include "model/webp_codec.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

TEST(FifteenBitTest, KeepsTheUpperFiveBitsAndWidensThemBack) {
  EXPECT_EQ(FiveBitValue(255), 31);
  EXPECT_EQ(FiveBitValue(128), 16);
  EXPECT_EQ(FiveBitValue(7), 0);
  EXPECT_EQ(ReduceChannel(255), 255);
  EXPECT_EQ(ReduceChannel(128), 132);
  EXPECT_EQ(ReduceChannel(7), 0);
  EXPECT_EQ(ReduceChannel(8), 8);
  for (int v = 0; v < 256; ++v) {
    const std::uint8_t reduced = ReduceChannel(static_cast<std::uint8_t>(v));
    EXPECT_EQ(FiveBitValue(reduced), FiveBitValue(static_cast<std::uint8_t>(v)));
  }
}

// A picture with flat areas, gradients, noise and transparent holes, as a sheet has.
PixelImage MixedSheet(int width, int height) {
  std::mt19937 random(3);
  PixelImage sheet(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Colour c{};
      if (y < height / 3) {
        c = Opaque(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 3), 200);
      } else if (y < 2 * height / 3) {
        c = Opaque(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                   static_cast<std::uint8_t>(random()));
      } else if (x % 9 != 0) {
        c = Opaque(240, 240, 240);
      }
      sheet.SetPixel(x, y, c);
    }
  }
  return sheet;
}

class SheetEncoderTest : public ::testing::TestWithParam<SheetCompression> {};

TEST_P(SheetEncoderTest, DecodesToTheReducedOpaquePixels) {
  const PixelImage sheet = MixedSheet(61, 47);
  const std::vector<std::uint8_t> png = EncodeTileSheet(sheet, GetParam());
  // IHDR: 8 bits per channel, colour type 2 (RGB, no alpha), no interlace.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
  EXPECT_EQ(png[28], 0);
  const PixelImage decoded = DecodePng(png);
  ASSERT_EQ(decoded.Width(), 61);
  ASSERT_EQ(decoded.Height(), 47);
  for (int y = 0; y < 47; ++y) {
    for (int x = 0; x < 61; ++x) {
      const Colour c = sheet.Pixel(x, y);
      ASSERT_EQ(decoded.Pixel(x, y),
                Opaque(ReduceChannel(c.r), ReduceChannel(c.g), ReduceChannel(c.b)))
          << x << ", " << y;
    }
  }
  EXPECT_EQ(EncodeTileSheet(sheet, GetParam()), png);
}

// The chunk types of a PNG in order; every chunk's checksum is checked on the way.
std::vector<std::string> CheckedChunkTypes(const std::vector<std::uint8_t>& png) {
  std::vector<std::string> types;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length =
        (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    if (at + 12 + length > png.size()) {
      ADD_FAILURE() << "chunk at " << at << " runs past the end";
      return types;
    }
    const std::uint32_t stored = (png[at + 8 + length] << 24) | (png[at + 9 + length] << 16) |
                                 (png[at + 10 + length] << 8) | png[at + 11 + length];
    EXPECT_EQ(crc32(0, png.data() + at + 4, 4 + length), stored) << "chunk at " << at;
    types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                       png.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return types;
}

TEST_P(SheetEncoderTest, ChunksCarryValidChecksums) {
  const std::vector<std::string> types =
      CheckedChunkTypes(EncodeTileSheet(MixedSheet(20, 20), GetParam()));
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
}

INSTANTIATE_TEST_SUITE_P(BothSettings, SheetEncoderTest,
                         ::testing::Values(SheetCompression::kFast, SheetCompression::kBest));

// Every further data chunk costs 12 bytes, so the pixels of any real sheet go in one, whatever
// the number of pieces they were compressed in.
TEST(SheetEncoderTest, LargeSheetKeepsItsPixelsInOneDataChunk) {
  std::mt19937 random(11);
  PixelImage sheet(1000, 800);
  for (Colour& c : sheet.Pixels()) {
    c = Opaque(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
               static_cast<std::uint8_t>(random()));
  }
  SheetEncodeOptions options;
  options.compression = SheetCompression::kFast;
  options.threads = 4;
  const std::vector<std::uint8_t> png = EncodeTileSheet(sheet, options);
  ASSERT_GT(png.size(), 1u << 20);
  const std::vector<std::string> types = CheckedChunkTypes(png);
  EXPECT_EQ(std::count(types.begin(), types.end(), "IDAT"), 1);
  const PixelImage decoded = DecodePng(png);
  ASSERT_EQ(decoded.Height(), 800);
  const Colour c = sheet.Pixel(999, 799);
  EXPECT_EQ(decoded.Pixel(999, 799),
            Opaque(ReduceChannel(c.r), ReduceChannel(c.g), ReduceChannel(c.b)));
}

// A sheet of `colours` different colours (before the reduction), in horizontal stripes.
PixelImage StripedSheet(int width, int height, int colours) {
  PixelImage sheet(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int k = (x + y * width) % colours;
      sheet.SetPixel(
          x, y,
          Opaque(static_cast<std::uint8_t>(k * 8 % 256), static_cast<std::uint8_t>(k / 32 * 8), 0));
    }
  }
  return sheet;
}

TEST(SheetEncoderTest, FewColoursGiveAPaletteOfTheFewestBitsAndTheSamePixels) {
  struct Case {
    int colours;
    int bitDepth;
    int colourType;
  };
  for (const Case c : {Case{1, 1, 3}, Case{2, 1, 3}, Case{3, 2, 3}, Case{4, 2, 3}, Case{5, 4, 3},
                       Case{16, 4, 3}, Case{17, 8, 3}, Case{256, 8, 3}, Case{257, 8, 2}}) {
    SCOPED_TRACE(c.colours);
    // 13 is not a multiple of 8, 4 or 2 pixels: the packed rows end in a partly used byte.
    const PixelImage sheet = StripedSheet(13, 40, c.colours);
    const std::vector<std::uint8_t> png = EncodeTileSheet(sheet);
    EXPECT_EQ(png[24], c.bitDepth);
    EXPECT_EQ(png[25], c.colourType);
    const PixelImage decoded = DecodePng(png);
    for (int y = 0; y < sheet.Height(); ++y) {
      for (int x = 0; x < sheet.Width(); ++x) {
        const Colour s = sheet.Pixel(x, y);
        ASSERT_EQ(decoded.Pixel(x, y),
                  Opaque(ReduceChannel(s.r), ReduceChannel(s.g), ReduceChannel(s.b)))
            << x << ", " << y;
      }
    }
  }
}

TEST(SheetEncoderTest, ColoursAreCountedAfterTheReduction) {
  // 512 colours that differ only in the three bits the reduction drops: 64 colours remain.
  PixelImage sheet(64, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 64; ++x)
      sheet.SetPixel(x, y,
                     Opaque(static_cast<std::uint8_t>(x * 4), 100, static_cast<std::uint8_t>(y)));
  }
  const std::vector<std::uint8_t> png = EncodeTileSheet(sheet);
  EXPECT_EQ(png[25], 3);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(DecodePng(png).Pixel(63, 7), Opaque(ReduceChannel(252), ReduceChannel(100), 0));
}

// A sheet of several pieces: the pieces join into one valid stream, and the bytes are the same
// whatever the number of threads.
TEST(SheetEncoderTest, PiecesOnAnyNumberOfThreadsGiveTheSameValidBytes) {
  std::mt19937 random(7);
  const int height = static_cast<int>(kSheetPieceBytes * 11 / 5 / (400 * 3 + 1));
  PixelImage sheet(400, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 400; ++x) {
      sheet.Row(y)[x] = (y / 50 + x / 40) % 3 == 0
                            ? Opaque(static_cast<std::uint8_t>(random()), 20, 200)
                            : Opaque(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9);
    }
  }
  SheetEncodeOptions options;
  options.compression = SheetCompression::kFast;
  options.threads = 1;
  int betweenCalls = 0;
  options.betweenPieces = [&betweenCalls] { ++betweenCalls; };
  const std::vector<std::uint8_t> png = EncodeTileSheet(sheet, options);
  EXPECT_EQ(betweenCalls, 3);
  const PixelImage decoded = DecodePng(png);
  for (int y = 0; y < height; y += 7) {
    for (int x = 0; x < 400; x += 3) {
      const Colour c = sheet.Pixel(x, y);
      ASSERT_EQ(decoded.Pixel(x, y),
                Opaque(ReduceChannel(c.r), ReduceChannel(c.g), ReduceChannel(c.b)))
          << x << ", " << y;
    }
  }
  for (const int threads : {2, 0}) {
    options.threads = threads;
    EXPECT_EQ(EncodeTileSheet(sheet, options), png) << threads << " threads";
  }
  // A stop raised between pieces ends the encoding.
  options.threads = 2;
  options.betweenPieces = [] { throw std::runtime_error("stop"); };
  EXPECT_THROW(EncodeTileSheet(sheet, options), std::runtime_error);
}

TEST(SheetEncoderTest, ReducedColourExample) {
  const PixelImage sheet = SolidImage(3, 2, Opaque(255, 128, 7));
  const PixelImage decoded = DecodePng(EncodeTileSheet(sheet));
  EXPECT_EQ(decoded.Pixel(2, 1), Opaque(255, 132, 0));
}

TEST(WebpSheetTest, DecodesToTheReducedOpaquePixelsAtEveryEffort) {
  PixelImage sheet = MixedSheet(61, 47);
  ReduceToFifteenBits(sheet);
  for (const SheetCompression effort :
       {SheetCompression::kFast, SheetCompression::kBest, SheetCompression::kMax}) {
    const std::vector<std::uint8_t> webp = EncodeWebpTileSheet(sheet, effort);
    ASSERT_TRUE(LooksLikeWebp(webp));
    EXPECT_EQ(DecodeWebp(webp), sheet);
    EXPECT_EQ(EncodeWebpTileSheet(sheet, effort, false), webp) << "threads change no byte";
  }
}

// The stop request is asked before and as the encoding goes on, on the calling thread; an
// answer of true ends the encoding at once.
TEST(WebpSheetTest, StopRequestEndsTheEncoding) {
  PixelImage sheet = MixedSheet(300, 200);
  ReduceToFifteenBits(sheet);
  const std::thread::id caller = std::this_thread::get_id();
  int asked = 0;
  bool elsewhere = false;
  const auto ask = [&](bool answer) {
    return [&, answer] {
      ++asked;
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      return answer;
    };
  };
  const std::vector<std::uint8_t> whole = EncodeWebpTileSheet(sheet, SheetCompression::kBest);
  EXPECT_EQ(EncodeWebpTileSheet(sheet, SheetCompression::kBest, true, ask(false)), whole);
  EXPECT_GE(asked, 1);
  asked = 0;
  EXPECT_THROW(EncodeWebpTileSheet(sheet, SheetCompression::kBest, true, ask(true)),
               WebpEncodingStopped);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(elsewhere);
}

// At the highest effort libwebp goes a long time between two reports of its progress (seconds
// on a large sheet). The stop request is asked all the same, every few milliseconds, so that a
// Cancel or a Ctrl-C takes effect within a second. The bounds are that second, not the polling
// period, so that a busy machine that delays one poll does not fail the test.
TEST(WebpSheetTest, StopIsAskedOftenWhileLibwebpReportsNothing) {
  std::mt19937 random(3);
  PixelImage noise(2048, 1024);
  for (Colour& c : noise.Pixels()) {
    const auto v = static_cast<std::uint32_t>(random());
    c = Opaque(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
               static_cast<std::uint8_t>(v >> 16));
  }
  ReduceToFifteenBits(noise);
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first;
  Clock::time_point last;
  Clock::duration longestGap{};
  const auto ask = [&] {
    const Clock::time_point now = Clock::now();
    if (!first) first = now;
    longestGap = std::max(longestGap, now - (first == now ? now : last));
    last = now;
    return now - *first > std::chrono::seconds(4);
  };
  try {
    EncodeWebpTileSheet(std::move(noise), SheetCompression::kMax, true, ask);
  } catch (const WebpEncodingStopped&) {
  }
  EXPECT_LT(longestGap, std::chrono::seconds(1));
  EXPECT_LT(Clock::now() - last, std::chrono::seconds(1)) << "stopped when asked";
}

TEST(WebpSheetTest, PictureBeyondTheWebpLimitIsRefused) {
  EXPECT_THROW(EncodeWebpTileSheet(PixelImage(1, kMaxWebpSide + 1)), ImageFormatError);
  EXPECT_THROW(DecodeWebp(std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0}), ImageFormatError);
}

TEST(SheetEncoderTest, EmptySheetIsRefused) {
  EXPECT_THROW(EncodeTileSheet(PixelImage{}), std::invalid_argument);
}

// Every row of the codec table writes a picture of the type it declares, holding the sheet's
// 15-bit pixels, and stops when asked.
TEST(SheetCodecsTest, EveryFormatHoldsTheReducedPixelsAndStopsWhenAsked) {
  const PixelImage sheet = MixedSheet(40, 30);
  PixelImage reduced = sheet;
  ReduceToFifteenBits(reduced);
  for (const SheetCodec& codec : SheetCodecs()) {
    SCOPED_TRACE(std::string(codec.name));
    EXPECT_EQ(FindSheetCodec(codec.commandWord), &codec);
    EXPECT_EQ(codec.extension, "." + std::string(codec.commandWord));
    const std::vector<std::uint8_t> bytes = codec.encode(sheet, SheetEncodeRequest{});
    if (codec.mimeType == "image/webp") {
      ASSERT_TRUE(LooksLikeWebp(bytes));
      EXPECT_EQ(DecodeWebp(bytes), reduced);
    } else {
      ASSERT_EQ(codec.mimeType, "image/png");
      EXPECT_EQ(DecodePng(bytes), reduced);
    }
    SheetEncodeRequest stop;
    stop.stopRequested = [] { return true; };
    EXPECT_THROW(codec.encode(sheet, stop), SheetEncodingStopped);
  }
  EXPECT_EQ(FindSheetCodec("gif"), nullptr);
  EXPECT_EQ(CommandWordsOfSheetCodecs(), "png or webp");
}

}  // namespace
}  // namespace tesselink
