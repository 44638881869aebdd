// The windows of the style dialogs. Each hook gets the dialog's model, lets the user work on it
// and returns true for OK; the shell puts the Qt views (dialogs/qt/style_dialog_forms.h) there
// at start-up and tests put scripts in their place with TScopedOverride.
#pragma once
#include <functional>

class TApplyTemplateModel;
class TEditStyleModel;
class TImportStylesModel;
class TStyleListModel;

// How the style-list window closed: OK, Apply (the selected style is applied too) or Cancel.
enum class TStyleListClose { Ok, Apply, Cancel };

struct TStyleDialogViews {
  std::function<TStyleListClose(TStyleListModel&)> StyleList;
  std::function<bool(TEditStyleModel&)> EditStyle;
  std::function<bool(TImportStylesModel&)> ImportStyles;
  std::function<bool(TApplyTemplateModel&)> ApplyTemplate;
};
TStyleDialogViews& StyleDialogViews();
