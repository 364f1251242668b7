// The Edit page's strip and frame view: what the editor session shows (a frame with its cursor
// and settings, the strip after an edit), building the thumbnail strip, moving between frames,
// the selection and hover frames.
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include <QSignalBlocker>

#include "app/edit_page.hpp"
#include "app/picture_conversion.hpp"
#include "editor/cursor_position.hpp"
#include "editor/strip_geometry.hpp"
#include "model/cursor_overlay.hpp"
#include "model/cursor_types.hpp"
#include "model/frame_numbering.hpp"
#include "model/png_codec.hpp"

namespace tesselink {
namespace {

QString Number(int value) {
  return QString::number(value);
}

// The 64 x 64 cursor image of a frame: its click mark and cursor on a transparent picture.
QPixmap CursorPixmap(const TScreenshot& frame) {
  PixelImage surface(kCursorBoxSize, kCursorBoxSize);
  DrawCursorOnCanvas(surface, frame, 0, 0);
  return PixmapOf(surface);
}

}  // namespace

void EditPage::ConnectHandlers() {
  const auto on = [this](QPushButton* button, void (EditPage::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Handle([&] { (this->*handler)(); }); });
  };
  on(BtnLeft, &EditPage::BtnLeftClick);
  on(BtnRight, &EditPage::BtnRightClick);
  on(BtnApply, &EditPage::BtnApplyClick);
  on(BtnDelete, &EditPage::BtnDeleteClick);
  connect(EdX, &QLineEdit::textChanged, this, [this] { Handle([this] { EdXChange(); }); });
  connect(EdY, &QLineEdit::textChanged, this, [this] { Handle([this] { EdYChange(); }); });
  // Return in a field applies the settings, as in any form.
  for (QLineEdit* field : {EdX, EdY, EdDuration, EdLinkTitle}) {
    connect(field, &QLineEdit::returnPressed, this,
            [this] { Handle([this] { BtnApplyClick(); }); });
  }
  connect(EditPictureWith, &QAction::triggered, this,
          [this] { Handle([this] { EditPictureWithClick(); }); });
  connect(MenuItem1, &QAction::triggered, this, [this] { Handle([this] { MenuItem1Click(); }); });
  connect(MenuItem2, &QAction::triggered, this, [this] { Handle([this] { MenuItem2Click(); }); });
  connect(Im1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(Im1->mapToGlobal(at)); });
  connect(Timer2, &QTimer::timeout, this, [this] { Handle([this] { Timer2Timer(); }); });
  connect(stripPoll_, &QTimer::timeout, this, [this] { Handle([this] { CollectThumbnails(); }); });
  StripContent->Clicked = [this](int frame, Qt::KeyboardModifiers modifiers) {
    Handle([&] { SampleVignetteClick(frame, modifiers); });
  };
  StripContent->Entered = [this](int frame) { SampleVignetteMouseEnter(frame); };
  StripContent->Left = [this](int frame) { SampleVignetteMouseLeave(frame); };
  Im1->installEventFilter(this);
  ImCursor->installEventFilter(this);
  ScrollBox2->viewport()->installEventFilter(this);
  connect(CheckActualSize, &QCheckBox::toggled, this, [this] {
    Handle([this] {
      if (!shownPicture_.isNull()) ShowScaledPicture();
    });
  });
}

bool EditPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImCursor) return CursorImageEvent(event);
  // A fitted frame follows the view's size (the window grows to the recording, or the user
  // resizes it).
  if (watched == ScrollBox2->viewport() && event->type() == QEvent::Resize &&
      !shownPicture_.isNull() && !CheckActualSize->isChecked()) {
    ShowScaledPicture();
  }
  if (watched == Im1 && event->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Im1Click();
  }
  return QWidget::eventFilter(watched, event);
}

void EditPage::RequestStrip() {
  Timer2->start();
}

void EditPage::BuildRequestedStripNow() {
  if (Timer2->isActive()) Timer2Timer();
}

void EditPage::Timer2Timer() {
  Timer2->stop();
  CreerVignettes(session_.StripSelection());
}

void EditPage::CreerVignettes(int selection) {
  if (session_.Frames().Empty()) return;
  StartStrip();
  // The strip fills in while the user goes on: the frame is shown and the window fitted now.
  const int shown = session_.TakeStripSelection(selection);
  if (!window()->isMaximized() && !state_.DemoMode) FitWindowToFrames();
  session_.Select(shown);
}

void EditPage::RebuildStrip() {
  stripPoll_->stop();
  if (session_.Frames().Empty()) {
    strip_.Build(session_.Frames().Snapshot());
    StripContent->Refresh();
    return;
  }
  StartStrip();
}

void EditPage::RemoveThumbnail(std::size_t index) {
  strip_.Erase(index);
  StripContent->Refresh();
  if (strip_.Building()) stripPoll_->start();
}

