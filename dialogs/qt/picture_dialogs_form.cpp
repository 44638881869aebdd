/*
 * Puts a picture preview beside the program's file dialog. TPictureFileDialogForm adds a
 * TPicturePreviewPanel as a new right-hand column and passes it each change of the current file.
 * The panel owns the TPicturePreview, asks it to select the file, then refreshes its label,
 * preview button and paint box. The paint box draws the preview fitted to its size and keeps that
 * drawing until the size or the picture changes. The preview button or a double click opens a
 * modal TPicturePreviewWindow, which has its own paint box over the same preview.
 */
#include "dialogs/qt/picture_dialogs_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/canvas_qt.h"

namespace {

// The picture drawn at the size of Rect, over the window colour where it is see-through.
QImage DrawnPicture(const TPicturePreview& preview, const TRect& rect) {
  // The canvas is the fitted rectangle's size and is drawn from its origin; paintEvent places the
  // result at the rectangle's left and top.
  TQtImageCanvas canvas(rect.Width(), rect.Height());
  preview.Draw(canvas, {0, 0, rect.Width(), rect.Height()});
  return canvas.Image();
}

QIcon PreviewButtonIcon() {
  // The shell's image is used only when the hook is set and returns a non-null image; otherwise
  // the theme's print-preview icon is used.
  if (const auto& buttonImage = PictureDialogFormServices().PreviewButtonImage) {
    const QImage image = buttonImage();
    if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
  }
  return QIcon::fromTheme("document-print-preview");
}

}  // namespace

TPictureDialogFormServices& PictureDialogFormServices() {
  // A function-local static, so every caller gets the same services object, created on the first
  // call.
  static TPictureDialogFormServices services;
  return services;
}

// --- TPicturePaintBox

TPicturePaintBox::TPicturePaintBox(const TPicturePreview& preview, QWidget* parent)
    : QWidget(parent), Preview_(preview) {
  setObjectName("previewPaintBox");
  setAutoFillBackground(false);
}

void TPicturePaintBox::PictureChanged() {
  // A null image has size 0 by 0, which never equals a non-empty fitted rectangle, so the next
  // paint draws the picture afresh.
  Drawn_ = QImage();
  update();
}

QImage TPicturePaintBox::Grab() { return grab().toImage(); }

void TPicturePaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(backgroundRole()));
  if (!Preview_.HasPicture()) {
    p.setPen(palette().color(foregroundRole()));
    p.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(NoPreviewText));
    return;
  }
  const TRect r = FitPictureInBox(Preview_.Width(), Preview_.Height(), width(), height());
  // An empty fitted rectangle leaves only the background filled above.
  if (r.IsEmpty()) return;
  // The cached drawing is reused while the fitted size stays the same; a new picture of the same
  // size is redrawn only because PictureChanged has emptied the cache.
  if (Drawn_.width() != r.Width() || Drawn_.height() != r.Height()) Drawn_ = DrawnPicture(Preview_, r);
  p.drawImage(QPoint(r.Left, r.Top), Drawn_);
}

void TPicturePaintBox::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDoubleClick) OnDoubleClick();
}

// --- TPicturePreviewPanel

TPicturePreviewPanel::TPicturePreviewPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("picturePreviewPanel");
  setFrameShape(QFrame::NoFrame);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);
  Label_ = new QLabel(this);
  Label_->setObjectName("pictureDescription");
  Label_->setFixedHeight(23);
  Label_->setMinimumWidth(157);
  column->addWidget(Label_);

  ImagePanel_ = new QFrame(this);
  ImagePanel_->setObjectName("pictureImagePanel");
  ImagePanel_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  ImagePanel_->setMinimumSize(157, 157);
  auto* inner = new QVBoxLayout(ImagePanel_);
  inner->setContentsMargins(2, 2, 2, 2);
  Box_ = new TPicturePaintBox(Preview_, ImagePanel_);
  inner->addWidget(Box_);
  column->addWidget(ImagePanel_, 1);

  // The preview button sits on the image panel's top right corner.
  Button_ = new QToolButton(ImagePanel_);
  Button_->setObjectName("previewButton");
  Button_->setToolTip(QString::fromLatin1(PreviewCaption));
  Button_->setAutoRaise(true);
  Button_->setIcon(PreviewButtonIcon());
  Button_->setIconSize(QSize(16, 16));
  Button_->setEnabled(false);
  // The button is a plain child of the image panel, outside its layout, so it is raised to stay
  // above the paint box.
  Button_->raise();
  connect(Button_, &QToolButton::clicked, this, [this] { ShowPreviewWindow(); });
  Box_->OnDoubleClick = [this] { ShowPreviewWindow(); };
  // The panel watches the image panel's resizes because the button is not in a layout and must be
  // moved by hand.
  ImagePanel_->installEventFilter(this);
}

