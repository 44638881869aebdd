// The table from dialog requests to their entry functions: complete, and scriptable one dialog at
// a time.
#include "shell/dialog_table.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "formats/encryption.h"
#include "editor/language_dialogs.h"
#include "editor/printing.h"
#include "editor/spell_dialogs.h"
#include "dialogs/about.h"
#include "dialogs/activate_window.h"
#include "dialogs/associate.h"
#include "dialogs/check_for_updates.h"
#include "dialogs/convert_coding.h"
#include "dialogs/customize_toolbars.h"
#include "dialogs/date_time.h"
#include "dialogs/doc_properties.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/font_format.h"
#include "dialogs/format_palette.h"
#include "dialogs/open_as.h"
#include "dialogs/options_editor.h"
#include "dialogs/page_format.h"
#include "dialogs/page_numbering.h"
#include "dialogs/par_format.h"
#include "dialogs/paste_special.h"
#include "dialogs/picture_size.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "dialogs/scale_font.h"
#include "dialogs/sound_settings.h"
#include "dialogs/style_dialog_views.h"
#include "dialogs/template_dialogs.h"
#include "dialogs/tips.h"
#include "shell/command_manager.h"
#include "shell/file_and_picture_dialogs.h"
#include "shell/startup.h"

namespace {

template <size_t... I>
std::vector<std::string> KindNames(std::index_sequence<I...>) {
  return {DialogName(TDialogKind(std::in_place_index<I>))...};
}

TEST(DialogTable, EveryRequestKindHasExactlyOneRow) {
  const std::vector<std::string> names = KindNames(std::make_index_sequence<std::variant_size_v<TDialogKind>>());
  std::vector<int> rows(names.size(), 0);
  for (const TDialogTableRow& row : ProgramDialogList()) {
    ASSERT_LT(row.Kind, rows.size());
    ++rows[row.Kind];
  }
  EXPECT_EQ(rows[0], 0) << "a request that names no dialog has no row";
  for (size_t kind = 1; kind < rows.size(); ++kind) EXPECT_EQ(rows[kind], 1) << names[kind];
  // The names stand for the kinds in logs and scripts, so no two kinds share one.
  EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()).size(), names.size() - 1);
}

TEST(DialogTable, AReplacedEntryAnswersItsKindAndTheOthersGoOnToTheHook) {
  std::vector<std::string> scripted, passedOn;
  TScopedOverride<TDialogTable> table(DialogTable(), FullDialogTable());
  TScopedOverride<TDialogEntry> dateTime(DialogEntry<dlg::TDateTime>(), [&](TDialogRequest& r) {
    scripted.push_back(r.Form());
    r.As<dlg::TDateTime>().FormatIndex = 7;
    return true;
  });
  TScopedOverride<std::function<bool(TDialogRequest&)>> rest(CommandServices().ExecuteDialog,
                                                             [&](TDialogRequest& r) {
                                                               passedOn.push_back(r.Form());
                                                               return false;
                                                             });
  TDialogRequest a{cmd::DateTimeDialog, dlg::TDateTime{2}};
  EXPECT_TRUE(ExecuteDialogRequest(a));
  EXPECT_EQ(a.As<dlg::TDateTime>().FormatIndex, 7);
  TDialogRequest p;
  p.Kind = dlg::TConfirm{};
  EXPECT_FALSE(ExecuteDialogRequest(p));
  TDialogRequest none;
  EXPECT_FALSE(ExecuteDialogRequest(none));
  EXPECT_EQ(scripted, std::vector<std::string>{"TDateTimeForm"});
  EXPECT_EQ(passedOn, (std::vector<std::string>{"Confirm", ""}));
}

// Before start-up fills the table only the main window's own requests are served, so that a
// window made alone (as the window tests do) never opens a real file dialog.
TEST(DialogTable, BeforeStartUpOnlyTheMainWindowsOwnRequestsAreServed) {
  const TDialogTable initial = InitialDialogTable();
  const TDialogTable full = FullDialogTable();
  EXPECT_FALSE(initial.Entries[TDialogKind(dlg::TExOpen{}).index()]);
  EXPECT_TRUE(full.Entries[TDialogKind(dlg::TExOpen{}).index()]);
  EXPECT_TRUE(initial.Entries[TDialogKind(dlg::TFullScreen{}).index()]);
  // Once filled, the table serves exactly the kinds whose rows name an entry.
  for (const TDialogTableRow& row : ProgramDialogList()) EXPECT_EQ(bool(full.Entries[row.Kind]), row.Entry != nullptr);
}

// A test's own script in a view field: callable with anything, answering a default value.
struct TAnyAnswer {
  template <class T>
  operator T() const {
    return T();
  }
};
struct TTestScript {
  template <class... A>
  TAnyAnswer operator()(A&&...) const {
    return {};
  }
};

// One field the start-up step installs: whether it holds something, whether that is the test's
// script, and scopes that empty it or put the script in until the test ends.
struct TViewField {
  std::string Name;
  std::function<bool()> Filled, Scripted;
  std::function<std::shared_ptr<void>()> Emptied, WithScript;
};
template <class TField>
TViewField Field(std::string name, TField& field) {
  return {std::move(name), [&field] { return bool(field); },
          [&field] { return field.template target<TTestScript>() != nullptr; },
          [&field] { return std::make_shared<TScopedOverride<TField>>(field, TField()); },
          [&field] { return std::make_shared<TScopedOverride<TField>>(field, TField(TTestScript{})); }};
}

