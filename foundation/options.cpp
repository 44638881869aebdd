/*
 * Maps every stored setting to a field of the options record or of the holder through a table of
 * rows that SettingsList builds from the captured environment. ReadSettings and WriteSettings both
 * walk the groups in GroupOrder, handle each row by its type and flags, and then read or write
 * that group's history lists. After reading, ApplyLoadRules corrects out-of-range values, shows
 * the colour scheme and pushes the view flags into the view options. LoadStore and SaveSettings
 * choose between the INI file and the registry from the switches and from whether the program runs
 * from a removable drive. The shared state is the holder itself: Options, the View block, the
 * history lists and Env, which is read once at construction.
 */
#include "foundation/options.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "foundation/colors.h"
#include "foundation/file_utils.h"
#include "foundation/languages.h"
#include "foundation/message_numbers.h"
#include "foundation/settings_storage.h"

// Stays null until something outside this file assigns it.
TOptionsHolder* OptionsHolder = nullptr;

namespace {

// A bool field takes any nonzero value as true; any other field gets a plain cast to its own type.
template <typename T>
T Narrow(int32_t v) {
  if constexpr (std::is_same_v<T, bool>) return v != 0;
  else return static_cast<T>(v);
}

// Rows bound to a field of the options record (O) or of the holder (H).
#define QM_INT_ROW(group, name, type, target, field, def, min, max, flags)                                   \
  TSettingRow {                                                                                             \
    group, name, type, (def), (min), (max), std::string(), flags,                                           \
        [](const TOptionsHolder& h, const TOptions& o) -> int32_t { return static_cast<int32_t>(target.field); }, \
        [](TOptionsHolder& h, TOptions& o, int32_t v) { target.field = Narrow<decltype(target.field)>(v); }, \
        nullptr, nullptr                                                                                    \
  }
// Text rows have type 'S' and zero integer bounds, and they use only the two string accessors;
// their integer accessors are null.
#define QM_TEXT_ROW(group, name, target, field, def, flags)                                                   \
  TSettingRow {                                                                                             \
    group, name, 'S', 0, 0, 0, (def), flags, nullptr, nullptr,                                              \
        [](const TOptionsHolder& h, const TOptions& o) -> std::string { return target.field; },             \
        [](TOptionsHolder& h, TOptions& o, const std::string& v) { target.field = v; }                      \
  }
// Bool rows are stored as 0 or 1, with a default folded to 1 or 0 and the range 0..1.
#define OB(group, name, field, def, flags) QM_INT_ROW(group, name, 'B', o, field, (def) ? 1 : 0, 0, 1, flags)
#define OI(group, name, field, def, min, max, flags) QM_INT_ROW(group, name, 'I', o, field, def, min, max, flags)
#define OS(group, name, field, def, flags) QM_TEXT_ROW(group, name, o, field, def, flags)
// Rows bound to holder fields never carry flags.
#define HB(group, name, field, def) QM_INT_ROW(group, name, 'B', h, field, (def) ? 1 : 0, 0, 1, 0)
#define HI(group, name, field, def, min, max) QM_INT_ROW(group, name, 'I', h, field, def, min, max, 0)

// The normal view's flags are read into the holder's View block and written from the current view
// options (or from that block while the preview holds the view).
#define VF(name, type, field, def, min, max, flags)                                                    \
  TSettingRow {                                                                                       \
    "View", name, type, (def), (min), (max), std::string(), flags,                                    \
        [](const TOptionsHolder& h, const TOptions& o) -> int32_t {                                   \
          return static_cast<int32_t>(h.InPreview ? h.ViewFlags.field : o.View.field);                \
        },                                                                                            \
        [](TOptionsHolder& h, TOptions& o, int32_t v) { h.ViewFlags.field = Narrow<decltype(h.ViewFlags.field)>(v); }, \
        nullptr, nullptr                                                                              \
  }

// Bounds that put no limit on a stored integer.
constexpr int32_t AnyMin = INT32_MIN;
constexpr int32_t AnyMax = INT32_MAX;

// Rejects empty names, names holding the ';' that separates list entries, and text the storage
// cannot store.
bool FitsInList(const std::string& name) {
  return !name.empty() && name.find(';') == std::string::npos && TSettingsStorage::IsStorableText(name);
}

// Each kept name is preceded by ';', so the files "a" and "b" give ";a;b". With reloading off the
// list is written empty.
std::string ReloadListText(const TOptionsHolder& h, const TOptions& o) {
  if (!o.LoadSave.ReloadDocs) return {};
  std::string text;
  // A name the ";" list cannot hold is left out rather than splitting into two wrong names.
  for (const auto& f : h.OpenDocumentFiles)
    if (FitsInList(f)) text += ";" + f;
  return text;
}

// The document folder wins when it is in use and not empty. Otherwise the current folder is used,
// unless it lies on a removable or CD drive and a desktop folder is known. Env.IsRemovableOrCd,
// when set, replaces the drive check.
std::string InitDirToWrite(const TOptionsHolder& h, const TOptions& o) {
  if (o.LoadSave.UseDocFolder && !o.LoadSave.DocFolder.empty()) return o.LoadSave.DocFolder;
  const std::string cur = GetCurrentDirUpper();
  const bool removable = h.Env.IsRemovableOrCd ? h.Env.IsRemovableOrCd(cur) : IsRemovableOrCdDrive(cur);
  if (removable && !h.Env.DesktopFolder.empty()) return h.Env.DesktopFolder;
  return cur;
}

// Both reading and writing walk the groups in this order, so a row whose group is missing here is
// never read or written. Order also matters when reading: "General" (DocsToKeep) comes before
// "RecentDocs", and within "LoadSave" the ReloadDocs row precedes the rows that depend on it.
const char* const GroupOrder[] = {
    "Internal", "NewDocParams", "Preview", "Internal\\MainWnd", "Internal\\FindReplace", "General",
    "DefDocTemplates", "RecentDocs", "OpenDoc_Files", "SaveDocAs_Files", "InsertDoc_Files", "InsertPicture_Files",
    "View", "Edit", "LoadSave", "Print", "HotCalculator", "PageNum", "ColorScheme", "SpellCheck"};

// The largest number of entries kept in each of the find and replace histories.
constexpr int MaxHistory = 20;

std::string KeyOf(const char* group) { return std::string(TOptionsHolder::RootKey) + group; }

// Without an environment hook, formats 1 and 2 count as not saveable.
bool SaveableByDefault(int32_t format) { return format != 1 && format != 2; }

// The screen palette takes the options' colour scheme (once the colour manager exists).
void ShowSchemeOnScreen(const std::string& schemeText) {
  // Before the colour manager exists this does nothing; the scheme reaches the screen on a later
  // ApplyOptions or load.
  if (!ColorManager) return;
  TColorScheme scheme;
  scheme.LoadFromText(schemeText);
  ColorManager->GetScreenPalette().LoadScheme(scheme);
}

// Passing the text through a colour scheme writes it in the scheme's own normalised form.
std::string SchemeTextToWrite(const std::string& schemeText) {
  TColorScheme scheme;
  scheme.LoadFromText(schemeText);
  return scheme.SaveToText();
}

// The spell-check systems shipped with the program, so that spelling works out of the box.
constexpr const char* kDefaultSpellCheckSystems = "en_US.qsc;ru_RU.qsc;";

// ";"-separated, empty entries and later duplicates dropped.
std::string CleanSystemList(const std::string& text) {
  // For "a;;b;a;", the empty items and the second "a" are dropped, giving "a;b". The loop runs
  // while pos <= size, so a trailing empty item is visited, and the loop stops once pos passes the
  // end. The shipped default loses its trailing ';' here.
  std::vector<std::string> seen;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(pos, end - pos);
    if (!item.empty() && std::find(seen.begin(), seen.end(), item) == seen.end()) seen.push_back(item);
    pos = end + 1;
  }
  std::string out;
  for (const auto& s : seen) out += (out.empty() ? "" : ";") + s;
  return out;
}

}  // namespace

