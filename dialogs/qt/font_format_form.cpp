/*
 * Builds the modal Font Format dialog over a TFontFormatModel, with two tab pages, Font and
 * Spacing. The name edit and the family and size lists are wired to the model by hand. The
 * numbered controls (up-down edits, drop-down lists and check boxes) go through a
 * TFormatControlBinding, which passes each user change to the model's setters. The model calls
 * back through OnRefresh, which rewrites every widget in ShowModel, and through OnError. While
 * ShowModel runs, Showing_ stays set, so the signals that the widgets raise as they are updated
 * are not sent back to the model.
 */
#include "dialogs/qt/font_format_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/colors.h"
#include "foundation/messages.h"

namespace {

using C = TFontControl;

// Returns a 24×12 icon: a black-framed rectangle filled with the colour of entry Index. Entry 0 is
// always filled black and is never read from StandardTextColors. Any other Index must be a valid
// entry of that table.
QIcon ColorSwatch(int index) {
  QPixmap pixmap(24, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  if (index == 0) {
    p.setBrush(QColor(Qt::black));
  } else {
    const TColor c = StandardTextColors[index].Color;
    p.setBrush(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
  // With a one-pixel pen the outline reaches one pixel past 23 and 11, so the frame covers the
  // whole 24×12 pixmap.
  p.drawRect(0, 0, 23, 11);
  return QIcon(pixmap);
}

}  // namespace

TFontFormatForm::TFontFormatForm(TFontFormatModel& model, int32_t helpContext, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model), Controls_(model) {
  setWindowTitle(QStringLiteral("Font Format"));
  SetHelpTopic(helpContext);
  resize(430, 360);
  Pages_ = new QTabWidget(this);
  // The fixed tab area leaves the bottom strip of the 430×360 form free for the Copy and Paste
  // buttons at y 326.
  Pages_->setGeometry(8, 8, 414, 306);

  // Each helper registers the new widget with the binding under its control number, so Show and
  // the user's changes reach the matching model value.
  auto edit = [this](C c, QWidget* parent) { return Controls_.AddEdit(c, parent); };
  auto check = [this](C c, const char* text, QWidget* parent) {
    return Controls_.AddCheck(c, QString::fromLatin1(text), parent);
  };

  // "Font".
  auto* font = new QWidget;
  auto* fontLayout = new QGridLayout(font);
  auto* nameLabel = new QLabel(QStringLiteral("&Name:"), font);
  Name_ = new QLineEdit(font);
  nameLabel->setBuddy(Name_);
  Names_ = new QListWidget(font);
  // Rows follow the order of Model_.Families(), so the row numbers sent to ChooseFamily and taken
  // from FamilyIndex are indexes into that list.
  for (const std::string& family : Model_.Families()) Names_->addItem(QString::fromUtf8(family));
  auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), font);
  TUpDownEdit* size = edit(C::Size, font);
  sizeLabel->setBuddy(size);
  Sizes_ = new QListWidget(font);
  // Rows follow StandardFontSizes, so a row here is an index into that table for ChooseSize and
  // SizeIndex.
  for (int32_t s : StandardFontSizes) Sizes_->addItem(QString::number(s));
  fontLayout->addWidget(nameLabel, 0, 0);
  fontLayout->addWidget(Name_, 1, 0);
  // The name and size lists span grid rows 2 to 4, the style box fills rows 0 to 2 of column 3 and
  // the effects box rows 3 and 4, the colour sits in row 5, and the sample spans all four columns
  // in row 6.
  fontLayout->addWidget(Names_, 2, 0, 3, 1);
  fontLayout->addWidget(sizeLabel, 0, 1, 1, 2);
  fontLayout->addWidget(size, 1, 1);
  fontLayout->addWidget(Sizes_, 2, 1, 3, 2);
  auto* style = new QGroupBox(QStringLiteral("Font style:"), font);
  auto* styleLayout = new QVBoxLayout(style);
  styleLayout->addWidget(check(C::Bold, "&Bold", style));
  styleLayout->addWidget(check(C::Italic, "&Italic", style));
  styleLayout->addWidget(check(C::Underline, "&Underline", style));
  fontLayout->addWidget(style, 0, 3, 3, 1);
  auto* effects = new QGroupBox(QStringLiteral("Effects"), font);
  auto* effectsLayout = new QVBoxLayout(effects);
  effectsLayout->addWidget(check(C::Superscript, "Su&perscript", effects));
  effectsLayout->addWidget(check(C::Subscript, "Subscrip&t", effects));
  effectsLayout->addWidget(check(C::Strikeout, "St&rikeout", effects));
  fontLayout->addWidget(effects, 3, 3, 2, 1);
  auto* colorLabel = new QLabel(QStringLiteral("&Color:"), font);
  auto* color = new QComboBox(font);
  // Item i shows swatch i and message MsgFirstColorName + i, so an item index is the colour number
  // that ShowSample also looks up in StandardTextColors.
  for (int i = 0; i < FontColorCount; ++i) color->addItem(ColorSwatch(i), FromAnsi(LoadMsg(MsgFirstColorName + i)));
  colorLabel->setBuddy(color);
  // The binding reacts only to the combo's activated signal, which fires on a user's choice and
  // not on the setCurrentIndex calls made in Show.
  Controls_.AddList(C::Color, color);
  fontLayout->addWidget(colorLabel, 5, 0);
  fontLayout->addWidget(color, 5, 1, 1, 2);
  Sample_ = new QLabel(QStringLiteral("AaBbYyZz"), font);
  Sample_->setAlignment(Qt::AlignCenter);
  Sample_->setFrameShape(QFrame::StyledPanel);
  Sample_->setMinimumHeight(48);
  fontLayout->addWidget(Sample_, 6, 0, 1, 4);
  Pages_->addTab(font, QStringLiteral("Font"));

  // "Spacing".
  auto* spacing = new QWidget;
  auto* spacingLayout = new QGridLayout(spacing);
  auto* spacingKind = new QComboBox(spacing);
  // Item order is the index that SelectItem(C::SpacingKind) receives, so Normal is 0, Expanded 1
  // and Compressed 2.
  for (const char* item : {"Normal", "Expanded", "Compressed"}) spacingKind->addItem(QString::fromLatin1(item));
  Controls_.AddList(C::SpacingKind, spacingKind);
  auto* spacingLabel = new QLabel(QStringLiteral("&Spacing:"), spacing);
  spacingLabel->setBuddy(spacingKind);
  TUpDownEdit* by = edit(C::SpacingValue, spacing);
  auto* byLabel = new QLabel(QStringLiteral("&by"), spacing);
  byLabel->setBuddy(by);
  auto* location = new QComboBox(spacing);
  for (const char* item : {"Normal", "Upper", "Lower"}) location->addItem(QString::fromLatin1(item));
  Controls_.AddList(C::LocationKind, location);
  auto* locationLabel = new QLabel(QStringLiteral("&Location:"), spacing);
  locationLabel->setBuddy(location);
  TUpDownEdit* offset = edit(C::LocationValue, spacing);
  TUpDownEdit* kerning = edit(C::KerningValue, spacing);
  // The edits' arrows stand beside them, outside the grid: each column keeps room for them.
  spacingLayout->setHorizontalSpacing(20);
  spacingLayout->setColumnMinimumWidth(4, 18);
  spacingLayout->addWidget(spacingLabel, 0, 0);
  spacingLayout->addWidget(spacingKind, 0, 1);
  spacingLayout->addWidget(byLabel, 0, 2);
  spacingLayout->addWidget(by, 0, 3);
  spacingLayout->addWidget(locationLabel, 1, 0);
  spacingLayout->addWidget(location, 1, 1);
  spacingLayout->addWidget(offset, 1, 3);
  // The Kerning check box takes column 0, with its threshold edit in column 1 and its trailing
  // label in column 3.
  spacingLayout->addWidget(check(C::Kerning, "&Kerning:", spacing), 2, 0);
  spacingLayout->addWidget(kerning, 2, 1);
  spacingLayout->addWidget(new QLabel(QStringLiteral("points and greater"), spacing), 2, 3);
  // The stretch in the empty row 3 keeps the three rows at the top of the page.
  spacingLayout->setRowStretch(3, 1);
  Pages_->addTab(spacing, QStringLiteral("Spacing"));

  // Pages that need more room than the form was drawn with widen it.
  const int needed = Pages_->minimumSizeHint().width();
  // For example, if the pages need 450 pixels against 414, the form grows by 36, from 430 to 466,
  // and the tab widget becomes 450 wide.
  if (needed > Pages_->width()) {
    resize(width() + needed - Pages_->width(), height());
    Pages_->resize(needed, Pages_->height());
  }

  Copy_ = new QPushButton(QStringLiteral("C&opy"), this);
  Paste_ = new QPushButton(QStringLiteral("P&aste"), this);
  Copy_->setGeometry(8, 326, 75, 25);
  Paste_->setGeometry(88, 326, 75, 25);
  // Paste's enabled state is taken from PasteEnabled each time ShowModel runs.
  connect(Copy_, &QPushButton::clicked, this, [this] { Model_.Copy(); });
  connect(Paste_, &QPushButton::clicked, this, [this] { Model_.Paste(); });

  // textEdited fires only for the user's typing and not for setText, so ShowModel's own writes
  // never come back here.
  connect(Name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!Showing_) Model_.SetNameText(text.toStdString());
  });
  // setCurrentRow in ShowModel also emits currentRowChanged; without the Showing_ check, showing
  // the model would send its own row back as a new choice.
  connect(Names_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!Showing_) Model_.ChooseFamily(row);
  });
  connect(Sizes_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!Showing_) Model_.ChooseSize(row);
  });
  // A double click in either list is OK.
  connect(Names_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(Names_); });
  connect(Sizes_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(Sizes_); });

  // Name and Size get the menu on both their edit and their list, so either widget resets the same
  // value. Check boxes get no menu, because their grey state is offered through GreyAllowed when
  // the binding shows them.
  if (Model_.AllowUndefined()) {
    // The widget is given explicitly because Name_, Names_ and Sizes_ are not controls held by the
    // binding.
    auto undefined = [this](QWidget* w, C c) { Controls_.AttachUndefined(c, w); };
    undefined(Name_, C::Name);
    undefined(Names_, C::Name);
    undefined(size, C::Size);
    undefined(Sizes_, C::Size);
    undefined(color, C::Color);
    undefined(spacingKind, C::SpacingKind);
    undefined(by, C::SpacingValue);
    undefined(location, C::LocationKind);
    undefined(offset, C::LocationValue);
    undefined(kerning, C::KerningValue);
  }

  // The lambdas capture this, so the destructor clears both callbacks before the form goes away.
  Model_.OnRefresh = [this] { ShowModel(); };
  Model_.OnError = [this](const TDlgError& error) { ShowError(error); };
  // The page is restored before currentChanged is connected. addTab emitted currentChanged(0) for
  // the first page, and with the connection already made that would have overwritten the
  // remembered ActivePage.
  Pages_->setCurrentIndex(Model_.ActivePage);
  connect(Pages_, &QTabWidget::currentChanged, this, [this](int page) { Model_.ActivePage = page; });
  // Fills every widget from the model before the dialog is first shown.
  ShowModel();
}

