/*
 * Runs the update check as a one-window sequence of pages, picked by the model's Page: Start,
 * Contacting, NoNewer or Newer, each laid out by ShowPage. Continue on Start switches to
 * Contacting and calls FetchAnswer while Busy_ is set, and KeepGoing_ lets Cancel ask it to stop;
 * afterwards the model's page is shown, and a Newer answer fires evInformationMsg. Update opens
 * the download address and closes, and the Never check box is written back to the caller's CheckOn
 * when the form is destroyed.
 */
#include "dialogs/qt/check_for_updates_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/resource_tables.h"

namespace {

// The program's logo on its side, as the dialog shows it on its left.
QPixmap SideLogo() {
  const TResourceData r = LoadNamedResource("LOGO", "SVG");
  // Missing data gives a length of 0, so the renderer is invalid and a null pixmap comes back.
  QSvgRenderer svg(QByteArray(reinterpret_cast<const char*>(r.Data), r.Data ? qsizetype(r.Size) : 0));
  if (!svg.isValid()) return {};
  const QSize size = svg.defaultSize();
  // Width and height are swapped because the logo is drawn turned on its side.
  QPixmap pix(size.height(), size.width());
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  // Translating down by the width and then rotating -90 degrees maps a point (x, y) to (y, width -
  // x); the logo's top-right corner (width, 0) lands at (0, 0), so its top edge ends on the left.
  p.translate(0, size.width());
  p.rotate(-90);
  svg.render(&p, QRectF(0, 0, size.width(), size.height()));
  return pix;
}

}  // namespace

TCheckUpdateForm::TCheckUpdateForm(TUpdateCheckParams& params, QWidget* parent)
    : TQuillmarForm(parent), Params_(params) {
  Model_.Server = params.Server;
  Model_.OwnVersion = params.Version;
  Model_.RunCount = params.RunCount;
  Model_.DateText = params.DateText;
  // NeverCheck is the opposite of the caller's CheckOn.
  Model_.NeverCheck = !params.CheckOn;
  setWindowTitle(QStringLiteral("Check for Updates"));

  auto* logo = new QLabel(this);
  logo->setPixmap(SideLogo());
  logo->setAlignment(Qt::AlignTop);
  Head_ = new QLabel(this);
  Head_->setWordWrap(true);
  Status_ = new QLabel(this);
  Status_->setWordWrap(true);
  Memo_ = new QPlainTextEdit(this);
  Memo_->setReadOnly(true);
  Foot_ = new QLabel(this);
  Foot_->setWordWrap(true);
  Never_ = new QCheckBox(QStringLiteral("&Never automatically check for updates"), this);
  Never_->setChecked(Model_.NeverCheck);
  Continue_ = new QPushButton(QStringLiteral("Continue >"), this);
  Continue_->setDefault(true);
  Details_ = new QPushButton(QStringLiteral("More Details..."), this);
  Cancel_ = new QPushButton(QStringLiteral("Cancel"), this);

  auto* text = new QVBoxLayout;
  text->addWidget(Head_);
  text->addWidget(Status_);
  text->addWidget(Memo_, 1);
  text->addWidget(Foot_);
  text->addWidget(Never_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Details_);
  buttons->addStretch(1);
  buttons->addWidget(Continue_);
  buttons->addWidget(Cancel_);
  text->addLayout(buttons);
  auto* all = new QHBoxLayout(this);
  all->addWidget(logo);
  all->addLayout(text, 1);
  resize(520, 360);

  connect(Continue_, &QPushButton::clicked, this, [this] {
    // The one button does Continue on Start and Update on Newer; ShowPage hides it on the other
    // pages.
    if (Model_.Page == TUpdatePage::Start) Continue();
    else if (Model_.Page == TUpdatePage::Newer) Update();
  });
  connect(Details_, &QPushButton::clicked, this, [this] { MoreDetails(); });
  connect(Cancel_, &QPushButton::clicked, this, [this] { CancelCheck(); });
  ShowPage();
}

// Written on every close, whether by Update, Cancel or reject.
TCheckUpdateForm::~TCheckUpdateForm() { Params_.CheckOn = !Never_->isChecked(); }

