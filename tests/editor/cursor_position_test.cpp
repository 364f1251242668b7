#include "editor/cursor_position.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "editor/field_values.hpp"

namespace tesselink {
namespace {

TEST(FieldInteger, DecimalIntegersOnly) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {{"100", 100},
               {"-5", -5},
               {"+7", 7},
               {" 42 ", 42},
               {"0", 0},
               {"", std::nullopt},
               {"  ", std::nullopt},
               {"12a", std::nullopt},
               {"1.5", std::nullopt},
               {"--1", std::nullopt},
               {"+-1", std::nullopt},
               {"2147483647", INT32_MAX},
               {"-2147483648", INT32_MIN},
               {"2147483648", std::nullopt},
               {"0x10", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(FieldInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(CursorPosition, FieldsShowTheHotSpotAndMoveTheImage) {
  // The picture's left edge at 0 in the view: 100 in the x field puts the image at 68, and a
  // frame stores 68.
  EXPECT_EQ(CursorImageEdgeForField("100", 0), 68);
  EXPECT_EQ(BoxCoordinateForCursorImage(68, 0), 68);
  EXPECT_EQ(HotSpotField(68), 100);
  // The picture further in: the offset is added, and taken away again when storing.
  EXPECT_EQ(CursorImageEdgeForField("100", 15), 83);
  EXPECT_EQ(BoxCoordinateForCursorImage(83, 15), 68);
  EXPECT_EQ(CursorImageEdgeForField("", 0), std::nullopt);
  EXPECT_EQ(CursorImageEdgeForField("x", 0), std::nullopt);
  // Hidden cursors may sit beyond the picture; sums past the 32-bit range stop at its ends.
  EXPECT_EQ(HotSpotField(-40), -8);
  EXPECT_EQ(HotSpotField(INT_MAX), INT_MAX);
  EXPECT_EQ(CursorImageEdgeForField("-2147483648", 0), INT_MIN);
}

TEST(CursorPosition, DraggingCentresTheImageUnderThePointer) {
  // Pressed at (10, 10) inside the image, a move event at that same point shifts it by -22.
  EXPECT_EQ(DraggedCursorImage({100, 50}, {10, 10}), (Point{78, 28}));
  EXPECT_EQ(DraggedCursorImage({100, 50}, {32, 32}), (Point{100, 50}));
  // The image is not kept inside the picture.
  EXPECT_EQ(DraggedCursorImage({0, 0}, {0, 0}), (Point{-32, -32}));
  // When the drag ends, the fields show the hot spot of where the image is.
  EXPECT_EQ(FieldForCursorImage(78, 0), 110);
  EXPECT_EQ(FieldForCursorImage(-32, 0), 0);
  EXPECT_EQ(FieldForCursorImage(78, 10), 100);
}

}  // namespace
}  // namespace tesselink
