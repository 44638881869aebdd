/*
 * Runs the options editor and the sound settings dialog, filling each service hook left unset by
 * OptionsEditorServices or SoundSettingsServices with one that works on the main form, the colour
 * manager and the options holder. Hooks that are already set are kept. Applying options, and
 * previewing colours, lay out and repaint every document window; applying also has the main form
 * refresh its recent-document list, safe-copy timer, captions and user interface.
 */
#include "shell/options_sound_dialogs.h"

#include <QScrollBar>

#include "platform/files.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/options.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/view.h"
#include "editor/document_form.h"
#include "editor/ruler_widget.h"
#include "dialogs/options_editor.h"
#include "dialogs/qt/options_editor_form.h"
#include "dialogs/qt/sound_settings_form.h"
#include "dialogs/qt/template_dialogs_form.h"
#include "dialogs/sound_settings.h"
#include "dialogs/template_dialogs.h"
#include "shell/command_manager.h"
#include "shell/dialog_table.h"
#include "shell/doc_dispatcher.h"
#include "shell/main_form.h"

namespace {

// Every document window shows its document again: laid out with the options now in force, in
// the colours of the screen palette, with its ruler and bars as the view options say.
void RepaintDocumentWindows() {
  TMainForm* main = MainForm();
  if (!main) return;
  // With no options holder the scroll bars track live.
  const bool alive = !OptionsHolder || OptionsHolder->Options.General.DocAliveScroll;
  for (TDocumentForm* form : main->Forms()) {
    // A tracking scroll bar scrolls the document while its thumb is dragged; without tracking,
    // only on release.
    for (QScrollBar* bar : form->findChildren<QScrollBar*>()) bar->setTracking(alive);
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
  // The palette is loaded before the repaint so that the windows draw in the new colours.
  if (ColorManager) ColorManager->GetScreenPalette().LoadScheme(scheme);
  RepaintDocumentWindows();
}

std::vector<TColorScheme> ColorSchemes() {
  std::vector<TColorScheme> schemes;
  // Empty without a colour manager; the schemes are loaded again on every call.
  if (!ColorManager) return schemes;
  ColorManager->LoadSchemes();
  for (int i = 0; i < ColorManager->GetSchemeCount(); ++i) schemes.push_back(ColorManager->GetScheme(i));
  return schemes;
}

void ApplyOptionsToProgram() {
  RepaintDocumentWindows();
  if (TMainForm* main = MainForm()) {
    // The recent list is trimmed to the number of documents the options keep.
    if (OptionsHolder) main->Dispatcher().TrimRecentDocuments(OptionsHolder->Options.General.DocsToKeep);
    main->UpdateSafeCopyTimer();
    main->UpdateDocumentCaptions();
    main->InvalidateUI();
  }
}

}  // namespace

bool RunOptionsEditorRequest(TDialogRequest&) {
  TOptionsEditorServices services = OptionsEditorServices();
  if (!services.Show) services.Show = ShowOptionsEditorForm;
  if (!services.Schemes) services.Schemes = ColorSchemes;
  if (!services.ActiveDocumentInPreview)
    services.ActiveDocumentInPreview = [] {
      TMainForm* main = MainForm();
      TDocument* doc = main ? main->ActiveDocument() : nullptr;
      return doc && doc->InPreviewMode();
    };
  if (!services.HideAll) services.HideAll = [] { return MainForm() && MainForm()->IsHideAll(); };
  if (!services.ShowColors) services.ShowColors = ShowColors;
  if (!services.ApplyOptions) services.ApplyOptions = ApplyOptionsToProgram;
  if (!services.EditSpellCheckSystems)
    services.EditSpellCheckSystems = [] {
      // The spell-check systems dialog is reached through the dialog table like any other request.
      TDialogRequest request{0, dlg::TSpellCheckSystems{}};
      ExecuteDialogRequest(request);
    };
  if (!services.EditDefaultDocTemplates)
    services.EditDefaultDocTemplates = [](TDefaultDocTemplates& templates) {
      TMainForm* main = MainForm();
      // False when there is no main form or options holder; the template folder comes from the
      // dispatcher.
      return main && OptionsHolder &&
             EditDefaultDocTemplates(templates, ProgramTemplateFolder(main->Dispatcher()),
                                     OptionsHolder->Options.Internal.LastUsedDocTemplate);
    };
  if (!services.SaveToIniFile)
    services.SaveToIniFile = [](const TOptions& options, const std::string& fileName) {
      // False without an options holder.
      return OptionsHolder && OptionsHolder->SaveToIniFile(options, fileName);
    };
  return ShowOptionsEditor(services);
}

bool RunSoundSettingsRequest(TDialogRequest&) {
  TSoundSettingsServices services = SoundSettingsServices();
  if (!services.Show)
    services.Show = [](TSoundSettingsModel& model) {
      const std::string program = sysfiles::ProgramFolder();
      // The data folder is the program folder with "data/" appended, or empty when the program
      // folder is unknown.
      return ShowSoundSettingsDialog(model, program.empty() ? std::string() : program + "data/");
    };
  return ShowSoundSettingsForm(services);
}
