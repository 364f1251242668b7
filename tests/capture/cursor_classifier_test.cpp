#include "capture/cursor_classifier.hpp"

#include <gtest/gtest.h>

#include "capture/virtual_keys.hpp"
#include "model/cursor_types.hpp"
#include "model/drawing.hpp"

namespace tesselink {
namespace {

CursorImage Shape(std::string name, int width, int height, Colour colour, int hotX = 0,
                  int hotY = 0) {
  CursorImage cursor{std::move(name), hotX, hotY, PixelImage(width, height)};
  cursor.image.Fill(colour);
  return cursor;
}

TEST(CursorClassifier, ThemeNamesAndTheirAliasesGiveTheStandardTypes) {
  const struct {
    const char* themeName;
    const char* type;
  } cases[] = {
      {"left_ptr", "Arrow"},
      {"default", "Arrow"},
      {"arrow", "Arrow"},
      {"xterm", "Select"},
      {"text", "Select"},
      {"watch", "Busy"},
      {"wait", "Busy"},
      {"crosshair", "Cross"},
      {"cross", "Cross"},
      {"sb_up_arrow", "Up"},
      {"up-arrow", "Up"},
      {"nwse-resize", "NWSE"},
      {"bottom_right_corner", "NWSE"},
      {"nesw-resize", "NESW"},
      {"top_right_corner", "NESW"},
      {"ew-resize", "EW"},
      {"col-resize", "EW"},
      {"ns-resize", "NS"},
      {"row-resize", "NS"},
      {"fleur", "Move"},
      {"move", "Move"},
      {"all-scroll", "Move"},
      {"not-allowed", "Ko"},
      {"crossed_circle", "Ko"},
      {"hand2", "Link"},
      {"pointer", "Link"},
      {"left_ptr_watch", "Working"},
      {"progress", "Working"},
      {"question_arrow", "Help"},
      {"help", "Help"},
  };
  const CursorImage visible = Shape("", 4, 4, Opaque(0, 0, 0));
  for (const auto& c : cases) {
    EXPECT_EQ(StandardCursorOfThemeName(c.themeName), c.type) << c.themeName;
    CursorImage cursor = visible;
    cursor.name = c.themeName;
    EXPECT_EQ(CursorTypeName(cursor, {}), c.type) << c.themeName;
  }
  // Each standard type is reachable, and its first name (the one loaded) maps back to it.
  for (std::size_t i = 0; i < kStandardCursorNames.size(); ++i) {
    EXPECT_EQ(StandardCursorOfThemeName(ThemeNamesOfStandardCursors()[i].front()),
              kStandardCursorNames[i]);
  }
  EXPECT_EQ(StandardCursorOfThemeName("pencil"), std::nullopt);
  EXPECT_EQ(StandardCursorOfThemeName("Left_Ptr"), std::nullopt);  // names are exact
}

TEST(CursorClassifier, UnreadableHiddenCopiedAndOwnCursors) {
  SystemCursorSet system(14);
  system[1].push_back(Shape("xterm", 8, 16, Opaque(0, 0, 0), 4, 8));
  system[12].push_back(Shape("left_ptr_watch", 8, 8, Opaque(1, 1, 1), 0, 0));
  system[12].push_back(Shape("left_ptr_watch", 8, 8, Opaque(2, 2, 2), 0, 0));

  EXPECT_EQ(CursorTypeName(std::nullopt, system), "Arrow");
  EXPECT_EQ(CursorTypeName(Shape("", 0, 0, Colour{}), system), "None");
  EXPECT_EQ(CursorTypeName(Shape("", 16, 16, Colour{9, 9, 9, 0}), system), "None");
  // A copy without a name is known by its picture and hot spot, any picture of an animation.
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Opaque(0, 0, 0), 4, 8), system), "Select");
  EXPECT_EQ(CursorTypeName(Shape("", 8, 8, Opaque(2, 2, 2)), system), "Working");
  // A compositor's copy: colours a few levels off still match, as does a soft edge premultiplied
  // once more; alpha must be exact.
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Opaque(7, 0, 6), 4, 8), system), "Select");
  system[3].push_back(Shape("crosshair", 8, 16, Colour{200, 200, 200, 150}, 4, 8));
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Colour{118, 118, 118, 150}, 4, 8), system), "Cross");
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Colour{60, 60, 60, 150}, 4, 8), system), "Undef");
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Opaque(20, 0, 0), 4, 8), system), "Undef");
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Colour{0, 0, 0, 254}, 4, 8), system), "Undef");
  // The same picture with another hot spot is another cursor.
  EXPECT_EQ(CursorTypeName(Shape("", 8, 16, Opaque(0, 0, 0), 3, 8), system), "Undef");
  EXPECT_EQ(CursorTypeName(Shape("pencil", 8, 8, Opaque(50, 50, 50)), system), "Undef");
}

TEST(CursorClassifier, UndefPictureHasTheHotSpotAtTheCentreAndAKeyedBackground) {
  // A 40 x 40 cursor whose hot spot (36, 2) is near its top-right corner: cursor pixel (x, y)
  // lands on (x - 4, y + 30), and what falls outside the 64 x 64 box is cut off.
  CursorImage cursor = Shape("", 40, 40, Opaque(10, 20, 30), 36, 2);
  cursor.image.SetPixel(36, 2, Opaque(200, 0, 0));
  const PixelImage picture = UndefCursorPicture(cursor);
  ASSERT_EQ(picture.Width(), 64);
  ASSERT_EQ(picture.Height(), 64);
  EXPECT_EQ(picture.Pixel(32, 32), Opaque(200, 0, 0));
  EXPECT_EQ(picture.Pixel(0, 30), Opaque(10, 20, 30));
  EXPECT_EQ(picture.Pixel(35, 63), Opaque(10, 20, 30));
  EXPECT_TRUE(picture.Pixel(36, 40).SameRgb(kTransparentKeyColour));  // right of the cursor
  EXPECT_TRUE(picture.Pixel(10, 29).SameRgb(kTransparentKeyColour));  // above it

  // Faint pixels are left out, half-covered ones drawn over white, and a cursor pixel of the key
  // colour is nudged so that it stays visible.
  CursorImage row = Shape("", 3, 1, Opaque(0, 0, 0), 0, 0);
  row.image.SetPixel(0, 0, Colour{0, 0, 0, 40});
  row.image.SetPixel(1, 0, Colour{0, 0, 0, 128});
  row.image.SetPixel(2, 0, Opaque(250, 250, 250));
  const PixelImage keyed = UndefCursorPicture(row);
  EXPECT_TRUE(keyed.Pixel(32, 32).SameRgb(kTransparentKeyColour));
  EXPECT_EQ(keyed.Pixel(33, 32), Opaque(127, 127, 127));
  EXPECT_EQ(keyed.Pixel(34, 32), Opaque(251, 251, 251));
}

TEST(VirtualKeys, TheSixteenNamesAndF12MapToTheirCodesAnythingElseToNoKey) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"F1", 112},   {"F9", 120},    {"F11", 122},   {"F12", 123},  {"Pause", 19},
               {"Space", 32}, {"Escape", 27}, {"Return", 13}, {"Print", 42}, {"F13", 252},
               {"f1", 252},   {"Esc", 252},   {"", 252},      {"F0", 252},   {"Escape ", 252}};
  for (const auto& c : cases) EXPECT_EQ(KeyNameToVirtualKey(c.name), c.code) << c.name;
  for (const std::string_view name : kHotKeyNames) EXPECT_NE(KeyNameToVirtualKey(name), kNoKey);
}

}  // namespace
}  // namespace tesselink
