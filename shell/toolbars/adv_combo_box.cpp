#include "shell/toolbars/adv_combo_box.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "foundation/events.h"
#include "shell/commands/command_manager.h"

TAdvComboBox::TAdvComboBox(QWidget* parent) : QComboBox(parent) {
  // The owner decides what typed text means; the box neither adds it to its list nor reports it
  // twice (Enter reaches keyPressEvent from the line edit).
  setInsertPolicy(QComboBox::NoInsert);
  // The toolkit also reports an item as activated when the focus leaves a box whose text names
  // one, and when the wheel turns over it: only a choice made in the open list counts, and that
  // one arrives straight after the list closed.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (!std::exchange(ChoiceMayFollow_, false)) return;
    if (OnItemChosen && !IgnoreNextChange) OnItemChosen(index);
    ReportChange();
  });
  connect(this, qOverload<int>(&QComboBox::highlighted), this, [this](int index) {
    if (Hint_) Hint_->ItemHighlighted(index);
  });
}

TAdvComboBox::~TAdvComboBox() {
  if (Hint_) Hint_->Box_ = nullptr;
}

void TAdvComboBox::ReportChange() {
  if (IgnoreNextChange) {
    IgnoreNextChange = false;
    return;
  }
  if (OnChange) OnChange();
}

int TAdvComboBox::DropDownWidth() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
  int width = widest + ExtraWidth;
  if (count() > maxVisibleItems()) width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return std::max(width, this->width());
}

void TAdvComboBox::showPopup() {
  view()->setMinimumWidth(DropDownWidth());
  if (FireEvent)
    FireEvent(evToolbarComboBoxListDrop);
  else if (CommandServices().FireEvent)
    CommandServices().FireEvent(evToolbarComboBoxListDrop);
  DroppedDown_ = true;
  ChoiceMayFollow_ = false;
  QComboBox::showPopup();
  // The list also closes without hidePopup (a click outside it): its window tells.
  if (QWidget* popup = view()->window(); popup && popup != window() && popup != WatchedPopup_) {
    popup->installEventFilter(this);
    WatchedPopup_ = popup;
  }
  if (Hint_) Hint_->BoxDroppedDown();
}

void TAdvComboBox::hidePopup() {
  QComboBox::hidePopup();
  ListClosed();
}

void TAdvComboBox::ListClosed() {
  if (!DroppedDown_) return;
  DroppedDown_ = false;
  // A click or Enter on an item closes the list and then reports the item, in the same event;
  // a list closed by Escape or a click outside reports nothing, and the chance lapses.
  ChoiceMayFollow_ = true;
  QTimer::singleShot(0, this, [this] { ChoiceMayFollow_ = false; });
  if (Hint_) Hint_->BoxClosedUp();
  if (OnCloseUp) OnCloseUp();
}

bool TAdvComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WatchedPopup_ && event->type() == QEvent::Hide) ListClosed();
  return QComboBox::eventFilter(watched, event);
}

void TAdvComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  SelectTextSoon();
}

void TAdvComboBox::SelectTextSoon() {
  QLineEdit* edit = lineEdit();
  if (!edit) return;
  // Typing into a box that just took the focus replaces what it shows. After the click that
  // brought the focus, which would place the cursor and drop the selection.
  QTimer::singleShot(0, edit, [this, edit] {
    if (hasFocus() && !DroppedDown_) edit->selectAll();
  });
}

void TAdvComboBox::keyPressEvent(QKeyEvent* event) {
  const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
  if (arrow && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !DroppedDown_) {
    showPopup();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEditable() && !DroppedDown_) {
    ReportChange();
    return;
  }
  QComboBox::keyPressEvent(event);
}

TComboBoxHint::TComboBoxHint(TAdvComboBox& box, TPaintCallback paintCallback, int height, int width)
    : QWidget(&box, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Box_(&box),
      Paint_(std::move(paintCallback)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  resize(width, height);
  box.Hint_ = this;
}

TComboBoxHint::~TComboBoxHint() {
  if (Box_ && Box_->Hint_ == this) Box_->Hint_ = nullptr;
}

QPoint TComboBoxHint::Placement(const QRect& boxOnScreen, int dropDownWidth, int hintWidth, const QRect& screen) {
  int x = boxOnScreen.left() + dropDownWidth;
  if (x + hintWidth > screen.right() + 1) x = boxOnScreen.left() - hintWidth;
  return QPoint(x, boxOnScreen.top() + boxOnScreen.height());
}

void TComboBoxHint::BoxDroppedDown() {
  if (!Box_ || (Enabled && !Enabled())) return;
  // The samples stand on the colours text has in the desktop's scheme, light or dark.
  QPalette p = Box_->palette();
  p.setColor(QPalette::Window, Background ? Background() : p.color(QPalette::Base));
  p.setColor(QPalette::ToolTipText, p.color(QPalette::Text));
  setPalette(p);
  setAutoFillBackground(true);
  const QRect boxRect(Box_->mapToGlobal(QPoint(0, 0)), Box_->size());
  const QScreen* screen = Box_->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
  move(Placement(boxRect, Box_->DropDownWidth(), width(), area));
  LastIndex_ = -1;
  Open_ = true;
  ItemHighlighted(Box_->currentIndex());
}

void TComboBoxHint::BoxClosedUp() {
  Open_ = false;
  hide();
  LastIndex_ = -1;
}

void TComboBoxHint::ItemHighlighted(int index) {
  if (!Open_ || index == LastIndex_) return;
  LastIndex_ = index;
  // No item under the mouse, no sample: the hint waits out of sight.
  if (index < 0) {
    hide();
    return;
  }
  if (!isVisible()) {
    show();
    raise();
  }
  update();
}

void TComboBoxHint::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (Paint_ && LastIndex_ >= 0) Paint_(*this, canvas, LastIndex_);
}
