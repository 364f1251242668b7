#pragma once

#include <cstddef>

#include "model/drawing.hpp"

namespace tesselink {

// Where things go in the Edit page's thumbnail strip. Thumbnail i sits in a cell of 80 x 60 at
// (88 x i + 2, 2); its selection frame surrounds it with 2 pixels on each side.
inline constexpr int kThumbnailWidth = 80;
inline constexpr int kThumbnailHeight = 60;
inline constexpr int kThumbnailPitch = 88;
inline constexpr int kThumbnailMargin = 2;
// How far one step of the strip's scroll bar moves it.
inline constexpr int kStripScrollStep = 78;

// The cell of thumbnail i in the strip.
Rect ThumbnailCell(std::size_t index);
// The thumbnail whose cell holds the point (x, y) of the strip, or -1 when the point lies in
// the gaps between cells or beyond the `count` thumbnails.
int ThumbnailAt(int x, int y, std::size_t count);

// The size of the thumbnail of a W x H picture: 80 wide when the picture is wider than 4:3
// (its height scaled to match), otherwise 60 high; never below one pixel nor beyond the cell. The
// picture is shown centred in its 80 x 60 cell.
struct ThumbnailSize {
  int width = 0;
  int height = 0;
  bool operator==(const ThumbnailSize&) const = default;
};
ThumbnailSize ThumbnailSizeFor(int pictureWidth, int pictureHeight);

// The selection frame around thumbnail i (84 x 64), and the hover frame around a cell.
Rect SelectionFrame(std::size_t index);
Rect HoverFrame(const Rect& cell);

// The strip's scrolling: the width of its content for `count` thumbnails, and the page that a
// strip of `stripWidth` pixels shows.
int StripRange(std::size_t count);
int StripPage(int stripWidth);

// The scroll position that brings the selection frame of thumbnail i into view from position
// `position` with a page of `page` pixels: a frame left of the view comes in at the left with
// 8 pixels to spare, one right of it at the right; a frame in view changes nothing.
int ScrollToShow(std::size_t index, int position, int page);

// The main window's place and size for what it shows: on the Edit page, room for a frame of the
// recording beside the left panel and the previous and next buttons; elsewhere, or without a
// picture (0 x 0), its smallest size. The window grows and shrinks with the recording, never
// below its smallest size nor beyond the screen less the task bar, and is centred there. The
// result is the window's outside: its inside plus the frame the window manager draws around it,
// so that a window fitted to a screen-sized recording keeps its title bar on the screen. Every
// size is in pixels.
struct WindowFitInput {
  int screenWidth = 0;
  int screenHeight = 0;
  // The smallest window that holds every page.
  int minimumWidth = 0;
  int minimumHeight = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  // Widths of the left panel and of the previous and next buttons.
  int panelWidth = 0;
  int previousWidth = 0;
  int nextWidth = 0;
  // The window's height less the height that the frame view shows.
  int heightAroundView = 0;
  // The window manager's title bar and borders: the outside less the inside (0 before the
  // window is first shown, or on a desktop without frames).
  int frameWidth = 0;
  int frameHeight = 0;
};
Rect FitWindow(const WindowFitInput& input);
// Whether the frame needs all the screen FitWindow may give: a desktop that places windows
// itself (Wayland) would leave so large a window where it was, reaching past the screen's
// edges, so there it is maximised instead.
bool FitFillsScreen(const WindowFitInput& input);

}  // namespace tesselink