// The rows are built on each call from the environment, so defaults and bounds follow the screen
// size, the current folder, the locale and the document format count. Within a group, the order of
// the rows is the order they are read and written in.
std::vector<TSettingRow> TOptionsHolder::SettingsList(const TOptionsEnvironment& env) {
  // On a 1920-pixel-wide screen, for example, the main window defaults to x = 320 and cx = 1280, x
  // may lie between -1920 and 1920, and cx is at least 350.
  const int32_t W = env.ScreenWidth, H = env.ScreenHeight;
  std::vector<TSettingRow> rows = {
      OI("Internal", "RunCount", Internal.RunCount, 0, 0, AnyMax, 0),
      OI("Internal", "EditOptions_Tab", Internal.EditOptions_Tab, 0, 0, 6, 0),
      OI("Internal", "PageSetup_Tab", Internal.PageSetup_Tab, 0, 0, 1, 0),
      OI("Internal", "ParFmt_Tab", Internal.ParFmt_Tab, 0, 0, 1, 0),
      OI("Internal", "FntFmt_Tab", Internal.FntFmt_Tab, 0, 0, 1, 0),
      OI("Internal", "StyleListViewKind", Internal.StyleListViewKind, 0, 0, 1, 0),
      HI("Internal", "OpenDocDlgFilter", OpenDocDlgFilter, 1, 1, std::max(env.DocFormatCount + 1, 1)),
      HI("Internal", "OpenPictDlgFilter", OpenPictDlgFilter, 1, 1, 13),
      HI("Internal", "SavePictDlgFilter", SavePictDlgFilter, 1, 1, 6),
      OS("Internal", "InitDir", Internal.InitDir, env.CurrentDir, 0),
      OB("Internal", "AdviseAtStartUp", Internal.AdviseAtStartUp, true, 0),
      OI("Internal", "SavePict_Index", Internal.SavePict_Index, 1, 1, 999, 0),
      OS("Internal", "InsSymbol_Font", Internal.InsSymbol.Font, "Symbol", srfInsertSymbol),
      OI("Internal", "InsSymbol_Lang", Internal.InsSymbol.Lang, env.SystemLCID, AnyMin, AnyMax, srfInsertSymbol),
      OI("Internal", "InsSymbol_Symbol", Internal.InsSymbol.Symbol, 32, 32, 255, srfInsertSymbol),
      OI("Internal", "InsSymbol_Tab", Internal.InsSymbol.Tab, 0, 0, 1, srfInsertSymbol),
      OI("Internal", "Case_Operation", Internal.Case_Operation, 1, 0, 7, 0),
      OI("Internal", "DefDateFmt", Internal.DefDateFmt, 0, 0, 27, 0),
      OI("Internal", "DefTimeFmt", Internal.DefTimeFmt, 24, 0, 27, 0),
      OI("Internal", "LastDateFmt", Internal.LastDateFmt, 0, 0, 27, 0),
      OI("Internal", "LastFntScaleFactor", Internal.LastFntScaleFactor, 200, 1, 1000, 0),
      OI("Internal", "PasteSpec_Fmt", Internal.PasteSpec_Fmt, env.RtfClipboardFormat, AnyMin, AnyMax, 0),
      OB("Internal", "DocFmtAutodetectPreview", Internal.DocFmtAutodetectPreview, false, 0),
      OB("Internal", "ConvertCodingPreview", Internal.ConvertCodingPreview, true, 0),
      OB("Internal", "ApplyTemplatePreview", Internal.ApplyTemplatePreview, true, 0),
      OI("Internal", "ToolbarCmdSet_Switch", Internal.ToolbarCmdSet_Switch, 1041, AnyMin, AnyMax, srfNeverWritten),
      OS("Internal", "LastUsedDocTemplate", Internal.LastUsedDocTemplate, "", 0),
      OI("Internal", "Highlight_Color", Internal.Highlight_Color, 6, 0, 16, 0),
      OI("Internal", "Font_Color", Internal.Font_Color, 2, 0, 16, 0),
      OI("Internal", "LastChkForUpd", Internal.LastChkForUpd, env.Today, 0, AnyMax, 0),
      OB("Internal", "ChkForUpdts", Internal.ChkForUpdts, true, 0),
      OS("Internal", "UpdateServer_Scheme", Internal.UpdateServer_Scheme, "https", 0),
      OS("Internal", "UpdateServer_Host", Internal.UpdateServer_Host, "", 0),
      OI("Internal", "UpdateServer_Port", Internal.UpdateServer_Port, 0, 0, 65535, 0),

      OB("NewDocParams", "SpecSymbols", NewDoc.SpecSymbols, false, 0),
      OB("NewDocParams", "Maximize", NewDoc.Maximize, true, 0),

      HB("Preview", "SpecSymbols", Preview.SpecSymbols, false),
      HI("Preview", "ZoomFactor", Preview.ZoomFactor, 100, 10, 500),
      HI("Preview", "ZoomKind", Preview.ZoomKind, 5, 0, 5),
      HB("Preview", "MarginBorders", PreviewFlags.MarginBorders, false),
      HB("Preview", "Ruler", PreviewFlags.Ruler, true),
      HI("Preview", "ScrollBars", PreviewFlags.ScrollBars, 2, 0, 3),
      HB("Preview", "DocBtnBar", PreviewFlags.DocBtnBar, true),
      HB("Preview", "StatusBar", PreviewFlags.StatusBar, true),
      HI("Preview", "MouseMode", PreviewFlags.MouseMode, 3, 0, 6),

      HI("Internal\\MainWnd", "State", MainWnd.State, 2, 0, 2),
      HI("Internal\\MainWnd", "x", MainWnd.x, W / 6, -W, W),
      HI("Internal\\MainWnd", "y", MainWnd.y, H / 6, -H, H),
      HI("Internal\\MainWnd", "cx", MainWnd.cx, 4 * W / 6, 350, std::max(W, 350)),
      HI("Internal\\MainWnd", "cy", MainWnd.cy, 4 * H / 6, 256, std::max(H, 256)),

      HI("Internal\\FindReplace", "FindTextFlags", FindTextFlags, 0, 0, 255),

      OB("General", "NewDocAtStartUp", General.NewDocAtStartUp, true, 0),
      OB("General", "AlwaysShowTemplWnd", General.AlwaysShowTemplWnd, false, 0),
      OB("General", "NewDocsContNum", General.NewDocsContNum, true, 0),
      OI("General", "NewDoc_Index", NewDoc.NewDoc_Index, 1, 1, 99, 0),
      OB("General", "GlassDlgs", General.GlassDlgs, false, 0),
      OB("General", "MoveToSysTray", General.MoveToSysTray, false, 0),
      OB("General", "DocAliveScroll", General.DocAliveScroll, true, 0),
      OB("General", "MsgBeep", General.MsgBeep, true, 0),
      OB("General", "FullPaths", General.FullPaths, false, 0),
      OB("General", "OfferDocProp", General.OfferDocProp, false, 0),
      OI("General", "DocsToKeep", General.DocsToKeep, 10, 0, 30, 0),
      OI("General", "Measurements", General.Measurements, env.MetricLocale ? 0 : 1, 0, 3, 0),

      OI("DefDocTemplates", "DefDocFmt", General.DefDocTemplates.DefDocFmt, 0, 0, std::max(env.DocFormatCount - 1, 0), 0),
      OS("DefDocTemplates", "Template0", General.DefDocTemplates.Template0, "Normal.rtf", 0),
      OS("DefDocTemplates", "Template1", General.DefDocTemplates.Template1, "Normal.rtf", 0),
      OS("DefDocTemplates", "Template2", General.DefDocTemplates.Template2, "Plain.rtf", 0),

      OI("View", "PictDrawing", View.PictDrawing, 0, 0, 2, 0),
      OI("View", "MarginImgs", View.MarginImgs, 1, 0, 1, 0),
      OI("View", "DocBtnBarAlign", View.DocBtnBarAlign, 2, 1, 4, 0),
      OB("View", "FlatDocBtnBar", View.FlatDocBtnBar, true, 0),
      VF("MarginBorders", 'B', MarginBorders, 1, 0, 1, 0),
      VF("Ruler", 'B', Ruler, 1, 0, 1, 0),
      VF("ScrollBars", 'I', ScrollBars, 3, 0, 3, 0),
      VF("DocBtnBar", 'B', DocBtnBar, 1, 0, 1, 0),
      VF("StatusBar", 'B', StatusBar, 1, 0, 1, 0),
      VF("MouseMode", 'I', MouseMode, 0, 0, 6, srfWriteOnly),

      OB("Edit", "ReplaceSel", Edit.ReplaceSel, true, 0),
      OB("Edit", "Drag&Drop", Edit.DragDrop, true, 0),
      OB("Edit", "GroupUndo", Edit.GroupUndo, true, 0),
      OB("Edit", "UndoAfterSave", Edit.UndoAfterSave, true, 0),
      OB("Edit", "FindWordAtCursor", Edit.FindWordAtCursor, true, 0),
      OB("Edit", "SelWholeWords", Edit.SelWholeWords, true, 0),
      OB("Edit", "StepLikeColumns", Edit.StepLikeColumns, false, 0),
      OB("Edit", "WiseCut&Paste", Edit.WiseCutPaste, true, 0),
      OB("Edit", "DiscrVerScroll", Edit.DiscrVerScroll, false, 0),
      OB("Edit", "FmtWithoutSel", Edit.FmtWithoutSel, true, 0),
      OB("Edit", "TreatURLsAsWords", Edit.TreatURLsAsWords, true, 0),
      OB("Edit", "Click&Type", Edit.ClickType, true, 0),

      OB("LoadSave", "ConfirmAutodect", LoadSave.ConfirmAutodect, false, 0),
      OB("LoadSave", "CmpctFnt&Clr", LoadSave.CmpctFntClr, true, 0),
      OB("LoadSave", "SuperCmpctSave", LoadSave.SuperCmpctSave, false, 0),
      OB("LoadSave", "GetFileNameFromDoc", LoadSave.GetFileNameFromDoc, true, 0),
      OB("LoadSave", "SaveCaretPos", LoadSave.SaveCaretPos, false, 0),
      OB("LoadSave", "CreateBackup", LoadSave.CreateBackup, false, 0),
      OB("LoadSave", "ReloadDocs", LoadSave.ReloadDocs, true, 0),
      QM_TEXT_ROW("LoadSave", "DocsToReload", h, DocsToReload, "", srfReloadDocs),
      QM_TEXT_ROW("LoadSave", "ReloadDoc_ToActivate", h, ReloadDocToActivate, "", srfReloadDocs),
      OI("LoadSave", "AutoSave", LoadSave.AutoSave, 3, 0, 120, 0),
      OB("LoadSave", "UseDocFolder", LoadSave.UseDocFolder, false, 0),
      OS("LoadSave", "DocFolder", LoadSave.DocFolder, env.DocumentsFolder, 0),

      OI("Print", "Copies", Print.Copies, 1, 1, AnyMax, 0),
      OB("Print", "Collate", Print.Collate, false, 0),
      OI("Print", "OddEven", Print.OddEven, 0, 0, 2, 0),
      OB("Print", "RevOrder", Print.RevOrder, false, 0),

      OB("HotCalculator", "Autodetect", HotCalc.Autodetect, true, 0),
      OB("HotCalculator", "Beep", HotCalc.Beep, true, 0),
      OI("HotCalculator", "DigitsBeforePoint", HotCalc.DigitsBeforePoint, 10, 1, 18, 0),
      OI("HotCalculator", "DigitsAfterPoint", HotCalc.DigitsAfterPoint, 6, 1, 18, 0),
      OI("HotCalculator", "ResHandling", HotCalc.ResHandling, 2, 0, 2, 0),
      OI("HotCalculator", "SelectedFunc", HotCalc.SelectedFunc, 0, 0, 93, 0),

      OB("PageNum", "ProvideNum", PageNum.ProvideNum, false, srfPageNum),
      OI("PageNum", "PageNumPos", PageNum.PageNumPos, 0, 0, 1, srfPageNum),
      OI("PageNum", "PageNumAlign", PageNum.PageNumAlign, 1, 0, 4, srfPageNum),
      OI("PageNum", "PageNumFmt", PageNum.PageNumFmt, 0, 0, 4, srfPageNum),
      OI("PageNum", "StartFrom", PageNum.StartFrom, 1, 1, AnyMax, srfPageNum),
      OI("PageNum", "HideNums", PageNum.HideNums, 0, 0, AnyMax, srfPageNum),

      // Written in the scheme's own form: no name, unreadable groups as defaults, trailing defaults left out.
      TSettingRow{"ColorScheme", "Colors", 'S', 0, 0, 0, "", 0, nullptr, nullptr,
                  [](const TOptionsHolder&, const TOptions& o) { return SchemeTextToWrite(o.ColorScheme); },
                  [](TOptionsHolder&, TOptions& o, const std::string& v) { o.ColorScheme = v; }},

      OI("SpellCheck", "Flags", SpellCheck.Flags, 446, 0, 65535, 0),
      OI("SpellCheck", "SuggestQuality", SpellCheck.SuggestQuality, 1, 0, 2, 0),
      OS("SpellCheck", "Systems", SpellCheck.Systems, kDefaultSpellCheckSystems, 0),
  };
  return rows;
}

