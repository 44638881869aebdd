// The dialogs and windows a command asks for, one type each. A request names its dialog by the
// alternative it holds; shell/dialog_adapters/dialog_table.cpp says which entry function serves each one. Name is
// the form's class name, kept for logs and test scripts. The fields of a type are what its dialog
// starts with and what it fills on OK; a type without fields needs only the command, the document
// and the help context that every request carries (TDialogRequest in shell/commands/command_manager.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "document/formats.h"
#include "document/operations.h"
#include "document/page_params.h"
#include "document/value_not_set.h"
#include "dialogs/find_replace.h"

struct TFormatConfirmation;
struct TFormatStyleListInfo;

namespace dlg {
// What a file dialog chose: the files (one for a save dialog) and the 1-based filter.
struct TFileChoice {
  std::vector<std::string> Files;
  int32_t FilterIndex = 1;
};
// File Open and Insert File: the folder it starts in (empty: the folder of the file chosen last).
struct TExOpen : TFileChoice {
  static constexpr const char* Name = "TExOpenDialog";
  std::string StartFolder;
};
// Save As and its kin: the title's message number (0: "Save As") and the proposed name with its
// folder.
struct TExSave : TFileChoice {
  static constexpr const char* Name = "TExSaveDialog";
  int32_t TitleMessage = 0;
  std::string FileName;
};
struct TOpenPicture : TFileChoice {
  static constexpr const char* Name = "TOpenPictureDialog";
  std::string StartFolder;
};
struct TSavePicture : TFileChoice {
  static constexpr const char* Name = "TSavePictureDialog";
  std::string FileName;
};
// The zip's name is proposed from the documents open.
struct TSaveAllAsZip : TFileChoice { static constexpr const char* Name = "TDocDispatcher.SaveAsZip"; };
struct TSaveSelectionAs {
  static constexpr const char* Name = "TDocument.SaveSelectionAs";
  std::string Folder;  // the folder the save dialog is given
};
struct TSaveAsTemplate { static constexpr const char* Name = "TDocument.SaveAsTemplate"; };
struct TSaveSelectedPicture { static constexpr const char* Name = "TDocument.SaveSelectedPicture"; };
struct TCleanFileHistory { static constexpr const char* Name = "TDocDispatcher.CleanFileHistory"; };
struct TSendAllByMail { static constexpr const char* Name = "TDocDispatcher.SendAllByMail"; };
struct TSendZipped { static constexpr const char* Name = "TDocDispatcher.SendZipped"; };
struct TSendByMail { static constexpr const char* Name = "TDocDispatcher.SendByMail"; };
struct TDocTemplateList { static constexpr const char* Name = "TDocTemplateListForm"; };
struct TOptionsEditor { static constexpr const char* Name = "TOptionsEditorForm"; };
struct TSoundSettings { static constexpr const char* Name = "TSoundSettingsForm"; };
struct TDocFmtAssoc { static constexpr const char* Name = "TDocFmtAssocForm"; };
struct TAssociate { static constexpr const char* Name = "TAssociateForm"; };
struct TPersonalSettings { static constexpr const char* Name = "TPersonalSettingsForm"; };
struct TDocProperties { static constexpr const char* Name = "TDocPropertiesForm"; };
// The page settings, edited in place.
struct TPageFormat {
  static constexpr const char* Name = "TPageFormatForm";
  TPageParams Page;
};
struct TPageNumbering { static constexpr const char* Name = "TPageNumberingForm"; };
struct TSpellCheckDocument { static constexpr const char* Name = "TSpellCheckManager.CheckDocument"; };
struct TSpellCheckSystems { static constexpr const char* Name = "TSpellCheckSystemsForm"; };
struct TToggleToolbar { static constexpr const char* Name = "TToolbarManager.ToggleToolbar"; };
struct TToolbarManager { static constexpr const char* Name = "TToolbarManager"; };
struct TFocusCommandControl { static constexpr const char* Name = "TToolbarManager.FocusCommandControl"; };
struct TClippyBankShowHide { static constexpr const char* Name = "TPiggyBank.ShowHide"; };
struct THideAll { static constexpr const char* Name = "TMainForm.HideAll"; };
struct TFullScreen { static constexpr const char* Name = "TMainForm.FullScreen"; };
struct TMinimizeAll { static constexpr const char* Name = "TMainForm.MinimizeAll"; };
struct TUndoMinimizeAll { static constexpr const char* Name = "TMainForm.UndoMinimizeAll"; };
struct TMinimizeToTray { static constexpr const char* Name = "TMainForm.MinimizeToTray"; };
struct TRestoreFromTray { static constexpr const char* Name = "TMainForm.RestoreFromTray"; };
struct TFormatPalette { static constexpr const char* Name = "TFormatPaletteForm"; };
struct TActivateWindow { static constexpr const char* Name = "TActivateWindowForm"; };
struct THelpTopic { static constexpr const char* Name = "THelpManager.ShowTopic"; };
struct THelpContents { static constexpr const char* Name = "THelpManager"; };
struct TAdvise { static constexpr const char* Name = "TAdviseForm"; };
struct TCheckForUpdates { static constexpr const char* Name = "TCheckForUpdatesForm"; };
struct TAbout { static constexpr const char* Name = "TAboutForm"; };
// A yes-or-no question: a message of the table ("||" a line break) with its arguments; true for yes.
struct TConfirm {
  static constexpr const char* Name = "Confirm";
  int32_t Message = 0;
  std::vector<std::string> Args;
};
// The tabs of the selected paragraphs; SelectIndex is the stop selected first (ValueNotSet: none).
struct TEditTabs {
  static constexpr const char* Name = "TEditTabsForm";
  int32_t SelectIndex = ValueNotSet;
  TFormatTabsParams Tabs;
};
// The paragraph format, edited in place. The format brush's copy holds only what the brush
// carries, so every value may stay open.
struct TParFormat {
  static constexpr const char* Name = "TParFormatForm";
  TParFormatAttrs Format{};
  bool Brush = false;
};
// The style list of the document: the style of the selection in, the change to make out (none
// when nothing changed).
struct TEditStyleList {
  static constexpr const char* Name = "TEditStyleListForm";
  int32_t CurrentStyle = ValueNotSet;
  std::shared_ptr<TFormatStyleListInfo> Change;
};
// The character format, edited in place; the format brush's copy as in TParFormat.
struct TFontFormat {
  static constexpr const char* Name = "TFontFormatForm";
  TCharFormatAttrs Format{};
  bool Brush = false;
};
// The scaling percentage, the last one used in and the chosen one out.
struct TScaleFont {
  static constexpr const char* Name = "TScaleFontForm";
  int32_t Percent = 0;
};
// The language of the selection (ValueNotSet: mixed or none chosen) in and out.
struct TLanguage {
  static constexpr const char* Name = "TLanguageForm";
  int32_t Language = ValueNotSet;
};
struct TDefLang { static constexpr const char* Name = "TDefLangForm"; };
// The selected picture's size and scaling, edited in place.
struct TObjectFormat {
  static constexpr const char* Name = "TObjectFormatForm";
  TObjectGeometry Geometry;
};
struct TApplyTemplate { static constexpr const char* Name = "TApplyTemplateForm"; };
// The page the window opens on.
struct TFindReplace {
  static constexpr const char* Name = "TFindReplaceForm";
  TFindReplacePage Page = TFindReplacePage::Find;
};
struct TExecuteSearch {
  static constexpr const char* Name = "TFindReplaceForm.ExecuteSearchCommand";
  TSearchCommand Search = TSearchCommand::FindNext;
};
// The clipboard format to paste, the last one used in and the chosen one out.
struct TPasteSpecial {
  static constexpr const char* Name = "TPasteSpecialForm";
  int32_t Format = 0;
};
// The index in DateTimeFormats, the last one used in and the chosen one out.
struct TDateTime {
  static constexpr const char* Name = "TDateTimeForm";
  int32_t FormatIndex = 0;
};
struct TInsertSymbol { static constexpr const char* Name = "TInsertSymbolForm"; };
// The layout converted from, filled on OK.
struct TKeyboardLayoutConversion {
  static constexpr const char* Name = "TKeyboardLayoutConversionForm";
  int32_t SourceLayout = -1;
};
struct TConvertCoding { static constexpr const char* Name = "TConvertCodingForm"; };
// Loading asks which format a file is read in: the detected one in, the chosen one out.
struct TConfirmAutodetecting {
  static constexpr const char* Name = "TConfirmAutodetectingForm";
  const TFormatConfirmation* Info = nullptr;
  int32_t Format = 0;
};
}  // namespace dlg

