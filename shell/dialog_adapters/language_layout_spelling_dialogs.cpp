/*
 * Serves the language, layout and spelling dialog requests and fills the hooks that the
 * conversions and the spell checker call. Each request entry reads its payload from the dialog
 * request, and the chosen value is written back only on OK. The layout conversion entry picks a
 * layout pair and runs the LayoutConversion command itself. A start-up step fills only the
 * convert-environment and spell-check hooks that are still empty, but it always sets the
 * spell-running and window-geometry hooks. LanguageDialogHooks records every hook it sets, so that
 * final freeing can restore them all.
 */
#include "shell/dialog_adapters/language_layout_spelling_dialogs.h"

#include <functional>

#include "foundation/keyboard_layouts.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "document/convert_ops.h"
#include "document/document.h"
#include "document/operations.h"
#include "formats/codings.h"
#include "editor/command_ids.h"
#include "editor/spell_check.h"
#include "dialogs/language_dialogs.h"
#include "dialogs/spell_dialogs.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "shell/startup/message_box.h"
#include "shell/startup/startup.h"

namespace {

constexpr int32_t MsgChangeCharset = msgChangeFontCharacterSet;
// Help context of the language command, used when the request brings none.
constexpr int32_t HelpLanguageCoding = 16000;
// Help context of the character-set chooser given to the conversions.
constexpr int32_t HelpChangeCharset = 18000;

// The layout dialog of the conversion command: from the active layout to the one before it, as
// the quick conversion does; OK runs the conversion of the chosen pair.
bool RunKeyLayoutConversion(TDialogRequest& request) {
  TCommandManager* cm = GetCommandManager();
  if (!cm) return false;
  // Refreshed first so that the count and the current index reflect the layouts installed now.
  if (LayoutManager) LayoutManager->Refresh();
  const int count = LayoutManager ? LayoutManager->GetCount() : 0;
  TConversionParams params;
  if (count < 2) {
    // The conversion itself says that two layouts are needed.
    cm->ExecuteWithArg(cmd::LayoutConversion, params);
    return false;
  }
  int source = LayoutManager->GetCurrentIndex();
  // The default target is the layout before the active one, wrapping around: with three layouts,
  // an active layout of 0 gives a target of 2, and an active layout of 2 gives 1.
  int target = source > 0 ? source - 1 : count - 1;
  // A cancel or a negative index ends the request without running any conversion.
  if (!ChooseKeyboardLayouts(source, target) || source < 0 || target < 0) return false;
  params.Choice = TLayoutPairChoice::Explicit;
  params.SourceLayout = source;
  params.DestinationLayout = target;
  request.As<dlg::TKeyboardLayoutConversion>().SourceLayout = source;
  cm->ExecuteWithArg(cmd::LayoutConversion, params);
  return true;
}

bool RunLanguageCommand(TDialogRequest& request) {
  // A reference into the request, so the value is updated only when the chooser returns OK.
  int32_t& chosen = request.As<dlg::TLanguage>().Language;
  uint32_t language = uint32_t(chosen);
  // A zero help context in the request falls back to HelpLanguageCoding.
  const int32_t help = request.HelpContext ? request.HelpContext : HelpLanguageCoding;
  if (!ChooseLanguage(language, clfOfferNone, LoadMsg(msgLanguageCoding), help)) return false;
  chosen = int32_t(language);
  return true;
}

// The hooks start-up filled, put back as they were at shut-down. Never freed: the records it
// restores may be gone by the time statics are destroyed.
TOverrideGroup& LanguageDialogHooks() {
  static TOverrideGroup* hooks = new TOverrideGroup;
  return *hooks;
}

// The flag as it was before the systems editor set it.
bool g_wasRunning = false;

// Starting saves the previous flag, and stopping clears the flag only if it was false before. So
// if a check was already flagged, start saves true and stop leaves the flag set.
void SetSpellCheckRunning(bool running) {
  TCommandManager* cm = GetCommandManager();
  if (!cm) return;
  if (running) {
    g_wasRunning = cm->SpellCheckRunning;
    cm->SpellCheckRunning = true;
  } else if (!g_wasRunning) {
    cm->SpellCheckRunning = false;
  }
}

// The rectangle includes the window frame. A hidden status bar counts as height 0, and the
// function returns false when there is no main form.
bool MainWindowGeometry(TFormRect& mainWindow, int& statusBarHeight) {
  TMainForm* main = MainForm();
  if (!main) return false;
  const QRect frame = main->frameGeometry();
  mainWindow = {frame.left(), frame.top(), frame.width(), frame.height()};
  const TStatusBar& bar = main->StatusBar();
  statusBarHeight = bar.isVisible() ? bar.height() : 0;
  return true;
}

}  // namespace