#undef VF
#undef HI
#undef HB
#undef OS
#undef OI
#undef OB
#undef QM_TEXT_ROW
#undef QM_INT_ROW

// Combines the local year, month and day into one integer with the weights 365, 31 and 1. tm_year
// counts from 1900 and tm_mon from zero, hence the corrections.
int32_t TodayDayNumber() {
  const std::time_t now = static_cast<std::time_t>(sysclock::SecondsSinceEpoch());
  std::tm t {};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 365 + (t.tm_mon + 1) * 31 + t.tm_mday;
}

TOptionsEnvironment TOptionsEnvironment::FromSystem() {
  TOptionsEnvironment env;
  env.CurrentDir = GetCurrentDirUpper();
  env.DocumentsFolder = sysfiles::DocumentsFolder();
  env.DesktopFolder = sysfiles::DesktopFolder();
  env.Today = TodayDayNumber();
  // The language of the locale, read here so the holder does not depend on the start-up order.
  const TLangId lang = LangIdFromLocaleName(EnvironmentLocaleName());
  // A fixed language id is used when the locale name gives none.
  env.SystemLCID = lang ? lang : 0x0409;
  // The locale's measurement: 1 metric, 2 US customary.
  if (locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0))) {
    // Per the comment above, 2 means US customary, and every other value counts as metric.
    env.MetricLocale = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc)[0] != 2;
    freelocale(loc);
  }
  return env;
}

