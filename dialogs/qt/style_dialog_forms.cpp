/*
 * Fills each style-dialog view slot with its Qt form and leaves unchanged any slot the caller has
 * already set.
 */
#include "dialogs/qt/style_dialog_forms.h"

void InstallStyleDialogForms() {
  TStyleDialogViews& views = StyleDialogViews();
  if (!views.StyleList) views.StyleList = ShowStyleListForm;
  if (!views.EditStyle) views.EditStyle = ShowEditStyleForm;
  if (!views.ImportStyles) views.ImportStyles = ShowImportStylesForm;
  if (!views.ApplyTemplate) views.ApplyTemplate = ShowApplyTemplateForm;
}

