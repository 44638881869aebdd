#include "dialogs/qt/value_edit_binding.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/key_input.h"
#include "platform/qt/text_qt.h"
#include "foundation/qt/base_forms.h"
#include "foundation/qt/window_utils.h"

TValueEditBinding::TValueEditBinding(QLineEdit* edit, TValidationValue& value, TTyped typed)
    : Edit_(edit), Value_(value), Typed_(std::move(typed)) {
  value.TextChanged = [this](const std::string& text) {
    Writing_ = true;
    if (Edit_->text() != FromAnsi(text)) Edit_->setText(FromAnsi(text));
    Writing_ = false;
  };
  value.TakeFocus = [this] { FocusWithTextSelected(*Edit_); };
  Edit_->setText(FromAnsi(value.Text()));
  QObject::connect(Edit_, &QLineEdit::textChanged, Edit_, [this](const QString& text) {
    if (!Writing_ && Typed_) Typed_(ToAnsi(text));
  });
}

TValueEditBinding::TValueEditBinding(QWidget* parent, TTyped typed)
    : Edit_(new TUpDownEdit(parent)),
      UpDown_(static_cast<TUpDownEdit*>(Edit_)),
      Value_(UpDown_->Model()),
      Typed_(std::move(typed)) {
  // The model checks the range on OK; the edit shows whatever it is given.
  Value_.RangeCheck = false;
  // In a layout the edit keeps room for its text; its up-down button stands at its right.
  UpDown_->setFixedSize(90, 22);
  // The edit's own value hears of typed and stepped texts alike.
  Value_.OnValueChanged = [this] {
    if (!Writing_ && Typed_) Typed_(ToAnsi(Edit_->text()));
  };
}

void TValueEditBinding::Show(const TUpDownValue& m) {
  if (!UpDown_) return;
  Writing_ = true;
  TUpDownValue& own = UpDown_->Model();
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
  Writing_ = false;
}

namespace {

// The edit's stepping keys, for an edit that is no up-down edit of its own.
class TStepKeys : public QObject {
 public:
  TStepKeys(QLineEdit* edit, QWidget* arrows, std::function<bool(uint16_t)> step)
      : QObject(edit), Edit_(edit), Arrows_(arrows), Step_(std::move(step)) {
    edit->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The arrows follow the edit's enabled state.
    if (event->type() == QEvent::EnabledChange) Arrows_->setEnabled(Edit_->isEnabled());
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    uint16_t key = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_PageUp: key = vk::Prior; break;
      case Qt::Key_PageDown: key = vk::Next; break;
      case Qt::Key_Up: key = vk::Up; break;
      case Qt::Key_Down: key = vk::Down; break;
      default: return QObject::eventFilter(watched, event);
    }
    return Step_(key);
  }

 private:
  QLineEdit* Edit_;
  QWidget* Arrows_;
  std::function<bool(uint16_t)> Step_;
};

}  // namespace

QWidget* TValueEditBinding::AddUpDown(TUpDownValue& value) {
  // The model shows the stepped text; the dialog hears of it as of a typed one.
  auto handOn = [this] {
    if (Typed_) Typed_(ToAnsi(Edit_->text()));
  };
  QWidget* parent = Edit_->parentWidget() ? Edit_->parentWidget() : Edit_;
  auto* arrows = new QWidget(parent);
  auto* column = new QVBoxLayout(arrows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (bool up : {true, false}) {
    auto* arrow = new QToolButton(arrows);
    arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(arrow);
    QObject::connect(arrow, &QToolButton::clicked, Edit_, [&value, up, handOn] {
      value.Step(up ? value.Increment : -value.Increment);
      handOn();
    });
  }
  const QRect r = Edit_->geometry();
  arrows->setGeometry(r.right() + 2, r.top(), std::max(12, r.height() * 3 / 4), r.height());
  arrows->setEnabled(Edit_->isEnabled());
  new TStepKeys(Edit_, arrows, [&value, handOn](uint16_t key) {
    if (!value.HandleKey(key)) return false;
    handOn();
    return true;
  });
  return arrows;
}

// The model outlives the form: it must not call back into the form's edits.
TValueEditBinding::~TValueEditBinding() {
  // The edit made here goes with its own value.
  if (UpDown_) return;
  Value_.TextChanged = nullptr;
  Value_.TakeFocus = nullptr;
}

void CentreSmallDialog(QWidget& form) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
  }
}

bool RunSmallDialog(TQuillmarForm& form) { return form.exec() == int(TModalResult::Ok); }
