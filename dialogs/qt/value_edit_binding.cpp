#include "dialogs/qt/value_edit_binding.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/text_qt.h"
#include "foundation/qt/base_forms.h"

TValueEditBinding::TValueEditBinding(QLineEdit* edit, TValidationValue& value,
                                     std::function<void(const std::string&)> typed)
    : Edit_(edit), Value_(value) {
  value.TextChanged = [this](const std::string& text) {
    Writing_ = true;
    if (Edit_->text() != FromAnsi(text)) Edit_->setText(FromAnsi(text));
    Writing_ = false;
  };
  value.TakeFocus = [this] { Edit_->setFocus(); };
  Edit_->setText(FromAnsi(value.Text()));
  QObject::connect(Edit_, &QLineEdit::textChanged, Edit_, [this, typed = std::move(typed)](const QString& text) {
    if (!Writing_) typed(ToAnsi(text));
  });
}

// The model outlives the form: it must not call back into the form's edits.
TValueEditBinding::~TValueEditBinding() {
  Value_.TextChanged = nullptr;
  Value_.TakeFocus = nullptr;
}

void CentreOnScreen(QWidget& form) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
  }
}

bool RunModalForm(TQuillmarForm& form) { return form.exec() == int(TModalResult::Ok); }
