/*
 * Shows the model's style sources in a list with a preview check box: moving to another row
 * selects it in the model at once, and the check box switches the model's preview. The window
 * reopens where it was last closed, a place kept in a static point for the program's run, and is
 * centred the first time.
 */
#include "dialogs/qt/apply_template_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>

#include "platform/qt/text_qt.h"
#include "dialogs/apply_template.h"
#include "dialogs/qt/style_form_parts.h"

namespace {

QPoint& ApplyTemplatePlace() {
  // (-1, -1) means no place kept yet, so a negative x makes the form centre itself.
  static QPoint place(-1, -1);  // remembered while the program runs
  return place;
}

class TApplyTemplateForm : public TStandardDialogForm {
 public:
  TApplyTemplateForm(TApplyTemplateModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
    setObjectName(QStringLiteral("ApplyTemplateForm"));
    setWindowTitle(QStringLiteral("Apply Document Template"));
    setFixedSize(330, 300);
    auto* intro = styleforms::Label("Please choose from the list below\nthe Document or Template\nwhose Styles and Page Settings\n"
                        "you wish to apply to the active document.\nThen click OK to apply them.",
                        this, 8, 8, 314, 80);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    List_ = new QListWidget(this);
    styleforms::Label("&Documents && Templates:", this, 8, 94, 250, 16)->setBuddy(List_);
    List_->setGeometry(8, 112, 314, 120);
    Preview_ = new QCheckBox(QStringLiteral("Enable &Preview"), this);
    Preview_->setGeometry(8, 238, 200, 20);
    for (const TStyleSourceEntry& e : Model_.Entries()) List_->addItem(FromAnsi(e.Caption));
    List_->setCurrentRow(Model_.Selected());
    Preview_->setChecked(Model_.Preview());
    connect(List_, &QListWidget::currentRowChanged, this, [this](int row) {
      // Row -1 (no current row) and the row the model already has are both ignored.
      if (row >= 0 && row != Model_.Selected()) Model_.Select(row);
    });
    connect(List_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      // A click on the entry already chosen applies it when the preview has not yet.
      if (List_->row(item) == Model_.Selected() && Model_.Preview() && !Model_.Applied()) Model_.Select(Model_.Selected());
    });
    connect(Preview_, &QCheckBox::toggled, this, [this](bool on) { Model_.SetPreview(on); });
    // A double-click acts as the dialog's buttons do for the list.
    connect(List_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(List_); });
    if (ApplyTemplatePlace().x() >= 0) move(ApplyTemplatePlace());
    else styleforms::CentreOnScreen(*this);
  }
  // The place is kept on every close, OK or Cancel alike.
  ~TApplyTemplateForm() override { ApplyTemplatePlace() = pos(); }

 private:
  TApplyTemplateModel& Model_;
  QListWidget* List_;
  QCheckBox* Preview_;
};

}  // namespace

bool ShowApplyTemplateForm(TApplyTemplateModel& model) {
  TApplyTemplateForm form(model, QApplication::activeWindow());
  // True only when exec ends with TModalResult::Ok.
  return form.exec() == int(TModalResult::Ok);
}

