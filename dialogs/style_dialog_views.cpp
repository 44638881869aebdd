/*
 * Holds the one set of style-dialog view hooks, made on first use.
 */
#include "dialogs/style_dialog_views.h"

TStyleDialogViews& StyleDialogViews() {
  static TStyleDialogViews views;
  return views;
}
