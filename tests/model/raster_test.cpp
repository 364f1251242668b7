#include <gtest/gtest.h>

#include "model/raster.hpp"

namespace tesselink {
namespace {

TEST(PixelImage, OutOfRangeNamesTheAxisXFirst) {
  PixelImage image(4, 3);
  try {
    (void)image.Pixel(4, 7);
    FAIL() << "no error";
  } catch (const RasterError& e) {
    EXPECT_STREQ(e.what(), "Invalid horizontal pixel index 4");
  }
  try {
    image.SetPixel(0, -1, Colour{});
    FAIL() << "no error";
  } catch (const RasterError& e) {
    EXPECT_STREQ(e.what(), "Invalid vertical pixel index -1");
  }
}

}  // namespace
}  // namespace tesselink