void EditPage::ShowNewPicture(std::size_t index) {
  const PictureBytes& picture = session_.Frames()[index].Im;
  if (static_cast<int>(index) == session_.SelectedFrame()) {
    shownPicture_ = DecodeFramePixmap(picture);
    ShowScaledPicture();
  }
  strip_.Replace(index, picture);
  StripContent->RefreshCells(index, 1);
}

void EditPage::ShowEmptySession() {
  PanGauche->hide();
  ClearFrameView();
  // The recording is replaced: its thumbnails and its edits go with it.
  stripPoll_->stop();
  strip_.Clear();
  StripContent->Refresh();
  Shape1->hide();
  Shape2->hide();
  LabelCreatingTiles->hide();
  ProgressBar2->hide();
  UndoStack->clear();
}

void EditPage::StartStrip() {
  strip_.Build(session_.Frames().Snapshot());
  failureReported_ = false;
  StripContent->Refresh();
  PanVignettes->show();
  stripPoll_->start();
  CollectThumbnails();
}

void EditPage::CollectThumbnails() {
  const ThumbnailStrip::Arrivals arrivals = strip_.Collect();
  StripContent->RefreshCells(arrivals.first, arrivals.count);
  if (strip_.Building()) {
    if (!ProgressBar2->isVisible()) {
      LabelCreatingTiles->show();
      ProgressBar2->show();
      // The row above takes the room of the scroll bar until the strip is complete; the wheel
      // and the arrow keys still scroll it.
      PanVignettes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    ProgressBar2->setRange(0, static_cast<int>(strip_.Count()));
    ProgressBar2->setValue(static_cast<int>(strip_.Made()));
    return;
  }
  FinishStrip();
}

void EditPage::FinishStrip() {
  stripPoll_->stop();
  LabelCreatingTiles->hide();
  ProgressBar2->hide();
  PanVignettes->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  StripContent->Refresh();
  if (strip_.Failure() && !failureReported_) {
    failureReported_ = true;
    dialogs_.ShowError(state_.Caption, strip_.Failure()->message);
  }
}

void EditPage::FitWindowToFrames() {
  // Every frame has the first frame's size; the last one whose header reads gives it, as when
  // each picture is decoded in turn until one fails.
  std::optional<PictureSize> size;
  for (const TScreenshot& frame : session_.Frames().Frames()) {
    try {
      size = PngSize(frame.Im.Span());
    } catch (const ImageFormatError&) {
      break;
    }
  }
  QWidget* form = window();
  const QScreen* screen = form->screen();
  if (!size || screen == nullptr) return;
  const QRect desktop = screen->geometry();
  WindowFitInput in;
  in.screenWidth = desktop.width();
  in.screenHeight = desktop.height();
  in.minimumWidth = form->minimumWidth();
  in.minimumHeight = form->minimumHeight();
  in.pictureWidth = size->width;
  in.pictureHeight = size->height;
  in.panelWidth = PanGauche->width();
  in.previousWidth = BtnLeft->width();
  in.nextWidth = BtnRight->width();
  in.heightAroundView = form->height() - ScrollBox2->viewport()->height();
  in.frameWidth = form->frameGeometry().width() - form->width();
  in.frameHeight = form->frameGeometry().height() - form->height();
  if (FitFillsScreen(in) && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    form->showMaximized();
    return;
  }
  const QRect fit = QRectOf(FitWindow(in)).translated(desktop.topLeft());
  // A window is placed by its outside (frame included) and sized by its inside.
  form->resize(fit.width() - in.frameWidth, fit.height() - in.frameHeight);
  form->move(fit.topLeft());
}

void EditPage::SampleVignetteClick(int index, Qt::KeyboardModifiers modifiers) {
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  if (const std::optional<BatchRange> range = session_.BatchRangeForClick(index, shift)) {
    ApplyPendingFields();
    OpenBatchEditor(*range);
    Im1Click();
    return;
  }
  if (index != session_.SelectedFrame()) ApplyPendingFields();
  session_.Select(index);
}

// The cursor image keeps its size on a scaled picture: its centre, the hot spot, goes where the
// hot spot lies on the picture.
QPoint EditPage::ViewPlace(Point place) const {
  const Point hotSpot = viewScale_.ToView({place.x + kCursorHotSpot, place.y + kCursorHotSpot});
  return Im1->pos() + QPoint(hotSpot.x - kCursorHotSpot, hotSpot.y - kCursorHotSpot);
}

Point EditPage::PicturePlace(QPoint viewPlace) const {
  const QPoint inPicture = viewPlace - Im1->pos();
  const Point hotSpot =
      viewScale_.ToPicture({inPicture.x() + kCursorHotSpot, inPicture.y() + kCursorHotSpot});
  return {hotSpot.x - kCursorHotSpot, hotSpot.y - kCursorHotSpot};
}

void EditPage::ShowScaledPicture() {
  const QSize view = ScrollBox2->viewport()->size();
  viewScale_ = FrameViewScale(shownPicture_.width(), shownPicture_.height(), view.width(),
                              view.height(), CheckActualSize->isChecked());
  const QPixmap shown =
      viewScale_.Factor() < 1.0
          ? shownPicture_.scaled(viewScale_.ShownWidth(), viewScale_.ShownHeight(),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          : shownPicture_;
  Im1->setPixmap(shown);
  Im1->resize(shown.size());
  Im1->parentWidget()->resize(shown.size());
  // The image stays on the same spot of the picture (the layout can resize the view while the
  // session is still choosing what to show, so the place shown last is the one to keep).
  ImCursor->move(ViewPlace(cursorPlaceShown_));
}

void EditPage::ShowCursorPlace(Point place, bool fields) {
  cursorPlaceShown_ = place;
  ImCursor->move(ViewPlace(place));
  if (!fields) return;
  // The fields follow the image; their change handlers would only move it where it is.
  const QSignalBlocker blockX(EdX);
  const QSignalBlocker blockY(EdY);
  EdX->setText(Number(HotSpotField(place.x)));
  EdY->setText(Number(HotSpotField(place.y)));
}

void EditPage::ShowFrame(int index, Point cursorPlace) {
  const TScreenshot& frame = session_.Frames()[static_cast<std::size_t>(index)];
  shownPicture_ = DecodeFramePixmap(frame.Im);  // may fail: nothing has changed yet
  ShowScaledPicture();
  ImCursor->clear();
  if (frame.CurType != kCursorNone) {
    ImCursor->setPixmap(CursorPixmap(frame));
    ShowCursorPlace(cursorPlace, true);
    CheckBox4->setChecked(true);
    ImCursor->show();
    ImCursor->raise();
    ComboBox5->setCurrentIndex(ComboBox5->findText(QString::fromStdString(frame.CurType),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
  } else {
    CheckBox4->setChecked(false);
    ImCursor->hide();
  }
  CheckBox3->setChecked(frame.Down);
  EdDuration->setText(Number(frame.Dur));
  EdLinkTitle->setText(QString::fromStdString(frame.Title));
  EdLinkTitle->setCursorPosition(0);  // a long title shows its beginning in the narrow field
  const FramePosition position =
      PositionOfFrame(session_.Frames(), static_cast<std::size_t>(index));
  Label11->setText(QString::fromStdString(position.number + "  \u00b7  " + position.time));
  HighlighterVignette(index);
  PanGauche->show();
  Im1Click();
  ScrollBox2->update();
  PanVignettes->update();
}

void EditPage::ShowNoFrame() {
  ClearFrameView();
  PanGauche->hide();
}

void EditPage::ClearFrameView() {
  shownPicture_ = QPixmap();
  Im1->clear();
  Im1->resize(0, 0);
  ImCursor->clear();
  ImCursor->hide();
  Shape1->hide();
}

void EditPage::HighlighterVignette(int index) {
  const auto frame = static_cast<std::size_t>(index);
  Shape1->setGeometry(QRectOf(SelectionFrame(frame)));
  Shape1->show();
  Shape1->raise();
  QScrollBar* bar = PanVignettes->horizontalScrollBar();
  bar->setValue(ScrollToShow(frame, bar->value(), PanVignettes->viewport()->width()));
}

void EditPage::SampleVignetteMouseEnter(int index) {
  Shape2->setGeometry(QRectOf(HoverFrame(ThumbnailCell(static_cast<std::size_t>(index)))));
  Shape2->show();
  Shape2->raise();
}

void EditPage::SampleVignetteMouseLeave(int) {
  Shape2->hide();
}

void EditPage::BtnLeftClick() {
  ApplyPendingFields();
  session_.SelectPrevious();
}

void EditPage::BtnRightClick() {
  ApplyPendingFields();
  session_.SelectNext();
}

void EditPage::FirstFrameClick() {
  ApplyPendingFields();
  if (!session_.Frames().Empty()) session_.Select(0);
}

void EditPage::LastFrameClick() {
  ApplyPendingFields();
  if (!session_.Frames().Empty()) {
    session_.Select(static_cast<int>(session_.Frames().Count()) - 1);
  }
}

void EditPage::Im1Click() {
  if (focusTarget_ != nullptr) focusTarget_->setFocus();
}

void EditPage::OpenBatchEditor(const BatchRange& range) {
  QStringList cursorTypes;
  for (int i = 0; i < ComboBox5->count(); ++i) cursorTypes << ComboBox5->itemText(i);
  FormBatchEdit->Prepare(range, cursorTypes);
  FormBatchEdit->ShowModal();
}

}  // namespace tesselink
