/*
 * Builds the fixed-size Edit Style dialog over a TEditStyleModel and provides the hot-key edit it
 * uses. Each user change goes into the model first. Refresh then rebuilds both style drop-downs
 * and the description from the model, so the view is redrawn from the model after every step. The
 * Based on and Next drop-downs keep a copy of the choices they list, so an activated row can be
 * turned back into a style number. The hot-key control turns key presses into the shortcut word
 * that styles store.
 */
#include "dialogs/qt/edit_style_form.h"

#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>

#include "platform/key_input.h"
#include "platform/qt/key_map_qt.h"
#include "platform/qt/text_qt.h"
#include "foundation/text_utils.h"
#include "dialogs/edit_style.h"
#include "dialogs/qt/style_form_parts.h"

namespace {

constexpr int32_t HelpEditStyle = 13000;

class TEditStyleForm : public TStandardDialogForm {
 public:
  // Refresh runs before any connection is made, and only user-driven signals (textEdited,
  // activated, editingFinished, clicked) are connected. Filling the controls from code therefore
  // writes nothing back into the model.
  TEditStyleForm(TEditStyleModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
    setObjectName(QStringLiteral("EditStyleForm"));
    setWindowTitle(QStringLiteral("Edit Style"));
    SetHelpTopic(HelpEditStyle);
    setFixedSize(324, 373);
    // Each label's buddy is the control created inside the same statement, so the label's &
    // mnemonic moves focus to that control.
    styleforms::Label("&Name:", this, 8, 8, 150, 16)->setBuddy(Name_ = new QLineEdit(this));
    Name_->setGeometry(8, 26, 308, 22);
    Name_->setMaxLength(300);
    styleforms::Label("&Based on Style:", this, 8, 54, 150, 16)->setBuddy(Base_ = new QComboBox(this));
    Base_->setGeometry(8, 72, 308, 24);
    styleforms::Label("N&ext Paragraph Style:", this, 8, 102, 150, 16)->setBuddy(Next_ = new QComboBox(this));
    Next_->setGeometry(8, 120, 308, 24);
    styleforms::Label("&Hot Key:", this, 8, 150, 150, 16)->setBuddy(HotKey_ = new THotKeyEdit(this));
    HotKey_->setGeometry(8, 168, 308, 22);
    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    format->setGeometry(8, 196, 308, 52);
    Font_ = styleforms::Button("&Font...", format, 8, 20);
    Par_ = styleforms::Button("&Paragraph...", format, 108, 20);
    Tabs_ = styleforms::Button("&Tabs...", format, 208, 20);
    auto* description = new QGroupBox(QStringLiteral("Description"), this);
    description->setGeometry(8, 254, 308, 78);
    Description_ = styleforms::Label("", description, 8, 18, 292, 56);
    Description_->setWordWrap(true);
    Description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Name_->setEnabled(Model_.NameEnabled());
    Base_->setEnabled(Model_.BaseEnabled());
    Name_->setText(FromAnsi(Model_.Style().DisplayName));
    HotKey_->SetKey(Model_.HotKey());
    Refresh();

    connect(Name_, &QLineEdit::textEdited, this, [this](const QString& text) {
      Model_.SetName(ToAnsi(text));
      Refresh();
    });
    connect(Base_, &QComboBox::activated, this, [this](int row) {
      // The row is checked against the stored choices because it can be -1 or the list can be
      // empty. An out-of-range row still refreshes, which puts the box back on the model's
      // selection.
      if (row >= 0 && row < int(Bases_.size())) Model_.ChooseBase(Bases_[size_t(row)].Style);
      Refresh();
    });
    connect(Next_, &QComboBox::activated, this, [this](int row) {
      if (row >= 0 && row < int(Nexts_.size())) Model_.ChooseNext(Nexts_[size_t(row)].Style);
      Refresh();
    });
    // The hot key reaches the model only when the edit reports that editing has finished, not on
    // every key press.
    connect(HotKey_, &QLineEdit::editingFinished, this, [this] {
      Model_.SetHotKey(HotKey_->Key());
      Refresh();
    });
    connect(Font_, &QPushButton::clicked, this, [this] {
      Model_.EditFont();
      Refresh();
    });
    connect(Par_, &QPushButton::clicked, this, [this] {
      Model_.EditParagraph();
      Refresh();
    });
    connect(Tabs_, &QPushButton::clicked, this, [this] {
      Model_.EditTabs();
      Refresh();
    });
    styleforms::CentreOnScreen(*this);
  }


