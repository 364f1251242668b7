/*
 * Gives the application its look: PicturePath maps each Picture value to an icon file in the Qt
 * resources, and PictureIcon wraps that path in a QIcon. WindowFont and BoldFont build the fonts
 * used by the window and its large buttons. ApplyApplicationLook sets the style, palette, font,
 * window icon and icon theme once on the QApplication, before any window reads them.
 */
#include "app/look.hpp"

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace tesselink {
namespace {

// The switch has a case for each enumerator, so only a value outside the enum reaches the empty
// path at the end.
QString PicturePath(Picture picture) {
  switch (picture) {
    case Picture::kApplication:
      return QStringLiteral(":/tesselink/icons/tesselink.svg");
    case Picture::kOpenProject:
      return QStringLiteral(":/tesselink/icons/document-open-16.svg");
    case Picture::kSaveProject:
      return QStringLiteral(":/tesselink/icons/document-save-16.svg");
    case Picture::kCapturePage:
      return QStringLiteral(":/tesselink/icons/media-record-16.svg");
    case Picture::kEditPage:
      return QStringLiteral(":/tesselink/icons/edit-image-16.svg");
    case Picture::kGeneratePage:
      return QStringLiteral(":/tesselink/icons/run-build-16.svg");
    case Picture::kExit:
      return QStringLiteral(":/tesselink/icons/application-exit-16.svg");
    case Picture::kImportProject:
      return QStringLiteral(":/tesselink/icons/document-import-16.svg");
    case Picture::kExportProject:
      return QStringLiteral(":/tesselink/icons/document-export-16.svg");
    case Picture::kGenerateAnimation:
      return QStringLiteral(":/tesselink/icons/text-html-22.svg");
    case Picture::kCancelGeneration:
      return QStringLiteral(":/tesselink/icons/process-stop-22.svg");
    case Picture::kStartCapture:
      return QStringLiteral(":/tesselink/icons/media-record-22.svg");
    case Picture::kPreviousFrame:
      return QStringLiteral(":/tesselink/icons/go-previous-22.svg");
    case Picture::kNextFrame:
      return QStringLiteral(":/tesselink/icons/go-next-22.svg");
    case Picture::kDeleteFrame:
      return QStringLiteral(":/tesselink/icons/edit-delete-16.svg");
    case Picture::kApplySettings:
      return QStringLiteral(":/tesselink/icons/dialog-ok-apply-16.svg");
  }
  return {};
}

}  // namespace

QIcon PictureIcon(Picture picture) {
  return QIcon(PicturePath(picture));
}

QFont WindowFont() {
  QFont font(QStringLiteral("Arial"));
  // A pixel size, not a point size, so text keeps the same height in pixels whatever
  // point-to-pixel ratio the screen has.
  font.setPixelSize(13);
  return font;
}

QFont BoldFont(const QFont& font) {
  QFont bold(font);
  bold.setBold(true);
  return bold;
}

void ApplyApplicationLook(QApplication& application) {
  // Fontconfig usually maps Arial to Liberation Sans already; say so for systems that do not.
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  // If the Fusion style cannot be created the platform's default style stays in place, and the
  // palette below starts from that style's standard palette instead.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    application.setStyle(fusion);
  }
  // Only these roles are changed; every other colour keeps the value the chosen style's standard
  // palette gives it.
  QPalette palette = application.style()->standardPalette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf6, 0xf8));
  palette.setColor(QPalette::Button, QColor(0xf5, 0xf6, 0xf7));
  palette.setColor(QPalette::Highlight, QColor(0x34, 0x8b, 0xf5));
  application.setPalette(palette);
  application.setFont(WindowFont());
  application.setWindowIcon(PictureIcon(Picture::kApplication));
  // Without a desktop's own theme, the dialogs take their folder and file pictures from the same
  // icon theme as the buttons when it is installed.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
    QIcon::setThemeName(QStringLiteral("breeze"));
  }
}

}  // namespace tesselink
