// The file dialogs behind the commands: opening, inserting a file or a picture, Save As and its
// kin (selection, template, copy), saving as a zip and saving a picture on its own. Each request
// becomes a TExOpenDialog or TExSaveDialog filled from the options and the coding manager; the
// choice goes back into the request and the recent-folder lists.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TExOpenDialog;
class TStartupRegistry;
struct TDialogRequest;

struct TFileDialogServices {
  // Shows the dialog of Request (its kind says which) and answers in the request's file choice
  // (Files, FilterIndex): the Qt dialog over the main window, installed at start-up, or a
  // test's script. Unset: cancelled.
  std::function<bool(TExOpenDialog& dialog, TDialogRequest& request)> Show;
};
TFileDialogServices& FileDialogServices();

// Window titles that are the dialogs' own (not numbered messages).
inline constexpr const char* OpenDocumentTitle = "Open Document";
// The open dialog of Insert File: the same dialog, captioned for what the chosen files go into.
inline constexpr const char* InsertFileTitle = "Insert File";
inline constexpr const char* InsertPictureTitle = "Insert Picture";
inline constexpr const char* SavePictureTitle = "Save Picture As...";
inline constexpr const char* SaveAsZipTitle = "Save Document(s) As Zip...";
extern const char* const OpenPictureFilter;

// The entries of the file dialogs in the dialog table (shell/dialog_adapters/dialog_table.cpp): Open and Insert
// File (dlg::TExOpen); Save As and its kin (dlg::TExSave); Insert Picture and Save Picture As
// (with the picture preview); Save as zip; and the document's own Save Selection As, Save as
// template and Save Selected Picture, cancelled without a document. True for OK.
bool ShowOpenDocumentDialog(TDialogRequest& request);
bool ShowSaveDocumentDialog(TDialogRequest& request);
bool ShowOpenPictureDialog(TDialogRequest& request);
bool ShowSavePictureDialog(TDialogRequest& request);
bool ShowSaveAsZipDialog(TDialogRequest& request);
bool ShowSaveSelectionAsDialog(TDialogRequest& request);
bool ShowSaveAsTemplateDialog(TDialogRequest& request);
bool ShowSaveSelectedPictureDialog(TDialogRequest& request);
// The print command (dialogs/print_dialog.h) on Doc: its dialog opens with the choices the options
// remember, and an OK's choices are remembered there for the next time.
class TDocument;
void PrintWithRememberedChoices(TDocument& doc);

// A change of file type in the Save As and the Save Picture As dialogs: the extension the name in
// the dialog takes, the default one of the document format or the picture type of the filter.
std::string SaveAsDialogTypeChange(int32_t filterIndex);
std::string SavePictureDialogTypeChange(int32_t filterIndex);
// Remove Obsolete and Remove All of the recent documents and of the folder and file histories,
// by the request's command.
bool CleanFileHistory(TDialogRequest& request);

// The file dialogs' view, for the run (shell/dialog_adapters/dialog_table.h).
struct TDialogViews;
void InstallFileDialogViews(TDialogViews& views);
void RegisterFileDialogSteps(TStartupRegistry& registry);
