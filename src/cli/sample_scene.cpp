/*
 * Draws, in software, a made-up desktop with a contact-form window, and turns the drawings into a
 * demo recording. SceneState holds everything the window shows. RenderScene paints that state over
 * a backdrop drawn only once, and SampleBuilder encodes each painting as a fast PNG frame with the
 * cursor's position, shape, button state, duration and an optional chapter title.
 * MakeSampleRecording scripts the story: typing a name and an email, opening the File menu,
 * choosing Save and confirming the dialog. Every drawing routine clips to the image and blends
 * colours by a pixel coverage between 0 and 1.
 */
#include "cli/sample_scene.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/text_renderer.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;

// Window geometry.
constexpr int kWinX = 120;
constexpr int kWinY = 48;
constexpr int kWinW = 720;
constexpr int kWinH = 470;
constexpr int kTitleBarH = 34;
constexpr int kMenuBarY = kWinY + kTitleBarH;
constexpr int kMenuBarH = 26;
constexpr int kFieldX = kWinX + 150;
constexpr int kFieldW = 420;
constexpr int kFieldH = 32;
constexpr int kNameY = kWinY + 150;
constexpr int kEmailY = kWinY + 205;
constexpr int kMessageY = kWinY + 260;
constexpr int kMessageH = 110;
// The Save button's right edge lines up with the fields: 270 + 420 - 110 = 580, and 580 + 110 =
// 690, which is where the fields end.
constexpr int kSaveX = kFieldX + kFieldW - 110;
constexpr int kButtonsY = kWinY + 395;
constexpr int kMenuX = kWinX + 6;
constexpr int kMenuY = kMenuBarY + kMenuBarH;
constexpr int kMenuW = 200;
constexpr int kMenuItemH = 28;
constexpr int kDialogW = 380;
constexpr int kDialogH = 160;
// Centres the dialog horizontally: (960 - 380) / 2 = 290.
constexpr int kDialogX = (kWidth - kDialogW) / 2;
constexpr int kDialogY = 200;

const char* const kMenuItems[] = {"New contact", "Open...", "Save", "Export as CSV...", "Quit"};
// Indexes "Save" in kMenuItems; both the menu drawing and the cursor's path to that row use it.
constexpr int kSaveMenuItem = 2;

// Each frame is painted from this state alone, so the script changes fields and then calls Frame.
struct SceneState {
  std::string name;
  std::string email;
  int focus = 0;  // 0 none, 1 name, 2 email
  bool caretVisible = true;
  bool menuOpen = false;
  int menuHover = -1;
  bool dialogOpen = false;
  bool okHover = false;
  bool saved = false;
};

// Coverage of 0 or less leaves the pixel as it is. Full coverage with an opaque colour copies it.
// Otherwise the colour is mixed in with weight coverage × alpha / 255; for example, black at
// coverage 0.5 over white gives 128 in each channel. The destination's alpha is never changed.
void Blend(Colour& d, Colour c, double coverage) {
  if (coverage <= 0) return;
  if (coverage >= 1 && c.a == 255) {
    d = c;
    return;
  }
  // The clamp matters because a coverage above 1 with a translucent colour still reaches this
  // line.
  const double a = std::clamp(coverage, 0.0, 1.0) * c.a / 255.0;
  d.r = static_cast<std::uint8_t>(std::lround(c.r * a + d.r * (1 - a)));
  d.g = static_cast<std::uint8_t>(std::lround(c.g * a + d.g * (1 - a)));
  d.b = static_cast<std::uint8_t>(std::lround(c.b * a + d.b * (1 - a)));
}

// Clips the rectangle to the image and paints it at full coverage, so translucent colours such as
// the task bar's still blend.
void FillRect(PixelImage& img, int x, int y, int w, int h, Colour c) {
  for (int yy = std::max(0, y); yy < std::min(img.Height(), y + h); ++yy) {
    Colour* row = img.Row(yy);
    for (int xx = std::max(0, x); xx < std::min(img.Width(), x + w); ++xx) Blend(row[xx], c, 1.0);
  }
}

