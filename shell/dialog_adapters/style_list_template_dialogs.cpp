/*
 * Connects the style dialogs to the running program. It serves the style-list and apply-template
 * requests and installs the dialogs' forms. It also supplies the style sources through which the
 * dialogs list template files and load documents, both through the main form's dispatcher. The
 * sources' hooks are set during a run step only where none is set yet. They are held in an
 * override group that is never freed and is restored at final freeing.
 */
#include "shell/dialog_adapters/style_list_template_dialogs.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "document/document.h"
#include "document/styles.h"
#include "document/value_not_set.h"
#include "dialogs/apply_template.h"
#include "dialogs/edit_style.h"
#include "dialogs/qt/style_dialog_forms.h"
#include "dialogs/style_list.h"
#include "dialogs/style_source.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/startup.h"

namespace {

// Null when there is no main form. Each caller then answers with an empty file list or an empty
// source.
TDocDispatcher* Dispatcher() {
  TMainForm* main = MainForm();
  return main ? &main->Dispatcher() : nullptr;
}

// Where styles and templates can come from, each marked by whether it lies in the templates folder.
std::vector<TStyleSourceFile> ListTemplateFiles() {
  std::vector<TStyleSourceFile> files;
  TDocDispatcher* dispatcher = Dispatcher();
  if (!dispatcher) return files;
  for (const std::string& name : dispatcher->ListTemplateFiles())
    files.push_back({name, dispatcher->IsInTemplatesFolder(name)});
  return files;
}

TSourceDocument LoadSource(const std::string& path) {
  TDocDispatcher* dispatcher = Dispatcher();
  if (!dispatcher) return {};
  // A template that is already open is borrowed rather than loaded, so the dialogs read the styles
  // of its window.
  if (TDocument* open = dispatcher->FindDocument(path, true)) return TSourceDocument::Borrowed(open);
  std::unique_ptr<TDocument> loaded = dispatcher->LoadTemplate(path);
  // A loaded template is owned by the source. A failed load gives an empty source.
  return loaded ? TSourceDocument::Owned(std::move(loaded)) : TSourceDocument();
}

// Kept for the run and put back at shut-down; never freed, as the records it restores may be
// gone by the time statics are destroyed.
TOverrideGroup& StyleDialogHooks() {
  static TOverrideGroup* hooks = new TOverrideGroup;
  return *hooks;
}

}  // namespace

bool ShowStyleListRequest(TDialogRequest& request) {
  dlg::TEditStyleList& dialog = request.As<dlg::TEditStyleList>();
  // Change is cleared first, so a request that was used before carries no change even when false
  // is returned.
  dialog.Change.reset();
  if (!request.Document) return false;
  TFormatStyleListInfo info;
  // The dialog uses -1 where the request holds ValueNotSet.
  info.StyleToApply = dialog.CurrentStyle == ValueNotSet ? -1 : dialog.CurrentStyle;
  if (!ShowStyleListDialog(info, request.Document->GetStyleList())) return false;
  // Change is set only when there is something to run. An OK with no new list and StyleToApply at
  // -1 returns true with Change empty.
  if (info.NewStyleList || info.StyleToApply >= 0)
    dialog.Change = std::make_shared<TFormatStyleListInfo>(std::move(info));
  return true;
}

bool ShowApplyTemplateRequest(TDialogRequest& request) {
  // Without a document the entry returns false and shows nothing.
  return request.Document && ExecuteApplyTemplate(*request.Document);
}

void InstallStyleDialogViews(TDialogViews& views) {
  TStyleDialogViews& style = StyleDialogViews();
  InstallDialogView(views, style.StyleList, ShowStyleListForm);
  InstallDialogView(views, style.EditStyle, ShowEditStyleForm);
  InstallDialogView(views, style.ImportStyles, ShowImportStylesForm);
  InstallDialogView(views, style.ApplyTemplate, ShowApplyTemplateForm);
}

void RegisterStyleDialogSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::MainWindow + 7, "StyleDialogs", [] {
    TOverrideGroup& own = StyleDialogHooks();
    TStyleSources& sources = StyleSources();
    // A hook already in place (a test's script) is kept.
    if (!sources.ListFiles) own.Add(sources.ListFiles, ListTemplateFiles);
    if (!sources.Load) own.Add(sources.Load, LoadSource);
  });
  // Restore puts the hooks back to what they were before the run step set them.
  registry.Add(P::FinalFreeing, o::CommandManager - 6, "FreeStyleDialogHooks", [] { StyleDialogHooks().Restore(); });
}
