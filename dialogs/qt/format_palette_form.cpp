/*
 * Draws format palette samples and runs the palette window, which is modeless and stays on top.
 * TSampleDelegate paints each list row from the palette's sample for that row. The window's list
 * and buttons call its TFormatPaletteEditor, then Refresh rebuilds the list, name and button
 * states from the palette. Ready_ is cleared during that rebuild, so the signals it causes are
 * ignored. A single window lives in a static unique_ptr, made by ShowFormatPaletteForm and dropped
 * by FreeFormatPaletteForm or when another palette is shown.
 */
#include "dialogs/qt/format_palette_form.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "platform/files.h"
#include "platform/qt/text_qt.h"
#include "foundation/font_manager.h"
#include "dialogs/qt/value_edit_binding.h"

namespace {

constexpr int32_t HelpFormatPalette = 10500;

// Red is taken from the lowest byte, green from the next and blue from the third, so 0x0000FF is
// red and 0xFF0000 is blue.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Rows are painted from Palette_.Sample(row) and not from the item text, so list rows must follow
// the palette's order. The palette must outlive the delegate.
class TSampleDelegate : public QStyledItemDelegate {
 public:
  TSampleDelegate(const TFormatPalette& palette, QObject* parent) : QStyledItemDelegate(parent), Palette_(palette) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    DrawPaletteSample(*p, Palette_.Sample(index.row()), option.rect, option.state & QStyle::State_Selected,
                      option.state & QStyle::State_HasFocus, option.palette.text().color(), option.palette.base().color());
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // A row is as wide as its sample's text plus margin, at least 50 pixels, and PaletteItemHeight
    // tall.
    return QSize(std::max(50, PaletteSampleWidth(Palette_.Sample(index.row()))), PaletteItemHeight);
  }

 private:
  const TFormatPalette& Palette_;
};

// A function-local static, so the single window is created only on demand and can be freed before
// the palette.
std::unique_ptr<TFormatPaletteForm>& TheForm() {
  static std::unique_ptr<TFormatPaletteForm> form;
  return form;
}

}  // namespace

QFont PaletteSampleFont(const TPaletteSample& sample) {
  QFont font = QApplication::font();
  if (!sample.FontName.empty()) font.setFamily(FromAnsi(sample.FontName));
  // HalfPoints 21 gives 10.5 pt.
  font.setPointSizeF(sample.HalfPoints / 2.0);
  font.setBold(sample.Bold);
  font.setItalic(sample.Italic);
  font.setUnderline(sample.Underline);
  font.setStrikeOut(sample.Strike);
  // Twips after each character, at the screen's 96 dots per inch.
  if (sample.Spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, sample.Spacing * 96.0 / 1440.0);
  // Whole as it is: a painter takes what a font leaves unset from the widget it paints on, and a
  // menu's font is not a list's.
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

int PaletteSampleWidth(const TPaletteSample& sample) {
  // The added 10 matches the left inset at which DrawPaletteSample starts the text.
  return QFontMetrics(PaletteSampleFont(sample)).horizontalAdvance(FromAnsi(sample.Name)) + 10;
}

void DrawPaletteSampleText(QPainter& p, const TPaletteSample& sample, const QRect& rect, int left, bool useOwnColor) {
  const QFont font = PaletteSampleFont(sample);
  const QFontMetrics metrics(font);
  // The line is as tall as the text and the room its offset takes above or below it; the line
  // is centred, and the text stands on the line's baseline as the document's painter sets it.
  const int offset = int(std::lround(sample.Offset * 96.0 / 72.0));
  const int lineHeight = metrics.ascent() + metrics.descent() + std::abs(offset);
  const int lineTop = rect.top() + (rect.height() - lineHeight) / 2;
  const int baseline = lineTop + std::max(offset, 0) + metrics.ascent();
  QFont drawn = font;
  int top = baseline - metrics.ascent();
  // Script 1 puts the smaller text's top ascent × 100 / 65 above the baseline, lifting it. Script
  // 2 puts its bottom descent × 100 / 65 below the baseline, dropping it. The offset is applied
  // after either.
  if (sample.Script == 1 || sample.Script == 2) {
    drawn.setPointSizeF(TFontManager::ScriptSize(sample.HalfPoints) / 2.0);
    const QFontMetrics small(drawn);
    top = sample.Script == 1 ? baseline - small.ascent() * 100 / 65
                             : baseline + small.descent() * 100 / 65 - small.ascent() - small.descent();
  }
  top -= offset;
  p.save();
  p.setFont(drawn);
  // Otherwise the caller's pen colour is used; in DrawPaletteSample that is the frame colour.
  if (useOwnColor && !sample.AutoColor) p.setPen(FromColorRef(sample.Color));
  // drawText takes a baseline point, so the top is converted back with the ascent of the font
  // actually drawn.
  p.drawText(QPoint(left, top + QFontMetrics(drawn).ascent()), FromAnsi(sample.Name));
  p.restore();
}

void DrawPaletteSample(QPainter& p, const TPaletteSample& sample, const QRect& rect, bool selected, bool focused,
                       const QColor& frame, const QColor& back) {
  p.save();
  p.fillRect(rect, back);
  p.fillRect(rect.adjusted(2, 2, -2, -2), back);
  p.setPen(frame);
  DrawPaletteSampleText(p, sample, rect, rect.left() + 10, true);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect.adjusted(1, 1, -2, -2));
  p.setPen(focused ? frame : back);
  p.drawRect(rect.adjusted(0, 0, -1, -1));
  if (selected) {
    // XOR with white inverts every pixel, so a selected row shows as the negative of its
    // unselected drawing.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(rect, Qt::white);
  }
  p.restore();
}