 protected:
  // The key is copied in here so that the key shown when the dialog is confirmed is the one
  // validated, even if editingFinished has not delivered it.
  TDlgError Validate() override {
    Model_.SetHotKey(HotKey_->Key());
    return Model_.Validate();
  }
  // Only the Name and HotKey control ids map to a widget; every other id gives nullptr.
  QWidget* ControlWidget(int control) const override {
    switch (TEditStyleControl(control)) {
      case TEditStyleControl::Name: return Name_;
      case TEditStyleControl::HotKey: return HotKey_;
      default: return nullptr;
    }
  }
  // The model is told about the layout change first, and then the control is cleared to 0 and
  // shows "None". The event then continues to the base form.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyboardLayoutChange) {
      Model_.KeyboardLayoutChanged();
      HotKey_->SetKey(0);
    }
    return TStandardDialogForm::event(e);
  }

 private:
  // Fill replaces Store with Items and lists their texts. The current row is the last choice whose
  // Style equals Selected, or -1 (no current item) when none matches. Example: with styles 4, 7
  // and 9 and Selected 7, row 1 becomes current.
  void Fill(QComboBox& box, std::vector<TEditStyleModel::TChoice>& store, std::vector<TEditStyleModel::TChoice> items,
            int32_t selected) {
    store = std::move(items);
    box.clear();
    int row = -1;
    for (size_t i = 0; i < store.size(); ++i) {
      box.addItem(FromAnsi(store[i].Text));
      if (store[i].Style == selected) row = int(i);
    }
    box.setCurrentIndex(row);
  }
  // Both lists are rebuilt from fresh choices on each call, not only the list that changed.
  void Refresh() {
    Fill(*Base_, Bases_, Model_.BaseChoices(), Model_.Style().BasedOn);
    Fill(*Next_, Nexts_, Model_.NextChoices(), Model_.Style().NextStyle);
    Description_->setText(FromAnsi(Model_.Description()));
  }

  TEditStyleModel& Model_;
  QLineEdit* Name_;
  QComboBox* Base_;
  QComboBox* Next_;
  THotKeyEdit* HotKey_;
  QPushButton *Font_, *Par_, *Tabs_;
  QLabel* Description_;
  std::vector<TEditStyleModel::TChoice> Bases_, Nexts_;
};

}  // namespace

// Read-only: only the keys pressed in it change it, never typed or pasted text.
THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

// Zero means no key and shows "None"; any other word is shown as ShortCutToDisplayText gives it.
void THotKeyEdit::SetKey(uint16_t key) {
  Key_ = key;
  setText(key ? FromAnsi(ShortCutToDisplayText(key)) : QStringLiteral("None"));
}

// Tab, Backtab, Escape, Return and Enter are marked ignored and handed to QLineEdit's own handling
// instead of being taken as a hot key. Every other key is accepted here.
void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const TKeyInput key = KeyInputFromEvent(*event);
  const int qtKey = event->key();
  if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab || qtKey == Qt::Key_Escape || qtKey == Qt::Key_Return ||
      qtKey == Qt::Key_Enter) {
    event->ignore();
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  // Only the Shift, Ctrl and Alt bits of key.Shift are kept.
  const uint8_t shift = key.Shift & (ksShift | ksCtrl | ksAlt);
  // Backspace or Delete with no modifier clears the key. With Ctrl or Alt held, they can become a
  // hot key like any other key.
  if ((qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete) && shift == 0) {
    SetKey(0);
    return;
  }
  // A lone modifier press, or an event with no virtual key, leaves the current key unchanged.
  if (key.VirtualKey == 0 || key.VirtualKey == vk::Shift || key.VirtualKey == vk::Control || key.VirtualKey == vk::Menu)
    return;
  if ((shift & (ksCtrl | ksAlt)) == 0) return;  // a key alone or with Shift alone is typing, not a hot key
  // The word is the virtual key in the low byte, ORed with one flag for each held modifier.
  // Example: Ctrl+Shift+F gives F's virtual key | scShift | scCtrl.
  uint16_t word = key.VirtualKey;
  if (shift & ksShift) word |= scShift;
  if (shift & ksCtrl) word |= scCtrl;
  if (shift & ksAlt) word |= scAlt;
  SetKey(word);
}

// The form lives on the stack, with the active window as its parent, and the result is true only
// for the Ok result. Edits reach the model while the dialog runs, so the model holds them whatever
// the result.
bool ShowEditStyleForm(TEditStyleModel& model) {
  TEditStyleForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

