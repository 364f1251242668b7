/*
 * Tests the pixel model and the code that reads, writes or paints it: PixelImage bounds and
 * equality, the PNG codec (round trips, byte-for-byte determinism, scaled decoding, error
 * messages), the BMP codec, the drawing routines, Base64 and the PNG chunk writer. Gradient and
 * OtherPng build the inputs. OtherPng calls libspng directly to make interlaced RGBA or grey
 * files, so the decoders meet those kinds too. Stretched, a whole-picture StretchDraw, is the
 * reference that DecodePngScaled must match pixel for pixel.
 */
#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <memory>

#include "model/base64.hpp"
#include "model/bmp_codec.hpp"
#include "model/drawing.hpp"
#include "model/png_chunks.hpp"
#include "model/png_codec.hpp"
#include "model/raster.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Every channel varies with position, so a single misplaced or swapped pixel breaks equality. x *
// 7 and y * 5 wrap modulo 256 through the uint8_t cast, and without alpha every pixel is opaque.
// For example, (3, 2) with alpha is Colour{21, 10, 1, 6}.
PixelImage Gradient(int width, int height, bool withAlpha) {
  PixelImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.SetPixel(x, y,
                     Colour{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                            static_cast<std::uint8_t>(x ^ y),
                            static_cast<std::uint8_t>(withAlpha ? (x * y) % 256 : 255)});
    }
  }
  return image;
}

TEST(PixelImage, OutOfRangeNamesTheAxisXFirst) {
  PixelImage image(4, 3);
  // (4, 7) is bad on both axes, yet the message names the horizontal one, so x is checked before
  // y. On a 4 x 3 picture, (3, 3) fails while (3, 2) reads, so the valid ranges are 0..Width()-1
  // and 0..Height()-1.
  const struct {
    int x, y;
    const char* message;
  } cases[] = {{4, 7, "Invalid horizontal pixel index 4"},
               {-1, 0, "Invalid horizontal pixel index -1"},
               {0, -1, "Invalid vertical pixel index -1"},
               {3, 3, "Invalid vertical pixel index 3"}};
  for (const auto& c : cases) {
    try {
      (void)image.Pixel(c.x, c.y);
      ADD_FAILURE() << "no error for " << c.x << ", " << c.y;
    } catch (const RasterError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_THROW(image.SetPixel(c.x, c.y, Colour{}), RasterError);
  }
  EXPECT_EQ(image.Pixel(3, 2), Colour{});  // a new picture is all zero
}

TEST(PixelImage, EqualityLooksAtAllFourChannels) {
  PixelImage a = SolidImage(2, 2, Colour{1, 2, 3, 255});
  PixelImage b = a;
  EXPECT_EQ(a, b);
  // Only alpha differs here, 255 against 254, and that alone breaks equality. After that, a
  // picture of equal colour but a different size is also unequal.
  b.SetPixel(1, 1, Colour{1, 2, 3, 254});
  EXPECT_NE(a, b);
  EXPECT_NE(a, SolidImage(2, 1, Colour{1, 2, 3, 255}));
}

TEST(PngCodec, RoundTripsOpaqueAndTranslucentPicturesDeterministically) {
  for (const bool alpha : {false, true}) {
    const PixelImage picture = Gradient(37, 23, alpha);
    // LooksLikePng must accept the output, DecodePng must give back the same pixels, and encoding
    // fresh equal pixels must give identical bytes, so the encoded file depends on the pixels
    // alone.
    const Bytes png = EncodePng(picture);
    EXPECT_TRUE(LooksLikePng(png));
    EXPECT_EQ(DecodePng(png), picture);
    EXPECT_EQ(EncodePng(Gradient(37, 23, alpha)), png) << "equal pixels must give equal bytes";
    EXPECT_EQ(PngSize(png), (PictureSize{37, 23}));
    // kFast is checked only for decoding back to the same pixels, not for giving equal bytes.
    EXPECT_EQ(DecodePng(EncodePng(picture, PngSpeed::kFast)), picture);
  }
}

// The picture as a PNG file of another kind than ours: Adam7-interlaced RGBA, or 8-bit grey
// (the red channel).
Bytes OtherPng(const PixelImage& picture, bool interlaced) {
  // The unique_ptr frees the context on every return path. SPNG_ENCODE_TO_BUFFER makes the encoder
  // collect the file in memory rather than write it out.
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                          &spng_ctx_free);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(picture.Width());
  ihdr.height = static_cast<std::uint32_t>(picture.Height());
  ihdr.bit_depth = 8;
  // Interlaced files are RGBA with Adam7. Otherwise the file is 8-bit grey with one byte per
  // pixel, so the grey vector of red channels is what gets encoded, and green, blue and alpha are
  // dropped.
  ihdr.color_type = interlaced ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_GRAYSCALE;
  ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
  std::vector<std::uint8_t> grey;
  for (const Colour& c : picture.Pixels()) grey.push_back(c.r);
  // SPNG_ENCODE_FINALIZE completes the file, so the buffer fetched below is a whole PNG. Failures
  // are reported through EXPECT_EQ and not thrown, so the function still returns bytes.
  const int rc = interlaced ? spng_encode_image(ctx.get(), picture.Pixels().data(),
                                                picture.Pixels().size_bytes(), SPNG_FMT_PNG,
                                                SPNG_ENCODE_FINALIZE)
                            : spng_encode_image(ctx.get(), grey.data(), grey.size(), SPNG_FMT_PNG,
                                                SPNG_ENCODE_FINALIZE);
  EXPECT_EQ(rc, 0);
  std::size_t length = 0;
  int error = 0;
  // The caller must release libspng's output buffer with free; its bytes are copied into a Bytes
  // before the unique_ptr releases it.
  std::unique_ptr<void, decltype(&std::free)> buffer(
      spng_get_png_buffer(ctx.get(), &length, &error), &std::free);
  const auto* begin = static_cast<const std::uint8_t*>(buffer.get());
  return Bytes(begin, begin + length);
}

