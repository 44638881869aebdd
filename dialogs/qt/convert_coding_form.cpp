/*
 * Builds the "Convert Text..." dialog as four coding lists in a two-by-two grid (source and
 * destination for each of two steps), plus the complex and preview check boxes. Each user change
 * goes to the model, and ShowChoice then reads the model's whole choice back into every widget.
 * Arrange then shows or hides the second step and resizes the form. Armed_ stays false while the
 * form writes its own widgets, so those changes never come back to the model as clicks.
 */
#include "dialogs/qt/convert_coding_form.h"

#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

#include "platform/qt/text_qt.h"

namespace {

// The form's size in pixels at 96 dots per inch: one step, and with the second.
constexpr int FormWidth = 420;
// One step shows only the first row of lists; two steps add the second row and need the taller
// form.
constexpr int OneStepHeight = 300;
constexpr int TwoStepHeight = 455;
constexpr int ListHeight = 130;
constexpr int Margin = 8;

// Where the dialog stood when it last closed, for as long as the program runs.
std::optional<QPoint> g_lastPosition;

// Labels in list order: step one's source and destination, then step two's. The ampersand marks
// each label's shortcut letter, which moves focus to its buddy list.
const char* const LabelTexts[4] = {"&from coding", "&to coding", "f&rom coding", "t&o coding"};

}  // namespace

TConvertCodingForm::TConvertCodingForm(TConvertCodingModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Convert Text..."));
  // Each list's width, leaving a margin at both sides and one between the columns: (420 - 24) / 2
  // = 198.
  const int half = (FormWidth - 3 * Margin) / 2;
  for (int i = 0; i < 4; ++i) {
    Labels_[i] = new QLabel(QString::fromLatin1(LabelTexts[i]), this);
    Lists_[i] = new QListWidget(this);
    Labels_[i]->setBuddy(Lists_[i]);
    for (const std::string& name : model.CodingNames()) Lists_[i]->addItem(FromAnsi(name));
    // Index i gives the column i % 2 (source, destination) and the row i / 2 (step). For i = 3: x
    // = 8 + 198 + 8 = 214 and y = 8 + 130 + 30 = 168.
    const int x = Margin + (i % 2) * (half + Margin);
    const int y = Margin + (i / 2) * (ListHeight + 30);
    Labels_[i]->setGeometry(x, y, half, 18);
    Lists_[i]->setGeometry(x, y + 20, half, ListHeight);
    // Step and side are captured per list, so the same handler body serves all four lists.
    const int step = i / 2 + 1;
    const bool destination = i % 2 == 1;
    connect(Lists_[i], &QListWidget::currentRowChanged, this, [this, step, destination](int row) {
      if (!Armed_) return;
      Model_.ChooseCoding(step, destination, row);
      // The whole choice is read back, so every list shows what the model holds after the change.
      ShowChoice();
    });
    // A double click chooses and closes with OK.
    connect(Lists_[i], &QListWidget::itemDoubleClicked, this, [this, i] { DlgButtonsClick(Lists_[i]); });
  }
  Complex_ = new QCheckBox(QStringLiteral("&Complex Converting"), this);
  Preview_ = new QCheckBox(QStringLiteral("Enable &Preview"), this);
  connect(Complex_, &QCheckBox::toggled, this, [this](bool on) {
    if (!Armed_) return;
    // Toggling this reaches Arrange through ShowChoice, which shows or hides step two and changes
    // the height.
    Model_.SetComplex(on);
    ShowChoice();
  });
  connect(Preview_, &QCheckBox::toggled, this, [this](bool on) {
    // Preview changes nothing on the form, so no redraw follows.
    if (Armed_) Model_.SetPreview(on);
  });
  // The first opening is centred across the primary screen's free area and placed a quarter of the
  // way down it. For a 1920 x 1080 area at the origin, that is x = 960 - 210 = 750 and y = 270.
  if (g_lastPosition) {
    move(*g_lastPosition);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center().x() - FormWidth / 2, area.top() + area.height() / 4);
  }
  // The choice is shown before arming, so the constructor's own setCurrentRow calls do not reach
  // the model.
  ShowChoice();
  Armed_ = true;
}

QListWidget* TConvertCodingForm::List(int step, bool destination) const {
  // Step 2 with the destination gives (2 - 1) * 2 + 1 = 3. Any step other than 1 or 2 gives null.
  return step == 1 || step == 2 ? Lists_[(step - 1) * 2 + (destination ? 1 : 0)] : nullptr;
}

void TConvertCodingForm::ShowChoice() {
  // The flag is restored rather than set to true, so a call from the constructor leaves it false.
  const bool armed = Armed_;
  Armed_ = false;
  const TConversionChoice& c = Model_.Choice();
  Lists_[0]->setCurrentRow(c.Source1);
  Lists_[1]->setCurrentRow(c.Destination1);
  Lists_[2]->setCurrentRow(c.Source2);
  Lists_[3]->setCurrentRow(c.Destination2);
  Complex_->setChecked(c.Complex != 0);
  Preview_->setChecked(Model_.Preview());
  Arrange();
  Armed_ = armed;
}

void TConvertCodingForm::Arrange() {
  const bool complex = Model_.Choice().Complex != 0;
  for (int i = 2; i < 4; ++i) {
    Labels_[i]->setVisible(complex);
    Lists_[i]->setVisible(complex);
  }
  const int height = complex ? TwoStepHeight : OneStepHeight;
  setFixedSize(FormWidth, height);
  // The check boxes stand above the buttons, under the last step shown.
  const int boxesY = height - 90;
  Complex_->setGeometry(Margin, boxesY, 200, 22);
  Preview_->setGeometry(Margin + 210, boxesY, 190, 22);
  // A form grown past the bottom of the screen moves up.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // When the frame reaches past the free area's bottom, the form moves up until its frame ends
    // there, but never above the area's top.
    if (y() + frameGeometry().height() > area.bottom()) move(x(), std::max(area.top(), area.bottom() - frameGeometry().height()));
  }
}

bool ShowConvertCodingForm(TConvertCodingModel& model) {
  TConvertCodingForm form(model, QApplication::activeWindow());
  const bool ok = form.exec() == int(TModalResult::Ok);
  // The position is kept whether the dialog closed with OK or not.
  g_lastPosition = form.pos();
  return ok;
}
