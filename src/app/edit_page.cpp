/*
 * Builds the Edit page: a left panel of frame settings, a middle frame view with previous and next
 * buttons and a context menu, and a bottom thumbnail strip with its progress row. It also creates
 * the batch edit dialog, the undo stack and two timers. The constructor lays out every control
 * before ConnectHandlers runs and before the page becomes the session's view. Batch edits reach
 * the session only as commands on the undo stack, through PushFrameEdit. The destructor stops the
 * strip's polling and clears the strip before Qt deletes the child controls.
 */
#include "app/edit_page.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/look.hpp"
#include "app/picture_conversion.hpp"
#include "app/widget_factory.hpp"
#include "editor/strip_geometry.hpp"
#include "model/cursor_overlay.hpp"

namespace tesselink {
namespace {

// How often the window takes in the thumbnails that the workers have made.
constexpr int kStripPollMs = 40;

// The heading is a bold, centred version of the label's own font.
QLabel* GroupTitle(QWidget* group, const QString& text) {
  auto* title = MakeChild<QLabel>(group, text);
  title->setFont(BoldFont(title->font()));
  title->setAlignment(Qt::AlignCenter);
  return title;
}

// The validator accepts any run of digits, including an empty one. It bounds neither the length
// nor the value.
QLineEdit* NumberField(QWidget* parent) {
  auto* field = MakeChild<QLineEdit>(parent);
  field->setValidator(
      MakeChild<QRegularExpressionValidator>(field, QRegularExpression(QStringLiteral("[0-9]*"))));
  return field;
}

// The height is fixed, so each group's rows must fit within 102 or 100 pixels.
QFrame* Group(QWidget* parent, const char* name, int height) {
  auto* group = MakeChild<QFrame>(parent);
  group->setObjectName(QString::fromLatin1(name));
  group->setFrameShape(QFrame::StyledPanel);
  group->setFixedHeight(height);
  return group;
}

}  // namespace

EditPage::EditPage(EditorSession& session, const RecordingState& state, Dialogs& dialogs,
                   QWidget* parent)
    : QWidget(parent), session_(session), state_(state), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Edit"));

  // Left panel.
  PanGauche = MakeChild<QFrame>(this);
  PanGauche->setObjectName(QStringLiteral("PanGauche"));
  // The panel keeps 160 pixels whatever the window's width. It starts hidden below.
  PanGauche->setFixedWidth(160);
  Label11 = Named(MakeChild<QLabel>(PanGauche), "Label11");
  Label11->setFont(BoldFont(Label11->font()));
  Label11->setAlignment(Qt::AlignCenter);
  Label11->setFixedHeight(23);
  BtnDelete = Named(MakeChild<QPushButton>(PanGauche, QStringLiteral("Delete frame")), "BtnDelete");
  BtnDelete->setIcon(PictureIcon(Picture::kDeleteFrame));
  BtnDelete->setFixedHeight(30);

  Panel14 = Group(PanGauche, "Panel14", 102);
  auto* cursorTitle = GroupTitle(Panel14, QStringLiteral("Mouse cursor"));
  auto* positionLabel = MakeChild<QLabel>(Panel14, QStringLiteral("Position: "));
  EdX = Named(NumberField(Panel14), "EdX");
  EdX->setFixedWidth(36);
  auto* comma = MakeChild<QLabel>(Panel14, QStringLiteral(","));
  EdY = Named(NumberField(Panel14), "EdY");
  EdY->setFixedWidth(36);
  ComboBox5 = Named(MakeChild<QComboBox>(Panel14), "ComboBox5");
  CheckBox4 = Named(MakeChild<QCheckBox>(Panel14, QStringLiteral("visible")), "CheckBox4");
  CheckBox3 = Named(MakeChild<QCheckBox>(Panel14, QStringLiteral("clicked")), "CheckBox3");
  auto* cursorRows = MakeChild<QVBoxLayout>(Panel14);
  cursorRows->setContentsMargins(6, 4, 6, 4);
  cursorRows->setSpacing(3);
  cursorRows->addWidget(cursorTitle);
  auto* positionRow = AddLayout<QHBoxLayout>(cursorRows);
  positionRow->setSpacing(2);
  positionRow->addWidget(positionLabel);
  positionRow->addWidget(EdX);
  positionRow->addWidget(comma);
  positionRow->addWidget(EdY);
  positionRow->addStretch(1);
  cursorRows->addWidget(ComboBox5);
  auto* checkRow = AddLayout<QHBoxLayout>(cursorRows);
  checkRow->addWidget(CheckBox4);
  checkRow->addWidget(CheckBox3);