// The model is held by reference and can outlive the form; clearing the callbacks stops it from
// calling into a destroyed form.
TFontFormatForm::~TFontFormatForm() {
  Model_.OnRefresh = nullptr;
  Model_.OnError = nullptr;
}

// Control Name maps to the name edit. Any other number from 0 to FontControlCount − 1 maps to the
// binding's up-down edit, which is null for lists and check boxes. Numbers outside that range give
// null.
QWidget* TFontFormatForm::ControlWidget(int control) const {
  if (control == int(C::Name)) return Name_;
  return control >= 0 && control < FontControlCount ? EditOf(C(control)) : nullptr;
}

void TFontFormatForm::ShowModel() {
  // The previous flag is saved and restored, so a nested call leaves Showing_ set until the
  // outermost call finishes.
  const bool showing = Showing_;
  Showing_ = true;
  const QString name = QString::fromStdString(Model_.Name());
  // setText moves the cursor to the end, so the text is written only when it differs; otherwise a
  // refresh during typing would move the user's cursor.
  if (Name_->text() != name) Name_->setText(name);
  Names_->setCurrentRow(Model_.FamilyIndex());
  Sizes_->setCurrentRow(Model_.SizeIndex());
  // The binding keeps its own Showing_ flag for its widgets, so their signals are dropped in the
  // same way.
  Controls_.Show();
  Paste_->setEnabled(Model_.PasteEnabled());
  if (Pages_->currentIndex() != Model_.ActivePage) Pages_->setCurrentIndex(Model_.ActivePage);
  ShowSample();
  Showing_ = showing;
}

