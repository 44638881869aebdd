// Every persistent option of the program in one record, and the holder that reads it at start-up
// and writes it at exit through the settings store the command line and the program's drive pick.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_list.h"

class TSettingsStorage;
enum class TIniFileMode : uint8_t;

struct TInsertSymbolFormState {
  std::string Font = "Symbol";
  int32_t Lang = 0;
  int32_t Symbol = 32;
  uint8_t Tab = 0;
  bool operator==(const TInsertSymbolFormState&) const = default;
};

struct TInternalOptions {
  int32_t RunCount = 0;
  uint8_t EditOptions_Tab = 0;
  uint8_t PageSetup_Tab = 0;
  uint8_t ParFmt_Tab = 0;
  uint8_t FntFmt_Tab = 0;
  int32_t StyleListViewKind = 0;
  std::string InitDir;
  bool AdviseAtStartUp = true;
  int32_t SavePict_Index = 1;
  TInsertSymbolFormState InsSymbol;
  uint8_t Case_Operation = 1;
  uint8_t DefDateFmt = 0;
  uint8_t DefTimeFmt = 24;
  uint8_t LastDateFmt = 0;
  int32_t LastFntScaleFactor = 200;
  int32_t PasteSpec_Fmt = 0;
  bool DocFmtAutodetectPreview = false;
  bool ConvertCodingPreview = true;
  bool ApplyTemplatePreview = true;
  int32_t ToolbarCmdSet_Switch = 1041;
  std::string LastUsedDocTemplate;
  int32_t Highlight_Color = 6;
  int32_t Font_Color = 2;
  int32_t LastChkForUpd = 0;
  bool ChkForUpdts = true;
  // The update server: http or https, its host (empty: the program's own) and port (0: the scheme's).
  std::string UpdateServer_Scheme = "https";
  std::string UpdateServer_Host;
  int32_t UpdateServer_Port = 0;
  bool operator==(const TInternalOptions&) const = default;
};

struct TNewDocParams {
  bool SpecSymbols = false;
  bool Maximize = true;
  int32_t NewDoc_Index = 1;
  bool operator==(const TNewDocParams&) const = default;
};

struct TDefaultDocTemplates {
  int32_t DefDocFmt = 0;
  std::string Template0 = "Normal.rtf";
  std::string Template1 = "Normal.rtf";
  std::string Template2 = "Plain.rtf";
  bool operator==(const TDefaultDocTemplates&) const = default;
};

struct TGeneralOptions {
  bool NewDocAtStartUp = true;
  bool AlwaysShowTemplWnd = false;
  bool NewDocsContNum = true;
  bool GlassDlgs = false;
  bool MoveToSysTray = false;
  bool DocAliveScroll = true;
  bool MsgBeep = true;
  bool FullPaths = false;
  bool OfferDocProp = false;
  int32_t DocsToKeep = 10;
  uint8_t Measurements = 0;  // TMeasurementSystem: 0 cm, 1 inches, 2 points, 3 picas
  TDefaultDocTemplates DefDocTemplates;
  bool operator==(const TGeneralOptions&) const = default;
};

struct TViewOptions {
  uint8_t PictDrawing = 0;
  uint8_t MarginImgs = 1;
  bool MarginBorders = true;
  bool Ruler = true;
  uint8_t ScrollBars = 3;
  bool DocBtnBar = true;
  uint8_t DocBtnBarAlign = 2;
  bool FlatDocBtnBar = true;
  bool StatusBar = true;
  uint8_t MouseMode = 0;
  bool operator==(const TViewOptions&) const = default;
};

struct TEditOptions {
  bool ReplaceSel = true;
  bool DragDrop = true;
  bool GroupUndo = true;
  bool UndoAfterSave = true;
  bool FindWordAtCursor = true;
  bool SelWholeWords = true;
  bool StepLikeColumns = false;
  bool WiseCutPaste = true;
  bool DiscrVerScroll = false;
  bool FmtWithoutSel = true;
  bool TreatURLsAsWords = true;
  bool ClickType = true;
  bool operator==(const TEditOptions&) const = default;
};

struct TLoadSaveOptions {
  bool ConfirmAutodect = false;
  bool CmpctFntClr = true;
  bool SuperCmpctSave = false;
  bool GetFileNameFromDoc = true;
  bool SaveCaretPos = false;
  bool CreateBackup = false;
  bool ReloadDocs = true;
  int32_t AutoSave = 3;
  bool UseDocFolder = false;
  std::string DocFolder;
  bool operator==(const TLoadSaveOptions&) const = default;
};