// Anti-aliased rounded rectangle: the coverage of each pixel comes from its distance to the
// rounded outline.
void FillRoundRect(PixelImage& img, int x, int y, int w, int h, double r, Colour c) {
  for (int yy = std::max(0, y); yy < std::min(img.Height(), y + h); ++yy) {
    Colour* row = img.Row(yy);
    for (int xx = std::max(0, x); xx < std::min(img.Width(), x + w); ++xx) {
      const double px = xx + 0.5;
      const double py = yy + 0.5;
      // cx and cy are the nearest point of the rectangle shrunk by r on every side. The pixel's
      // distance from that point gives coverage r + 0.5 - distance, so a pixel whose centre lies
      // exactly on the outline gets 0.5.
      const double cx = std::clamp(px, x + r, x + w - r);
      const double cy = std::clamp(py, y + r, y + h - r);
      // Away from the corners a pixel is either inside or on a straight edge.
      const double distance = (px == cx || py == cy) ? std::abs(px - cx) + std::abs(py - cy)
                                                     : std::hypot(px - cx, py - cy);
      // Coverage above 1 deeper inside is fine, since Blend clamps it.
      Blend(row[xx], c, r + 0.5 - distance);
    }
  }
}

// Fills the outer shape in the border colour, then paints `inside` over it, inset by `width` and
// with its radius reduced by the same amount. What is left visible is a ring `width` pixels thick.
void StrokeRoundRect(PixelImage& img, int x, int y, int w, int h, double r, int width, Colour c,
                     Colour inside) {
  FillRoundRect(img, x, y, w, h, r, c);
  FillRoundRect(img, x + width, y + width, w - 2 * width, h - 2 * width, std::max(0.0, r - width),
                inside);
}

// Scans a square one pixel wider than the radius on each side and uses the same distance-based
// coverage as FillRoundRect.
void FillCircle(PixelImage& img, double cx, double cy, double radius, Colour c) {
  for (int yy = static_cast<int>(cy - radius - 1); yy <= static_cast<int>(cy + radius + 1); ++yy) {
    if (yy < 0 || yy >= img.Height()) continue;
    for (int xx = static_cast<int>(cx - radius - 1); xx <= static_cast<int>(cx + radius + 1);
         ++xx) {
      if (xx < 0 || xx >= img.Width()) continue;
      const double distance = std::hypot(xx + 0.5 - cx, yy + 0.5 - cy);
      Blend(img.Row(yy)[xx], c, radius + 0.5 - distance);
    }
  }
}

// Six passes with spreads 12, 10, …, 2 stack rectangles of alpha-10 black. The smaller ones lie
// inside the larger, so the shadow darkens toward the window. Each pass is centred horizontally
// but reaches 8 pixels further below than above, which drops the shadow 4 pixels.
void SoftShadow(PixelImage& img, int x, int y, int w, int h) {
  for (int spread = 12; spread > 0; spread -= 2) {
    FillRoundRect(img, x - spread + 4, y - spread + 8, w + 2 * spread - 8, h + 2 * spread - 8,
                  10 + spread, Colour{0, 0, 0, 10});
  }
}

void DrawDesktop(PixelImage& img, TextRenderer& text) {
  for (int y = 0; y < kHeight; ++y) {
    // A vertical gradient. At row 300, t = 0.5 and the colour is (28, 71, 105); the top row is
    // (38, 92, 130).
    const double t = static_cast<double>(y) / kHeight;
    const Colour c =
        Opaque(static_cast<std::uint8_t>(38 - 20 * t), static_cast<std::uint8_t>(92 - 42 * t),
               static_cast<std::uint8_t>(130 - 50 * t));
    std::fill_n(img.Row(y), kWidth, c);
  }
  // Desktop icons.
  const char* const icons[] = {"Home", "Projects", "Trash"};
  for (int i = 0; i < 3; ++i) {
    const int iy = 30 + i * 90;
    FillRoundRect(img, 30, iy, 48, 40, 6, Opaque(235, 200, 90));
    FillRoundRect(img, 30, iy - 6, 22, 12, 4, Opaque(225, 185, 70));
    // The labels are centred on x = 54, the middle of the 48-pixel icon that starts at x = 30.
    const int w = text.Measure(icons[i], 12);
    text.Draw(img, 54 - w / 2, iy + 60, icons[i], 12, Opaque(255, 255, 255));
  }
  // Task bar with a clock.
  FillRect(img, 0, kHeight - 36, kWidth, 36, Colour{20, 22, 28, 235});
  FillRoundRect(img, 8, kHeight - 30, 90, 24, 12, Opaque(60, 130, 220));
  text.Draw(img, 28, kHeight - 13, "Menu", 13, Opaque(255, 255, 255), true);
  FillRoundRect(img, 110, kHeight - 30, 150, 24, 5, Opaque(62, 66, 78));
  text.Draw(img, 122, kHeight - 13, "Contacts", 13, Opaque(230, 230, 235));
  text.Draw(img, kWidth - 62, kHeight - 13, "10:42", 14, Opaque(235, 235, 240));
}

