// The Qt windows of the style dialogs: the document style list, Edit Style, Import Styles and
// Apply Template, each a thin view over its model.
#pragma once
#include <cstdint>

#include <QLineEdit>

#include "dialogs/style_dialog_views.h"

// Fills the empty hooks of StyleDialogViews() with the forms below; a hook already set (a test's
// script) is kept.
void InstallStyleDialogForms();

// The hot-key control of a style: one key with Ctrl, Alt or Shift+Ctrl/Alt, in the shortcut word
// styles store (virtual key in the low byte, scShift, scCtrl and scAlt). A key alone or with Shift
// alone is not taken; Backspace or Delete alone clears the control.
class THotKeyEdit : public QLineEdit {
 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);
  uint16_t Key() const { return Key_; }
  void SetKey(uint16_t key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  uint16_t Key_ = 0;
};

TStyleListClose ShowStyleListForm(TStyleListModel& model);
bool ShowEditStyleForm(TEditStyleModel& model);
bool ShowImportStylesForm(TImportStylesModel& model);
bool ShowApplyTemplateForm(TApplyTemplateModel& model);