struct TPrintOptions {
  int32_t Copies = 1;
  bool Collate = false;
  uint8_t OddEven = 0;
  bool RevOrder = false;
  bool operator==(const TPrintOptions&) const = default;
};

struct THotCalcOptions {
  bool Autodetect = true;
  bool Beep = true;
  int32_t DigitsBeforePoint = 10;
  int32_t DigitsAfterPoint = 6;
  int32_t ResHandling = 2;
  int32_t SelectedFunc = 0;
  bool operator==(const THotCalcOptions&) const = default;
};

struct TSC_SpellCheckSystemSettings {
  uint16_t Flags = 446;
  int32_t SuggestQuality = 1;
  std::string Systems = "en_US.qsc;ru_RU.qsc;";  // ";"-separated system files
  bool operator==(const TSC_SpellCheckSystemSettings&) const = default;
};

struct TPageNumDefaults {
  bool ProvideNum = false;
  uint8_t PageNumPos = 0;
  uint8_t PageNumAlign = 1;
  uint8_t PageNumFmt = 0;
  int32_t StartFrom = 1;
  int32_t HideNums = 0;
  bool operator==(const TPageNumDefaults&) const = default;
};

struct TOptions {
  TInternalOptions Internal;
  TNewDocParams NewDoc;
  TGeneralOptions General;
  TViewOptions View;
  TEditOptions Edit;
  TLoadSaveOptions LoadSave;
  TPrintOptions Print;
  THotCalcOptions HotCalc;
  TSC_SpellCheckSystemSettings SpellCheck;
  TPageNumDefaults PageNum;
  bool PageNumChanged = false;  // written only when changed in this run
  // The colour scheme in its text form, until the colour-scheme type takes it over.
  std::string ColorScheme;

  bool operator==(const TOptions&) const = default;
};

struct TViewFlags {
  bool MarginBorders = true;
  bool Ruler = true;
  uint8_t ScrollBars = 3;  // bit 0 horizontal, bit 1 vertical
  bool DocBtnBar = true;
  bool StatusBar = true;
  uint8_t MouseMode = 0;  // TMouseTool
  bool operator==(const TViewFlags&) const = default;
};

struct TPreviewSettings {
  bool SpecSymbols = false;
  int32_t ZoomFactor = 100;
  int32_t ZoomKind = 5;
  bool operator==(const TPreviewSettings&) const = default;
};

struct TMainWindowPlacement {
  int32_t State = 2;  // 0 normal, 1 minimised, 2 maximised
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const TMainWindowPlacement&) const = default;
};

// What the defaults and rules depend on outside the settings themselves.
struct TOptionsEnvironment {
  int32_t ScreenWidth = 1024;
  int32_t ScreenHeight = 768;
  bool MetricLocale = true;
  std::string CurrentDir;       // default InitDir
  std::string DocumentsFolder;  // default DocFolder
  std::string DesktopFolder;    // InitDir when the current directory is on removable media
  int32_t SystemLCID = 1033;
  int32_t Today = 0;               // DateToDayNumber of today
  int32_t RtfClipboardFormat = 0;  // id of the "Rich Text Format" clipboard format
  int32_t DocFormatCount = 5;      // document formats, codings included
  std::function<bool(int32_t)> IsSaveableFormat;             // default: all but Word (1) and Write (2)
  // Left empty by the program: the default reads the system's mount table.
  std::function<bool(const std::string&)> IsRemovableOrCd;  // default: the mount table

  // The values of this system (screen size stays at its defaults: the window layer sets it).
  static TOptionsEnvironment FromSystem();
};

// The command-line switches that choose the store, and the window-state switches.
struct TSettingsSwitches {
  bool DontLoadSettings = false;
  bool LoadSettingsFromIni = false;
  bool LoadSettingsFromReg = false;
  bool DontSaveSettings = false;
  bool SaveSettingsToIni = false;
  bool SaveSettingsToReg = false;
  bool Restored = false;
  bool Maximized = false;
  std::string SettingsFileName;  // only its file-name part is used
};

