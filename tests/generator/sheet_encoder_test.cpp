#include "generator/sheet_encoder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "model/png_codec.hpp"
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

TEST_P(SheetEncoderTest, ChunksCarryValidChecksums) {
  const std::vector<std::uint8_t> png = EncodeTileSheet(MixedSheet(20, 20), GetParam());
  std::size_t at = 8;
  int chunks = 0;
  std::string last;
  while (at + 12 <= png.size()) {
    const std::uint32_t length =
        (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    ASSERT_LE(at + 12 + length, png.size());
    const std::uint32_t stored = (png[at + 8 + length] << 24) | (png[at + 9 + length] << 16) |
                                 (png[at + 10 + length] << 8) | png[at + 11 + length];
    EXPECT_EQ(crc32(0, png.data() + at + 4, 4 + length), stored);
    last.assign(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                png.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    at += 12 + length;
    ++chunks;
  }
  EXPECT_EQ(at, png.size());
  EXPECT_EQ(last, "IEND");
  EXPECT_GE(chunks, 3);
}

INSTANTIATE_TEST_SUITE_P(BothSettings, SheetEncoderTest,
                         ::testing::Values(SheetCompression::kFast, SheetCompression::kBest));

TEST(SheetEncoderTest, LargeSheetSpansSeveralDataChunks) {
  std::mt19937 random(11);
  PixelImage sheet(1000, 800);
  for (Colour& c : sheet.Pixels()) {
    c = Opaque(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
               static_cast<std::uint8_t>(random()));
  }
  const std::vector<std::uint8_t> png = EncodeTileSheet(sheet, SheetCompression::kFast);
  ASSERT_GT(png.size(), 1u << 20);  // more than one IDAT chunk
  const PixelImage decoded = DecodePng(png);
  ASSERT_EQ(decoded.Height(), 800);
  const Colour c = sheet.Pixel(999, 799);
  EXPECT_EQ(decoded.Pixel(999, 799),
            Opaque(ReduceChannel(c.r), ReduceChannel(c.g), ReduceChannel(c.b)));
}

TEST(SheetEncoderTest, ReducedColourExample) {
  const PixelImage sheet = testing::SolidImage(3, 2, Opaque(255, 128, 7));
  const PixelImage decoded = DecodePng(EncodeTileSheet(sheet));
  EXPECT_EQ(decoded.Pixel(2, 1), Opaque(255, 132, 0));
}

TEST(SheetEncoderTest, EmptySheetIsRefused) {
  EXPECT_THROW(EncodeTileSheet(PixelImage{}), std::invalid_argument);
}

}  // namespace
}  // namespace tesselink
