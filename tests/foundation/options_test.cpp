// The options holder over the whole settings list: defaults, clamps, round trips and the rules
// of loading and saving.
#include "foundation/options.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "platform/fake/file_system_fake.h"
#include "platform/files.h"
#include "foundation/colors.h"
#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "foundation/settings_storage.h"
#include "tests/support/test_env.h"

namespace {

// These are the bounds for rows that take any 32-bit value. Because the table's columns are
// 64-bit, Min - 1 and Max + 1 can be computed for such rows without overflow; the clamp test then
// leaves them out.
constexpr int64_t Any0 = INT32_MIN, Any1 = INT32_MAX;

// The settings list, written out independently of the holder's table.
struct TExpectedRow {
  const char* Group;
  const char* Name;
  // 'I' marks integers, 'B' booleans and 'S' strings. Only the Text column is checked for 'S'
  // rows.
  char Type;
  int64_t Default, Min, Max;
  const char* Text;  // default of a string row
};

// Screen 1200 x 900, metric, 6 formats, LCID 1049, day 740000, clipboard format 49300.
const TExpectedRow ExpectedRows[] = {
    {"Internal", "RunCount", 'I', 0, 0, Any1, nullptr},
    {"Internal", "EditOptions_Tab", 'I', 0, 0, 6, nullptr},
    {"Internal", "PageSetup_Tab", 'I', 0, 0, 1, nullptr},
    {"Internal", "ParFmt_Tab", 'I', 0, 0, 1, nullptr},
    {"Internal", "FntFmt_Tab", 'I', 0, 0, 1, nullptr},
    {"Internal", "StyleListViewKind", 'I', 0, 0, 1, nullptr},
    {"Internal", "OpenDocDlgFilter", 'I', 1, 1, 7, nullptr},
    {"Internal", "OpenPictDlgFilter", 'I', 1, 1, 13, nullptr},
    {"Internal", "SavePictDlgFilter", 'I', 1, 1, 6, nullptr},
    {"Internal", "InitDir", 'S', 0, 0, 0, "/start/"},
    {"Internal", "AdviseAtStartUp", 'B', 1, 0, 1, nullptr},
    {"Internal", "SavePict_Index", 'I', 1, 1, 999, nullptr},
    {"Internal", "InsSymbol_Font", 'S', 0, 0, 0, "Symbol"},
    {"Internal", "InsSymbol_Lang", 'I', 1049, Any0, Any1, nullptr},
    {"Internal", "InsSymbol_Symbol", 'I', 32, 32, 255, nullptr},
    {"Internal", "InsSymbol_Tab", 'I', 0, 0, 1, nullptr},
    {"Internal", "Case_Operation", 'I', 1, 0, 7, nullptr},
    {"Internal", "DefDateFmt", 'I', 0, 0, 27, nullptr},
    {"Internal", "DefTimeFmt", 'I', 24, 0, 27, nullptr},
    {"Internal", "LastDateFmt", 'I', 0, 0, 27, nullptr},
    {"Internal", "LastFntScaleFactor", 'I', 200, 1, 1000, nullptr},
    {"Internal", "PasteSpec_Fmt", 'I', 49300, Any0, Any1, nullptr},
    {"Internal", "DocFmtAutodetectPreview", 'B', 0, 0, 1, nullptr},
    {"Internal", "ConvertCodingPreview", 'B', 1, 0, 1, nullptr},
    {"Internal", "ApplyTemplatePreview", 'B', 1, 0, 1, nullptr},
    {"Internal", "ToolbarCmdSet_Switch", 'I', 1041, Any0, Any1, nullptr},
    {"Internal", "LastUsedDocTemplate", 'S', 0, 0, 0, ""},
    {"Internal", "Highlight_Color", 'I', 6, 0, 16, nullptr},
    {"Internal", "Font_Color", 'I', 2, 0, 16, nullptr},
    {"Internal", "LastChkForUpd", 'I', 740000, 0, Any1, nullptr},
    {"Internal", "ChkForUpdts", 'B', 1, 0, 1, nullptr},
    {"Internal", "UpdateServer_Scheme", 'S', 0, 0, 0, "https"},
    {"Internal", "UpdateServer_Host", 'S', 0, 0, 0, ""},
    {"Internal", "UpdateServer_Port", 'I', 0, 0, 65535, nullptr},
    {"NewDocParams", "SpecSymbols", 'B', 0, 0, 1, nullptr},
    {"NewDocParams", "Maximize", 'B', 1, 0, 1, nullptr},
    {"Preview", "SpecSymbols", 'B', 0, 0, 1, nullptr},
    {"Preview", "ZoomFactor", 'I', 100, 10, 500, nullptr},
    {"Preview", "ZoomKind", 'I', 5, 0, 5, nullptr},
    {"Preview", "MarginBorders", 'B', 0, 0, 1, nullptr},
    {"Preview", "Ruler", 'B', 1, 0, 1, nullptr},
    {"Preview", "ScrollBars", 'I', 2, 0, 3, nullptr},
    {"Preview", "DocBtnBar", 'B', 1, 0, 1, nullptr},
    {"Preview", "StatusBar", 'B', 1, 0, 1, nullptr},
    {"Preview", "MouseMode", 'I', 3, 0, 6, nullptr},
    {"Internal\\MainWnd", "State", 'I', 2, 0, 2, nullptr},
    {"Internal\\MainWnd", "x", 'I', 200, -1200, 1200, nullptr},
    {"Internal\\MainWnd", "y", 'I', 150, -900, 900, nullptr},
    {"Internal\\MainWnd", "cx", 'I', 800, 350, 1200, nullptr},
    {"Internal\\MainWnd", "cy", 'I', 600, 256, 900, nullptr},
    {"Internal\\FindReplace", "FindTextFlags", 'I', 0, 0, 255, nullptr},
    {"General", "NewDocAtStartUp", 'B', 1, 0, 1, nullptr},
    {"General", "AlwaysShowTemplWnd", 'B', 0, 0, 1, nullptr},
    {"General", "NewDocsContNum", 'B', 1, 0, 1, nullptr},
    {"General", "NewDoc_Index", 'I', 1, 1, 99, nullptr},
    {"General", "GlassDlgs", 'B', 0, 0, 1, nullptr},
    {"General", "MoveToSysTray", 'B', 0, 0, 1, nullptr},
    {"General", "DocAliveScroll", 'B', 1, 0, 1, nullptr},
    {"General", "MsgBeep", 'B', 1, 0, 1, nullptr},
    {"General", "FullPaths", 'B', 0, 0, 1, nullptr},
    {"General", "OfferDocProp", 'B', 0, 0, 1, nullptr},
    {"General", "DocsToKeep", 'I', 10, 0, 30, nullptr},
    {"General", "Measurements", 'I', 0, 0, 3, nullptr},
    {"DefDocTemplates", "DefDocFmt", 'I', 0, 0, 5, nullptr},
    {"DefDocTemplates", "Template0", 'S', 0, 0, 0, "Normal.rtf"},
    {"DefDocTemplates", "Template1", 'S', 0, 0, 0, "Normal.rtf"},
    {"DefDocTemplates", "Template2", 'S', 0, 0, 0, "Plain.rtf"},
    {"View", "PictDrawing", 'I', 0, 0, 2, nullptr},
    {"View", "MarginImgs", 'I', 1, 0, 1, nullptr},
    {"View", "DocBtnBarAlign", 'I', 2, 1, 4, nullptr},
    {"View", "FlatDocBtnBar", 'B', 1, 0, 1, nullptr},
    {"View", "MarginBorders", 'B', 1, 0, 1, nullptr},
    {"View", "Ruler", 'B', 1, 0, 1, nullptr},
    {"View", "ScrollBars", 'I', 3, 0, 3, nullptr},
    {"View", "DocBtnBar", 'B', 1, 0, 1, nullptr},
    {"View", "StatusBar", 'B', 1, 0, 1, nullptr},
    {"View", "MouseMode", 'I', 0, 0, 6, nullptr},
    {"Edit", "ReplaceSel", 'B', 1, 0, 1, nullptr},
    {"Edit", "Drag&Drop", 'B', 1, 0, 1, nullptr},
    {"Edit", "GroupUndo", 'B', 1, 0, 1, nullptr},
    {"Edit", "UndoAfterSave", 'B', 1, 0, 1, nullptr},
    {"Edit", "FindWordAtCursor", 'B', 1, 0, 1, nullptr},
    {"Edit", "SelWholeWords", 'B', 1, 0, 1, nullptr},
    {"Edit", "StepLikeColumns", 'B', 0, 0, 1, nullptr},
    {"Edit", "WiseCut&Paste", 'B', 1, 0, 1, nullptr},
    {"Edit", "DiscrVerScroll", 'B', 0, 0, 1, nullptr},
    {"Edit", "FmtWithoutSel", 'B', 1, 0, 1, nullptr},
    {"Edit", "TreatURLsAsWords", 'B', 1, 0, 1, nullptr},
    {"Edit", "Click&Type", 'B', 1, 0, 1, nullptr},
    {"LoadSave", "ConfirmAutodect", 'B', 0, 0, 1, nullptr},
    {"LoadSave", "CmpctFnt&Clr", 'B', 1, 0, 1, nullptr},
    {"LoadSave", "SuperCmpctSave", 'B', 0, 0, 1, nullptr},
    {"LoadSave", "GetFileNameFromDoc", 'B', 1, 0, 1, nullptr},
    {"LoadSave", "SaveCaretPos", 'B', 0, 0, 1, nullptr},
    {"LoadSave", "CreateBackup", 'B', 0, 0, 1, nullptr},
    {"LoadSave", "ReloadDocs", 'B', 1, 0, 1, nullptr},
    {"LoadSave", "DocsToReload", 'S', 0, 0, 0, ""},
    {"LoadSave", "ReloadDoc_ToActivate", 'S', 0, 0, 0, ""},
    {"LoadSave", "AutoSave", 'I', 3, 0, 120, nullptr},
    {"LoadSave", "UseDocFolder", 'B', 0, 0, 1, nullptr},
    {"LoadSave", "DocFolder", 'S', 0, 0, 0, "/home/u/Documents/"},
    {"Print", "Copies", 'I', 1, 1, Any1, nullptr},
    {"Print", "Collate", 'B', 0, 0, 1, nullptr},
    {"Print", "OddEven", 'I', 0, 0, 2, nullptr},
    {"Print", "RevOrder", 'B', 0, 0, 1, nullptr},
    {"HotCalculator", "Autodetect", 'B', 1, 0, 1, nullptr},
    {"HotCalculator", "Beep", 'B', 1, 0, 1, nullptr},
    {"HotCalculator", "DigitsBeforePoint", 'I', 10, 1, 18, nullptr},
    {"HotCalculator", "DigitsAfterPoint", 'I', 6, 1, 18, nullptr},
    {"HotCalculator", "ResHandling", 'I', 2, 0, 2, nullptr},
    {"HotCalculator", "SelectedFunc", 'I', 0, 0, 93, nullptr},
    {"PageNum", "ProvideNum", 'B', 0, 0, 1, nullptr},
    {"PageNum", "PageNumPos", 'I', 0, 0, 1, nullptr},
    {"PageNum", "PageNumAlign", 'I', 1, 0, 4, nullptr},
    {"PageNum", "PageNumFmt", 'I', 0, 0, 4, nullptr},
    {"PageNum", "StartFrom", 'I', 1, 1, Any1, nullptr},
    {"PageNum", "HideNums", 'I', 0, 0, Any1, nullptr},
    {"ColorScheme", "Colors", 'S', 0, 0, 0, ""},
    {"SpellCheck", "Flags", 'I', 446, 0, 65535, nullptr},
    {"SpellCheck", "SuggestQuality", 'I', 1, 0, 2, nullptr},
    {"SpellCheck", "Systems", 'S', 0, 0, 0, "en_US.qsc;ru_RU.qsc"},
};

// Fixed values make every default in ExpectedRows known in advance. The window limits follow the
// 1200 x 900 screen, and InsSymbol_Lang, LastChkForUpd and PasteSpec_Fmt take the LCID, the day
// and the clipboard format. No path counts as removable unless a test replaces the callback.
TOptionsEnvironment TestEnv() {
  TOptionsEnvironment env;
  env.ScreenWidth = 1200;
  env.ScreenHeight = 900;
  env.MetricLocale = true;
  env.CurrentDir = "/start/";
  env.DocumentsFolder = "/home/u/Documents/";
  env.DesktopFolder = "/home/u/Desktop/";
  env.SystemLCID = 1049;
  env.Today = 740000;
  env.RtfClipboardFormat = 49300;
  env.DocFormatCount = 6;
  env.IsRemovableOrCd = [](const std::string&) { return false; };
  return env;
}

// A holder that knows nothing of the machine it runs on.
struct THolderFixture {
  // Each fixture gets a temporary program folder and collects reported errors, as message number
  // and argument, in Errors instead of showing them.
  THolderFixture() {
    Holder.Env = TestEnv();
    Holder.ProgramFolder = qmtest::MakeTempSubdir("program") + "/";
    // The lambda holds this, so a copy of the fixture would still report into the original's
    // Errors.
    Holder.ShowError = [this](int m, const std::string& arg) { Errors.push_back({m, arg}); };
  }
  TOptionsHolder Holder;
  std::vector<std::pair<int, std::string>> Errors;
};

// This is a linear search by group and name, giving nullptr when the list has no such row.
const TSettingRow* FindRow(const std::vector<TSettingRow>& rows, const std::string& group, const std::string& name) {
  for (const auto& r : rows)
    if (group == r.Group && name == r.Name) return &r;
  return nullptr;
}

// Each group becomes a section named RootKey plus the group, followed by its lines as given;
// {"General", {"DocsToKeep=4"}} gives the RootKey General section holding DocsToKeep=4. The map
// writes groups in alphabetical order.
std::string IniWith(const std::map<std::string, std::vector<std::string>>& groups) {
  std::string text;
  for (const auto& [group, lines] : groups) {
    text += "[" + std::string(TOptionsHolder::RootKey) + group + "]\n";
    for (const auto& l : lines) text += l + "\n";
  }
  return text;
}

// The text is written byte for byte into a fresh file and read into a new holder with the test
// environment. The flag is false here and true where the tests write a store. No ShowError is set,
// so errors go unrecorded.
TOptionsHolder ReadFromIni(const std::string& text) {
  const std::string file = qmtest::MakeTempSubdir("optini") + "/Quillmar.ini";
  std::ofstream(file, std::ios::binary) << text;
  TOptionsHolder h;
  h.Env = TestEnv();
  TCarefullIniFile ini(file, false);
  h.ReadSettings(ini);
  return h;
}

// After reading from a store that holds nothing, every listed row must exist with its listed type,
// and its current value must equal its default. Range and default are compared for numeric rows
// only, since string rows carry their default as text.
TEST(OptionsHolder, EverySettingFromAnEmptyStoreHasItsDefault) {
  THolderFixture f;
  TEmptyStorage empty;
  f.Holder.ReadSettings(empty);
  const auto rows = TOptionsHolder::SettingsList(f.Holder.Env);
  EXPECT_EQ(rows.size(), std::size(ExpectedRows));
  for (const auto& e : ExpectedRows) {
    const TSettingRow* r = FindRow(rows, e.Group, e.Name);
    ASSERT_NE(r, nullptr) << e.Group << "/" << e.Name;
    EXPECT_EQ(r->Type, e.Type) << e.Name;
    if (e.Type == 'S') {
      EXPECT_EQ(r->GetText(f.Holder, f.Holder.Options), e.Text) << e.Name;
      continue;
    }
    EXPECT_EQ(r->Default, e.Default) << e.Name;
    EXPECT_EQ(r->Min, e.Min) << e.Name;
    EXPECT_EQ(r->Max, e.Max) << e.Name;
    EXPECT_EQ(r->GetInt(f.Holder, f.Holder.Options), e.Default) << e.Group << "/" << e.Name;
  }
  // And the record's own initial values agree, so a record made without loading is sound too.
  EXPECT_EQ(f.Holder.Options.Internal.RunCount, 0);
  EXPECT_TRUE(f.Holder.RecentDocs.empty());
  EXPECT_TRUE(f.Holder.FindHistory.empty());
}

// The old LC_ALL is copied before setenv, since a later setenv may invalidate the pointer getenv
// returned. It is put back, or removed, at the end so later tests see the same environment. "C"
// gives 0x0409.
TEST(OptionsHolder, SystemEnvironmentTakesTheLocalesLanguage) {
  // The insert-symbol language defaults to the system's language, which the locale names.
  const char* saved = std::getenv("LC_ALL");
  const std::string keep = saved ? saved : "";
  const struct {
    const char* Locale;
    int32_t LangId;
  } cases[] = {{"ru_RU.UTF-8", 0x0419}, {"de_DE.UTF-8", 0x0407}, {"C", 0x0409}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.Locale, 1);
    const TOptionsEnvironment env = TOptionsEnvironment::FromSystem();
    EXPECT_EQ(env.SystemLCID, c.LangId) << c.Locale;
    const auto rows = TOptionsHolder::SettingsList(env);
    const TSettingRow* lang = FindRow(rows, "Internal", "InsSymbol_Lang");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->Default, c.LangId) << c.Locale;
  }
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// Each integer row outside the window group is written one below its minimum, then one above its
// maximum, and must read back clamped: DocsToKeep -1 reads as 0 and 31 as 30. Rows with a full
// 32-bit bound cannot be pushed past it, so they are not written and read back as their default.
TEST(OptionsHolder, StoredValuesOutOfRangeAreClamped) {
  for (const bool above : {false, true}) {
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& e : ExpectedRows) {
      // The window placement has its own rules, covered in LoadRules.
      if (e.Type != 'I' || std::string(e.Group) == "Internal\\MainWnd") continue;
      const int64_t v = above ? e.Max + 1 : e.Min - 1;
      if (v < INT32_MIN || v > INT32_MAX) continue;
      groups[e.Group].push_back(std::string(e.Name) + "=" + std::to_string(v));
    }
    TOptionsHolder h = ReadFromIni(IniWith(groups));
    const auto rows = TOptionsHolder::SettingsList(h.Env);
    for (const auto& e : ExpectedRows) {
      if (e.Type != 'I' || std::string(e.Group) == "Internal\\MainWnd") continue;
      if (std::string(e.Name) == "MouseMode" && std::string(e.Group) == "View") continue;  // never read
      const int64_t v = above ? e.Max + 1 : e.Min - 1;
      int64_t expected = (v < INT32_MIN || v > INT32_MAX) ? e.Default : (above ? e.Max : e.Min);
      if (std::string(e.Name) == "Case_Operation") expected = 1;  // 0 and 7 are no case operation
      const TSettingRow* r = FindRow(rows, e.Group, e.Name);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->GetInt(h, h.Options), expected) << e.Group << "/" << e.Name << (above ? " above" : " below");
    }
  }
}