  // Titles run long ("Step 3: choose the export folder"), so the field takes the panel's whole
  // width on a row of its own.
  Panel15 = Group(PanGauche, "Panel15", 100);
  auto* frameTitle = GroupTitle(Panel15, QStringLiteral("Frame settings"));
  EdDuration = Named(NumberField(Panel15), "EdDuration");
  EdLinkTitle = Named(MakeChild<QLineEdit>(Panel15), "EdLinkTitle");
  auto* frameRows = MakeChild<QGridLayout>(Panel15);
  frameRows->setContentsMargins(6, 4, 6, 4);
  frameRows->setVerticalSpacing(3);
  frameRows->addWidget(frameTitle, 0, 0, 1, 2);
  frameRows->addWidget(MakeChild<QLabel>(Panel15, QStringLiteral("Duration (ms): ")), 1, 0);
  frameRows->addWidget(EdDuration, 1, 1);
  frameRows->addWidget(MakeChild<QLabel>(Panel15, QStringLiteral("Picture title: ")), 2, 0, 1, 2);
  frameRows->addWidget(EdLinkTitle, 3, 0, 1, 2);

  BtnApply = Named(MakeChild<QPushButton>(PanGauche, QStringLiteral("Apply settings")), "BtnApply");
  BtnApply->setIcon(PictureIcon(Picture::kApplySettings));
  BtnApply->setFixedHeight(30);
  CheckActualSize =
      Named(MakeChild<QCheckBox>(PanGauche, QStringLiteral("Frame at 1:1")), "CheckActualSize");
  CheckActualSize->setToolTip(
      QStringLiteral("Show the frame at its own size; otherwise it is fitted into the view"));

  auto* left = MakeChild<QVBoxLayout>(PanGauche);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(Label11);
  left->addWidget(BtnDelete);
  left->addSpacing(6);
  left->addWidget(Panel14);
  left->addSpacing(6);
  left->addWidget(Panel15);
  left->addSpacing(6);
  left->addWidget(BtnApply);
  left->addSpacing(6);
  left->addWidget(CheckActualSize);
  left->addStretch(1);
  PanGauche->hide();

  // Frame view.
  PanMilieu = MakeChild<QFrame>(this);
  PanMilieu->setObjectName(QStringLiteral("PanMilieu"));
  BtnLeft = Named(MakeChild<QPushButton>(PanMilieu), "BtnLeft");
  BtnLeft->setIcon(PictureIcon(Picture::kPreviousFrame));
  BtnLeft->setIconSize(kGlyphSize);
  BtnLeft->setFixedWidth(36);
  BtnLeft->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  BtnLeft->setToolTip(QStringLiteral("Previous frame"));
  BtnRight = Named(MakeChild<QPushButton>(PanMilieu), "BtnRight");
  BtnRight->setIcon(PictureIcon(Picture::kNextFrame));
  BtnRight->setIconSize(kGlyphSize);
  BtnRight->setFixedWidth(36);
  BtnRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  BtnRight->setToolTip(QStringLiteral("Next frame"));
  ScrollBox2 = Named(MakeChild<QScrollArea>(PanMilieu), "ScrollBox2");
  ScrollBox2->setFrameShape(QFrame::StyledPanel);
  ScrollBox2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A quiet grey around the frame shows where the picture ends, light or dark as it may be.
  ScrollBox2->viewport()->setBackgroundRole(QPalette::Mid);
  auto* view = MakeChild<QWidget>(ScrollBox2);
  view->setObjectName(QStringLiteral("FrameView"));
  Im1 = Named(MakeChild<QLabel>(view), "Im1");
  // ImCursor and ImMouseDown are created after Im1 as its siblings, so Qt draws them above the
  // frame picture.
  Im1->move(0, 0);
  ImCursor = Named(MakeChild<QLabel>(view), "ImCursor");
  ImCursor->setFixedSize(64, 64);
  ImCursor->setCursor(Qt::SizeAllCursor);
  ImCursor->hide();
  ImMouseDown = Named(MakeChild<QLabel>(view), "ImMouseDown");
  ImMouseDown->setFixedSize(24, 24);
  ImMouseDown->setPixmap(PixmapOf(ClickMarkPicture()));
  ImMouseDown->hide();
  // A right-click on Im1 emits customContextMenuRequested instead of opening a default menu.
  // PopupMenu1 belongs to the page, not to the label.
  Im1->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = Named(MakeChild<QMenu>(this), "PopupMenu1");
  EditPictureWith =
      Named(PopupMenu1->addAction(QStringLiteral("Edit picture with...")), "EditPictureWith");
  MenuItem1 = Named(PopupMenu1->addAction(QStringLiteral("Duplicate frame")), "MenuItem1");
  MenuItem2 =
      Named(PopupMenu1->addAction(QStringLiteral("Delete every duplicate frame")), "MenuItem2");
  // The scroll area takes ownership of `view`. Because `view` has no layout, its size does not
  // follow Im1's picture by itself.
  ScrollBox2->setWidget(view);
  auto* middle = MakeChild<QHBoxLayout>(PanMilieu);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(8);
  middle->addWidget(BtnLeft);
  middle->addWidget(ScrollBox2, 1);
  middle->addWidget(BtnRight);

