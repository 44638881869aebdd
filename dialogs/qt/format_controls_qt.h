// What the formatting dialogs' views share: the three states of a check box, the "Set Undefined
// State" pop-up menu and the binding of a model's controls by number.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QComboBox>

#include "foundation/qt/dialog_controls_qt.h"
#include "dialogs/format_controls.h"
#include "dialogs/qt/value_edit_binding.h"

class QWidget;

void ShowCheckState(QCheckBox* box, TCheckState state, bool greyAllowed);
TCheckState CheckStateOf(const QCheckBox* box);

// Gives Control the pop-up menu "Set &Undefined State", which runs Action.
void AttachUndefinedMenu(QWidget* control, std::function<void()> action);

// The controls of a formatting dialog (font, paragraph) bound to its model by control number: the
// up-down edits, the drop-down lists and the three-state check boxes. Each hands the user's change
// to the model; Show writes the model's values into every one the model lets it set, so that an
// edit being typed in, or holding a text not yet valid, keeps the user's text. TModel has Edit,
// CanSetControl, ItemIndex, Check, GreyAllowed, SetEditText, SelectItem, SetCheck and SetUndefined
// over TControl.
template <class TModel, class TControl, int Count>
class TFormatControlBinding {
 public:
  explicit TFormatControlBinding(TModel& model) : Model_(model) {}
  TFormatControlBinding(const TFormatControlBinding&) = delete;
  TFormatControlBinding& operator=(const TFormatControlBinding&) = delete;

  TUpDownEdit* AddEdit(TControl c, QWidget* parent) {
    Edits_[size_t(c)] = std::make_unique<TValueEditBinding>(parent, [this, c](const std::string& text) {
      if (!Showing_) Model_.SetEditText(c, text);
    });
    return Edits_[size_t(c)]->UpDownEdit();
  }
  QComboBox* AddList(TControl c, QComboBox* list) {
    Lists_[size_t(c)] = list;
    QObject::connect(list, &QComboBox::activated, list, [this, c](int index) {
      if (!Showing_) Model_.SelectItem(c, index);
    });
    return list;
  }
  QCheckBox* AddCheck(TControl c, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    Checks_[size_t(c)] = box;
    QObject::connect(box, &QCheckBox::stateChanged, box, [this, c, box] {
      if (!Showing_) Model_.SetCheck(c, CheckStateOf(box));
    });
    return box;
  }
  // "Set Undefined State" on a control of the binding, or on another widget of the same value.
  void AttachUndefined(TControl c, QWidget* widget = nullptr) {
    if (!widget) widget = Widget(c);
    if (widget) AttachUndefinedMenu(widget, [this, c] { Model_.SetUndefined(c); });
  }

  TUpDownEdit* EditOf(TControl c) const { return Edits_[size_t(c)] ? Edits_[size_t(c)]->UpDownEdit() : nullptr; }
  QComboBox* ListOf(TControl c) const { return Lists_[size_t(c)]; }
  QCheckBox* CheckOf(TControl c) const { return Checks_[size_t(c)]; }
  // The control's widget, whichever kind it is; null for none.
  QWidget* Widget(TControl c) const {
    if (QWidget* w = EditOf(c)) return w;
    if (QWidget* w = ListOf(c)) return w;
    return CheckOf(c);
  }

  void Show() {
    const bool showing = Showing_;
    Showing_ = true;
    for (int i = 0; i < Count; ++i) {
      const TControl c = TControl(i);
      if (Edits_[size_t(i)] && Model_.CanSetControl(c)) Edits_[size_t(i)]->Show(Model_.Edit(c));
      if (QComboBox* list = Lists_[size_t(i)]) list->setCurrentIndex(Model_.ItemIndex(c));
      if (QCheckBox* box = Checks_[size_t(i)]) ShowCheckState(box, Model_.Check(c), Model_.GreyAllowed(c));
    }
    Showing_ = showing;
  }

 private:
  TModel& Model_;
  std::array<std::unique_ptr<TValueEditBinding>, Count> Edits_;
  std::array<QComboBox*, Count> Lists_{};
  std::array<QCheckBox*, Count> Checks_{};
  bool Showing_ = false;
};
