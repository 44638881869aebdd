/*
 * Decides which function serves each dialog kind. ProgramDialogList holds one row per kind, keyed
 * by the kind's index in TDialogKind, and each row has an entry function or none. Filled builds a
 * table from the list: either only the rows marked to serve from the start, which are the
 * RunMainWindowRequest rows, or every row with an entry. DialogTable starts with the initial
 * table, is replaced by the full one in a run step and is set back at final freeing.
 * ExecuteDialogRequest looks up the request's kind in that table and falls back to
 * CommandServices().ExecuteDialog when the slot is empty.
 */
#include "shell/dialog_table.h"

#include "shell/event_steps.h"
#include "shell/file_dialog_steps.h"
#include "shell/help_windows.h"
#include "shell/insert_symbol_window.h"
#include "shell/language_dialog_steps.h"
#include "shell/main_form.h"
#include "shell/spell_check_steps.h"
#include "shell/startup.h"

namespace {

template <class TKind>
TDialogTableRow Row(bool (*entry)(TDialogRequest&)) {
  return {TDialogKind(TKind{}).index(), entry, false};
}
template <class TKind>
TDialogTableRow OwnRow() {
  return {TDialogKind(TKind{}).index(), RunMainWindowRequest, true};
}

// Nothing is confirmed here, so the entry always answers true.
bool ShowInsertSymbolWindow(TDialogRequest&) {
  ShowInsertSymbolForm();
  return true;
}

}  // namespace

const std::vector<TDialogTableRow>& ProgramDialogList() {
  using namespace dlg;
  // Built once, on the first call. A row with a null entry never reaches the table, so its kind
  // goes to the fallback service.
  static const std::vector<TDialogTableRow> list{
      // Files.
      Row<TExOpen>(ShowOpenDocumentDialog),
      Row<TExSave>(ShowSaveDocumentDialog),
      Row<TOpenPicture>(ShowOpenPictureDialog),
      Row<TSavePicture>(nullptr),  // shown by the picture save service through the file dialogs
      Row<TSaveAllAsZip>(ShowSaveAsZipDialog),
      Row<TSaveSelectionAs>(ShowSaveSelectionAsDialog),
      Row<TSaveAsTemplate>(ShowSaveAsTemplateDialog),
      Row<TSaveSelectedPicture>(ShowSaveSelectedPictureDialog),
      Row<TCleanFileHistory>(nullptr),
      Row<TSendAllByMail>(nullptr),
      Row<TSendZipped>(nullptr),
      Row<TSendByMail>(nullptr),
      Row<TDocTemplateList>(nullptr),
      Row<TDocProperties>(nullptr),
      Row<TPageFormat>(nullptr),
      Row<TPageNumbering>(nullptr),
      // Settings.
      Row<TOptionsEditor>(nullptr),
      Row<TSoundSettings>(nullptr),
      Row<TDocFmtAssoc>(nullptr),
      Row<TAssociate>(nullptr),
      Row<TPersonalSettings>(nullptr),
      // Spelling and languages.
      Row<TSpellCheckDocument>(CheckDocumentSpelling),
      Row<TSpellCheckSystems>(ShowSpellCheckSystemsDialog),
      Row<TLanguage>(ShowLanguageDialog),
      Row<TDefLang>(ShowDefaultLanguageDialog),
      Row<TKeyboardLayoutConversion>(ShowKeyboardLayoutConversionDialog),
      Row<TConvertCoding>(nullptr),
      // Toolbars and the main window's own behaviour.
      Row<TToggleToolbar>(nullptr),
      Row<TToolbarManager>(nullptr),
      Row<TFocusCommandControl>(nullptr),
      OwnRow<TPiggyBankShowHide>(),
      OwnRow<THideAll>(),
      OwnRow<TFullScreen>(),
      OwnRow<TMinimizeAll>(),
      OwnRow<TUndoMinimizeAll>(),
      OwnRow<TMinimizeToTray>(),
      OwnRow<TRestoreFromTray>(),
      Row<TFormatPalette>(nullptr),
      Row<TActivateWindow>(nullptr),
      // Help.
      Row<THelpTopic>(ShowHelpTopic),
      Row<THelpContents>(ShowHelpContents),
      Row<TAdvise>(ShowTipsRequest),
      Row<TCheckForUpdates>(ShowUpdateCheckRequest),
      Row<TAbout>(ShowAboutRequest),
      // Editing and formatting.
      Row<TConfirm>(nullptr),
      Row<TEditTabs>(nullptr),
      Row<TParFormat>(nullptr),
      Row<TEditStyleList>(nullptr),
      Row<TFontFormat>(nullptr),
      Row<TScaleFont>(nullptr),
      Row<TObjectFormat>(nullptr),
      Row<TApplyTemplate>(nullptr),
      Row<TFindReplace>(nullptr),
      Row<TExecuteSearch>(nullptr),
      Row<TPasteSpecial>(nullptr),
      Row<TDateTime>(nullptr),
      Row<TInsertSymbol>(ShowInsertSymbolWindow),
  };
  return list;
}

namespace {
TDialogTable Filled(bool all) {
  TDialogTable table;
  for (const TDialogTableRow& row : ProgramDialogList())
    if (row.Entry && (all || row.FromTheStart)) table.Entries[row.Kind] = row.Entry;
  return table;
}
}  // namespace

TDialogTable InitialDialogTable() { return Filled(false); }
TDialogTable FullDialogTable() { return Filled(true); }

TDialogTable& DialogTable() {
  // The initial table is built on the first use, so a request made before the run step finds the
  // main-window rows.
  static TDialogTable table = InitialDialogTable();
  return table;
}

bool ExecuteDialogRequest(TDialogRequest& request) {
  // An empty entry converts to false and the lookup falls through to the fallback.
  if (const TDialogEntry& entry = DialogTable().Entries[request.Kind.index()]) return entry(request);
  const auto& dialogs = CommandServices().ExecuteDialog;
  // Answers false when no fallback service is installed.
  return dialogs && dialogs(request);
}

void RegisterDialogTableSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // The dialogs stand on the main window, help and the spell checker, all made by now.
  registry.Add(P::Run, o::MainWindow + 5, "DialogTable", [] { DialogTable() = FullDialogTable(); });
  // At final freeing only the main-window rows remain. Every other kind then goes through the
  // fallback service.
  registry.Add(P::FinalFreeing, o::HelpManager - 10, "FreeDialogTable", [] { DialogTable() = InitialDialogTable(); });
}
