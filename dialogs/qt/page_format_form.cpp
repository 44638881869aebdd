/*
 * Builds the page-settings dialog as two tabs, margins and page size, over a TPageFormatModel.
 * Each number edit gets a TValueEditBinding whose typed text goes to Model_.Type. The size list
 * and the orientation buttons call the model's choose methods, and every change ends in ShowModel,
 * which copies the orientation, its picture and the size index back into the widgets. Updating_ is
 * raised during ShowModel so that the signals its own setters emit are not fed back into the
 * model. ShowPageFormatForm runs the form modally and hands back the tab that was open.
 */
#include "dialogs/qt/page_format_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTabWidget>

#include "platform/qt/text_qt.h"
#include "foundation/dialog_services.h"

namespace {

// A sheet of paper with lines of text, upright or on its side.
QPixmap OrientationPixmap(bool landscape) {
  // Landscape swaps the sheet's sides, 44 by 34 instead of 34 by 44, centred in a 48-pixel square,
  // so a landscape sheet starts at (2, 7) and a portrait one at (7, 2).
  const int w = landscape ? 44 : 34, h = landscape ? 34 : 44;
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const QRect sheet((48 - w) / 2, (48 - h) / 2, w, h);
  p.fillRect(sheet, Qt::white);
  p.setPen(Qt::black);
  // Shrinking by one pixel keeps the one-pixel outline inside the filled area, since QRect's right
  // and bottom edges are inclusive.
  p.drawRect(sheet.adjusted(0, 0, -1, -1));
  p.setPen(Qt::darkGray);
  // Text lines run every 4 pixels from 6 below the top to 4 above the bottom: a portrait sheet
  // (top 2, bottom 45) gets nine lines, at 8 through 40, and a landscape one (top 7, bottom 40)
  // gets six, at 13 through 33.
  for (int y = sheet.top() + 6; y < sheet.bottom() - 4; y += 4) p.drawLine(sheet.left() + 5, y, sheet.right() - 5, y);
  return pixmap;
}

}  // namespace

TPageFormatForm::TPageFormatForm(TPageFormatModel& model, int activePage, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Page Settings"));
  SetHelpTopic(HelpPageSettings);
  setFixedSize(330, 262);
  Pages_ = new QTabWidget(this);
  Pages_->setGeometry(8, 8, 314, 210);
  auto* margins = new QWidget;
  auto* size = new QWidget;
  Pages_->addTab(margins, QStringLiteral("Margins"));
  Pages_->addTab(size, QStringLiteral("Page Size"));
  // Sized before addEdit runs, because each call stores its line at its edit index rather than
  // appending it.
  Edits_.resize(TPageFormatModel::EditCount);
  auto addEdit = [&](QWidget* page, int edit, const char* caption, int x, int y) {
    auto* label = new QLabel(QString::fromLatin1(caption), page);
    label->setGeometry(x, y + 3, 60, 20);
    auto* line = new QLineEdit(page);
    line->setGeometry(x + 62, y, 80, 22);
    line->setObjectName(QStringLiteral("edit%1").arg(edit));
    label->setBuddy(line);
    Edits_[size_t(edit)] = line;
    Bindings_.push_back(std::make_unique<TValueEditBinding>(line, Model_.Edit(edit), [this, edit](const std::string& text) {
      if (Updating_) return;
      Model_.Type(edit, text);
      ShowModel();
    }));
    Bindings_.back()->AddUpDown(Model_.Edit(edit));
  };
  addEdit(margins, TPageFormatModel::eTop, "&Top:", 12, 16);
  addEdit(margins, TPageFormatModel::eBottom, "&Bottom:", 12, 46);
  addEdit(margins, TPageFormatModel::eLeft, "&Left:", 12, 76);
  addEdit(margins, TPageFormatModel::eRight, "&Right:", 12, 106);

  auto* sizeLabel = new QLabel(QStringLiteral("Page &Size:"), size);
  sizeLabel->setGeometry(12, 12, 280, 18);
  Size_ = new QComboBox(size);
  Size_->setGeometry(12, 30, 284, 22);
  for (const std::string& name : Model_.SizeNames()) Size_->addItem(FromAnsi(name));
  sizeLabel->setBuddy(Size_);
  addEdit(size, TPageFormatModel::eWidth, "&Width:", 12, 64);
  addEdit(size, TPageFormatModel::eHeight, "&Height:", 12, 94);
  auto* group = new QGroupBox(QStringLiteral("Page Orientation"), size);
  group->setGeometry(170, 60, 126, 110);
  Portrait_ = new QRadioButton(QStringLiteral("&Portrait"), group);
  Portrait_->setGeometry(8, 20, 110, 20);
  Landscape_ = new QRadioButton(QStringLiteral("&Landscape"), group);
  Landscape_->setGeometry(8, 42, 110, 20);
  Picture_ = new QLabel(group);
  Picture_->setGeometry(40, 62, 48, 48);

  connect(Size_, &QComboBox::activated, this, [this](int index) {
    if (Updating_) return;
    Model_.ChooseSize(index);
    ShowModel();
  });
  connect(Portrait_, &QRadioButton::toggled, this, [this](bool on) {
    // Checking one radio button unchecks the other, so each click also yields a false toggle, and
    // only the button turned on tells the model. The guard also drops the toggles that ShowModel's
    // setChecked fires.
    if (Updating_ || !on) return;
    Model_.ChooseOrientation(false);
    ShowModel();
  });
  connect(Landscape_, &QRadioButton::toggled, this, [this](bool on) {
    if (Updating_ || !on) return;
    Model_.ChooseOrientation(true);
    ShowModel();
  });
  // Any page index other than 1 opens the Margins tab.
  Pages_->setCurrentIndex(activePage == 1 ? 1 : 0);
  ShowModel();
  CentreSmallDialog(*this);
}

TPageFormatForm::~TPageFormatForm() = default;

void TPageFormatForm::ShowModel() {
  Updating_ = true;
  (Model_.Landscape() ? Landscape_ : Portrait_)->setChecked(true);
  Picture_->setPixmap(OrientationPixmap(Model_.Landscape()));
  Size_->setCurrentIndex(Model_.SizeIndex());
  Updating_ = false;
}

QWidget* TPageFormatForm::ControlWidget(int edit) const {
  return edit >= 0 && edit < int(Edits_.size()) ? Edits_[size_t(edit)] : nullptr;
}

bool ShowPageFormatForm(TPageFormatModel& model, int& activePage) {
  TPageFormatForm form(model, activePage, QApplication::activeWindow());
  const bool ok = RunSmallDialog(form);
  // The open tab is written back whether the dialog ended with OK or not.
  activePage = form.Pages()->currentIndex();
  return ok;
}
