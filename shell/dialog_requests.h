// The dialogs and windows a command asks for, one type each. A request names its dialog by the
// alternative it holds; shell/dialog_table.cpp says which entry function serves each one. Name is
// the form's class name, kept for logs and test scripts. The fields a dialog starts with and fills
// are still the shared ones of TDialogRequest; they move into a dialog's own type when it lands.
#pragma once
#include <type_traits>
#include <variant>

// Only declared here: TConfirmAutodetecting keeps no more than a pointer to it.
struct TFormatConfirmation;

namespace dlg {
// Each alternative is an empty tag with a Name string. Its position in TDialogKind is the index
// dialog_table.cpp uses as the key of its row. Adding, removing or reordering alternatives changes
// those indexes, and the table follows because it computes each index from TDialogKind itself.
struct TExOpen { static constexpr const char* Name = "TExOpenDialog"; };
struct TExSave { static constexpr const char* Name = "TExSaveDialog"; };
struct TOpenPicture { static constexpr const char* Name = "TOpenPictureDialog"; };
struct TSavePicture { static constexpr const char* Name = "TSavePictureDialog"; };
// A name with a dot joins a type and one of its members. Here the name is only a label returned by
// DialogName.
struct TSaveAllAsZip { static constexpr const char* Name = "TDocDispatcher.SaveAsZip"; };
struct TSaveSelectionAs { static constexpr const char* Name = "TDocument.SaveSelectionAs"; };
struct TSaveAsTemplate { static constexpr const char* Name = "TDocument.SaveAsTemplate"; };
struct TSaveSelectedPicture { static constexpr const char* Name = "TDocument.SaveSelectedPicture"; };
struct TCleanFileHistory { static constexpr const char* Name = "TDocDispatcher.CleanFileHistory"; };
struct TSendAllByMail { static constexpr const char* Name = "TDocDispatcher.SendAllByMail"; };
struct TSendZipped { static constexpr const char* Name = "TDocDispatcher.SendZipped"; };
struct TSendByMail { static constexpr const char* Name = "TDocDispatcher.SendByMail"; };
// Like most kinds from here down to TConvertCoding, this one has a row with no entry in
// ProgramDialogList. ExecuteDialogRequest therefore passes it on to
// CommandServices().ExecuteDialog.
struct TDocTemplateList { static constexpr const char* Name = "TDocTemplateListForm"; };
struct TOptionsEditor { static constexpr const char* Name = "TOptionsEditorForm"; };
struct TSoundSettings { static constexpr const char* Name = "TSoundSettingsForm"; };
struct TDocFmtAssoc { static constexpr const char* Name = "TDocFmtAssocForm"; };
struct TAssociate { static constexpr const char* Name = "TAssociateForm"; };
struct TPersonalSettings { static constexpr const char* Name = "TPersonalSettingsForm"; };
struct TDocProperties { static constexpr const char* Name = "TDocPropertiesForm"; };
struct TPageFormat { static constexpr const char* Name = "TPageFormatForm"; };
struct TPageNumbering { static constexpr const char* Name = "TPageNumberingForm"; };
struct TSpellCheckDocument { static constexpr const char* Name = "TSpellCheckManager.CheckDocument"; };
struct TSpellCheckSystems { static constexpr const char* Name = "TSpellCheckSystemsForm"; };
struct TToggleToolbar { static constexpr const char* Name = "TToolbarManager.ToggleToolbar"; };
struct TToolbarManager { static constexpr const char* Name = "TToolbarManager"; };
struct TFocusCommandControl { static constexpr const char* Name = "TToolbarManager.FocusCommandControl"; };
// This kind and the six window kinds after it are served by RunMainWindowRequest from the start of
// the run, not only after the dialog table's run step.
struct TPiggyBankShowHide { static constexpr const char* Name = "TPiggyBank.ShowHide"; };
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
// Its name has no T prefix and no Form suffix. DialogName returns it exactly as written.
struct TConfirm { static constexpr const char* Name = "Confirm"; };
struct TEditTabs { static constexpr const char* Name = "TEditTabsForm"; };
struct TParFormat { static constexpr const char* Name = "TParFormatForm"; };
struct TEditStyleList { static constexpr const char* Name = "TEditStyleListForm"; };
// ExecuteDialogRequest is also called with this kind when the format palette edits a character
// format.
struct TFontFormat { static constexpr const char* Name = "TFontFormatForm"; };
struct TScaleFont { static constexpr const char* Name = "TScaleFontForm"; };
struct TLanguage { static constexpr const char* Name = "TLanguageForm"; };
struct TDefLang { static constexpr const char* Name = "TDefLangForm"; };
struct TObjectFormat { static constexpr const char* Name = "TObjectFormatForm"; };
struct TApplyTemplate { static constexpr const char* Name = "TApplyTemplateForm"; };
struct TFindReplace { static constexpr const char* Name = "TFindReplaceForm"; };
struct TExecuteSearch { static constexpr const char* Name = "TFindReplaceForm.ExecuteSearchCommand"; };
struct TPasteSpecial { static constexpr const char* Name = "TPasteSpecialForm"; };
struct TDateTime { static constexpr const char* Name = "TDateTimeForm"; };
// The only editing kind that has its own entry from the table's run step onward,
// ShowInsertSymbolWindow.
struct TInsertSymbol { static constexpr const char* Name = "TInsertSymbolForm"; };
struct TKeyboardLayoutConversion { static constexpr const char* Name = "TKeyboardLayoutConversionForm"; };
struct TConvertCoding { static constexpr const char* Name = "TConvertCodingForm"; };
// Loading asks which format a file is read in; the chosen format comes back in Value.
struct TConfirmAutodetecting {
  // The one alternative that carries data besides its name.
  static constexpr const char* Name = "TConfirmAutodetectingForm";
  // Null by default, so a default-constructed TConfirmAutodetecting holds no information to
  // confirm.
  const TFormatConfirmation* Info = nullptr;
};
}  // namespace dlg

