/*
 * Serves the paragraph, font and tab dialog requests by turning each TDialogRequest into its
 * dialog call and copying the results back. InstallFormatDialogViews puts the Qt forms and a
 * paragraph-format clipboard into one override group, and RemoveFormatDialogViews restores what
 * those overrides replaced.
 */
#include "shell/format_dialog_steps.h"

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
#include "shell/command_manager.h"

namespace {
// The format brush's copies edit only what the brush holds: every value may stay open.
constexpr int32_t BrushParHelp = 10100, BrushFontHelp = 9100;

// A function-local static, created on first use and shared by install and remove.
TOverrideGroup& Installed() {
  static TOverrideGroup group;
  return group;
}
}  // namespace

bool ShowParFormatRequest(TDialogRequest& r) {
  // Without a document the dialog gets default page parameters.
  const TPageParams page = r.Document ? r.Document->GetPageParams() : TPageParams{};
  // The help context doubles as the brush flag: only BrushParHelp opens the dialog in brush mode.
  return ShowParagraphFormatDialog(r.ParFormat, page, r.HelpContext == BrushParHelp, r.HelpContext);
}

bool ShowFontFormatRequest(TDialogRequest& r) {
  return ShowFontFormatDialog(r.CharFormat, r.HelpContext == BrushFontHelp, r.HelpContext);
}

bool ShowEditTabsRequest(TDialogRequest& r) {
  // The tab dialog needs the document's tab manager, so there is no dialog without a document.
  if (!r.Document) return false;
  TTabsDialogData data;
  data.DefaultTabInterval = r.Tabs.DefaultTabInterval;
  // ValueNotSet reaches the dialog as -1.
  data.TabTable = r.Tabs.TabTable == ValueNotSet ? -1 : r.Tabs.TabTable;
  // On cancel the request's tabs stay untouched.
  if (!ShowTabsDialog(data, r.Document->GetTabManager(), r.Value, false)) return false;
  r.Tabs.DefaultTabInterval = data.DefaultTabInterval;
  r.Tabs.TabTable = data.TabTable;
  return true;
}

void InstallFormatDialogViews() {
  TOverrideGroup& g = Installed();
  g.Add(ParFormatView(), TParFormatView(RunParFormatForm));
  g.Add(FontFormatView(), TFontFormatView(RunFontFormatForm));
  g.Add(EditTabsView(), TEditTabsView(RunEditTabsForm));
  g.Add(TabPositionView(), TTabPositionView(RunTabPositionForm));
  TParFormatClipboardAccess clipboard;
  // The lambdas read the global CommandManager at each call: without it HasFormat is false, Get
  // gives default attributes and Set does nothing.
  clipboard.HasFormat = [] { return CommandManager && CommandManager->ParFormatClipboard.HasContent; };
  clipboard.Get = [] { return CommandManager ? CommandManager->ParFormatClipboard.ParFormat : TParFormatAttrs{}; };
  clipboard.Set = [](const TParFormatAttrs& format) {
    if (!CommandManager) return;
    TParFormatHolder& holder = CommandManager->ParFormatClipboard;
    holder.ParFormat = format;
    // The style and the tab table are the document's own numbers: they do not travel.
    holder.ParFormat[paStyle] = ValueNotSet;
    holder.ParFormat[paTabTable] = ValueNotSet;
    // No tabs are held, since the tab table was cleared above.
    holder.HasTabs = false;
    holder.HasContent = true;
  };
  g.Add(ParFormatClipboard(), std::move(clipboard));
}

// Puts back whatever the Add calls of InstallFormatDialogViews replaced.
void RemoveFormatDialogViews() { Installed().Restore(); }