bool TPicturePreviewPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImagePanel_ && event->type() == QEvent::Resize) PlaceButton();
  return QFrame::eventFilter(watched, event);
}

void TPicturePreviewPanel::PlaceButton() {
  Button_->adjustSize();
  // adjustSize first, so the width used is the button's own; the button then sits 2 pixels in from
  // the right edge and 1 pixel down from the top.
  Button_->move(ImagePanel_->width() - Button_->width() - 2, 1);
}

void TPicturePreviewPanel::Clear() {
  Preview_.Clear();
  Refresh();
}

void TPicturePreviewPanel::SelectionChanged(const QString& fileName) {
  Preview_.Select(fileName.toStdString());
  Refresh();
}

void TPicturePreviewPanel::Refresh() {
  Label_->setText(QString::fromStdString(Preview_.Description()));
  Button_->setEnabled(Preview_.PreviewEnabled());
  PlaceButton();
  // The box drops its cached drawing last, after the label and button already reflect the new
  // selection.
  Box_->PictureChanged();
}

void TPicturePreviewPanel::ShowPreviewWindow() {
  if (!Preview_.HasPicture()) return;
  // The window is parented to the top-level dialog rather than the panel.
  TPicturePreviewWindow preview(Preview_, window());
  // With RunWindow set the window is handed over instead of executed; either way it is destroyed
  // when this method returns.
  if (RunWindow) RunWindow(preview);
  else preview.exec();
}

// --- TPicturePreviewWindow

TPicturePreviewWindow::TPicturePreviewWindow(const TPicturePreview& preview, QWidget* parent)
    : TQuillmarForm(parent) {
  setObjectName("picturePreviewWindow");
  setWindowTitle(QString::fromLatin1(PreviewCaption));
  setWindowFlag(Qt::Tool, true);
  setSizeGripEnabled(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel_ = new QFrame(this);
  Panel_->setObjectName("previewWindowPanel");
  Panel_->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel_->setLineWidth(1);
  Panel_->setAutoFillBackground(true);
  Panel_->setBackgroundRole(QPalette::Base);
  auto* inner = new QVBoxLayout(Panel_);
  inner->setContentsMargins(5, 5, 5, 5);
  auto* box = new TPicturePaintBox(preview, Panel_);
  box->setBackgroundRole(QPalette::Base);
  inner->addWidget(box);
  outer->addWidget(Panel_);
  // The window is resized only for a picture with width; the panel's frame is added on each side,
  // so an inside of 300 by 200 with a 1-pixel frame gives 302 by 202.
  if (preview.Width() > 0) {
    const TPreviewSize inside = PreviewWindowPanelSize(preview.Width(), preview.Height());
    const int frame = Panel_->frameWidth();
    resize(inside.Width + 2 * frame, inside.Height + 2 * frame);
  }
}

// --- TPictureFileDialogForm

TPictureFileDialogForm::TPictureFileDialogForm(TExOpenDialog& model, QWidget* parent)
    : TFileDialogForm(model, parent) {
  Panel_ = new TPicturePreviewPanel(this);
  // The standard controls keep the left; the preview takes a column of its own on the right.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // The panel goes into a new column after the last one and spans every existing row.
    grid->addWidget(Panel_, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  connect(this, &QFileDialog::currentChanged, Panel_, [this](const QString& f) { Panel_->SelectionChanged(f); });
}

void TPictureFileDialogForm::showEvent(QShowEvent* event) {
  // Cleared before the base show, so each showing starts with no preview from an earlier file.
  Panel_->Clear();
  TFileDialogForm::showEvent(event);
}

bool RunPictureFileDialogForm(TExOpenDialog& model, QWidget* parent) {
  TPictureFileDialogForm form(model, parent);
  if (form.exec() != QDialog::Accepted) return false;
  // The model's result is taken only after an accept; a rejected dialog leaves the model as it
  // was.
  form.TakeResult();
  return !model.Files.empty();
}