// None: a request that names no dialog, which nothing serves.
using TDialogKind = std::variant<std::monostate, dlg::TExOpen, dlg::TExSave, dlg::TOpenPicture, dlg::TSavePicture, dlg::TSaveAllAsZip, dlg::TSaveSelectionAs, dlg::TSaveAsTemplate, dlg::TSaveSelectedPicture, dlg::TCleanFileHistory, dlg::TSendAllByMail, dlg::TSendZipped, dlg::TSendByMail, dlg::TDocTemplateList, dlg::TOptionsEditor, dlg::TSoundSettings, dlg::TDocFmtAssoc, dlg::TAssociate, dlg::TPersonalSettings, dlg::TDocProperties, dlg::TPageFormat, dlg::TPageNumbering, dlg::TSpellCheckDocument, dlg::TSpellCheckSystems, dlg::TToggleToolbar, dlg::TToolbarManager, dlg::TFocusCommandControl, dlg::TClippyBankShowHide, dlg::THideAll, dlg::TFullScreen, dlg::TMinimizeAll, dlg::TUndoMinimizeAll, dlg::TMinimizeToTray, dlg::TRestoreFromTray, dlg::TFormatPalette, dlg::TActivateWindow, dlg::THelpTopic, dlg::THelpContents, dlg::TAdvise, dlg::TCheckForUpdates, dlg::TAbout, dlg::TConfirm, dlg::TEditTabs, dlg::TParFormat, dlg::TEditStyleList, dlg::TFontFormat, dlg::TScaleFont, dlg::TLanguage, dlg::TDefLang, dlg::TObjectFormat, dlg::TApplyTemplate, dlg::TFindReplace, dlg::TExecuteSearch, dlg::TPasteSpecial, dlg::TDateTime, dlg::TInsertSymbol, dlg::TKeyboardLayoutConversion, dlg::TConvertCoding, dlg::TConfirmAutodetecting>;

// The form name of a kind.
inline const char* DialogName(const TDialogKind& kind) {
  return std::visit(
      [](const auto& k) -> const char* {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, std::monostate>) return "";
        else return K::Name;
      },
      kind);
}
