// The style dialogs' windows as the program shows them.
#pragma once
#include "dialogs/qt/apply_template_form.h"
#include "dialogs/qt/edit_style_form.h"
#include "dialogs/qt/import_styles_form.h"
#include "dialogs/qt/style_list_form.h"
#include "dialogs/style_dialog_views.h"

// Fills the empty hooks of StyleDialogViews() with the forms; a hook already set (a test's
// script) is kept.
void InstallStyleDialogForms();