// Every value away from its default, within the rules that would otherwise change it.
void FillWithOtherValues(TOptionsHolder& h) {
  // Never-written rows, write-only rows and the window group are skipped; the window is set below.
  // Strings get a text with slashes and a trailing blank. Booleans are flipped except
  // NewDocsContNum and ReloadDocs, whose off value would make loading drop NewDoc_Index and the
  // reload list.
  for (const auto& r : TOptionsHolder::SettingsList(h.Env)) {
    const std::string name = r.Name, group = r.Group;
    if ((r.Flags & (srfNeverWritten | srfWriteOnly)) || group == "Internal\\MainWnd") continue;
    if (r.Type == 'S') {
      r.SetText(h, h.Options, "/value of/" + name + " with blanks ");
    } else if (r.Type == 'B') {
      if (name != "NewDocsContNum" && name != "ReloadDocs") r.SetInt(h, h.Options, r.Default ? 0 : 1);
    } else if (r.Min == INT32_MIN) {
      r.SetInt(h, h.Options, -123456);
    } else {
      // Rows with a wide range get Min + 777 (RunCount 777, Copies 778). Narrow ones get their
      // maximum, or their minimum when the default already is the maximum: ZoomKind 5 becomes 0
      // and DocsToKeep 10 becomes 30.
      const int64_t span = static_cast<int64_t>(r.Max) - r.Min;
      r.SetInt(h, h.Options, span > 1000 ? r.Min + 777 : (r.Default == r.Max ? r.Min : r.Max));
    }
  }
  TOptions& o = h.Options;
  // The loop would leave Case_Operation at 7, which reads back as 1, so 4 is set instead.
  // DefDocFmt gets 3, which loading keeps, unlike 1 and 2.
  o.Internal.Case_Operation = 4;
  o.General.DefDocTemplates.DefDocFmt = 3;
  // The folders end in a separator because loading appends one to DocFolder, as LoadRules shows.
  o.LoadSave.UseDocFolder = true;
  o.LoadSave.DocFolder = "/docs/folder/";
  o.Internal.InitDir = "/docs/folder/";
  // This list has no empty or repeated entries, which loading would remove.
  o.SpellCheck.Systems = "a.qsc;b c.qsc";
  o.ColorScheme = "000000FF0000FF00";  // a scheme as it is written: digits only
  // PageNumChanged and InsertSymbolWindowExists make the page-number and insert-symbol values get
  // written at all. Without them those keys stay absent, as
  // DontLoadGivesDefaultsAndTheSaveCountsTheRun checks.
  o.PageNumChanged = true;
  // This placement lies inside the 1200 x 900 screen, so loading keeps it as stored.
  h.MainWnd = {0, 100, 50, 800, 600};
  h.InsertSymbolWindowExists = true;
  // The inner and outer blanks check that spaces survive the store.
  h.FindHistory = {"newest", " spaced ", "oldest"};
  h.ReplaceHistory = {"r"};
  h.RecentDocs = {"/d/1.rtf", "/d/2.rtf"};
  h.OpenDocFiles.Items = {"/f1", "/f2"};
  h.InsertPictureFiles.Items = {"/p.png"};
  // The open documents and the active one are written as the reload list and read back as
  // DocsToReload and ReloadDocToActivate.
  h.OpenDocumentFiles = {"/open/a.rtf", "/open/b.rtf"};
  h.ActiveDocumentFile = "/open/b.rtf";
  h.ApplyViewFlags(h.ViewFlags);
}