  // Thumbnail strip.
  PanBas = Named(MakeChild<QFrame>(this), "PanBas");
  PanBas->setFixedHeight(94);
  LabelCreatingTiles =
      Named(MakeChild<QLabel>(PanBas, QStringLiteral("Creating animation tiles, please wait...")),
            "LabelCreatingTiles");
  LabelCreatingTiles->setAlignment(Qt::AlignCenter);
  LabelCreatingTiles->setFixedHeight(20);
  LabelCreatingTiles->hide();
  ProgressBar2 = Named(MakeChild<QProgressBar>(PanBas), "ProgressBar2");
  ProgressBar2->setFixedHeight(20);
  ProgressBar2->setTextVisible(false);
  ProgressBar2->hide();
  PanVignettes = MakeChild<QScrollArea>(PanBas);
  PanVignettes->setObjectName(QStringLiteral("PanVignettes"));
  PanVignettes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PanVignettes->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  PanVignettes->horizontalScrollBar()->setSingleStep(kStripScrollStep);
  // The strip view is built over strip_, the member the destructor clears. Shape1, Shape2 and
  // SampleVignette are children of StripContent, so they scroll with the thumbnails.
  StripContent = Named(MakeChild<ThumbnailStripView>(PanVignettes, strip_), "StripContent");
  Shape1 =
      Named(MakeChild<OutlineShape>(StripContent, QColor(0x34, 0x8b, 0xf5), 2, false), "Shape1");
  Shape1->hide();
  Shape2 =
      Named(MakeChild<OutlineShape>(StripContent, QColor(0xfa, 0x97, 0x3d), 1, false), "Shape2");
  Shape2->hide();
  SampleVignette = Named(MakeChild<QLabel>(StripContent), "SampleVignette");
  SampleVignette->setGeometry(2, 2, 80, 60);
  SampleVignette->hide();
  PanVignettes->setWidget(StripContent);
  PanVignettes->hide();
  auto* bottom = MakeChild<QVBoxLayout>(PanBas);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(4);
  auto* progressRow = AddLayout<QHBoxLayout>(bottom);
  progressRow->setSpacing(8);
  progressRow->addWidget(LabelCreatingTiles);
  progressRow->addWidget(ProgressBar2, 1);
  bottom->addWidget(PanVignettes, 1);

  // The closure copies `what` and moves `edit` in, because the command may still run it after this
  // call returns. session_.EditFrames receives both at the command's first redo.
  FormBatchEdit = MakeChild<TFormBatchEdit>(
      this, [this](const std::string& what, std::function<bool(Recording&)> edit) {
        PushFrameEdit(QString::fromStdString(what),
                      [this, what, edit = std::move(edit)] { session_.EditFrames(what, edit); });
      });
  UndoStack = Named(MakeChild<QUndoStack>(this), "UndoStack");
  stripPoll_ = MakeChild<QTimer>(this);
  // At 40 ms the strip is polled about 25 times a second once the timer runs. It is not started
  // here.
  stripPoll_->setInterval(kStripPollMs);

  Timer2 = Named(MakeChild<QTimer>(this), "Timer2");
  // Single-shot: each start fires once, 800 ms later, and starting it again restarts the wait.
  Timer2->setSingleShot(true);
  Timer2->setInterval(800);

  // The frame view takes all the spare width and height. The strip spans both columns and keeps
  // its fixed 94 pixels.
  auto* page = MakeChild<QGridLayout>(this);
  page->setContentsMargins(8, 8, 8, 8);
  page->setSpacing(8);
  page->addWidget(PanGauche, 0, 0);
  page->addWidget(PanMilieu, 0, 1);
  page->addWidget(PanBas, 1, 0, 1, 2);
  page->setColumnStretch(1, 1);
  page->setRowStretch(0, 1);

  // Handlers are connected, and the page is handed to the session, only after every control
  // exists.
  ConnectHandlers();
  session_.SetView(this);
}

EditPage::~EditPage() {
  // The strip's workers stop before the controls that show their thumbnails go.
  stripPoll_->stop();
  strip_.Clear();
}

void EditPage::SetCursorTypeNames(const QStringList& names) {
  // Each call replaces the whole list. Adding to the emptied list makes the first name current, or
  // none when `names` is empty.
  ComboBox5->clear();
  ComboBox5->addItems(names);
}

// Disabling PanGauche disables every control in it, and the menu's actions become unavailable. The
// navigation buttons and the strip stay usable.
void EditPage::SetEditingEnabled(bool enabled) {
  session_.SetEditingEnabled(enabled);
  PanGauche->setEnabled(enabled);
  PopupMenu1->setEnabled(enabled);
}

// Only the four text fields count. The result is false when no widget of the application has the
// focus.
bool EditPage::EditorFieldHasFocus() const {
  const QWidget* focused = QApplication::focusWidget();
  return focused != nullptr &&
         (focused == EdX || focused == EdY || focused == EdDuration || focused == EdLinkTitle);
}

}  // namespace tesselink