bool ShowKeyboardLayoutConversionDialog(TDialogRequest& request) {
  // The conversion's result is ignored; this entry always answers true.
  RunKeyLayoutConversion(request);
  return true;
}

bool ShowDefaultLanguageDialog(TDialogRequest& request) {
  // Without a document no dialog is shown, and the entry still answers true.
  if (request.Document) ExecuteDefLangDialog(*request.Document);
  return true;
}

bool ShowLanguageDialog(TDialogRequest& request) { return RunLanguageCommand(request); }

bool ShowSpellCheckSystemsDialog(TDialogRequest&) {
  ShowSpellCheckSystemsForm();
  return true;
}

void InstallLanguageDialogViews(TDialogViews& views) {
  TLanguageDialogServices& language = LanguageDialogServices();
  InstallDialogView(views, language.ShowKeyLayoutDialog, ShowChooseKeyLayoutForm);
  InstallDialogView(views, language.ShowDefLangDialog, ShowDefLangForm);
  InstallDialogView(views, language.ShowChooseLangDialog, ShowChooseLangForm);
  TSpellDialogServices& spelling = SpellDialogServices();
  InstallDialogView(views, spelling.ChooseFile, ChooseSpellFile);
  InstallDialogView(views, spelling.ShowSpellCheckForm, ShowSpellCheckQtForm);
  InstallDialogView(views, spelling.ShowSystemsForm, ShowSpellCheckSystemsQtForm);
}

void RegisterLanguageDialogSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::MainWindow + 6, "LanguageDialogRequests", [] {
    // A hook already in place (a test's script) is kept; ours fill only the empty ones.
    TOverrideGroup& own = LanguageDialogHooks();
    TConvertEnvironment& convert = ConvertEnvironment();
    if (!convert.ChooseKeyboardLayouts)
      own.Add(convert.ChooseKeyboardLayouts, [](int& source, int& target) { return ChooseKeyboardLayouts(source, target); });
    if (!convert.ChooseLanguage)
      own.Add(convert.ChooseLanguage, [](int32_t& language) {
        uint32_t value = uint32_t(language);
        // On cancel the language is left unchanged and the hook returns false.
        if (!ChooseLanguage(value, clfOkAlwaysCounts, LoadMsg(MsgChangeCharset), HelpChangeCharset)) return false;
        language = int32_t(value);
        return true;
      });
    // The code-page conversion of the text formats, which nothing else gives the conversions.
    if (!convert.ConvertCodingChar)
      own.Add(convert.ConvertCodingChar, [](uint8_t ch, int32_t fromCoding, int32_t toCoding) {
        // Without a coding manager the byte passes through unconverted.
        return CodingManager ? CodingManager->ConvertChar(ch, fromCoding, toCoding) : ch;
      });
    if (!SpellCheckServices().ShowSpellCheckDialog) own.Add(SpellCheckServices().ShowSpellCheckDialog, ShowSpellCheckDialog);
    if (!SpellCheckServices().ChooseLanguage) own.Add(SpellCheckServices().ChooseLanguage, ChooseLanguage);
    // Unlike the hooks above, these two are set even if they are already filled.
    own.Add(SpellDialogServices().SetSpellCheckRunning, SetSpellCheckRunning);
    own.Add(SpellDialogServices().MainWindowGeometry, MainWindowGeometry);
  });
  // The form is freed again at final freeing, in case it was recreated after this step.
  registry.Add(P::Run, o::FreeTopLevel + 55, "FreeSpellCheckForm", [] { FreeSpellCheckForm(); });
  registry.Add(P::FinalFreeing, o::CommandManager - 5, "FreeLanguageDialogHooks", [] {
    LanguageDialogHooks().Restore();
    FreeSpellCheckForm();
  });
}