TFormatPaletteForm::TFormatPaletteForm(TFormatPalette& palette, QWidget* parent)
    : TQuillmarForm(parent), Editor_(palette), Shown_(palette.Count()) {
  setWindowTitle(QStringLiteral("Format Palette"));
  setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
  setModal(false);
  SetHelpTopic(HelpFormatPalette);
  setFixedSize(470, 360);
  auto* label = new QLabel(QStringLiteral("Available &Formats:"), this);
  label->setGeometry(8, 8, 200, 18);
  List_ = new QListWidget(this);
  List_->setGeometry(8, 28, 220, 230);
  List_->setItemDelegate(new TSampleDelegate(palette, List_));
  label->setBuddy(List_);
  const char* const captions[ButtonCount] = {
      "&Up", "&Down", "&Add New Format", "Format &Picker", "D&elete Selected Format", "&Load From Custom Palette...",
      "&Reset to Default", "&Save As Custom Palette...", "Close", "&Change Characteristics..."};
  // The captions must be in the order of the TButton enum, because each index names its button.
  for (int i = 0; i < ButtonCount; ++i) Buttons_[size_t(i)] = new QPushButton(QString::fromLatin1(captions[i]), this);
  Buttons_[bUp]->setGeometry(236, 28, 60, 24);
  Buttons_[bDown]->setGeometry(300, 28, 60, 24);
  int y = 60;
  // Six buttons are stacked 30 pixels apart, from Add at y 60 to Save at y 210.
  for (int b : {bAdd, bPicker, bDelete, bLoad, bReset, bSave}) {
    Buttons_[size_t(b)]->setGeometry(236, y, 226, 24);
    y += 30;
  }
  Buttons_[bClose]->setGeometry(386, 326, 76, 26);
  auto* group = new QGroupBox(QStringLiteral("Selected Format"), this);
  group->setGeometry(8, 262, 370, 92);
  auto* nameLabel = new QLabel(QStringLiteral("&Name:"), group);
  nameLabel->setGeometry(8, 22, 50, 18);
  Name_ = new QLineEdit(group);
  Name_->setGeometry(60, 20, 150, 22);
  nameLabel->setBuddy(Name_);
  auto* characteristics = new QLabel(QStringLiteral("Characteristics:"), group);
  characteristics->setGeometry(8, 48, 100, 18);
  Description_ = new QLabel(group);
  Description_->setGeometry(110, 48, 254, 36);
  Description_->setWordWrap(true);
  QFont bold = Description_->font();
  bold.setBold(true);
  Description_->setFont(bold);
  // Reparented into the group, so its geometry is in the group's coordinates.
  Buttons_[bChange]->setParent(group);
  Buttons_[bChange]->setGeometry(214, 19, 150, 24);

  connect(List_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Ready_ is false during construction and Refresh, so Refresh's own setCurrentRow does not
    // select back through the editor.
    if (!Ready_) return;
    Editor_.Select(row);
    Refresh();
  });
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] {
    // The view is rebuilt only when ChangeCharacteristics reports a change; the keyboard is taken
    // back either way.
    if (Editor_.ChangeCharacteristics()) Refresh();
    TakeKeyboardBack();
  });
  auto on = [this](int button, auto action) {
    connect(Buttons_[size_t(button)], &QPushButton::clicked, this, [this, action] {
      action();
      // Shown_ is updated before Refresh, so a format added by the action itself is not treated as
      // one added from outside.
      Shown_ = Editor_.Palette().Count();
      Refresh();
    });
  };
  on(bUp, [this] { Editor_.MoveUp(); });
  on(bDown, [this] { Editor_.MoveDown(); });
  on(bAdd, [this] {
    Editor_.AddNew();
    // Focus moves to the name edit so the new format can be named straight away.
    Name_->setFocus();
  });
  on(bDelete, [this] { Editor_.DeleteSelected(); });
  on(bLoad, [this] {
    Editor_.LoadFromCustom();
    TakeKeyboardBack();
  });
  on(bReset, [this] { Editor_.ResetToDefault(); });
  on(bSave, [this] {
    Editor_.SaveAsCustom(sysfiles::DocumentsFolder());
    TakeKeyboardBack();
  });
  on(bChange, [this] {
    Editor_.ChangeCharacteristics();
    TakeKeyboardBack();
  });
  connect(Buttons_[bPicker], &QPushButton::clicked, this, [this] {
    hide();
    // The window hides before the picker starts. A format the picker adds is selected on the next
    // Refresh through the Shown_ comparison.
    if (const auto& pick = FormatPaletteServices().StartFormatPicker) pick();
  });
  connect(Buttons_[bClose], &QPushButton::clicked, this, [this] { hide(); });
  connect(Name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!Ready_) return;
    // Renames on every keystroke. Only the viewport is repainted, because the delegate paints
    // names from the palette and not from the item text.
    Editor_.Rename(ToAnsi(text));
    List_->viewport()->update();
  });
  Refresh();
  CentreSmallDialog(*this);
}