// The border is 2 pixels of blue when focused and 1 pixel of grey otherwise. The caret is drawn
// only when focused and caretVisible: just after the measured text, or at the left edge when the
// value is empty.
void DrawField(PixelImage& img, TextRenderer& text, int y, int h, const char* label,
               const std::string& value, const char* placeholder, bool focused, bool caret) {
  text.Draw(img, kWinX + 40, y + 21, label, 15, Opaque(60, 64, 72));
  const Colour border = focused ? Opaque(45, 110, 220) : Opaque(190, 194, 204);
  StrokeRoundRect(img, kFieldX, y, kFieldW, h, 5, focused ? 2 : 1, border, Opaque(255, 255, 255));
  if (value.empty()) {
    text.Draw(img, kFieldX + 12, y + 21, placeholder, 15, Opaque(160, 164, 172));
  } else {
    const int w = text.Draw(img, kFieldX + 12, y + 21, value, 15, Opaque(25, 28, 35));
    if (focused && caret) FillRect(img, kFieldX + 13 + w, y + 7, 1, 18, Opaque(25, 28, 35));
  }
  if (focused && caret && value.empty())
    FillRect(img, kFieldX + 12, y + 7, 1, 18, Opaque(25, 28, 35));
}

void DrawButton(PixelImage& img, TextRenderer& text, int x, int y, int w, const char* label,
                bool primary, bool hover) {
  if (primary) {
    FillRoundRect(img, x, y, w, 34, 6, hover ? Opaque(30, 90, 200) : Opaque(45, 110, 220));
  } else {
    StrokeRoundRect(img, x, y, w, 34, 6, 1, Opaque(190, 194, 204),
                    hover ? Opaque(238, 240, 245) : Opaque(250, 250, 252));
  }
  // The same flag goes to Measure and Draw, so the label is centred on the width that is actually
  // drawn.
  const int tw = text.Measure(label, 15, primary);
  text.Draw(img, x + (w - tw) / 2, y + 23, label, 15,
            primary ? Opaque(255, 255, 255) : Opaque(50, 54, 62), primary);
}

// What never changes: the desktop and the window's shadow.
PixelImage RenderBackdrop(TextRenderer& text) {
  PixelImage img(kWidth, kHeight);
  DrawDesktop(img, text);
  SoftShadow(img, kWinX, kWinY, kWinW, kWinH);
  return img;
}

