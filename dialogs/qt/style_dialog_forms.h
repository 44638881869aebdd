// The style dialogs' windows as the program shows them; the shell puts them into
// StyleDialogViews() at start-up.
#pragma once
#include "dialogs/qt/apply_template_form.h"
#include "dialogs/qt/edit_style_form.h"
#include "dialogs/qt/import_styles_form.h"
#include "dialogs/qt/style_list_form.h"
#include "dialogs/style_dialog_views.h"