// The environment is read once here, and every later SettingsList uses this snapshot.
TOptionsHolder::TOptionsHolder() : Env(TOptionsEnvironment::FromSystem()) {}

// ---- reading ----

void TOptionsHolder::ReadSettings(TSettingsStorage& storage, const TSettingsSwitches* switches) {
  const std::vector<TSettingRow> rows = SettingsList(Env);
  for (const char* group : GroupOrder) {
    storage.OpenKey(KeyOf(group));
    const std::string g = group;
    for (const auto& r : rows) {
      // Write-only rows, such as the view's mouse mode, are never read back.
      if (g != r.Group || (r.Flags & srfWriteOnly)) continue;
      // While reloading is off, the reload rows are cleared instead of read. This works because
      // ReloadDocs precedes them in the "LoadSave" rows and has already been read.
      if ((r.Flags & srfReloadDocs) && !Options.LoadSave.ReloadDocs) {
        r.SetText(*this, Options, std::string());
        continue;
      }
      switch (r.Type) {
        case 'B': r.SetInt(*this, Options, storage.ReadBool(r.Name, r.Default != 0)); break;
        // The row's bounds and default go along with the read.
        case 'I': r.SetInt(*this, Options, storage.ReadInteger(r.Name, r.Min, r.Max, r.Default)); break;
        default: r.SetText(*this, Options, storage.ReadString(r.Name, r.DefaultText)); break;
      }
    }
    if (g == "Internal\\FindReplace") {
      for (auto [countName, prefix, list] :
           {std::tuple{"StringsToFind", "Find_", &FindHistory}, std::tuple{"StringsToReplace", "Replace_", &ReplaceHistory}}) {
        list->clear();
        // Entries are read from index 0 upwards, and each one is put at the front of the list.
        // Stored entries A, B and C therefore become the list C, B, A, with the last stored entry
        // on top. Empty entries are skipped.
        const int n = storage.ReadInteger(countName, 0, MaxHistory, 0);
        // "A" is the oldest entry; each later one goes on top.
        for (int i = 0; i < n; ++i) {
          std::string s = storage.ReadString(std::string(prefix) + TFileList::ValueName(i), std::string());
          if (!s.empty()) list->insert(list->begin(), std::move(s));
        }
      }
    } else if (g == "RecentDocs") {
      RecentDocs.clear();
      // The count is capped by DocsToKeep, already read in "General" and clamped to 0..30.
      const int n = storage.ReadInteger("Count", 0, std::clamp(Options.General.DocsToKeep, 0, 30), 0);
      // Reading from the highest index down and inserting each entry at the front keeps the stored
      // order. For n = 3, entry 2 goes in first, then 1 in front of it and then 0, giving 0, 1, 2.
      for (int i = n - 1; i >= 0; --i) {
        std::string s = storage.ReadString(TFileList::ValueName(i), std::string());
        if (!s.empty()) RecentDocs.insert(RecentDocs.begin(), ExpandLongPathName(s));
      }
    } else if (g == "OpenDoc_Files") {
      OpenDocFiles.LoadFromStorage(storage);
    } else if (g == "SaveDocAs_Files") {
      SaveDocAsFiles.LoadFromStorage(storage);
    } else if (g == "InsertDoc_Files") {
      InsertDocFiles.LoadFromStorage(storage);
    } else if (g == "InsertPicture_Files") {
      InsertPictureFiles.LoadFromStorage(storage);
    }
  }
  // switches may be null, in which case the window state follows only the stored values.
  ApplyLoadRules(switches);
}