// One scalar row of the settings list.
class TOptionsHolder;
struct TSettingRow {
  const char* Group;  // below the program's root key, e.g. "Internal\\MainWnd"
  const char* Name;
  char Type;  // 'B', 'I' or 'S'
  int32_t Default, Min, Max;
  std::string DefaultText;
  int Flags;
  int32_t (*GetInt)(const TOptionsHolder&, const TOptions&);
  void (*SetInt)(TOptionsHolder&, TOptions&, int32_t);
  std::string (*GetText)(const TOptionsHolder&, const TOptions&);
  void (*SetText)(TOptionsHolder&, TOptions&, const std::string&);
};
enum TSettingRowFlags {
  srfInsertSymbol = 1,  // written only while the insert-symbol window exists
  srfNeverWritten = 2,
  srfWriteOnly = 4,     // written but never read back
  srfReloadDocs = 8,    // read only when ReloadDocs is on
  srfPageNum = 16,      // written only when the page-numbering defaults changed
};

class TOptionsHolder {
 public:
  static constexpr const char* RootKey = "\\Software\\Velmora, Inc.\\Quillmar.1_x\\";
  static constexpr const char* DefaultIniName = "Quillmar.ini";

  TOptionsHolder();

  // The scalar rows in the order they are read and written, with their defaults and ranges.
  static std::vector<TSettingRow> SettingsList(const TOptionsEnvironment& env);

  // Reads every group from the store the switches and the program's drive choose.
  void LoadSettings(const TSettingsSwitches& switches);
  // Writes every group to the store chosen the same way; false when the save failed (the error
  // was reported).
  bool SaveSettings(const TSettingsSwitches& switches);
  // Reads every group from Storage into Options and the holder's other blocks, applying the
  // window-state switches when given.
  void ReadSettings(TSettingsStorage& storage, const TSettingsSwitches* switches = nullptr);
  // Writes all groups; any failure gives false.
  bool WriteSettings(const TOptions& options, TSettingsStorage& storage);
  bool SaveToRegistry(const TOptions& options);
  // The file is made anew: nothing of an older file at that name stays.
  bool SaveToIniFile(const TOptions& options, const std::string& fileName);
  // The INI file the switches name: the program's own beside it; another one beside a portable
  // program (or where it lies already), else in the user's configuration folder.
  std::string IniFileName(const TSettingsSwitches& switches) const;

  // Copies the flags into the current view options; runs command 700 + MouseMode when the mouse
  // tool differs.
  void ApplyViewFlags(const TViewFlags& flags);
  // After the options changed: the screen palette takes the colour scheme and the recent lists
  // are cut to DocsToKeep.
  void ApplyOptions();

  TOptions Options;
  TOptionsEnvironment Env;
  std::string ProgramFolder;  // where the portable INI lives, ending in "/"
  // A run that only does its work and ends (a registration switch): the stored start folder
  // (InitDir) is left as the store has it, never replaced by that run's working folder.
  bool KeepStoredStartFolder = false;

  // Beside the options.
  TPreviewSettings Preview;
  TViewFlags ViewFlags;     // key View
  TViewFlags PreviewFlags;  // key Preview
  bool InPreview = false;   // the current view options hold the preview's flags
  int32_t OpenDocDlgFilter = 1, OpenPictDlgFilter = 1, SavePictDlgFilter = 1;
  TMainWindowPlacement MainWnd;
  int32_t FindTextFlags = 0;
  std::vector<std::string> FindHistory, ReplaceHistory;  // top item first
  std::vector<std::string> RecentDocs;                   // most recent first
  TFileList OpenDocFiles{true}, SaveDocAsFiles{true}, InsertDocFiles{false}, InsertPictureFiles{false};
  // The documents to reopen, as loaded; and what the dispatcher reports at exit.
  std::string DocsToReload, ReloadDocToActivate;
  std::vector<std::string> OpenDocumentFiles;  // open documents that have a file of their own
  std::string ActiveDocumentFile;
  bool InsertSymbolWindowExists = false;

  // Hooks to the parts that are not built yet.
  std::function<void(int message, const std::string& argument)> ShowError;  // messages 210, 820
  std::function<int()> CurrentMouseTool;
  std::function<void(int command)> ExecuteCommand;

 private:
  void ApplyLoadRules(const TSettingsSwitches* switches);
  bool WriteIniFile(const TOptions& options, const std::string& fileName, TIniFileMode mode);
  std::unique_ptr<TSettingsStorage> LoadStore(const TSettingsSwitches& switches);
  bool ProgramOnRemovableDrive() const;
  void ReportSaveError(const std::string& fileName, bool silentWhenReadOnly);
  bool SaveFailedSilently(const std::string& fileName) const;
};

extern TOptionsHolder* OptionsHolder;

// Year x 365 + month x 31 + day of today, the rough day count of the update check.
int32_t TodayDayNumber();
