/*
 * Builds the program's dialog table and installs the views its entries show. ProgramDialogList()
 * is a static list of rows that maps each request kind's variant index to an entry function;
 * OwnRow marks the main window's own requests as served from the start. Filled() turns the list
 * into a TDialogTable holding either only those start-up rows or every row that has an entry.
 * ExecuteDialogRequest() dispatches through the live table and falls back to
 * CommandServices().ExecuteDialog. A Run start-up step swaps in the full table and installs every
 * adapter's views into one group, and a final-freeing step restores those fields and goes back to
 * the initial table.
 */
#include "shell/dialog_adapters/dialog_table.h"

#include <sys/stat.h>

#include "foundation/dialog_services.h"
#include "foundation/options.h"
#include "formats/codings.h"
#include "editor/command_ids.h"
#include "editor/printing.h"
#include "dialogs/associate.h"
#include "dialogs/qt/associate_form.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "dialogs/qt/print_dialog_form.h"
#include "dialogs/qt/template_dialogs_form.h"
#include "shell/dialog_adapters/convert_coding_open_as_dialogs.h"
#include "shell/dialog_adapters/customize_toolbars_host.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "shell/dialog_adapters/help_windows.h"
#include "shell/dialog_adapters/language_layout_spelling_dialogs.h"
#include "shell/dialog_adapters/options_sound_dialogs.h"
#include "shell/dialog_adapters/page_picture_paste_date_dialogs.h"
#include "shell/dialog_adapters/paragraph_font_tab_dialogs.h"
#include "shell/dialog_adapters/style_list_template_dialogs.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/event_steps.h"
#include "shell/startup/spell_check_steps.h"
#include "shell/startup/startup.h"
#include "shell/toolbars/toolbar_manager.h"
#include "shell/toolbars/toolbar_settings.h"