void TOptionsHolder::ApplyLoadRules(const TSettingsSwitches* switches) {
  TInternalOptions& in = Options.Internal;
  // The stored range allows 0..7, but after loading only 1..5 are kept; anything else becomes 1.
  if (in.Case_Operation < 1 || in.Case_Operation > 5) in.Case_Operation = 1;
  // Unless numbering continues across runs, new-document and picture numbering restart at 1.
  if (!Options.General.NewDocsContNum) {
    Options.NewDoc.NewDoc_Index = 1;
    in.SavePict_Index = 1;
  }
  int32_t& fmt = Options.General.DefDocTemplates.DefDocFmt;
  // A default format that cannot be saved falls back to 0. Env.IsSaveableFormat, when set,
  // replaces the built-in check.
  if (!(Env.IsSaveableFormat ? Env.IsSaveableFormat(fmt) : SaveableByDefault(fmt))) fmt = 0;

  // A stored state of 1 is never restored. When both switches are given, Maximized wins because it
  // is applied last.
  if (MainWnd.State == 1) MainWnd.State = 0;
  if (switches && switches->Restored) MainWnd.State = 0;
  if (switches && switches->Maximized) MainWnd.State = 2;
  // The arithmetic is 64-bit so that x + cx cannot overflow.
  const int64_t W = Env.ScreenWidth, H = Env.ScreenHeight;
  const int64_t left = MainWnd.x, top = MainWnd.y;
  const int64_t right = left + MainWnd.cx, bottom = top + MainWnd.cy;
  // Only a window lying wholly off the screen is reset to the default geometry; a partly visible
  // one is kept. For example, with W = 1920 and x = 2000, left >= W holds, so x becomes 320 and cx
  // 1280.
  if (right <= 0 || bottom <= 0 || left >= W || top >= H) {
    MainWnd.x = static_cast<int32_t>(W / 6);
    MainWnd.y = static_cast<int32_t>(H / 6);
    MainWnd.cx = static_cast<int32_t>(4 * W / 6);
    MainWnd.cy = static_cast<int32_t>(4 * H / 6);
  }

  std::string& folder = Options.LoadSave.DocFolder;
  // An empty document folder takes the start folder, and any non-empty folder is given a trailing
  // '/'.
  if (folder.empty()) folder = in.InitDir;
  if (!folder.empty() && folder.back() != '/') folder += '/';

  ShowSchemeOnScreen(Options.ColorScheme);
  Options.SpellCheck.Systems = CleanSystemList(Options.SpellCheck.Systems);
  // The flags read into the View block now reach the live view options.
  ApplyViewFlags(ViewFlags);
}