PixelImage Stretched(const PixelImage& picture, int width, int height) {
  PixelImage scaled(width, height);
  StretchDraw(scaled, Rect{0, 0, width, height}, picture);
  return scaled;
}

// The row-by-row scaler must give exactly what scaling the whole decoded picture gives, when
// shrinking, enlarging, mixing both and keeping the size, for our opaque and translucent files
// and for interlaced and grey ones.
TEST(PngCodec, ScaledDecodingEqualsStretchingTheWholePicture) {
  // The cases are halving, uneven shrinking such as 97 x 61 into 80 x 60, enlarging 30 x 20, a
  // very wide strip into 80 x 2, a tall strip into a single column, and an unchanged size.
  const struct {
    int sw, sh, tw, th;
  } cases[] = {{160, 90, 80, 45}, {97, 61, 80, 60}, {30, 20, 80, 60},
               {300, 7, 80, 2},   {5, 200, 1, 60},  {64, 48, 64, 48}};
  for (const auto& c : cases) {
    for (const bool alpha : {false, true}) {
      const PixelImage picture = Gradient(c.sw, c.sh, alpha);
      EXPECT_EQ(DecodePngScaled(EncodePng(picture), c.tw, c.th), Stretched(picture, c.tw, c.th))
          << c.sw << " x " << c.sh << " into " << c.tw << " x " << c.th << " alpha " << alpha;
    }
    // The interlaced file holds the full RGBA gradient, so it is compared with stretching the
    // original picture.
    const PixelImage picture = Gradient(c.sw, c.sh, true);
    EXPECT_EQ(DecodePngScaled(OtherPng(picture, true), c.tw, c.th), Stretched(picture, c.tw, c.th))
        << "interlaced";
    const Bytes grey = OtherPng(picture, false);
    // The grey file keeps only red, so its reference is stretching its own decoded picture, not
    // the gradient.
    EXPECT_EQ(DecodePngScaled(grey, c.tw, c.th), Stretched(DecodePng(grey), c.tw, c.th)) << "grey";
  }
  const Bytes png = EncodePng(Gradient(20, 10, false));
  // A file missing its last 30 bytes must give ImageFormatError, while a zero target width is a
  // RasterError, which is a different type from bad data.
  EXPECT_THROW(DecodePngScaled(Bytes(png.begin(), png.end() - 30), 8, 4), ImageFormatError);
  EXPECT_THROW(DecodePngScaled(png, 0, 4), RasterError);
}