// Both stores are written and then read back by a fresh holder. The writer lives in its own block,
// so it is destroyed before the reader opens the same file.
TEST(OptionsHolder, WriteThenReadBackGivesTheSameOptions) {
  for (const std::string kind : {"registry", "ini"}) {
    THolderFixture f;
    FillWithOtherValues(f.Holder);
    const std::string file = qmtest::MakeTempSubdir("optround") + "/store";
    {
      std::unique_ptr<TSettingsStorage> w;
      if (kind == "registry") w = std::make_unique<TCarefullRegistry>(file);
      else w = std::make_unique<TCarefullIniFile>(file, true);
      ASSERT_TRUE(f.Holder.WriteSettings(f.Holder.Options, *w)) << kind;
    }
    THolderFixture g;
    std::unique_ptr<TSettingsStorage> r;
    if (kind == "registry") r = std::make_unique<TCarefullRegistry>(file);
    else r = std::make_unique<TCarefullIniFile>(file, false);
    g.Holder.ReadSettings(*r);

    // Saving counts the run, so the read-back RunCount is one higher, and PageNumChanged reads
    // back false. The comparisons after == repeat the check part by part, so a failure shows which
    // part differs.
    TOptions expected = f.Holder.Options;
    expected.Internal.RunCount += 1;
    expected.PageNumChanged = false;
    EXPECT_TRUE(g.Holder.Options == expected) << kind;
    EXPECT_EQ(g.Holder.Options.Internal.InsSymbol, expected.Internal.InsSymbol);
    EXPECT_EQ(g.Holder.Options.View, expected.View);
    EXPECT_EQ(g.Holder.Options.LoadSave, expected.LoadSave);
    EXPECT_EQ(g.Holder.Options.Internal.RunCount, expected.Internal.RunCount);
    EXPECT_EQ(g.Holder.Preview, f.Holder.Preview);
    EXPECT_EQ(g.Holder.PreviewFlags, f.Holder.PreviewFlags);
    EXPECT_EQ(g.Holder.MainWnd, f.Holder.MainWnd);
    EXPECT_EQ(g.Holder.OpenPictDlgFilter, f.Holder.OpenPictDlgFilter);
    EXPECT_EQ(g.Holder.FindHistory, f.Holder.FindHistory);
    EXPECT_EQ(g.Holder.ReplaceHistory, f.Holder.ReplaceHistory);
    EXPECT_EQ(g.Holder.RecentDocs, f.Holder.RecentDocs);
    EXPECT_EQ(g.Holder.OpenDocFiles.Items, f.Holder.OpenDocFiles.Items);
    EXPECT_EQ(g.Holder.InsertPictureFiles.Items, f.Holder.InsertPictureFiles.Items);
    // Each reload entry is preceded by a semicolon, the first one included.
    EXPECT_EQ(g.Holder.DocsToReload, ";/open/a.rtf;/open/b.rtf");
    EXPECT_EQ(g.Holder.ReloadDocToActivate, "/open/b.rtf");
  }
}

