/*
 * Shows tips one at a time in a rich text viewer, with a bulb picture and a header that the viewer
 * paints through a callback into this form. The form owns a tips model built from the params'
 * manager and run count; each button moves the model, and ShowCurrent copies the current tip's
 * text and the buttons' enabled states. The constructor calls ShowNext once, so the first tip
 * shown is the model's next one. The start-up check box goes back into the params when the dialog
 * finishes, and RunTipsForm writes it again after exec.
 */
#include "dialogs/qt/tips_form.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/messages.h"
#include "dialogs/qt/rich_text_viewer_widget.h"

namespace {

constexpr int32_t MsgDidYouKnow = msgDidYouKnowThat;

QImage BulbPicture() {
  const TResourceData r = LoadNamedResource("TIPBULB", "SVG");
  // Size is read only when Data is set; a missing resource gives an empty array, an invalid
  // renderer and a null image.
  QSvgRenderer svg(QByteArray(reinterpret_cast<const char*>(r.Data), r.Data ? qsizetype(r.Size) : 0));
  if (!svg.isValid()) return {};
  // The SVG is drawn once at its own size onto a transparent image, which DrawHeader then reuses.
  QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

}  // namespace

TAdviseForm::TAdviseForm(TTipsParams& params, QWidget* parent)
    : TQuillmarForm(parent), Params_(params), Model_(*params.Manager, params.RunCount), Bulb_(BulbPicture()) {
  setWindowTitle(QStringLiteral("Quillmar Tips"));
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Sunken);
  Viewer_ = new TRichViewer(bevel);
  Viewer_->setFixedSize(350, 192);
  Viewer_->SetTicker = params.SetTicker;
  Viewer_->OnDrawRichViewerHeader = [this](QPainter& p, const QRect& r) { DrawHeader(p, r); };
  auto* bevelLayout = new QVBoxLayout(bevel);
  bevelLayout->setContentsMargins(2, 2, 2, 2);
  bevelLayout->addWidget(Viewer_);

  Next_ = new QPushButton(QStringLiteral("&Next Tip"), this);
  Next_->setDefault(true);
  Previous_ = new QPushButton(QStringLiteral("&Previous Tip"), this);
  More_ = new QPushButton(QStringLiteral("&More..."), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  StartUp_ = new QCheckBox(QStringLiteral("Show Tips At &Startup"), this);
  StartUp_->setChecked(params.ShowAtStartUp);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(Next_);
  buttons->addWidget(Previous_);
  buttons->addWidget(More_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* grid = new QGridLayout(this);
  grid->addWidget(bevel, 0, 0);
  grid->addLayout(buttons, 0, 1);
  grid->addWidget(StartUp_, 1, 0, 1, 2);

  connect(Next_, &QPushButton::clicked, this, [this] { ShowNext(); });
  connect(Previous_, &QPushButton::clicked, this, [this] { ShowPrevious(); });
  connect(More_, &QPushButton::clicked, this, [this] {
    // More opens help only when the tip has a help context and the shell supplied a help callback.
    if (Model_.MoreEnabled() && Params_.ShowHelpTopic) Params_.ShowHelpTopic(Model_.Current().HelpContext);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // finished fires for every way of closing, Escape and the title bar included, not only the Close
  // button.
  connect(this, &QDialog::finished, this, [this] { Params_.ShowAtStartUp = StartUp_->isChecked(); });
  ShowNext();
}

void TAdviseForm::ShowNext() {
  Model_.Next();
  ShowCurrent();
}

void TAdviseForm::ShowPrevious() {
  // Without this guard the model would step back past its first tip.
  if (!Model_.PreviousEnabled()) return;
  Model_.Previous();
  ShowCurrent();
}

void TAdviseForm::ShowCurrent() {
  Viewer_->SetText(Model_.Current().Text);
  Previous_->setEnabled(Model_.PreviousEnabled());
  More_->setEnabled(Model_.MoreEnabled());
}

void TAdviseForm::DrawHeader(QPainter& p, const QRect& rect) {
  const int margin = Viewer_->Margin;
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Viewer_->palette().color(QPalette::Text));
  // The header text starts right of the bulb; with no bulb the width is 0 and the text starts at
  // margin + 10.
  const int x = Bulb_.width() + margin + 10;
  p.drawText(x, margin + 4 + p.fontMetrics().ascent(), FromAnsi(LoadMsg(MsgDidYouKnow)));
  // QRect::bottom is inclusive, so bottom + 1 minus the height puts the bulb's last row on the
  // header's last row.
  if (!Bulb_.isNull()) p.drawImage(margin, rect.bottom() + 1 - Bulb_.height(), Bulb_);
}

void RunTipsForm(TTipsParams& params, QWidget* parent) {
  TAdviseForm form(params, parent);
  form.exec();
  // The form still exists after exec, so the box's final state can be read here.
  params.ShowAtStartUp = form.StartUpBox()->isChecked();
}