TEST(PngCodec, BadDataIsAnErrorWithAMessage) {
  const Bytes good = EncodePng(Gradient(16, 16, false));
  // The bad inputs are nothing at all, three bytes that are no PNG, the first half of a good file,
  // and a good file with one byte inverted. Each must give an ImageFormatError whose message
  // contains "Bad PNG data".
  Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  Bytes corrupted = good;
  corrupted[good.size() / 2] ^= 0xFF;  // breaks the data chunk's checksum
  const std::vector<Bytes> cases = {{}, Bytes{'n', 'o', 't'}, truncated, corrupted};
  for (const Bytes& bad : cases) {
    try {
      (void)DecodePng(bad);
      ADD_FAILURE() << "no error for " << bad.size() << " bytes";
    } catch (const ImageFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("Bad PNG data"), std::string::npos);
    }
  }
  // A default-constructed PixelImage cannot be encoded and is refused with RasterError.
  EXPECT_THROW(EncodePng(PixelImage()), RasterError);
}

TEST(BmpCodec, RoundTripsCursorPicturesByteForByte) {
  const PixelImage cursor = Gradient(64, 64, true);
  const Bytes bmp = EncodeBmp(cursor);
  // 54 header bytes come before 4 bytes per pixel. 64 pixels of 4 bytes make 256-byte rows, which
  // need no padding.
  EXPECT_EQ(bmp.size(), 54u + 64 * 64 * 4);
  EXPECT_EQ(DecodeBmp(bmp), cursor);
  // Encoding the decoded picture again gives the same bytes, so a round trip through BMP loses
  // nothing, alpha included.
  EXPECT_EQ(EncodeBmp(DecodeBmp(bmp)), bmp);
  // Trailing bytes after the picture are ignored (a stream may hold more).
  Bytes longer = bmp;
  longer.insert(longer.end(), 10, 0xAB);
  EXPECT_EQ(DecodeBmp(longer), cursor);
}

TEST(BmpCodec, Reads24BitTopDownPictures) {
  // A 2 x 2 top-down 24-bit picture: rows padded to 8 bytes.
  Bytes bmp = {'B', 'M', 70, 0,    0,    0,    0,    0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 2,
               0,   0,   0,  0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0,  0, 0, 0, 0,  16, 0, 0, 0};
  bmp.resize(54, 0);
  // Each row holds 2 pixels of 3 bytes, 6 in all, padded with two zeros to a multiple of 4. The
  // channels are stored in reverse order, so 1, 2, 3 reads as Colour{3, 2, 1}, and a 24-bit pixel
  // gets alpha 255.
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  bmp.insert(bmp.end(), std::begin(pixels), std::end(pixels));
  const PixelImage image = DecodeBmp(bmp);
  ASSERT_EQ(image.Width(), 2);
  EXPECT_EQ(image.Pixel(0, 0), (Colour{3, 2, 1, 255}));
  // Pixel (1, 1) comes from the second stored row, which shows the rows are read top to bottom.
  EXPECT_EQ(image.Pixel(1, 1), (Colour{12, 11, 10, 255}));
}

TEST(BmpCodec, HeadersThatLieAreRejected) {
  const Bytes good = EncodeBmp(SolidImage(64, 64, Opaque(1, 2, 3)));
  // patched overwrites four bytes at the given offset with the value, least significant byte
  // first.
  const auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  // In each case a header field disagrees with the file's real length or content, or the file is
  // cut or is no bitmap, and each must be refused with ImageFormatError.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"cut short", Bytes(good.begin(), good.end() - 1)},
      {"huge width", patched(18, 0x7FFFFFFF)},
      {"huge height", patched(22, 100000)},
      {"zero width", patched(18, 0)},
      {"data offset past the end", patched(10, 0xFFFFFFF0)},
      {"not a bitmap", Bytes{'P', 'K', 3, 4}},
      {"header only", Bytes(good.begin(), good.begin() + 20)},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_THROW(DecodeBmp(bytes), ImageFormatError) << name;
  }
}