// With loading off the holder keeps its defaults, yet saving still writes to Quillmar.ini in the
// program folder, with RunCount raised from 0 to 1. The -1 passed to the reads comes back for an
// absent key, which is how the unwritten keys are checked.
TEST(OptionsHolder, DontLoadGivesDefaultsAndTheSaveCountsTheRun) {
  THolderFixture f;
  TSettingsSwitches sw;
  sw.DontLoadSettings = true;
  sw.SaveSettingsToIni = true;
  f.Holder.LoadSettings(sw);
  EXPECT_EQ(f.Holder.Options.Internal.RunCount, 0);
  EXPECT_EQ(f.Holder.Options.General.DocsToKeep, 10);
  ASSERT_TRUE(f.Holder.SaveSettings(sw));
  const std::string ini = f.Holder.IniFileName(sw);
  EXPECT_EQ(ini, f.Holder.ProgramFolder + "Quillmar.ini");
  TCarefullIniFile r(ini, false);
  r.OpenKey(std::string(TOptionsHolder::RootKey) + "Internal");
  EXPECT_EQ(r.ReadInteger("RunCount", 0, INT32_MAX, -1), 1);
  // No insert-symbol window was opened, so none of its values were written.
  EXPECT_EQ(r.ReadString("InsSymbol_Font", "none"), "none");
  EXPECT_EQ(r.ReadInteger("InsSymbol_Symbol", INT32_MIN, INT32_MAX, -1), -1);
  EXPECT_EQ(r.ReadInteger("ToolbarCmdSet_Switch", INT32_MIN, INT32_MAX, -1), -1);
  // Page numbering was not changed in this run.
  r.OpenKey(std::string(TOptionsHolder::RootKey) + "PageNum");
  EXPECT_EQ(r.ReadInteger("StartFrom", INT32_MIN, INT32_MAX, -1), -1);
  EXPECT_TRUE(f.Errors.empty());
}

