/*
 * Builds the small font-scaling dialog around a TScaleFontModel. One edit is bound to the model's
 * value, and typed text reaches the model through Type. ShowScaleFontForm runs the form over the
 * active window and returns what RunSmallDialog returns.
 */
#include "dialogs/qt/scale_font_form.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/format_controls.h"

TScaleFontForm::TScaleFontForm(TScaleFontModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Proportional Font Scaling"));
  SetHelpTopic(HelpScaleFont);
  // The title bar holds the whole title beside the window manager's buttons.
  constexpr int TitleBarButtonsRoom = 3 * 32 + 24;
  // Example: a title 180 pixels wide needs 180 + 120 = 300 pixels, so the width becomes 300; a
  // shorter title keeps the 250-pixel floor.
  const int titleWidth = QFontMetrics(QApplication::font()).horizontalAdvance(windowTitle()) + TitleBarButtonsRoom;
  setFixedSize(std::max(250, titleWidth), 90);
  auto* label = new QLabel(QStringLiteral("&Scale By"), this);
  label->setGeometry(12, 15, 80, 18);
  Edit_ = new QLineEdit(this);
  Edit_->setGeometry(96, 12, 80, 22);
  label->setBuddy(Edit_);
  // The form owns the binding, so it is destroyed with the form.
  Binding_ = std::make_unique<TValueEditBinding>(Edit_, Model_.Edit(), [this](const std::string& text) { Model_.Type(text); });
  CentreSmallDialog(*this);
}

TScaleFontForm::~TScaleFontForm() = default;

// Control 0 is the value edit; any other number gives no widget.
QWidget* TScaleFontForm::ControlWidget(int control) const { return control == 0 ? Edit_ : nullptr; }

bool ShowScaleFontForm(TScaleFontModel& model) {
  TScaleFontForm form(model, QApplication::activeWindow());
  return RunSmallDialog(form);
}