TEST(Drawing, SourceOverBlendsByAlphaAndClips) {
  PixelImage target = SolidImage(4, 4, Opaque(0, 0, 200));
  PixelImage source(3, 3);
  source.Fill(Colour{255, 0, 0, 255});
  source.SetPixel(1, 1, Colour{255, 0, 0, 128});
  source.SetPixel(2, 2, Colour{0, 255, 0, 0});
  DrawOver(target, source, 2, 2);  // only the source's top-left 2 x 2 lands
  EXPECT_EQ(target.Pixel(1, 1), Opaque(0, 0, 200));
  EXPECT_EQ(target.Pixel(2, 2), Opaque(255, 0, 0));
  // Source-over blending: red at alpha 128 over blue 200 gives red 255 * 128 / 255 = 128 and blue
  // 200 * 127 / 255 ≈ 99.6, rounded to 100.
  EXPECT_EQ(target.Pixel(3, 3), Opaque(128, 0, 100));
  // Drawn at (-2, -2), only source (2, 2) lands, on target (0, 0). Negative offsets clip instead
  // of throwing.
  DrawOver(target, source, -2, -2);
  EXPECT_EQ(target.Pixel(0, 0), Opaque(0, 0, 200));  // transparent source pixel
}

TEST(Drawing, TransparentKeyColourIsLeftOut) {
  PixelImage target = SolidImage(3, 1, Opaque(9, 9, 9));
  PixelImage cursor(3, 1);
  cursor.SetPixel(0, 0, Colour{250, 250, 250, 255});
  cursor.SetPixel(1, 0, Colour{250, 250, 251, 0});  // close but not the key: copied, opaque
  cursor.SetPixel(2, 0, Colour{250, 250, 250, 0});
  // The key is matched on red, green and blue alone. Pixel 0 is opaque yet left out, pixel 2 is
  // transparent and left out, and pixel 1 has alpha 0 but is still copied and comes out opaque, so
  // source alpha plays no part.
  DrawWithTransparentKey(target, cursor, 0, 0);
  EXPECT_EQ(target.Pixel(0, 0), Opaque(9, 9, 9));
  EXPECT_EQ(target.Pixel(1, 0), Opaque(250, 250, 251));
  EXPECT_EQ(target.Pixel(2, 0), Opaque(9, 9, 9));
}

TEST(Drawing, CopyPixelsSkipsWhatLiesOutside) {
  const PixelImage source = Gradient(5, 5, false);
  PixelImage target = SolidImage(3, 3, Colour{});
  // This call maps target (0, 0) to source (4, 4). Target (1, 1) would need source (5, 5), which
  // lies past the 5 x 5 source, so that pixel is left zero.
  CopyPixels(source, target, 3, 3, -1, -1, 4, 4);
  EXPECT_EQ(target.Pixel(0, 0), source.Pixel(4, 4));
  EXPECT_EQ(target.Pixel(1, 1), Colour{});           // its source (5, 5) lies outside
  CopyPixels(source, target, -10, -10, 0, 0, 5, 5);  // wholly outside: nothing
  EXPECT_EQ(target.Pixel(2, 2), Colour{});
}

TEST(Drawing, StretchDrawAveragesWhenShrinking) {
  PixelImage source(4, 2);
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 2; ++y)
      source.SetPixel(x, y, x < 2 ? Opaque(0, 0, 0) : Opaque(200, 100, 50));
  }
  PixelImage thumbnail = SolidImage(4, 3, Opaque(1, 1, 1));
  StretchDraw(thumbnail, Rect{1, 1, 3, 2}, source);
  // The target pixels inside the rectangle take the pure black and the pure colour of the two
  // source halves. Pixel (0, 0) lies outside the rectangle and keeps its colour.
  EXPECT_EQ(thumbnail.Pixel(1, 1), Opaque(0, 0, 0));
  EXPECT_EQ(thumbnail.Pixel(2, 1), Opaque(200, 100, 50));
  EXPECT_EQ(thumbnail.Pixel(0, 0), Opaque(1, 1, 1));
  PixelImage big(8, 4);
  // Enlarging 4 x 2 to 8 x 4 must carry the last source pixel to the last target pixel.
  StretchDraw(big, Rect{0, 0, 8, 4}, source);
  EXPECT_EQ(big.Pixel(7, 3), Opaque(200, 100, 50));
}

