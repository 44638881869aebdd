/*
 * Builds the Open Document As dialog: a list of formats, a preview check box, and a preview pane
 * to the right that exists only when the form is widened. Choosing a format or toggling the
 * preview updates the model. ShowPreview then asks the model for a preview, which is either a
 * document, painted as its first page into a picture inside a scroll area, or text in a read-only
 * box. The text shows as plain monospaced content, or as a centred bold message when the preview
 * failed. Arrange switches between the narrow and wide widths and recentres the window
 * horizontally.
 */
#include "dialogs/qt/open_as_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>

#include "platform/qt/canvas_qt.h"
#include "platform/qt/text_qt.h"
#include "foundation/colors.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"

namespace {

// Pixels at 96 dots per inch: the form without and with the preview.
constexpr int NarrowWidth = 310;
// The preview pane starts at x = 310 and is 900 - 310 - 8 = 582 px wide.
constexpr int WideWidth = 900;
constexpr int OpenAsFormHeight = 420;
constexpr int Margin = 8;
// The list fills the narrow form minus both margins: 310 - 16 = 294 px.
constexpr int ListWidth = NarrowWidth - 2 * Margin;
constexpr int HelpTopic = 3000;

// A colour of the scheme the document windows show.
QColor OpenAsSchemeColor(TColorElement element) {
  // Without a colour manager, each element's default colour is used.
  const TColor c = ColorManager ? ColorManager->GetScreenPalette()[element] : DefaultElementColor(element);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

QImage FirstPageImage(TDocument& doc, int width) {
  // Only the page shown is laid out, so that a long document previews as soon as a short one.
  if (doc.GetPageCount() == 0) Paginate(doc, 0, 0, 0);
  // If pagination still produced no page, the result is an empty image.
  TPage* page = doc.GetPageCount() > 0 ? GetPage(doc, 0) : nullptr;
  if (!page) return {};
  const TPageParams& params = doc.GetPageParams();
  // Each side is at least 1 px, so the canvas never has a zero size.
  const int32_t w = std::max<int32_t>(params.ZoomedPaperWidth, 1), h = std::max<int32_t>(params.ZoomedPaperHeight, 1);
  TQtImageCanvas canvas(w, h);
  page->Paint(canvas, 0, ValueNotSet, 0);
  // A width of zero or less returns the page at full size. Otherwise the page is scaled to that
  // width, keeping its aspect ratio.
  return width > 0 ? canvas.Image().scaledToWidth(width, Qt::SmoothTransformation) : canvas.Image();
}

TOpenAsForm::TOpenAsForm(TOpenAsModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Open Document As..."));
  SetHelpTopic(HelpTopic);
  auto* listLabel = new QLabel(QStringLiteral("Available &Formats:"), this);
  Formats_ = new QListWidget(this);
  listLabel->setBuddy(Formats_);
  listLabel->setGeometry(Margin, Margin, ListWidth, 18);
  // The list is 420 - 130 = 290 px tall, ending above the check box at y = 320.
  Formats_->setGeometry(Margin, Margin + 20, ListWidth, OpenAsFormHeight - 130);
  for (const std::string& name : model.FormatNames()) Formats_->addItem(FromAnsi(name));
  Formats_->setCurrentRow(model.Format());
  Preview_ = new QCheckBox(QStringLiteral("&Enable Preview"), this);
  Preview_->setGeometry(Margin, OpenAsFormHeight - 100, ListWidth, 22);
  Preview_->setChecked(model.Preview());

  const int previewX = NarrowWidth;
  const int previewWidth = WideWidth - previewX - Margin;
  PreviewLabel_ = new QLabel(QStringLiteral("Preview:"), this);
  PreviewLabel_->setGeometry(previewX, Margin, previewWidth, 18);
  Text_ = new QPlainTextEdit(this);
  Text_->setReadOnly(true);
  Text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text_->setGeometry(previewX, Margin + 20, previewWidth, OpenAsFormHeight - 80);
  // The text shows as a document window would show it, in the page and text colours.
  QPalette colours = Text_->palette();
  colours.setColor(QPalette::Base, OpenAsSchemeColor(cePageBackground));
  colours.setColor(QPalette::Text, OpenAsSchemeColor(ceAutoText));
  Text_->setPalette(colours);
  PictureArea_ = new QScrollArea(this);
  // The picture area takes the text box's rectangle, and ShowPreview shows only one of the two.
  PictureArea_->setGeometry(Text_->geometry());
  Picture_ = new QLabel;
  PictureArea_->setWidget(Picture_);

  connect(Formats_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Armed_ is false until the constructor has finished its own Arrange and ShowPreview.
    if (!Armed_) return;
    Model_.ChooseFormat(row);
    ShowPreview();
  });
  connect(Formats_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(Formats_); });
  connect(Preview_, &QCheckBox::toggled, this, [this](bool on) {
    if (!Armed_) return;
    Model_.SetPreview(on);
    // Arrange runs first, so turning the preview off hides the pane before ShowPreview returns
    // early.
    Arrange();
    ShowPreview();
  });
  Arrange();
  ShowPreview();
  Armed_ = true;
}

// When the preview is on, this leaves the text box and the picture area for ShowPreview to choose
// between.
void TOpenAsForm::Arrange() {
  const bool preview = Model_.Preview();
  PreviewLabel_->setVisible(preview);
  if (!preview) {
    Text_->setVisible(false);
    PictureArea_->setVisible(false);
  }
  setFixedSize(preview ? WideWidth : NarrowWidth, OpenAsFormHeight);
  // Centred across the screen, where it stood vertically.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // A visible form keeps its y. Otherwise it is centred vertically: on a 1920x1080 area at
    // (0,0), the wide form goes to (510, 330).
    const int top = isVisible() ? y() : area.top() + (area.height() - OpenAsFormHeight) / 2;
    move(area.left() + (area.width() - width()) / 2, top);
  }
}

void TOpenAsForm::ShowPreview() {
  if (!Model_.Preview()) return;
  const TOpenAsPreview preview = Model_.MakePreview();
  if (preview.Document) {
    // The scroll bar's width and 5 px are taken off so that the scaled page needs no horizontal
    // scrolling.
    const int width = PictureArea_->width() - PictureArea_->verticalScrollBar()->sizeHint().width() - 5;
    const QImage page = FirstPageImage(*preview.Document, width);
    Picture_->setPixmap(QPixmap::fromImage(page));
    // The label takes the image's size so that the scroll area can scroll over the whole page.
    Picture_->resize(page.size());
    Text_->setVisible(false);
    PictureArea_->setVisible(true);
    return;
  }
  PictureArea_->setVisible(false);
  Text_->setVisible(true);
  // The same text box is reused across format changes. This path switches on word wrap and
  // centring, and the plain-text path below sets both back.
  if (preview.Failed) {
    // The failure stands in the middle of the box, under three empty lines.
    Text_->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    Text_->setPlainText(QStringLiteral("\n\n\n") + QString::fromStdString(preview.Text));
    Text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WordWrap);
    Text_->document()->setDefaultTextOption(centred);
    return;
  }
  Text_->setFont(QFont(QStringLiteral("Courier New"), 9));
  Text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text_->document()->setDefaultTextOption(QTextOption(Qt::AlignLeft));
  Text_->setPlainText(QString::fromStdString(preview.Text));
}

bool ShowOpenAsForm(TOpenAsModel& model) {
  TOpenAsForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}