// Copies the backdrop for every frame and paints from back to front: window, menu bar, form, then
// the open menu and the dialog, so later layers cover earlier ones.
PixelImage RenderScene(const SceneState& state, TextRenderer& text, const PixelImage& backdrop) {
  PixelImage img = backdrop;

  // Application window.
  FillRoundRect(img, kWinX, kWinY, kWinW, kWinH, 8, Opaque(250, 250, 252));
  FillRoundRect(img, kWinX, kWinY, kWinW, kTitleBarH + 8, 8, Opaque(232, 234, 239));
  FillRect(img, kWinX, kWinY + kTitleBarH, kWinW, 8, Opaque(244, 245, 248));
  // The title changes once the contact is saved, and the badge beside the heading changes with it.
  const std::string title = state.saved ? "Contacts - Ada Lovelace" : "Contacts - New contact";
  const int tw = text.Measure(title, 14, true);
  text.Draw(img, kWinX + (kWinW - tw) / 2, kWinY + 22, title, 14, Opaque(50, 54, 62), true);
  FillCircle(img, kWinX + kWinW - 22, kWinY + 17, 7, Opaque(232, 86, 76));
  FillCircle(img, kWinX + kWinW - 44, kWinY + 17, 7, Opaque(240, 190, 70));
  FillCircle(img, kWinX + kWinW - 66, kWinY + 17, 7, Opaque(96, 196, 96));

  // Menu bar.
  FillRect(img, kWinX, kMenuBarY, kWinW, kMenuBarH, Opaque(244, 245, 248));
  FillRect(img, kWinX, kMenuBarY + kMenuBarH - 1, kWinW, 1, Opaque(218, 220, 226));
  const char* const menus[] = {"File", "Edit", "View", "Help"};
  // Menu titles are laid out from left to right, each as wide as its text plus 20, with a 4-pixel
  // gap. Only File is highlighted when the menu is open.
  int mx = kWinX + 12;
  for (int i = 0; i < 4; ++i) {
    const int w = text.Measure(menus[i], 14) + 20;
    if (i == 0 && state.menuOpen)
      FillRoundRect(img, mx - 4, kMenuBarY + 2, w, kMenuBarH - 4, 4, Opaque(214, 226, 248));
    text.Draw(img, mx + 6, kMenuBarY + 18, menus[i], 14, Opaque(40, 44, 52));
    mx += w + 4;
  }

  // The form.
  text.Draw(img, kWinX + 40, kWinY + 110, "New contact", 24, Opaque(30, 34, 42), true);
  text.Draw(img, kWinX + 40 + text.Measure("New contact", 24, true) + 14, kWinY + 110,
            state.saved ? "saved" : "draft", 13,
            state.saved ? Opaque(40, 150, 80) : Opaque(150, 150, 160));
  DrawField(img, text, kNameY, kFieldH, "Name", state.name, "First and last name", state.focus == 1,
            state.caretVisible);
  DrawField(img, text, kEmailY, kFieldH, "Email", state.email, "name@example.org", state.focus == 2,
            state.caretVisible);
  DrawField(img, text, kMessageY, kMessageH, "Notes", "", "Anything worth remembering", false,
            false);
  DrawButton(img, text, kSaveX - 120, kButtonsY, 110, "Cancel", false, false);
  DrawButton(img, text, kSaveX, kButtonsY, 110, "Save", true, false);
  text.Draw(img, kWinX + 40, kWinY + kWinH - 18, "3 contacts", 12, Opaque(140, 144, 152));

  if (state.menuOpen) {
    // Five rows of 28 plus 12 pixels of padding give 152. The last row, Quit, sits 6 pixels lower,
    // under a separator line.
    const int menuH = 5 * kMenuItemH + 12;
    SoftShadow(img, kMenuX, kMenuY, kMenuW, menuH);
    StrokeRoundRect(img, kMenuX, kMenuY, kMenuW, menuH, 6, 1, Opaque(200, 204, 212),
                    Opaque(255, 255, 255));
    for (int i = 0; i < 5; ++i) {
      const int iy = kMenuY + 6 + i * kMenuItemH + (i == 4 ? 6 : 0);
      if (i == 4) FillRect(img, kMenuX + 8, iy - 4, kMenuW - 16, 1, Opaque(225, 227, 232));
      const bool hover = state.menuHover == i;
      if (hover)
        FillRoundRect(img, kMenuX + 5, iy, kMenuW - 10, kMenuItemH - 2, 4, Opaque(45, 110, 220));
      text.Draw(img, kMenuX + 16, iy + 19, kMenuItems[i], 14,
                hover ? Opaque(255, 255, 255) : Opaque(40, 44, 52));
      if (i == kSaveMenuItem) {
        text.Draw(img, kMenuX + kMenuW - 56, iy + 19, "Ctrl+S", 12,
                  hover ? Opaque(220, 230, 250) : Opaque(150, 154, 162));
      }
    }
  }

  if (state.dialogOpen) {
    // Dims only the window behind the dialog, with 40/255 black.
    FillRect(img, kWinX, kWinY, kWinW, kWinH, Colour{0, 0, 0, 40});
    SoftShadow(img, kDialogX, kDialogY, kDialogW, kDialogH);
    FillRoundRect(img, kDialogX, kDialogY, kDialogW, kDialogH, 8, Opaque(252, 252, 253));
    FillCircle(img, kDialogX + 42, kDialogY + 52, 16, Opaque(52, 168, 90));
    // A check mark inside the green disc.
    for (int k = 0; k < 7; ++k)
      FillCircle(img, kDialogX + 34 + k, kDialogY + 52 + k * 0.9, 1.6, Opaque(255, 255, 255));
    // The long stroke of the check mark rises 1.1 pixels per step, starting just right of where
    // the short stroke ends, at about (40, 57.4), so the two join.
    for (int k = 0; k < 12; ++k)
      FillCircle(img, kDialogX + 41 + k, kDialogY + 58 - k * 1.1, 1.6, Opaque(255, 255, 255));
    text.Draw(img, kDialogX + 76, kDialogY + 48, "Contact saved", 17, Opaque(30, 34, 42), true);
    text.Draw(img, kDialogX + 76, kDialogY + 74, "Ada Lovelace was added to your", 14,
              Opaque(80, 84, 92));
    text.Draw(img, kDialogX + 76, kDialogY + 93, "contacts.", 14, Opaque(80, 84, 92));
    DrawButton(img, text, kDialogX + kDialogW - 110, kDialogY + kDialogH - 50, 90, "OK", true,
               state.okHover);
  }
  return img;
}

// Builds the frames: each step sets the scene and where the cursor is.
class SampleBuilder {
 public:
  // Members are built in declaration order, so text_ already exists when backdrop_ is rendered
  // with it. The backdrop is drawn once and reused for every frame.
  explicit SampleBuilder(Recording& recording)
      : recording_(recording), backdrop_(RenderBackdrop(text_)) {}

