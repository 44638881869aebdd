#include "dialogs/qt/format_controls_qt.h"

#include <QCheckBox>
#include <QMenu>
#include <QSignalBlocker>

#include "platform/qt/text_qt.h"

TBoundEdit::TBoundEdit(QWidget* parent, std::function<void(const std::string&)> onUser)
    : Edit_(new TUpDownEdit(parent)), OnUser_(std::move(onUser)) {
  Edit_->Model().RangeCheck = false;
  // In a layout the edit keeps room for its text; its up-down button stands at its right.
  Edit_->setFixedSize(90, 22);
  Edit_->Model().OnValueChanged = [this] {
    if (!Syncing_ && OnUser_) OnUser_(ToAnsi(Edit_->text()));
  };
}

void TBoundEdit::Show(const TFormatEdit& model) {
  Syncing_ = true;
  TUpDownValue& own = Edit_->Model();
  const TUpDownValue& m = model.Edit;
  own.Min = m.Min;
  own.Max = m.Max;
  own.Increment = m.Increment;
  own.EditedObjectName = m.EditedObjectName;
  if (own.NrOfDigitsAfterSeparator() != m.NrOfDigitsAfterSeparator()) own.SetNrOfDigitsAfterSeparator(m.NrOfDigitsAfterSeparator());
  if (own.TailString() != m.TailString()) own.SetTailString(m.TailString());
  if (own.Text() != m.Text() || ToAnsi(Edit_->text()) != m.Text()) {
    own.Change(m.Text());
    const QSignalBlocker block(Edit_);
    Edit_->setText(FromAnsi(m.Text()));
  }
  Syncing_ = false;
}

void ShowCheckState(QCheckBox* box, TCheckState state, bool greyAllowed) {
  const QSignalBlocker block(box);
  box->setTristate(greyAllowed || state == TCheckState::Grey);
  box->setCheckState(state == TCheckState::Grey      ? Qt::PartiallyChecked
                     : state == TCheckState::Checked ? Qt::Checked
                                                     : Qt::Unchecked);
}

TCheckState CheckStateOf(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked: return TCheckState::Checked;
    case Qt::PartiallyChecked: return TCheckState::Grey;
    default: return TCheckState::Clear;
  }
}

void AttachUndefinedMenu(QWidget* control, std::function<void()> action) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(control, &QWidget::customContextMenuRequested, control, [control, action](const QPoint& at) {
    QMenu menu(control);
    menu.addAction(QStringLiteral("Set &Undefined State"), action);
    menu.exec(control->mapToGlobal(at));
  });
}
