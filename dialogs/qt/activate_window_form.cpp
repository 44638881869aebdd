/*
 * Lists window captions, each shortened with FitPathToWidth to the list's width less 24 pixels as
 * measured in the list's font, with the given row made current. The row that is current when the
 * dialog closes is handed back, and a double-click acts as the dialog's buttons do for the list.
 */
#include "dialogs/qt/activate_window_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>

#include "platform/qt/text_qt.h"
#include "foundation/file_utils.h"
#include "dialogs/activate_window.h"
#include "dialogs/qt/value_edit_binding.h"

TActivateWindowForm::TActivateWindowForm(const std::vector<std::string>& captions, int selected, QWidget* parent)
    : TStandardDialogForm(parent) {
  setWindowTitle(QStringLiteral("Activate Window"));
  SetHelpTopic(HelpActivateWindow);
  setFixedSize(360, 250);
  List_ = new QListWidget(this);
  List_->setGeometry(8, 8, 344, 200);
  const QFontMetrics metrics(List_->font());
  // 344 - 24 leaves 320 pixels for each shown caption.
  const int width = List_->width() - 24;
  for (const std::string& caption : captions) {
    const std::string shown = FitPathToWidth(caption, true, width, [&](const std::string& s) {
      return metrics.horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    });
    List_->addItem(QString::fromUtf8(shown.data(), qsizetype(shown.size())));
  }
  List_->setCurrentRow(selected);
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(List_); });
  CentreOnScreen(*this);
}

int TActivateWindowForm::Selected() const { return List_->currentRow(); }

bool ShowActivateWindowForm(const std::vector<std::string>& captions, int& selected) {
  TActivateWindowForm form(captions, selected, QApplication::activeWindow());
  const bool ok = RunModalForm(form);
  // Selected is written back whether or not the dialog ended with OK; it is -1 when no row is
  // current.
  selected = form.Selected();
  return ok;
}
