#pragma once

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QSize>

namespace tesselink {

// The pictures of the buttons and of the application.
enum class Picture {
  kApplication,
  kOpenProject,
  kSaveProject,
  kCapturePage,
  kEditPage,
  kGeneratePage,
  kExit,
  kImportProject,
  kExportProject,
  kGenerateAnimation,  // "Generate HTML animation", glyph 0 of the Generate page's list
  kCancelGeneration,   // "Cancel", glyph 1
  kStartCapture,
  kPreviousFrame,
  kNextFrame,
  kDeleteFrame,
  kApplySettings,
};
QIcon PictureIcon(Picture picture);

// Pictures beside button captions are 16 pixels; the large buttons' glyphs are 22 pixels.
inline constexpr QSize kSmallPictureSize{16, 16};
inline constexpr QSize kGlyphSize{22, 22};

// The window's font: Arial at 13 pixels (Liberation Sans where Arial is not installed, a font
// of the same metrics).
QFont WindowFont();
QFont BoldFont(const QFont& font);

// Style, colours, font and icon of the whole application; call once before any window exists.
void ApplyApplicationLook(QApplication& application);

}  // namespace tesselink