namespace {

// Views: the installer of the views Entry shows, or NoViews.
template <class TKind>
TDialogTableRow Row(bool (*entry)(TDialogRequest&), void (*views)(TDialogViews&)) {
  // The kind is found by building a default TKind inside TDialogKind and taking its variant index,
  // so every TKind must be default-constructible and be an alternative of TDialogKind.
  // FromTheStart is false, so the entry joins only when start-up fills the table.
  return {TDialogKind(TKind{}).index(), entry, false, views, nullptr};
}
template <class TKind>
TDialogTableRow OwnRow() {
  // All of the main window's own requests go through RunMainWindowRequest and are in the table
  // before any start-up step runs.
  return {TDialogKind(TKind{}).index(), RunMainWindowRequest, true, nullptr, nullptr};
}
constexpr void (*NoViews)(TDialogViews&) = nullptr;
// A kind whose entry is put into DialogTable() while the program runs, by what `where` names.
template <class TKind>
[[maybe_unused]] TDialogTableRow RowInstalledBy(const char* where) {
  // Such a row has no entry, so Filled() skips it; the string only records what installs the entry
  // later.
  return {TDialogKind(TKind{}).index(), nullptr, false, NoViews, where};
}

// The program's yes-or-no questions: the message as a confirmation with Yes and No.
bool ShowConfirmRequest(TDialogRequest& request) {
  const dlg::TConfirm& question = request.As<dlg::TConfirm>();
  const std::vector<TFormatArg> args(question.Args.begin(), question.Args.end());
  TMsgBoxRequest box;
  box.Message = question.Message;
  box.Args = args;
  box.Kind = TMsgKind::Confirmation;
  box.Buttons = TMsgButtons::YesNo;
  box.Lines = true;
  // Any answer other than Yes gives false.
  return ShowMsgBox(box) == TMsgAnswer::Yes;
}

// The find and replace window (made at start-up) on the page asked for, or running the search.
bool ShowFindReplaceRequest(TDialogRequest& request) {
  TFindReplaceForm* form = FindReplaceForm();
  // Before the window exists the request counts as cancelled.
  if (!form) return false;
  // The command picks the page or runs the search; the TFindReplace and TExecuteSearch rows both
  // use this function.
  RunFindReplaceCommand(*form, request.Command);
  return true;
}

void InstallTemplateViews(TDialogViews& views) {
  TTemplateDialogServices& s = TemplateDialogServices();
  InstallDialogView(views, s.ShowTemplateList, RunDocTemplateListForm);
  InstallDialogView(views, s.ShowDocFmtAssoc, RunDocFmtAssocForm);
}

// The personal settings' views and the shell's part of them: the sound and toolbar settings
// and the main window.
void InstallAssociateViews(TDialogViews& views) {
  TAssociateServices& s = AssociateServices();
  InstallDialogView(views, s.ShowAssociateForm, RunAssociateForm);
  InstallDialogView(views, s.ShowPersonalSettingsForm, RunPersonalSettingsForm);
  // Each file goes where the program started with the set's switches reads it.
  InstallDialogView(views, s.SaveSoundSettings, [](const std::string& fileName) {
    // Ok starts false and is set only from the save's own result.
    TSetFileWritten w{SoundSettingsFileToWrite(fileName), false};
    w.Ok = SaveSoundSettingsAs(fileName);
    return w;
  });
  InstallDialogView(views, s.SaveToolbarSettings, [](const std::string& fileName) {
    TToolbarManager* toolbars = GetToolbarManager();
    TSetFileWritten w{ToolbarSettingsFilePath(fileName), false};
    // With no toolbar manager, default-constructed settings are saved instead. Unlike the sound
    // settings, the file is written at the resolved path w.Path and not at the name given.
    w.Ok = (toolbars ? toolbars->Settings : TToolbarSettings()).SaveToFile(w.Path);
    return w;
  });
  InstallDialogView(views, s.MinimizeApplication, [] {
    // Does nothing before the main window exists.
    if (TMainForm* main = MainForm()) main->showMinimized();
  });
}

// This entry and the next two show their form or window and always report OK, whatever happens in
// it.
bool ShowAssociateRequest(TDialogRequest&) {
  ShowAssociateForm();
  return true;
}

bool ShowPersonalSettingsRequest(TDialogRequest&) {
  CreatePersonalSettings();
  return true;
}

bool ShowInsertSymbolWindow(TDialogRequest&) {
  ShowInsertSymbolForm();
  return true;
}


// Create From Template (a new document from the chosen one) and the template manager (the chosen
// template opened for editing).
bool ShowDocTemplateList(TDialogRequest& request) {
  TMainForm* main = MainForm();
  // The dispatcher comes from the main window and the last-used template comes from the options,
  // so both must exist.
  if (!main || !OptionsHolder) return false;
  TDocDispatcher& dispatcher = main->Dispatcher();
  // One entry serves two commands: TemplateManager opens the chosen template for editing, and any
  // other command creates a document from it.
  const bool edit = request.Command == cmd::TemplateManager;
  TChooseDocTemplateData data = TemplateListData(edit ? TTemplateListUse::Edit : TTemplateListUse::Create);
  const TTemplateFolder folder = ProgramTemplateFolder(dispatcher);
  // Cancelling the list returns false before any document is touched.
  if (!ChooseDocTemplate(data, folder, OptionsHolder->Options.Internal.LastUsedDocTemplate)) return false;
  // Creation passes only the chosen file name, while editing below opens the template by its full
  // path in the templates folder.
  if (!edit) return dispatcher.NewDocument(data.FileName, dfRTF, 1);
  // Editing opens the template with format autodetection when a coding manager exists and as RTF
  // otherwise, and counts as OK only when the result is orOpened.
  const int32_t detect = CodingManager ? CodingManager->DocFormatAutodetect() : dfRTF;
  return dispatcher.OpenDocument(folder.Folder + data.FileName, detect, odfTemplate) == orOpened;
}

bool ShowDocFmtAssoc(TDialogRequest&) {
  TMainForm* main = MainForm();
  if (!main || !OptionsHolder) return false;
  TOptions& o = OptionsHolder->Options;
  return EditDefaultDocTemplates(o.General.DefDocTemplates, ProgramTemplateFolder(main->Dispatcher()),
                                 o.Internal.LastUsedDocTemplate);
}

}  // namespace

