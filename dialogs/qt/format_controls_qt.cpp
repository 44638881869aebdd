/*
 * Converts between TCheckState and Qt's check states, and attaches the one-action "Set Undefined
 * State" context menu.
 */
#include "dialogs/qt/format_controls_qt.h"

#include <QCheckBox>
#include <QMenu>
#include <QSignalBlocker>

#include "platform/qt/text_qt.h"

// Signals are blocked, so showing a state never reaches the model. The box is tristate only when
// grey is allowed or being shown.
void ShowCheckState(QCheckBox* box, TCheckState state, bool greyAllowed) {
  const QSignalBlocker block(box);
  box->setTristate(greyAllowed || state == TCheckState::Grey);
  box->setCheckState(state == TCheckState::Grey      ? Qt::PartiallyChecked
                     : state == TCheckState::Checked ? Qt::Checked
                                                     : Qt::Unchecked);
}

// Any state other than checked or partially checked reads as Clear.
TCheckState CheckStateOf(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked: return TCheckState::Checked;
    case Qt::PartiallyChecked: return TCheckState::Grey;
    default: return TCheckState::Clear;
  }
}

void AttachUndefinedMenu(QWidget* control, std::function<void()> action) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is built anew on each request and runs Action if its one item is chosen.
  QObject::connect(control, &QWidget::customContextMenuRequested, control, [control, action](const QPoint& at) {
    QMenu menu(control);
    menu.addAction(QStringLiteral("Set &Undefined State"), action);
    menu.exec(control->mapToGlobal(at));
  });
}
