/*
 * Pairs Qt widgets with the dialog control models. TValidationEdit shows the model's text and
 * sends each user edit to the model. TUpDownEdit adds two arrow buttons beside the edit in the
 * same parent, keeps them on the edit's geometry, enabled state and visibility, and hands stepping
 * keys to the model. TScrollBar95 reports thumb moves and releases through optional callbacks.
 */
#include "foundation/qt/dialog_controls_qt.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/key_input.h"
#include "platform/qt/text_qt.h"
#include "foundation/qt/window_utils.h"

TValidationEdit::TValidationEdit(QWidget* parent) : TValidationEdit(std::make_unique<TValidationValue>(), parent) {}

TValidationEdit::TValidationEdit(std::unique_ptr<TValidationValue> model, QWidget* parent)
    : QLineEdit(parent), Model_(std::move(model)) {
  resize(70, 21);
  Model_->TextChanged = [this](const std::string& t) { ShowModelText(t); };
  Model_->TakeFocus = [this] {
    if (isEnabled() && isVisible()) FocusWithTextSelected(*this);
  };
  ShowModelText(Model_->Text());
  connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { Model_->Change(ToAnsi(t)); });
}

void TValidationEdit::ShowModelText(const std::string& text) {
  // Blocked so that showing model text emits no signals; textEdited, which feeds the model, fires
  // only on user edits anyway, so a shown value is not sent back to the model.
  const QSignalBlocker block(this);
  setText(FromAnsi(text));
}

TUpDownEdit::TUpDownEdit(QWidget* parent) : TValidationEdit(std::make_unique<TUpDownValue>(), parent) {
  // Owned by the edit's parent so the arrows can sit outside the edit's own rectangle; an edit
  // without a parent hosts them itself.
  UpDown_ = new QWidget(parent ? parent : this);
  auto* column = new QVBoxLayout(UpDown_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (bool up : {true, false}) {
    auto* arrow = new QToolButton(UpDown_);
    arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(arrow);
    connect(arrow, &QToolButton::clicked, this, [this, up] { Model().Step(up ? Model().Increment : -Model().Increment); });
  }
  PlaceUpDown();
}

void TUpDownEdit::PlaceUpDown() {
  if (!UpDown_) return;
  // One pixel right of the edit, as tall as it, and three quarters of its height wide but at least
  // 12: height 21 gives 15, height 12 gives 12.
  UpDown_->setGeometry(x() + width() + 1, y(), std::max(12, height() * 3 / 4), height());
}

void TUpDownEdit::setVisible(bool visible) {
  TValidationEdit::setVisible(visible);
  // Arrows inside the edit follow it on their own; a sibling has to be told.
  if (UpDown_ && UpDown_->parentWidget() != this) UpDown_->setVisible(visible);
}

void TUpDownEdit::keyPressEvent(QKeyEvent* e) {
  uint16_t key = 0;
  switch (e->key()) {
    case Qt::Key_PageUp: key = vk::Prior; break;
    case Qt::Key_PageDown: key = vk::Next; break;
    case Qt::Key_Up: key = vk::Up; break;
    case Qt::Key_Down: key = vk::Down; break;
    default: break;
  }
  // Other keys, and stepping keys the model leaves unhandled, get the line edit's own handling.
  if (key && Model().HandleKey(key)) return;
  TValidationEdit::keyPressEvent(e);
}

void TUpDownEdit::moveEvent(QMoveEvent* e) {
  TValidationEdit::moveEvent(e);
  PlaceUpDown();
}

void TUpDownEdit::resizeEvent(QResizeEvent* e) {
  TValidationEdit::resizeEvent(e);
  PlaceUpDown();
}

void TUpDownEdit::changeEvent(QEvent* e) {
  TValidationEdit::changeEvent(e);
  if (e->type() == QEvent::EnabledChange && UpDown_) UpDown_->setEnabled(isEnabled());
}

void TUpDownEdit::showEvent(QShowEvent* e) {
  TValidationEdit::showEvent(e);
  PlaceUpDown();
  if (UpDown_) UpDown_->show();
}

void TUpDownEdit::hideEvent(QHideEvent* e) {
  TValidationEdit::hideEvent(e);
  if (UpDown_) UpDown_->hide();
}

TScrollBar95::TScrollBar95(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  setPageStep(18);
  setTracking(true);
  connect(this, &QAbstractSlider::sliderMoved, this, [this](int p) {
    if (OnTrackBarDragEvent) OnTrackBarDragEvent(p);
  });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] {
    if (OnCancelMode) OnCancelMode();
  });
}