// A RunCount already at INT32_MAX is written as INT32_MAX; the count stops there instead of
// wrapping.
TEST(OptionsHolder, RunCountStopsAtItsMaximum) {
  THolderFixture f;
  f.Holder.Options.Internal.RunCount = INT32_MAX;
  const std::string file = qmtest::MakeTempSubdir("runmax") + "/r.ini";
  ASSERT_TRUE(f.Holder.SaveToIniFile(f.Holder.Options, file));
  TCarefullIniFile r(file, false);
  r.OpenKey(std::string(TOptionsHolder::RootKey) + "Internal");
  EXPECT_EQ(r.ReadInteger("RunCount", INT32_MIN, INT32_MAX, 0), INT32_MAX);
}

TEST(OptionsHolder, LoadRules) {
  struct TCase {
    const char* Label;
    std::map<std::string, std::vector<std::string>> Groups;
    std::function<void(const TOptionsHolder&)> Check;
  };
  // A window at y = -900 with height 300 ends at -600, above the screen, so y falls back to 150.
  // One at -300, -200 sized 400 by 300 still reaches 100, 100 on screen, so it keeps its place
  // with the default State 2.
  const TCase cases[] = {
      {"window entirely off the screen gets the centred rectangle",
       {{"Internal\\MainWnd", {"State=0", "x=1200", "y=10", "cx=400", "cy=300"}}},
       [](const TOptionsHolder& h) {
         // x = 1200 starts at the screen's right edge, so the window is wholly off it and gets the
         // centred rectangle: (1200 - 800) / 2 = 200 and (900 - 600) / 2 = 150. The stored State 0
         // is kept.
         EXPECT_EQ(h.MainWnd, (TMainWindowPlacement{0, 200, 150, 800, 600}));
       }},
      {"window above the screen", {{"Internal\\MainWnd", {"x=0", "y=-900", "cx=400", "cy=300"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.MainWnd.y, 150); }},
      {"window partly on the screen stays", {{"Internal\\MainWnd", {"x=-300", "y=-200", "cx=400", "cy=300"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.MainWnd, (TMainWindowPlacement{2, -300, -200, 400, 300})); }},
      {"minimised reads as normal", {{"Internal\\MainWnd", {"State=1"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.MainWnd.State, 0); }},
      {"case operation 6 reads as 1", {{"Internal", {"Case_Operation=6"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.Internal.Case_Operation, 1); }},
      {"case operation 5 stays", {{"Internal", {"Case_Operation=5"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.Internal.Case_Operation, 5); }},
      {"default format Word reads as 0", {{"DefDocTemplates", {"DefDocFmt=1"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.General.DefDocTemplates.DefDocFmt, 0); }},
      {"default format Write reads as 0", {{"DefDocTemplates", {"DefDocFmt=2"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.General.DefDocTemplates.DefDocFmt, 0); }},
      {"new-document number only with continuous numbering",
       {{"General", {"NewDocsContNum=0", "NewDoc_Index=42"}}, {"Internal", {"SavePict_Index=9"}}},
       [](const TOptionsHolder& h) {
         // With NewDocsContNum off, both NewDoc_Index and SavePict_Index read as 1 whatever was
         // stored.
         EXPECT_EQ(h.Options.NewDoc.NewDoc_Index, 1);
         EXPECT_EQ(h.Options.Internal.SavePict_Index, 1);
       }},
      {"new-document number kept with continuous numbering", {{"General", {"NewDoc_Index=42"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.NewDoc.NewDoc_Index, 42); }},
      {"document folder gains its separator", {{"LoadSave", {"DocFolder=/my/docs"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.LoadSave.DocFolder, "/my/docs/"); }},
      {"empty document folder becomes the start folder",
       {{"LoadSave", {"DocFolder="}}, {"Internal", {"InitDir=/init"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.LoadSave.DocFolder, "/init/"); }},
      {"documents to reload only when reloading",
       {{"LoadSave", {"ReloadDocs=0", "DocsToReload=;/a", "ReloadDoc_ToActivate=/a"}}},
       [](const TOptionsHolder& h) {
         // With ReloadDocs off, the stored reload list and active document are ignored.
         EXPECT_EQ(h.DocsToReload, "");
         EXPECT_EQ(h.ReloadDocToActivate, "");
       }},
      {"find history: A is the oldest",
       {{"Internal\\FindReplace", {"StringsToFind=3", "Find_A=old", "Find_B=mid", "Find_C=new", "Find_D=beyond"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.FindHistory, (std::vector<std::string>{"new", "mid", "old"})); }},
      {"recent documents limited by DocsToKeep",
       {{"General", {"DocsToKeep=2"}}, {"RecentDocs", {"Count=3", "A=/a", "B=/b/../c", "C=/x"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.RecentDocs, (std::vector<std::string>{"/a", "/c"})); }},
      {"spell-check systems lose empty entries and repeats",
       {{"SpellCheck", {"Systems=;a.qsc;;b.qsc;a.qsc;"}}},
       [](const TOptionsHolder& h) { EXPECT_EQ(h.Options.SpellCheck.Systems, "a.qsc;b.qsc"); }},
      {"view flags go into the view options",
       {{"View", {"Ruler=0", "ScrollBars=1", "MouseMode=5"}}},
       [](const TOptionsHolder& h) {
         // Ruler and ScrollBars are taken from the store, but MouseMode 5 reads as 0, its default.
         EXPECT_FALSE(h.Options.View.Ruler);
         EXPECT_EQ(h.Options.View.ScrollBars, 1);
         EXPECT_EQ(h.Options.View.MouseMode, 0);
       }},
  };
  // Among the cases, find history reads only StringsToFind entries (A to C here, so Find_D is
  // ignored), newest first. Recent documents are cut to DocsToKeep, and /b/../c comes back as /c.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    c.Check(ReadFromIni(IniWith(c.Groups)));
  }
}

// The command-line switches override the stored state. With Maximized, a stored 0 opens as 2; with
// Restored, a stored 2 opens as 0.
TEST(OptionsHolder, WindowStateSwitchesWin) {
  for (const bool maximised : {false, true}) {
    THolderFixture f;
    const std::string ini = f.Holder.ProgramFolder + "Quillmar.ini";
    std::ofstream(ini) << IniWith({{"Internal\\MainWnd", {maximised ? "State=0" : "State=2"}}});
    TSettingsSwitches sw;
    sw.LoadSettingsFromIni = true;
    sw.Restored = !maximised;
    sw.Maximized = maximised;
    f.Holder.LoadSettings(sw);
    EXPECT_EQ(f.Holder.MainWnd.State, maximised ? 2 : 0);
  }
}

// The newest entry goes under the highest letter in use, C for three, and the oldest under A.
// Reading takes them back newest first, so the order survives a round trip.
TEST(OptionsHolder, FindHistoryIsWrittenTopUnderTheHighestLetter) {
  THolderFixture f;
  f.Holder.FindHistory = {"top", "middle", "last"};
  const std::string file = qmtest::MakeTempSubdir("find") + "/f.ini";
  ASSERT_TRUE(f.Holder.SaveToIniFile(f.Holder.Options, file));
  TCarefullIniFile r(file, false);
  r.OpenKey(std::string(TOptionsHolder::RootKey) + "Internal\\FindReplace");
  EXPECT_EQ(r.ReadInteger("StringsToFind", 0, 20, 0), 3);
  EXPECT_EQ(r.ReadString("Find_C", ""), "top");
  EXPECT_EQ(r.ReadString("Find_B", ""), "middle");
  EXPECT_EQ(r.ReadString("Find_A", ""), "last");
}

// Names holding a semicolon or a line break are left out of the semicolon-separated list, and an
// active document with a line break is written as empty. With ReloadDocs off, both keys are
// written empty.
TEST(OptionsHolder, ReloadListLeavesOutNamesItCannotHold) {
  THolderFixture f;
  f.Holder.OpenDocumentFiles = {"/a.rtf", "/semi;colon.rtf", "/new\nline.rtf", "/b.rtf"};
  f.Holder.ActiveDocumentFile = "/new\nline.rtf";
  const std::string file = qmtest::MakeTempSubdir("reload") + "/f.ini";
  ASSERT_TRUE(f.Holder.SaveToIniFile(f.Holder.Options, file));
  TCarefullIniFile r(file, false);
  r.OpenKey(std::string(TOptionsHolder::RootKey) + "LoadSave");
  EXPECT_EQ(r.ReadString("DocsToReload", "?"), ";/a.rtf;/b.rtf");
  EXPECT_EQ(r.ReadString("ReloadDoc_ToActivate", "?"), "");

  f.Holder.Options.LoadSave.ReloadDocs = false;
  f.Holder.ActiveDocumentFile = "/a.rtf";
  ASSERT_TRUE(f.Holder.SaveToIniFile(f.Holder.Options, file));
  TCarefullIniFile r2(file, false);
  r2.OpenKey(std::string(TOptionsHolder::RootKey) + "LoadSave");
  EXPECT_EQ(r2.ReadString("DocsToReload", "?"), "");
  EXPECT_EQ(r2.ReadString("ReloadDoc_ToActivate", "?"), "");
}

TEST(OptionsHolder, StoreChoice) {
  // A missing INI named by the switches: defaults and message 210 with the path. Only its name
  // counts; an installed program keeps it in the user's configuration folder, a portable one
  // beside itself.
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable" : "installed");
    THolderFixture f;
    // Creating Quillmar.ini in the program folder makes this the portable case.
    if (portable) std::ofstream(f.Holder.ProgramFolder + "Quillmar.ini") << "";
    TSettingsSwitches sw;
    sw.LoadSettingsFromIni = true;
    // The directory part is dropped; only Other.ini is used, under the configuration folder or the
    // program folder.
    sw.SettingsFileName = "../../etc/Other.ini";
    f.Holder.LoadSettings(sw);
    ASSERT_EQ(f.Errors.size(), 1u);
    EXPECT_EQ(f.Errors[0].first, 210);
    EXPECT_EQ(f.Errors[0].second,
              portable ? f.Holder.ProgramFolder + "Other.ini" : sysfiles::ConfigHomeFolder() + "quillmar/Other.ini");
    std::filesystem::remove(f.Holder.ProgramFolder + "Quillmar.ini");
  }
  // From a removable drive: the INI beside the program when it exists, and saving goes there.
  {
    THolderFixture f;
    // Every path counts as removable here, so the INI beside the program is read without any
    // switch, and the save writes 5 back into it.
    f.Holder.Env.IsRemovableOrCd = [](const std::string&) { return true; };
    const std::string ini = f.Holder.ProgramFolder + "Quillmar.ini";
    std::ofstream(ini) << IniWith({{"General", {"DocsToKeep=4"}}});
    TSettingsSwitches sw;
    f.Holder.LoadSettings(sw);
    EXPECT_EQ(f.Holder.Options.General.DocsToKeep, 4);
    f.Holder.Options.General.DocsToKeep = 5;
    ASSERT_TRUE(f.Holder.SaveSettings(sw));
    TCarefullIniFile r(ini, false);
    r.OpenKey(std::string(TOptionsHolder::RootKey) + "General");
    EXPECT_EQ(r.ReadInteger("DocsToKeep", 0, 30, 0), 5);
  }
  // Otherwise the registry, whatever INI lies beside the program.
  {
    THolderFixture f;
    // Removing the registry's file first means this run starts with no stored settings. The INI
    // holding 4 is ignored and the default 10 stays, and the 7 saved is what a second holder then
    // loads.
    std::filesystem::remove(TCarefullRegistry::DefaultFileName());
    std::ofstream(f.Holder.ProgramFolder + "Quillmar.ini") << IniWith({{"General", {"DocsToKeep=4"}}});
    TSettingsSwitches sw;
    f.Holder.LoadSettings(sw);
    EXPECT_EQ(f.Holder.Options.General.DocsToKeep, 10);
    f.Holder.Options.General.DocsToKeep = 7;
    ASSERT_TRUE(f.Holder.SaveSettings(sw));
    THolderFixture g;
    g.Holder.LoadSettings(sw);
    EXPECT_EQ(g.Holder.Options.General.DocsToKeep, 7);
    std::filesystem::remove(TCarefullRegistry::DefaultFileName());
  }
  // Don't-save writes nothing.
  {
    THolderFixture f;
    TSettingsSwitches sw;
    sw.DontSaveSettings = true;
    sw.SaveSettingsToIni = true;
    // Don't-save wins over SaveSettingsToIni and still reports success.
    ASSERT_TRUE(f.Holder.SaveSettings(sw));
    EXPECT_FALSE(std::filesystem::exists(f.Holder.IniFileName(sw)));
  }
}

// The fake file system fails writes after 10 bytes. The save reports message 820 once, and the old
// INI keeps its exact bytes instead of being left half written.
TEST(OptionsHolder, FailedSaveReportsAndKeepsTheOldFile) {
  THolderFixture f;
  const std::string file = qmtest::MakeTempSubdir("savefail") + "/Quillmar.ini";
  std::ofstream(file) << "[old]\nkeep=1\n";
  sysfiles::TScopedFakeFileSystem fake;
  fake.Fs.NoSpaceAfter = 10;
  EXPECT_FALSE(f.Holder.SaveToIniFile(f.Holder.Options, file));
  ASSERT_EQ(f.Errors.size(), 1u);
  EXPECT_EQ(f.Errors[0].first, 820);
  std::string bytes;
  ReadFileBytes(file, bytes);
  EXPECT_EQ(bytes, "[old]\nkeep=1\n");
}

// The store's file is denied while the holder loads and saves. Once access returns, the file must
// hold exactly what it had, and loading and saving together report a single error, 820, naming the
// file.
TEST(OptionsHolder, ARunOverAnUnreadableStoreLeavesItAsItWasAndSaysSoOnce) {
  for (const bool registry : {false, true}) {
    SCOPED_TRACE(registry ? "registry" : "INI file");
    THolderFixture f;
    TSettingsSwitches sw;
    // In each loop case, loading and saving go through the same store.
    sw.LoadSettingsFromReg = sw.SaveSettingsToReg = registry;
    sw.LoadSettingsFromIni = sw.SaveSettingsToIni = !registry;
    const std::string file = registry ? TCarefullRegistry::DefaultFileName() : f.Holder.IniFileName(sw);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string old = IniWith({{"General", {"DocsToKeep=3"}}});
    std::ofstream(file, std::ios::binary) << old;
    {
      sysfiles::TScopedFakeFileSystem fake;
      fake.Fs.DeniedPaths.insert(file);
      f.Holder.LoadSettings(sw);
      EXPECT_FALSE(f.Holder.SaveSettings(sw));
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, old);
    ASSERT_EQ(f.Errors.size(), 1u);
    EXPECT_EQ(f.Errors[0].first, 820);
    EXPECT_NE(f.Errors[0].second.find(file), std::string::npos);
    // The default registry file is removed after use.
    if (registry) std::filesystem::remove(file);
  }
}

// There are three damaged texts: 20000 bytes of mixed values, values that are not numbers, and a
// section header without its closing bracket. Each must give the defaults: DocsToKeep 10, MsgBeep
// on and the default placement. In the third, DocsToKeep=3 is not read.
TEST(OptionsHolder, DamagedSettingsFileGivesDefaults) {
  std::string binary;
  for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 131 + 7) & 0xff);
  for (const std::string& text : {binary, IniWith({{"General", {"DocsToKeep=many", "MsgBeep=yes"}}}),
                                  std::string("[") + TOptionsHolder::RootKey + "General\nDocsToKeep=3\n"}) {
    TOptionsHolder h = ReadFromIni(text);
    EXPECT_EQ(h.Options.General.DocsToKeep, 10);
    EXPECT_TRUE(h.Options.General.MsgBeep);
    EXPECT_EQ(h.MainWnd, (TMainWindowPlacement{2, 200, 150, 800, 600}));
  }
}

// Command 705 is sent only when the requested mouse mode differs from the current tool: 3 against
// 3 sends nothing, while 5 against 3 sends it once. Ruler reaches the options in the first call
// even though no command was sent.
TEST(OptionsHolder, ApplyViewFlagsSwitchesTheMouseToolOnlyOnAChange) {
  THolderFixture f;
  int tool = 3;
  std::vector<int> commands;
  f.Holder.CurrentMouseTool = [&] { return tool; };
  f.Holder.ExecuteCommand = [&](int id) { commands.push_back(id); };
  TViewFlags flags;
  flags.MouseMode = 3;
  flags.Ruler = false;
  f.Holder.ApplyViewFlags(flags);
  EXPECT_TRUE(commands.empty());
  EXPECT_FALSE(f.Holder.Options.View.Ruler);
  flags.MouseMode = 5;
  f.Holder.ApplyViewFlags(flags);
  EXPECT_EQ(commands, std::vector<int>{705});
}

TEST(OptionsHolder, TheUsersColourSchemeReachesTheScreenPalette) {
  TColorManager colors([](int) { return std::string(); });
  // The override makes loading and ApplyOptions reach this manager.
  TScopedOverride installed(ColorManager, &colors);
  // The name before _ is dropped, and 000000FF sets ceAutoText to red. Slots the scheme does not
  // give keep their defaults.
  TOptionsHolder h = ReadFromIni(IniWith({{"ColorScheme", {"Colors=Mine_000000FF"}}}));
  EXPECT_EQ(colors.GetScreenPalette()[ceAutoText], MakeRGB(255, 0, 0));
  EXPECT_EQ(colors.GetScreenPalette()[cePageMarginBorder], MakeRGB(0, 0, 255));  // a default slot
  // After the options dialog changed the scheme.
  h.Options.ColorScheme = "0000FF00";
  // ApplyOptions pushes a scheme changed after loading on to the palette.
  h.ApplyOptions();
  EXPECT_EQ(colors.GetScreenPalette()[ceAutoText], MakeRGB(0, 255, 0));
}

TEST(OptionsHolder, ColourSchemeIsWrittenInItsOwnForm) {
  struct Case {
    const char* name;
    const char* loaded;
    const char* written;
  };
  // A written scheme drops the name, leaves out default groups at the end, replaces an unreadable
  // group by FFFFFFFF and uses upper-case digits. A scheme of defaults only is written as empty
  // text.
  const Case cases[] = {
      {"the name is dropped", "Mine_000000FF", "000000FF"},
      {"trailing defaults are left out", "000000FFFFFFFFFFFFFFFFFF", "000000FF"},
      {"an unreadable group becomes the default", "0000zz00000000FF", "FFFFFFFF000000FF"},
      {"lower-case digits come back upper-case", "00ab00ff", "00AB00FF"},
      {"all defaults give an empty text", "Standard_", ""},
  };
  for (const Case& c : cases) {
    THolderFixture f;
    f.Holder.Options.ColorScheme = c.loaded;
    const std::string file = qmtest::MakeTempSubdir("scheme") + "/f.ini";
    ASSERT_TRUE(f.Holder.SaveToIniFile(f.Holder.Options, file)) << c.name;
    TCarefullIniFile r(file, false);
    r.OpenKey(std::string(TOptionsHolder::RootKey) + "ColorScheme");
    EXPECT_EQ(r.ReadString("Colors", "?"), c.written) << c.name;
  }
}

// ApplyOptions cuts both the recent list and the save-as list to DocsToKeep, here from 3 to 2.
TEST(OptionsHolder, ApplyOptionsCutsTheListsToDocsToKeep) {
  THolderFixture f;
  f.Holder.Options.General.DocsToKeep = 2;
  f.Holder.RecentDocs = {"/a", "/b", "/c"};
  f.Holder.SaveDocAsFiles.Items = {"/1", "/2", "/3"};
  f.Holder.ApplyOptions();
  EXPECT_EQ(f.Holder.RecentDocs.size(), 2u);
  EXPECT_EQ(f.Holder.SaveDocAsFiles.Items.size(), 2u);
}

}  // namespace