TFormatPaletteForm::~TFormatPaletteForm() = default;

void TFormatPaletteForm::TakeKeyboardBack() {
  // The window system gives the keyboard to the main window when a dialog opened from this tool
  // window closes; the user was working in the palette.
  if (!isVisible()) return;
  raise();
  activateWindow();
}

void TFormatPaletteForm::Refresh() {
  Ready_ = false;
  TFormatPalette& palette = Editor_.Palette();
  // A format added from outside (the format picker) becomes the selected one.
  if (palette.Count() > Shown_) Editor_.Select(palette.Count() - 1);
  Shown_ = palette.Count();
  // The list is rebuilt only when the count changed; otherwise the texts are updated in place,
  // which keeps the scroll position.
  if (List_->count() != palette.Count()) {
    List_->clear();
    for (int32_t i = 0; i < palette.Count(); ++i) List_->addItem(FromAnsi(palette.Name(i)));
  } else {
    for (int32_t i = 0; i < palette.Count(); ++i) List_->item(i)->setText(FromAnsi(palette.Name(i)));
  }
  List_->setCurrentRow(Editor_.Selected());
  const bool has = Editor_.HasSelection();
  Name_->setEnabled(has);
  // Written only when different, so a refresh does not move the cursor of a name being typed.
  if (Name_->text() != FromAnsi(Editor_.SelectedName())) Name_->setText(FromAnsi(Editor_.SelectedName()));
  Description_->setText(FromAnsi(Editor_.SelectedDescription()));
  Buttons_[bChange]->setEnabled(has);
  Buttons_[bUp]->setEnabled(Editor_.CanMoveUp());
  Buttons_[bDown]->setEnabled(Editor_.CanMoveDown());
  Buttons_[bDelete]->setEnabled(Editor_.CanDelete());
  Buttons_[bSave]->setEnabled(Editor_.CanSave());
  List_->viewport()->update();
  Ready_ = true;
}

void ShowFormatPaletteForm(TFormatPalette& palette) {
  std::unique_ptr<TFormatPaletteForm>& form = TheForm();
  // A form built over another palette is destroyed and remade, because its editor and delegate
  // keep references to the old palette.
  if (form && &form->Editor().Palette() != &palette) form.reset();
  if (!form) form = std::make_unique<TFormatPaletteForm>(palette, QApplication::activeWindow());
  form->Refresh();
  form->show();
  form->raise();
  form->activateWindow();
}

void FreeFormatPaletteForm() { TheForm().reset(); }