std::vector<TViewField> DialogViewFields() {
  TEditTabsDialogServices& tabs = EditTabsDialogServices();
  TParFormatClipboardAccess& clipboard = ParFormatClipboard();
  TPageNumberingDialogServices& numbering = PageNumberingDialogServices();
  TFormatPaletteServices& palette = FormatPaletteServices();
  TStyleDialogViews& style = StyleDialogViews();
  TLanguageDialogServices& language = LanguageDialogServices();
  TSpellDialogServices& spelling = SpellDialogServices();
  TOptionsEditorServices& options = OptionsEditorServices();
  TAssociateServices& associate = AssociateServices();
  return {
      Field("file dialogs", FileDialogServices().Show),
      Field("paragraph", ParFormatDialogServices().Show),
      Field("paragraph clipboard: has", clipboard.HasFormat),
      Field("paragraph clipboard: get", clipboard.Get),
      Field("paragraph clipboard: set", clipboard.Set),
      Field("font", FontFormatDialogServices().Show),
      Field("tabs", tabs.Show),
      Field("tab position", tabs.ShowTabPosition),
      Field("picture size", PictureSizeDialogServices().Show),
      Field("paste special", PasteSpecialDialogServices().Show),
      Field("date and time", DateTimeDialogServices().Show),
      Field("font scaling", ScaleFontDialogServices().Show),
      Field("document properties", DocPropertiesDialogServices().Show),
      Field("page settings", PageFormatDialogServices().Show),
      Field("page numbering", numbering.Show),
      Field("page numbering: repaint", numbering.RefreshAllDocuments),
      Field("window list", ActivateWindowDialogServices().Show),
      Field("palette window", palette.ShowWindow),
      Field("palette: file", palette.FileName),
      Field("palette: settings off", palette.DontSaveSettings),
      Field("palette: picker", palette.StartFormatPicker),
      Field("palette: font dialog", palette.EditCharFormat),
      Field("style list", style.StyleList),
      Field("edit style", style.EditStyle),
      Field("import styles", style.ImportStyles),
      Field("apply template", style.ApplyTemplate),
      Field("keyboard layouts", language.ShowKeyLayoutDialog),
      Field("default language", language.ShowDefLangDialog),
      Field("language", language.ShowChooseLangDialog),
      Field("spelling: file chooser", spelling.ChooseFile),
      Field("spelling", spelling.ShowSpellCheckForm),
      Field("spell-check systems", spelling.ShowSystemsForm),
      Field("options", options.Show),
      Field("options: schemes", options.Schemes),
      Field("options: preview", options.ActiveDocumentInPreview),
      Field("options: hide all", options.HideAll),
      Field("options: colours", options.ShowColors),
      Field("options: apply", options.ApplyOptions),
      Field("options: templates", options.EditDefaultDocTemplates),
      Field("options: spell-check systems", options.EditSpellCheckSystems),
      Field("options: INI file", options.SaveToIniFile),
      Field("sound settings", SoundSettingsServices().Show),
      Field("convert coding", ConvertCodingServices().Show),
      Field("open as", OpenAsServices().Show),
      Field("associate", associate.ShowAssociateForm),
      Field("personal settings", associate.ShowPersonalSettingsForm),
      Field("personal settings: sounds", associate.SaveSoundSettings),
      Field("personal settings: toolbars", associate.SaveToolbarSettings),
      Field("personal settings: minimize", associate.MinimizeApplication),
      Field("template list", TemplateDialogServices().ShowTemplateList),
      Field("formats and templates", TemplateDialogServices().ShowDocFmtAssoc),
      Field("picture preview button", PictureDialogFormServices().PreviewButtonImage),
      Field("about", AboutDialogServices().Show),
      Field("tips", TipsDialogServices().Show),
      Field("update check", UpdateCheckDialogServices().Show),
      Field("customize toolbars", CustomizeToolbarsDialogServices().Show),
      Field("print", PrintServices().ShowDialog),
      Field("document password", EncryptionServices().AskDocumentPassword),
      Field("new password", EncryptionServices().AskNewPassword),
  };
}

void RunStep(TStartupPhase phase, const std::string& name) {
  TStartupRegistry registry;
  RegisterDialogTableSteps(registry);
  for (const TStartupStep* step : registry.StepsOf(phase))
    if (step->Name == name) return step->Run();
  ADD_FAILURE() << "no step " << name;
}

// Every view comes in with the table's start-up step and goes again at shut-down; a script a test
// put in before start-up stays through both.
TEST(DialogTable, StartUpInstallsEveryDialogView) {
  TScopedOverride<TDialogTable> table(DialogTable(), InitialDialogTable());
  const std::vector<TViewField> fields = DialogViewFields();
  for (const bool scripted : {false, true}) {
    SCOPED_TRACE(scripted ? "scripted before start-up" : "empty before start-up");
    std::vector<std::shared_ptr<void>> saved;
    for (const TViewField& f : fields) saved.push_back(scripted ? f.WithScript() : f.Emptied());
    RunStep(TStartupPhase::Run, "DialogTable");
    for (const TViewField& f : fields) {
      EXPECT_TRUE(f.Filled()) << f.Name;
      EXPECT_EQ(f.Scripted(), scripted) << f.Name;
    }
    RunStep(TStartupPhase::FinalFreeing, "FreeDialogTable");
    for (const TViewField& f : fields) {
      EXPECT_EQ(f.Filled(), scripted) << f.Name;
      EXPECT_EQ(f.Scripted(), scripted) << f.Name;
    }
    while (!saved.empty()) saved.pop_back();
  }
}

}  // namespace