// None: a request that names no dialog, which nothing serves.
using TDialogKind = std::variant<std::monostate, dlg::TExOpen, dlg::TExSave, dlg::TOpenPicture, dlg::TSavePicture, dlg::TSaveAllAsZip, dlg::TSaveSelectionAs, dlg::TSaveAsTemplate, dlg::TSaveSelectedPicture, dlg::TCleanFileHistory, dlg::TSendAllByMail, dlg::TSendZipped, dlg::TSendByMail, dlg::TDocTemplateList, dlg::TOptionsEditor, dlg::TSoundSettings, dlg::TDocFmtAssoc, dlg::TAssociate, dlg::TPersonalSettings, dlg::TDocProperties, dlg::TPageFormat, dlg::TPageNumbering, dlg::TSpellCheckDocument, dlg::TSpellCheckSystems, dlg::TToggleToolbar, dlg::TToolbarManager, dlg::TFocusCommandControl, dlg::TPiggyBankShowHide, dlg::THideAll, dlg::TFullScreen, dlg::TMinimizeAll, dlg::TUndoMinimizeAll, dlg::TMinimizeToTray, dlg::TRestoreFromTray, dlg::TFormatPalette, dlg::TActivateWindow, dlg::THelpTopic, dlg::THelpContents, dlg::TAdvise, dlg::TCheckForUpdates, dlg::TAbout, dlg::TConfirm, dlg::TEditTabs, dlg::TParFormat, dlg::TEditStyleList, dlg::TFontFormat, dlg::TScaleFont, dlg::TLanguage, dlg::TDefLang, dlg::TObjectFormat, dlg::TApplyTemplate, dlg::TFindReplace, dlg::TExecuteSearch, dlg::TPasteSpecial, dlg::TDateTime, dlg::TInsertSymbol, dlg::TKeyboardLayoutConversion, dlg::TConvertCoding, dlg::TConfirmAutodetecting>;

// The form name of a kind.
inline const char* DialogName(const TDialogKind& kind) {
  // Returns an empty string for a request that names no dialog and the alternative's Name
  // otherwise. For example, a kind holding dlg::TAbout gives "TAboutForm".
  return std::visit(
      [](const auto& k) -> const char* {
        using K = std::decay_t<decltype(k)>;
        // if constexpr is needed because std::monostate has no Name member; an ordinary if would
        // not compile for that alternative.
        if constexpr (std::is_same_v<K, std::monostate>) return "";
        else return K::Name;
      },
      kind);
}
