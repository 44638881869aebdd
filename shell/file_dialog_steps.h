// The file dialogs behind the commands: opening, inserting a file or a picture, Save As and its
// kin (selection, template, copy), saving as a zip and saving a picture on its own. Each request
// becomes a TExOpenDialog or TExSaveDialog filled from the options and the coding manager; the
// choice goes back into the request and the recent-folder lists.
#pragma once
#include <functional>

class TExOpenDialog;
class TStartupRegistry;
struct TDialogRequest;

struct TFileDialogServices {
  // Shows the dialog of Request (its form name says which); the Qt dialog over the main window
  // unless set. The request's Files and FilterIndex are filled from the dialog afterwards.
  std::function<bool(TExOpenDialog& dialog, TDialogRequest& request)> Show;
};
TFileDialogServices& FileDialogServices();

// Window titles that are the dialogs' own (not numbered messages).
inline constexpr const char* OpenDocumentTitle = "Open Document";
inline constexpr const char* InsertPictureTitle = "Insert Picture";
inline constexpr const char* SavePictureTitle = "Save Picture As...";
inline constexpr const char* SaveAsZipTitle = "Save Document(s) As Zip...";
extern const char* const OpenPictureFilter;

// The forms answered here: "TExOpenDialog", "TExSaveDialog", "TOpenPictureDialog",
// "TDocDispatcher.SaveAsZip", "TDocument.SaveSelectionAs",
// "TDocument.SaveAsTemplate" and "TDocument.SaveSelectedPicture". False in Handled for any other.
bool HandleFileDialogRequest(TDialogRequest& request, bool& handled);

void RegisterFileDialogSteps(TStartupRegistry& registry);