// Copies the five view flags. The mouse mode is applied only when both hooks are set and the mode
// differs from the current tool, by running the command numbered 700 plus the mode; mode 3, for
// example, runs 703.
void TOptionsHolder::ApplyViewFlags(const TViewFlags& flags) {
  TViewOptions& v = Options.View;
  v.MarginBorders = flags.MarginBorders;
  v.Ruler = flags.Ruler;
  v.ScrollBars = flags.ScrollBars;
  v.DocBtnBar = flags.DocBtnBar;
  v.StatusBar = flags.StatusBar;
  if (CurrentMouseTool && ExecuteCommand && flags.MouseMode != CurrentMouseTool()) ExecuteCommand(700 + flags.MouseMode);
}

// Trims the recent documents and the four file lists to DocsToKeep, clamped to 0..30.
void TOptionsHolder::ApplyOptions() {
  ShowSchemeOnScreen(Options.ColorScheme);
  const int keep = std::clamp(Options.General.DocsToKeep, 0, 30);
  if (RecentDocs.size() > static_cast<size_t>(keep)) RecentDocs.resize(static_cast<size_t>(keep));
  for (TFileList* list : {&OpenDocFiles, &SaveDocAsFiles, &InsertDocFiles, &InsertPictureFiles}) list->Truncate(keep);
}