const std::vector<TDialogTableRow>& ProgramDialogList() {
  using namespace dlg;
  // Built once on first call. Filled() indexes by kind, so the order of rows does not affect
  // lookup, but a kind listed twice would have its earlier entry overwritten by the later one.
  static const std::vector<TDialogTableRow> list{
      // Files.
      Row<TExOpen>(ShowOpenDocumentDialog, InstallFileDialogViews),
      Row<TExSave>(ShowSaveDocumentDialog, InstallFileDialogViews),
      Row<TOpenPicture>(ShowOpenPictureDialog, InstallFileDialogViews),
      Row<TSavePicture>(ShowSavePictureDialog, InstallFileDialogViews),
      Row<TSaveAllAsZip>(ShowSaveAsZipDialog, InstallFileDialogViews),
      Row<TSaveSelectionAs>(ShowSaveSelectionAsDialog, InstallFileDialogViews),
      Row<TSaveAsTemplate>(ShowSaveAsTemplateDialog, InstallFileDialogViews),
      Row<TSaveSelectedPicture>(ShowSaveSelectedPictureDialog, InstallFileDialogViews),
      Row<TCleanFileHistory>(CleanFileHistory, NoViews),
      OwnRow<TSendAllByMail>(),
      OwnRow<TSendZipped>(),
      OwnRow<TSendByMail>(),
      Row<TDocTemplateList>(ShowDocTemplateList, InstallTemplateViews),
      Row<TDocProperties>(ShowDocPropertiesDialog, InstallSmallDialogViews),
      Row<TPageFormat>(ShowPageFormatDialog, InstallSmallDialogViews),
      Row<TPageNumbering>(ShowPageNumberingDialog, InstallSmallDialogViews),
      // Settings.
      Row<TOptionsEditor>(RunOptionsEditorRequest, InstallSettingsDialogViews),
      Row<TSoundSettings>(RunSoundSettingsRequest, InstallSettingsDialogViews),
      Row<TDocFmtAssoc>(ShowDocFmtAssoc, InstallTemplateViews),
      Row<TAssociate>(ShowAssociateRequest, InstallAssociateViews),
      Row<TPersonalSettings>(ShowPersonalSettingsRequest, InstallAssociateViews),
      // Spelling and languages.
      Row<TSpellCheckDocument>(CheckDocumentSpelling, InstallLanguageDialogViews),
      Row<TSpellCheckSystems>(ShowSpellCheckSystemsDialog, InstallLanguageDialogViews),
      Row<TLanguage>(ShowLanguageDialog, InstallLanguageDialogViews),
      Row<TDefLang>(ShowDefaultLanguageDialog, InstallLanguageDialogViews),
      Row<TKeyboardLayoutConversion>(ShowKeyboardLayoutConversionDialog, InstallLanguageDialogViews),
      Row<TConvertCoding>(ShowConvertCodingDialog, InstallCodingDialogViews),
      Row<TConfirmAutodetecting>(ShowOpenDocumentAsDialog, InstallCodingDialogViews),
      // Toolbars and the main window's own behaviour.
      Row<TToggleToolbar>(RunToggleToolbarRequest, NoViews),
      // 6220 runs the customise dialog, the manager serves the rest.
      Row<dlg::TToolbarManager>(RunToolbarRequestWithCustomize, InstallCustomizeToolbarsDialogViews),
      Row<TFocusCommandControl>(RunFocusCommandControlRequest, NoViews),
      OwnRow<TClippyBankShowHide>(),
      OwnRow<THideAll>(),
      OwnRow<TFullScreen>(),
      OwnRow<TMinimizeAll>(),
      OwnRow<TUndoMinimizeAll>(),
      OwnRow<TMinimizeToTray>(),
      OwnRow<TRestoreFromTray>(),
      Row<TFormatPalette>(ShowFormatPaletteWindow, InstallSmallDialogViews),
      Row<TActivateWindow>(ShowActivateWindowDialog, InstallSmallDialogViews),
      // Help.
      Row<THelpTopic>(ShowHelpTopic, NoViews),
      Row<THelpContents>(ShowHelpContents, NoViews),
      Row<TAdvise>(ShowTipsRequest, InstallHelpDialogViews),
      Row<TCheckForUpdates>(ShowUpdateCheckRequest, InstallHelpDialogViews),
      Row<TAbout>(ShowAboutRequest, InstallHelpDialogViews),
      // Editing and formatting.
      Row<TConfirm>(ShowConfirmRequest, NoViews),
      Row<TEditTabs>(ShowEditTabsRequest, InstallFormatDialogViews),
      Row<TParFormat>(ShowParFormatRequest, InstallFormatDialogViews),
      Row<TEditStyleList>(ShowStyleListRequest, InstallStyleDialogViews),
      Row<dlg::TFontFormat>(ShowFontFormatRequest, InstallFormatDialogViews),
      Row<TScaleFont>(ShowScaleFontRequest, InstallSmallDialogViews),
      Row<TObjectFormat>(ShowObjectFormatDialog, InstallSmallDialogViews),
      Row<TApplyTemplate>(ShowApplyTemplateRequest, InstallStyleDialogViews),
      Row<TFindReplace>(ShowFindReplaceRequest, NoViews),
      Row<TExecuteSearch>(ShowFindReplaceRequest, NoViews),
      Row<TPasteSpecial>(ShowPasteSpecialRequest, InstallSmallDialogViews),
      Row<TDateTime>(ShowDateTimeRequest, InstallSmallDialogViews),
      Row<TInsertSymbol>(ShowInsertSymbolWindow, NoViews),
  };
  return list;
}