TEST(Drawing, FloodFillRepaintsOnlyTheConnectedArea) {
  // A ring of black around a white centre, and a separate white corner.
  PixelImage image = SolidImage(5, 5, Opaque(255, 255, 255));
  for (int i = 1; i <= 3; ++i) {
    image.SetPixel(i, 1, Opaque(0, 0, 0));
    image.SetPixel(i, 3, Opaque(0, 0, 0));
    image.SetPixel(1, i, Opaque(0, 0, 0));
    image.SetPixel(3, i, Opaque(0, 0, 0));
  }
  // The black ring stops the fill from (2, 2) at the centre pixel. Only that pixel turns red, and
  // the outer white border is untouched although it has the old colour.
  FloodFill(image, 2, 2, Opaque(255, 255, 255), Opaque(255, 0, 0));
  EXPECT_EQ(image.Pixel(2, 2), Opaque(255, 0, 0));
  EXPECT_EQ(image.Pixel(0, 0), Opaque(255, 255, 255));
  // The outer border connects all the way round the ring, so a fill from corner (0, 0) reaches (4,
  // 4), while the red centre no longer matches the old colour and stays.
  FloodFill(image, 0, 0, Opaque(255, 255, 255), Opaque(0, 255, 0));
  EXPECT_EQ(image.Pixel(4, 4), Opaque(0, 255, 0));
  EXPECT_EQ(image.Pixel(2, 2), Opaque(255, 0, 0));
  FloodFill(image, 9, 9, Opaque(0, 0, 0), Opaque(1, 1, 1));  // outside: nothing, no error
}

TEST(Base64, StandardAlphabetWithPadding) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    const std::string plain = c.plain;
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(Base64Encode(bytes), c.encoded);
    EXPECT_EQ(Base64Decode(c.encoded), bytes);
  }
  // 768 bytes, a multiple of 3. Because 31 is odd, i * 31 modulo 256 takes every byte value, each
  // one three times.
  std::vector<std::uint8_t> all(256 * 3);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 31);
  const std::string text = Base64Encode(all);
  EXPECT_EQ(
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      std::string::npos);
  EXPECT_EQ(Base64Decode(text), all);
  // Text whose length is not a multiple of 4, or with padding before the end, is rejected with
  // std::invalid_argument.
  EXPECT_THROW(Base64Decode("Zm9"), std::invalid_argument);
  EXPECT_THROW(Base64Decode("Zm=v"), std::invalid_argument);
}

// The chunk layout every PNG writer of the program shares: a header chunk whose bytes are those
// of any 1 x 1 truecolour PNG, the fixed end chunk, data split at the chunk size, and the result
// read back by libspng.
TEST(PngChunksTest, WritesChunksThatADecoderReads) {
  // The signature comes first, so the IHDR chunk is expected at offset 8, just after it.
  std::vector<std::uint8_t> png(std::begin(kPngSignature), std::end(kPngSignature));
  AppendPngChunk(png, "IHDR", PngHeaderData(1, 1, 8, kPngTruecolour));
  const std::vector<std::uint8_t> header = {0, 0, 0, 13,   'I',  'H',  'D', 'R', 0,
                                            0, 0, 1, 0,    0,    0,    1,   8,   2,
                                            0, 0, 0, 0x90, 0x77, 0x53, 0xDE};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), png.begin() + 8));
  // zlib stream of the one row: filter 0 and the pixel (10, 20, 30), stored uncompressed.
  const std::vector<std::uint8_t> zlib = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00,
                                          10,   20,   30,   0x00, 0x68, 0x00, 0x3D};
  const std::size_t before = png.size();
  AppendPngDataChunks(png, zlib, 4);
  // The 15-byte stream split at 4 gives chunks of 4, 4, 4 and 3 bytes, and each chunk adds 12
  // bytes of length, type and CRC.
  EXPECT_EQ(png.size() - before, zlib.size() + 4 * 12) << "four chunks of at most 4 bytes";
  AppendPngChunk(png, "IEND", {});
  const std::vector<std::uint8_t> end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_TRUE(std::equal(end.begin(), end.end(), png.end() - 12));
  // Decoding the hand-built file with DecodePng shows that the chunk lengths, types and CRCs are
  // right.
  const PixelImage decoded = DecodePng(png);
  ASSERT_EQ(decoded.Width(), 1);
  EXPECT_EQ(decoded.Pixel(0, 0), Opaque(10, 20, 30));

  // A chunk type must be exactly four letters, so one with a digit or a fifth letter throws
  // std::invalid_argument.
  EXPECT_THROW(AppendPngChunk(png, "ID4T", {}), std::invalid_argument);
  EXPECT_THROW(AppendPngChunk(png, "IDATA", {}), std::invalid_argument);
}

}  // namespace
}  // namespace tesselink
