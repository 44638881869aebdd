/*
 * Serves the paragraph, font and tab dialog requests and installs their forms. Each entry takes
 * its record from the request and passes the record's fields to the dialog by reference, so an OK
 * leaves the edited values in the request. InstallFormatDialogViews also sets up access to the
 * paragraph-format clipboard, which is held by the global CommandManager. Every clipboard accessor
 * reads that global on each call, so it works whether or not a manager exists at that moment.
 */
#include "shell/dialog_adapters/paragraph_font_tab_dialogs.h"

#include <utility>

#include "foundation/services.h"
#include "document/document.h"
#include "document/value_not_set.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/font_format.h"
#include "dialogs/par_format.h"
#include "dialogs/qt/edit_tabs_form.h"
#include "dialogs/qt/font_format_form.h"
#include "dialogs/qt/par_format_form.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"

bool ShowParFormatRequest(TDialogRequest& r) {
  dlg::TParFormat& dialog = r.As<dlg::TParFormat>();
  // Without a document the dialog gets default page parameters instead of failing.
  const TPageParams page = r.Document ? r.Document->GetPageParams() : TPageParams{};
  // The format brush's copy edits only what the brush holds: every value may stay open.
  return ShowParagraphFormatDialog(dialog.Format, page, dialog.Brush, r.HelpContext);
}

bool ShowFontFormatRequest(TDialogRequest& r) {
  dlg::TFontFormat& dialog = r.As<dlg::TFontFormat>();
  return ShowFontFormatDialog(dialog.Format, dialog.Brush, r.HelpContext);
}

// The tabs dialog needs the document's tab manager, so without a document the entry returns false
// at once.
bool ShowEditTabsRequest(TDialogRequest& r) {
  if (!r.Document) return false;
  TFormatTabsParams& tabs = r.As<dlg::TEditTabs>().Tabs;
  TTabsDialogData data;
  data.DefaultTabInterval = tabs.DefaultTabInterval;
  // The dialog marks an unset tab table as -1 rather than ValueNotSet.
  data.TabTable = tabs.TabTable == ValueNotSet ? -1 : tabs.TabTable;
  if (!ShowTabsDialog(data, r.Document->GetTabManager(), r.As<dlg::TEditTabs>().SelectIndex, false)) return false;
  // The request's tab values change only on OK.
  tabs.DefaultTabInterval = data.DefaultTabInterval;
  tabs.TabTable = data.TabTable;
  return true;
}

void InstallFormatDialogViews(TDialogViews& views) {
  InstallDialogView(views, ParFormatDialogServices().Show, RunParFormatForm);
  InstallDialogView(views, FontFormatDialogServices().Show, RunFontFormatForm);
  InstallDialogView(views, EditTabsDialogServices().Show, RunEditTabsForm);
  InstallDialogView(views, EditTabsDialogServices().ShowTabPosition, RunTabPositionForm);
  // When clipboard access is already installed, the rest of this step is skipped, including the
  // Installed count.
  if (ParFormatClipboard().HasFormat) return;
  TParFormatClipboardAccess clipboard;
  // Each read goes through the CommandManager global. Without a manager there is no content, and
  // Get returns default attributes.
  clipboard.HasFormat = [] { return CommandManager && CommandManager->ParFormatClipboard.HasContent; };
  clipboard.Get = [] { return CommandManager ? CommandManager->ParFormatClipboard.ParFormat : TParFormatAttrs{}; };
  // With no manager the format is dropped.
  clipboard.Set = [](const TParFormatAttrs& format) {
    if (!CommandManager) return;
    TParFormatHolder& holder = CommandManager->ParFormatClipboard;
    holder.ParFormat = format;
    // The style and the tab table are the document's own numbers: they do not travel.
    holder.ParFormat[paStyle] = ValueNotSet;
    holder.ParFormat[paTabTable] = ValueNotSet;
    // The tab table was cleared just above, so the holder has no tabs of its own to offer.
    holder.HasTabs = false;
    holder.HasContent = true;
  };
  // The access joins the views' override group, and the count of installed views goes up by one.
  views.Group.Add(ParFormatClipboard(), std::move(clipboard));
  ++views.Installed;
}