namespace {
TDialogTable Filled(bool all) {
  TDialogTable table;
  // Rows without an entry are always skipped. When all is false only FromTheStart rows get in, and
  // the other slots stay empty so that ExecuteDialogRequest falls back for them.
  for (const TDialogTableRow& row : ProgramDialogList())
    if (row.Entry && (all || row.FromTheStart)) table.Entries[row.Kind] = row.Entry;
  return table;
}
}  // namespace

TDialogTable InitialDialogTable() { return Filled(false); }
TDialogTable FullDialogTable() { return Filled(true); }

TDialogTable& DialogTable() {
  // Starts as the initial table. The Run step replaces it wholesale with the full table, and the
  // freeing step resets it, which also drops any entry a test put in through DialogEntry.
  static TDialogTable table = InitialDialogTable();
  return table;
}

bool ExecuteDialogRequest(TDialogRequest& request) {
  // An empty std::function tests false, so a kind with no entry goes to the command services hook.
  // If that hook is empty too, the result is false, which means cancelled.
  if (const TDialogEntry& entry = DialogTable().Entries[request.Kind.index()]) return entry(request);
  const auto& dialogs = CommandServices().ExecuteDialog;
  return dialogs && dialogs(request);
}

TTemplateFolder ProgramTemplateFolder(TDocDispatcher& dispatcher) {
  TTemplateFolder folder;
  folder.Folder = dispatcher.GetTemplatesFolder();
  // The lambdas capture the dispatcher by reference, so the folder must not outlive it.
  folder.ListNames = [&dispatcher] { return dispatcher.ListTemplateNames(); };
  folder.FilesInFolder = [&dispatcher] {
    std::vector<std::string> files;
    // The folder is fetched again on each call instead of being taken from Folder, so the listing
    // follows later changes to it.
    const std::string dir = dispatcher.GetTemplatesFolder();
    for (const std::string& name : dispatcher.ListTemplateNames()) {
      struct stat st {};
      // A name is kept when lstat finds it as a regular file or as a symlink (the link itself is
      // checked, not its target). Missing names and other kinds of entries are left out, and
      // everything is left out when the folder is empty. dir and name are joined with no separator
      // added.
      if (!dir.empty() && ::lstat((dir + name).c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        files.push_back(name);
    }
    return files;
  };
  return folder;
}

TDialogViews& InstalledDialogViews() {
  // Never freed: the records it restores may be gone by the time statics are destroyed.
  static TDialogViews* views = new TDialogViews;
  return *views;
}

void InstallDialogViews(const TCommandLine& commandLine) {
  TDialogViews& views = InstalledDialogViews();
  views.CommandLine = &commandLine;
  // Each installer skips fields that are already set, so a script made earlier wins. An installer
  // that several rows name, such as InstallFileDialogViews, runs only once here.
  InstallFileDialogViews(views);
  InstallFormatDialogViews(views);
  InstallSmallDialogViews(views);
  InstallStyleDialogViews(views);
  InstallLanguageDialogViews(views);
  InstallSettingsDialogViews(views);
  InstallCodingDialogViews(views);
  InstallAssociateViews(views);
  InstallTemplateViews(views);
  InstallHelpDialogViews(views);
  InstallCustomizeToolbarsDialogViews(views);
  // The print dialog's form (dialogs/qt/print_dialog_form.h), which the print command asks.
  InstallDialogView(views, PrintServices().ShowDialog, ShowPrintDialog);
  // The picture dialogs' preview button shows the toolbars' image of the preview command.
  InstallDialogView(views, PictureDialogFormServices().PreviewButtonImage,
                    [] { return ToolbarCommandImage(PreviewButtonImageCommand); });
}

void RemoveDialogViews() {
  // The group restores the fields it filled, and the count and command line are cleared so that a
  // later InstallDialogViews starts from nothing.
  InstalledDialogViews().Group.Restore();
  InstalledDialogViews().Installed = 0;
  InstalledDialogViews().CommandLine = nullptr;
}

void RegisterDialogTableSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // The dialogs stand on the main window, help and the spell checker, all made by now.
  registry.Add(P::Run, o::MainWindow + 5, "DialogTable", [](TStartupState& state) {
    // MainWindow + 5 places this step just after the main window; the file dialogs' step follows
    // it at MainWindow + 6.
    DialogTable() = FullDialogTable();
    InstallDialogViews(state.CommandLine);
  });
  // Runs ten places before the help manager's step, so the views and the entries are gone before
  // help is freed.
  registry.Add(P::FinalFreeing, o::HelpManager - 10, "FreeDialogTable", [] {
    RemoveDialogViews();
    // The table goes back to the initial one and not to an empty one, so the main window's own
    // requests still resolve for the rest of shut-down.
    DialogTable() = InitialDialogTable();
  });
  RegisterSmallDialogSteps(registry);
}