// ---- writing ----

bool TOptionsHolder::WriteSettings(const TOptions& options, TSettingsStorage& storage) {
  // Any exception makes the result false without reaching Commit.
  try {
    const std::vector<TSettingRow> rows = SettingsList(Env);
    for (const char* group : GroupOrder) {
      const std::string g = group;
      // The whole "PageNum" group is skipped unless the page numbering changed.
      if (g == "PageNum" && !options.PageNumChanged) continue;
      storage.OpenKey(KeyOf(group));
      for (const auto& r : rows) {
        if (g != r.Group || (r.Flags & srfNeverWritten)) continue;
        // Insert-symbol rows are written only while that window exists.
        if ((r.Flags & srfInsertSymbol) && !InsertSymbolWindowExists) continue;
        const std::string name = r.Name;
        if (name == "RunCount") {
          // Saturates rather than wrapping at the largest count.
          const int32_t n = options.Internal.RunCount;
          // The count written is one more than the count loaded.
          storage.WriteInteger(name, n == INT32_MAX ? n : n + 1);
        } else if (name == "InitDir" && g == "Internal") {
          // With KeepStoredStartFolder set, InitDir is not written, and whatever the storage
          // already holds stays.
          if (!KeepStoredStartFolder) storage.WriteString(name, InitDirToWrite(*this, options));
        } else if (name == "DocsToReload") {
          storage.WriteString(name, ReloadListText(*this, options));
        } else if (name == "ReloadDoc_ToActivate") {
          // The document to activate is kept only while reloading is on and its name fits the
          // list.
          const bool keep = options.LoadSave.ReloadDocs && FitsInList(ActiveDocumentFile);
          storage.WriteString(name, keep ? ActiveDocumentFile : std::string());
        } else if (r.Type == 'B') {
          storage.WriteBool(name, r.GetInt(*this, options) != 0);
        } else if (r.Type == 'I') {
          storage.WriteInteger(name, r.GetInt(*this, options));
        } else {
          storage.WriteString(name, r.GetText(*this, options));
        }
      }
      if (g == "Internal\\FindReplace") {
        for (auto [countName, prefix, list] : {std::tuple{"StringsToFind", "Find_", &FindHistory},
                                               std::tuple{"StringsToReplace", "Replace_", &ReplaceHistory}}) {
          // The top entry is written under index n - 1 and the last under index 0. For n = 3, the
          // top entry goes to index 2, which matches how reading stacks each later entry on top.
          const int n = std::min<int>(static_cast<int>(list->size()), MaxHistory);
          storage.WriteInteger(countName, n);
          // The top item under the highest letter, the last under "A".
          for (int j = 0; j < n; ++j)
            storage.WriteString(std::string(prefix) + TFileList::ValueName(n - 1 - j), (*list)[static_cast<size_t>(j)]);
        }
      } else if (g == "RecentDocs") {
        // The cap here is TFileList::MaxCount, not DocsToKeep. Entries are written in list order,
        // with index 0 first.
        const int n = std::min<int>(static_cast<int>(RecentDocs.size()), TFileList::MaxCount);
        storage.WriteInteger("Count", n);
        for (int i = 0; i < n; ++i) storage.WriteString(TFileList::ValueName(i), RecentDocs[static_cast<size_t>(i)]);
      } else if (g == "OpenDoc_Files") {
        OpenDocFiles.SaveToStorage(storage);
      } else if (g == "SaveDocAs_Files") {
        SaveDocAsFiles.SaveToStorage(storage);
      } else if (g == "InsertDoc_Files") {
        InsertDocFiles.SaveToStorage(storage);
      } else if (g == "InsertPicture_Files") {
        InsertPictureFiles.SaveToStorage(storage);
      }
    }
    // The result is whatever Commit reports.
    return storage.Commit();
  } catch (...) {
    return false;
  }
}

bool TOptionsHolder::SaveToRegistry(const TOptions& options) {
  TCarefullRegistry reg;
  if (WriteSettings(options, reg)) return true;
  // The failure is reported only when the ShowError hook is set, together with the registry's last
  // error.
  if (ShowError) ShowError(msgErrorSavingOptions, reg.LastError());
  return false;
}

bool TOptionsHolder::SaveFailedSilently(const std::string& fileName) const {
  // From a removable or CD drive a failed save stays silent only when the medium cannot be
  // written at all; a full or pulled stick is reported, since the settings would be lost.
  if (!ProgramOnRemovableDrive()) return false;
  const size_t slash = fileName.rfind('/');
  // The folder keeps its trailing '/'. A bare file name is checked in ".".
  const std::string dir = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
  // When the environment hook is set, the CD test is skipped and only write access counts.
  const bool cd = (Env.IsRemovableOrCd ? false : GetPathDriveType(dir) == sysfiles::TDriveType::CdRom);
  // An Access result other than 0 means the folder cannot be written.
  return cd || sysfiles::FileSystem().Access(dir, W_OK) != 0;
}