void TCheckUpdateForm::ShowPage() {
  const TUpdatePage page = Model_.Page;
  Never_->setVisible(page == TUpdatePage::Start);
  Memo_->setVisible(page == TUpdatePage::Newer);
  Details_->setVisible(Model_.MoreDetailsVisible());
  Continue_->setVisible(page == TUpdatePage::Start || page == TUpdatePage::Newer);
  Continue_->setText(page == TUpdatePage::Newer ? QStringLiteral("Update >") : QStringLiteral("Continue >"));
  Cancel_->setText(FromAnsi(Model_.CancelCaption()));
  // Cleared for each page so the texts of the previous page do not linger.
  Status_->clear();
  Foot_->clear();
  switch (page) {
    case TUpdatePage::Start:
      Head_->setText(QStringLiteral(
          "Quillmar can ask our Web server whether a newer version is available. When you click Continue, "
          "your version number and the number of times Quillmar was started are sent to the server; "
          "nothing is downloaded or installed."));
      break;
    case TUpdatePage::Contacting:
      Head_->setText(
          QStringLiteral("Quillmar is contacting our Web server to check for any available new releases."));
      Status_->setText(FromAnsi(Model_.ContactingText()));
      break;
    case TUpdatePage::NoNewer:
      Head_->setText(QStringLiteral("Sorry. No newer version of Quillmar is available."));
      Status_->setText(QStringLiteral("You are using the latest version of Quillmar."));
      Foot_->setText(QStringLiteral("Please try checking at a later date..."));
      break;
    case TUpdatePage::Newer:
      Head_->setText(FromAnsi(Model_.NewerText()));
      Memo_->setPlainText(FromAnsi(Model_.Info.Text));
      // Nothing is installed from here: Update opens the page to download from.
      Foot_->setText(QStringLiteral("Click Update to open the download page of the latest version of Quillmar"));
      Continue_->setFocus();
      break;
  }
}

void TCheckUpdateForm::Continue() {
  // Guards against re-entry: Cancel can be handled while FetchAnswer runs, so another Continue
  // could also reach here.
  if (Busy_ || Model_.Page != TUpdatePage::Start) return;
  Model_.NeverCheck = Never_->isChecked();
  Model_.Page = TUpdatePage::Contacting;
  ShowPage();
  Busy_ = true;
  // Reset for each attempt; CancelCheck sets it false to ask FetchAnswer to stop.
  KeepGoing_ = true;
  const bool answered = Model_.FetchAnswer(KeepGoing_);
  Busy_ = false;
  // No answer, including one stopped by Cancel, closes the dialog as rejected.
  if (!answered) {
    TQuillmarForm::reject();
    return;
  }
  if (Model_.Page == TUpdatePage::Newer) {
    // The caller's FireEvent is preferred; without it the global FireEvent is used.
    if (Params_.FireEvent) Params_.FireEvent(evInformationMsg);
    else FireEvent(evInformationMsg);
  }
  ShowPage();
}

void TCheckUpdateForm::Update() {
  const std::string address = Model_.UpdateAddress();
  // With an empty address or no OpenAddress nothing opens, but the dialog still closes with
  // accept.
  if (!address.empty() && Params_.OpenAddress) Params_.OpenAddress(address);
  accept();
}

void TCheckUpdateForm::MoreDetails() {
  // Nothing opens when the details address is empty or the caller gave no OpenAddress; the dialog
  // stays open.
  const std::string address = WebPageAddress(Model_.Info.DetailsUrl);
  if (!address.empty() && Params_.OpenAddress) Params_.OpenAddress(address);
}

void TCheckUpdateForm::CancelCheck() {
  // While the answer comes in, Cancel stops it; the download's end closes the dialog.
  if (Busy_) {
    KeepGoing_ = false;
    return;
  }
  TQuillmarForm::reject();
}

// Esc and the close box come here too, so during the fetch they only ask it to stop instead of
// closing the dialog in the middle of the call.
void TCheckUpdateForm::reject() { CancelCheck(); }

void RunCheckUpdateForm(TUpdateCheckParams& params, QWidget* parent) {
  TCheckUpdateForm form(params, parent);
  form.exec();
}