void TFontFormatForm::ShowSample() {
  const TCharFormatAttrs& f = Model_.Format();
  QFont sampleFont = Sample_->font();
  // With an empty name the family is not set, so the label keeps whatever family it already has,
  // which can be one shown earlier.
  if (!Model_.Name().empty()) sampleFont.setFamily(QString::fromStdString(Model_.Name()));
  const int32_t size = f[caSize];
  // caSize is in half points: 24 gives 12 pt and 120 is capped at 48 pt. ValueNotSet, zero or a
  // negative size shows 12 pt.
  sampleFont.setPointSizeF(size != ValueNotSet && size > 0 ? std::min(size / 2.0, 48.0) : 12.0);
  // Each style shows only when its attribute is exactly 1, so an undefined value is drawn plain.
  sampleFont.setBold(f[caBold] == 1);
  sampleFont.setItalic(f[caItalic] == 1);
  sampleFont.setUnderline(f[caUnderline] == 1);
  sampleFont.setStrikeOut(f[caStrike] == 1);
  Sample_->setFont(sampleFont);
  QPalette palette = Sample_->palette();
  const int32_t color = f[caColor];
  // Colours 1 to FontColorCount − 1 use their StandardTextColors entry; 0, an undefined value or
  // anything out of range use the application's text colour.
  if (color > 0 && color < FontColorCount) {
    const TColor c = StandardTextColors[color].Color;
    palette.setColor(QPalette::WindowText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  } else {
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
  }
  Sample_->setPalette(palette);
}

// The form is parented to the active window and returns true only when exec ends with
// TModalResult::Ok.
bool RunFontFormatForm(TFontFormatModel& model, int32_t helpContext) {
  TFontFormatForm form(model, helpContext, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}
