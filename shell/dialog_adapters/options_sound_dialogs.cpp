/*
 * Connects the options editor and the sound settings to the running program.
 * InstallSettingsDialogViews fills the options editor's services with answers drawn from the main
 * window, the colour manager, the options holder and the dialog table, and fills the sound
 * settings' Show with the program's data folder. ApplyOptions and ShowColors both end by re-laying
 * out and repainting every document window. The two request entries only open their dialogs and
 * pass back each dialog's result.
 */
#include "shell/dialog_adapters/options_sound_dialogs.h"

#include <QScrollBar>

#include "platform/files.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/options.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/view.h"
#include "editor/qt/document_form.h"
#include "editor/qt/ruler_widget.h"
#include "editor/spell_check.h"
#include "dialogs/options_editor.h"
#include "dialogs/qt/options_editor_form.h"
#include "dialogs/qt/sound_settings_form.h"
#include "dialogs/qt/template_dialogs_form.h"
#include "dialogs/sound_settings.h"
#include "dialogs/template_dialogs.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"

namespace {

// Every document window shows its document again: laid out with the options now in force, in
// the colours of the screen palette, with its ruler and bars as the view options say.
void RepaintDocumentWindows() {
  TMainForm* main = MainForm();
  if (!main) return;
  // With no options holder, live scrolling counts as on. Tracking makes the scroll bars move the
  // text while they are being dragged.
  const bool alive = !OptionsHolder || OptionsHolder->Options.General.DocAliveScroll;
  for (TDocumentForm* form : main->Forms()) {
    for (QScrollBar* bar : form->findChildren<QScrollBar*>()) bar->setTracking(alive);
    // Controls are arranged before the repaint so that the view paints into its new layout.
    form->ArrangeControls();
    if (TDocumentView* view = form->Document().DocView) view->RepaintView();
    if (TStraightEdge* ruler = form->StraightEdge()) {
      ruler->UpdateFromDocument();
      ruler->update();
    }
    form->TextView().update();
  }
}

void ShowColors(const TColorScheme& scheme) {
  // The scheme is loaded into the screen palette first, so the repaint that follows uses the new
  // colours.
  if (ColorManager) ColorManager->GetScreenPalette().LoadScheme(scheme);
  RepaintDocumentWindows();
}

std::vector<TColorScheme> ColorSchemes() {
  std::vector<TColorScheme> schemes;
  if (!ColorManager) return schemes;
  // The schemes are reloaded before they are copied out; without a colour manager the list is
  // empty.
  ColorManager->LoadSchemes();
  for (int i = 0; i < ColorManager->GetSchemeCount(); ++i) schemes.push_back(ColorManager->GetScheme(i));
  return schemes;
}

void ApplyOptionsToProgram() {
  RepaintDocumentWindows();
  // A loaded driver takes the spelling options again, so that they hold from the next check on.
  if (SpellCheckManager) SpellCheckManager->ReloadActiveSystems();
  if (TMainForm* main = MainForm()) {
    // The recent-documents list is cut down to the number the options keep.
    if (OptionsHolder) main->Dispatcher().TrimRecentDocuments(OptionsHolder->Options.General.DocsToKeep);
    main->UpdateSafeCopyTimer();
    main->UpdateDocumentCaptions();
    main->InvalidateUI();
  }
}

}  // namespace

bool RunOptionsEditorRequest(TDialogRequest&) { return ShowOptionsEditor(); }

bool RunSoundSettingsRequest(TDialogRequest&) { return ShowSoundSettingsForm(); }

void InstallSettingsDialogViews(TDialogViews& views) {
  TOptionsEditorServices& options = OptionsEditorServices();
  InstallDialogView(views, options.Show, ShowOptionsEditorForm);
  InstallDialogView(views, options.Schemes, ColorSchemes);
  InstallDialogView(views, options.ActiveDocumentInPreview, [] {
    TMainForm* main = MainForm();
    TDocument* doc = main ? main->ActiveDocument() : nullptr;
    return doc && doc->InPreviewMode();
  });
  // False when there is no main window, as well as when it is not hiding everything.
  InstallDialogView(views, options.HideAll, [] { return MainForm() && MainForm()->IsHideAll(); });
  InstallDialogView(views, options.ShowColors, ShowColors);
  InstallDialogView(views, options.ApplyOptions, ApplyOptionsToProgram);
  InstallDialogView(views, options.EditSpellCheckSystems, [] {
    TDialogRequest request{0, dlg::TSpellCheckSystems{}};
    // The systems editor is opened through the dialog table, the same way as any other request.
    ExecuteDialogRequest(request);
  });
  InstallDialogView(views, options.EditDefaultDocTemplates, [](TDefaultDocTemplates& templates) {
    TMainForm* main = MainForm();
    // False, with nothing edited, when there is no main window or no options holder.
    return main && OptionsHolder &&
           EditDefaultDocTemplates(templates, ProgramTemplateFolder(main->Dispatcher()),
                                   OptionsHolder->Options.Internal.LastUsedDocTemplate);
  });
  InstallDialogView(views, options.SaveToIniFile, [](const TOptions& o, const std::string& fileName) {
    return OptionsHolder && OptionsHolder->SaveToIniFile(o, fileName);
  });
  InstallDialogView(views, SoundSettingsServices().Show, [](TSoundSettingsModel& model) {
    const std::string program = sysfiles::ProgramFolder();
    // The data folder sits inside the program folder, so a program folder of "app/" gives
    // "app/data/"; an empty program folder gives an empty path.
    return ShowSoundSettingsDialog(model, program.empty() ? std::string() : program + "data/");
  });
}