  SceneState scene;
  // The cursor starts at (760, 470), near the window's lower-right corner.
  int hotX = 760;
  int hotY = 470;
  std::string cursor = "Arrow";

  void Frame(int duration, bool down = false, const std::string& title = {}) {
    TScreenshot frame;
    // Every frame holds a complete picture, encoded at the fast PNG setting.
    frame.Im = PictureBytes(EncodePng(RenderScene(scene, text_, backdrop_), PngSpeed::kFast));
    // The stored cursor position is the hot spot minus 32 on each axis.
    frame.CurX = hotX - 32;
    frame.CurY = hotY - 32;
    frame.CurType = cursor;
    frame.Down = down;
    frame.Dur = duration;
    frame.Title = title;
    recording_.Append(std::move(frame));
  }

  // Moves the cursor to (x, y) over `steps` frames; the shape changes on the last one.
  void MoveTo(int x, int y, int steps, const std::string& endCursor) {
    // Uses smoothstep easing, t²(3 − 2t). In the first move (5 steps from x 760 to 390), step 1
    // gives t = 0.2, eased 0.104, and x = 760 + lround(-370 × 0.104) = 722. The last step lands
    // exactly on the target, and each step lasts 120 ms.
    const int startX = hotX;
    const int startY = hotY;
    for (int s = 1; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const double eased = t * t * (3 - 2 * t);
      hotX = startX + static_cast<int>(std::lround((x - startX) * eased));
      hotY = startY + static_cast<int>(std::lround((y - startY) * eased));
      if (s == steps) cursor = endCursor;
      Frame(120);
    }
  }

  // Adds one frame per typed character: spaces are held for 220 ms and other characters for 130
  // ms. So "Ada Lovelace" takes 12 frames and 1650 ms.
  void Type(std::string& field, const std::string& text) {
    for (const char c : text) {
      field += c;
      Frame(c == ' ' ? 220 : 130);
    }
  }

 private:
  Recording& recording_;
  TextRenderer text_;
  PixelImage backdrop_;
};

}  // namespace

// Frames made with `down` true show a click. The two titled frames start the two chapters, "Fill
// in the form" and "Save the contact".
Recording MakeSampleRecording() {
  Recording recording;
  SampleBuilder b(recording);

  b.Frame(1200, false, "Fill in the form");
  b.MoveTo(kFieldX + 120, kNameY + 16, 5, "Select");
  // Focus changes after the cursor arrives, so the click frame is the first one that shows the
  // field focused.
  b.scene.focus = 1;
  b.Frame(300, true);
  b.Type(b.scene.name, "Ada Lovelace");
  b.Frame(500);
  b.MoveTo(kFieldX + 90, kEmailY + 17, 3, "Select");
  b.scene.focus = 2;
  b.Frame(300, true);
  b.Type(b.scene.email, "ada@example.org");
  // The caret is hidden before the cursor leaves, so it does not blink on during the menu part.
  b.scene.caretVisible = false;
  b.Frame(700);

  b.MoveTo(kWinX + 30, kMenuBarY + 13, 5, "Arrow");
  b.scene.menuOpen = true;
  b.scene.focus = 0;
  b.Frame(700, true, "Save the contact");
  // Aims at the middle of the Save row: the row starts at 108 + 6 + 56 = 170 and is 26 pixels
  // high, so the target is y = 183.
  b.MoveTo(kMenuX + 60, kMenuY + 6 + kSaveMenuItem * kMenuItemH + 13, 3, "Arrow");
  b.scene.menuHover = kSaveMenuItem;
  b.Frame(600);
  b.scene.menuOpen = false;
  b.scene.menuHover = -1;
  // The click on Save closes the menu, opens the dialog and marks the contact saved, all in the
  // same frame.
  b.scene.dialogOpen = true;
  b.scene.saved = true;
  b.Frame(1400, true);
  // Aims at the centre of OK: that button spans x 560 to 650 and y 310 to 344, so the target is
  // (605, 327).
  b.MoveTo(kDialogX + kDialogW - 65, kDialogY + kDialogH - 33, 4, "Link");
  b.scene.okHover = true;
  b.Frame(500);
  b.scene.dialogOpen = false;
  b.scene.okHover = false;
  b.Frame(400, true);
  // The cursor moves off the window, and the final frame rests for two seconds.
  b.MoveTo(kWidth - 170, kHeight - 130, 4, "Arrow");
  b.Frame(2000);
  return recording;
}

}  // namespace tesselink