bool TOptionsHolder::SaveToIniFile(const TOptions& options, const std::string& fileName) {
  // Uses Rebuild mode, whereas SaveSettings writes the program's INI in Update mode.
  return WriteIniFile(options, fileName, TIniFileMode::Rebuild);
}

bool TOptionsHolder::WriteIniFile(const TOptions& options, const std::string& fileName, TIniFileMode mode) {
  // A named INI lives in the user's configuration folder, which a fresh account may lack.
  if (const size_t slash = fileName.rfind('/'); slash != std::string::npos && slash > 0)
    sysfiles::MakeFolders(sysfiles::FileSystem(), fileName.substr(0, slash));
  TCarefullIniFile ini(fileName, mode);
  if (WriteSettings(options, ini)) return true;
  // Like SaveToRegistry, except that the failure stays unreported when SaveFailedSilently allows
  // it.
  if (!SaveFailedSilently(fileName) && ShowError) ShowError(msgErrorSavingOptions, ini.LastError());
  return false;
}

std::string TOptionsHolder::IniFileName(const TSettingsSwitches& switches) const {
  std::string name = switches.SettingsFileName;
  // Only the file-name part counts, so the switch cannot point the program elsewhere.
  const size_t slash = name.find_last_of("/\\");
  // Both '/' and '\\' count as separators, so a switch of "../x/my.ini" gives "my.ini".
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") name = DefaultIniName;
  std::string folder = ProgramFolder.empty() ? sysfiles::ProgramFolder() : ProgramFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The program's own INI lies beside it (it makes the program portable). Another one (of a
  // personal settings set) lies with the set's toolbar settings: beside a portable program, or
  // where it already is, else in the user's configuration folder, which an installed program can
  // write.
  const auto isFile = [](const std::string& path) {
    sysfiles::TFileInfo info;
    return sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
  };
  // The file lies beside the program when it is the default INI, when a default INI already lies
  // there, or when the named file already lies there. Otherwise it goes into "quillmar/" in the
  // configuration folder, or beside the program when there is no configuration folder.
  if (name == DefaultIniName || isFile(folder + DefaultIniName) || isFile(folder + name)) return folder + name;
  const std::string config = sysfiles::ConfigHomeFolder();
  return config.empty() ? folder + name : config + "quillmar/" + name;
}

bool TOptionsHolder::ProgramOnRemovableDrive() const {
  const std::string folder = ProgramFolder.empty() ? sysfiles::ProgramFolder() : ProgramFolder;
  // With no program folder known, the drive does not count as removable.
  if (folder.empty()) return false;
  return Env.IsRemovableOrCd ? Env.IsRemovableOrCd(folder) : IsRemovableOrCdDrive(folder);
}

// The storage is chosen in this order: DontLoadSettings, then LoadSettingsFromIni, then
// LoadSettingsFromReg, then an existing INI on a removable drive, and otherwise the registry.
std::unique_ptr<TSettingsStorage> TOptionsHolder::LoadStore(const TSettingsSwitches& switches) {
  const std::string ini = IniFileName(switches);
  sysfiles::TFileInfo info;
  const bool iniExists = sysfiles::FileSystem().Info(ini, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
  if (switches.DontLoadSettings) return std::make_unique<TEmptyStorage>();
  if (switches.LoadSettingsFromIni) {
    if (iniExists) return std::make_unique<TCarefullIniFile>(ini, false);
    // A requested INI that is missing is reported, and the defaults are then read from empty
    // storage.
    if (ShowError) ShowError(msgCannotOpenFile, ini);
    return std::make_unique<TEmptyStorage>();
  }
  if (switches.LoadSettingsFromReg) return std::make_unique<TCarefullRegistry>();
  if (ProgramOnRemovableDrive() && iniExists) return std::make_unique<TCarefullIniFile>(ini, false);
  return std::make_unique<TCarefullRegistry>();
}

void TOptionsHolder::LoadSettings(const TSettingsSwitches& switches) {
  std::unique_ptr<TSettingsStorage> store = LoadStore(switches);
  ReadSettings(*store, &switches);
  const std::string& dir = Options.Internal.InitDir;
  // After reading, the program moves to the start folder when it can be entered; a failed change
  // is ignored.
  if (CanEnterFolder(dir) && !sysfiles::ChangeWorkingFolder(dir)) {
    // The folder vanished between the check and the change: stay where we are.
  }
}

bool TOptionsHolder::SaveSettings(const TSettingsSwitches& switches) {
  // DontSaveSettings counts as success without writing anything.
  if (switches.DontSaveSettings) return true;
  // The program's own INI keeps what other runs wrote and this one does not write (the page
  // numbering left unchanged, the insert-symbol window never opened), as the registry does.
  if (switches.SaveSettingsToIni) return WriteIniFile(Options, IniFileName(switches), TIniFileMode::Update);
  if (switches.SaveSettingsToReg) return SaveToRegistry(Options);
  // Unlike loading, this writes the INI on a removable drive even when no INI exists there yet.
  if (ProgramOnRemovableDrive()) return WriteIniFile(Options, IniFileName(switches), TIniFileMode::Update);
  return SaveToRegistry(Options);
}
