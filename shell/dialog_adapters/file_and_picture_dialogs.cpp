#include "shell/dialog_adapters/file_and_picture_dialogs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/encryption.h"
#include "formats/picture_save.h"
#include "editor/command_ids.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/print_dialog.h"
#include "dialogs/qt/file_dialog_form.h"
#include "dialogs/qt/password_form.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/convert_coding_open_as_dialogs.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/startup.h"

const char* const OpenPictureFilter =
    "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
    "JPEG Images (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|CompuServe GIF Images (*.gif)|*.gif|"
    "Portable Network Graphics (*.png)|*.png|Zsoft Paint Brush Images (*.pcx)|*.pcx|"
    "Truevision Targa Images (*.tga)|*.tga|Icons (*.ico)|*.ico|Cursors (*.cur)|*.cur|"
    "Animated Cursors (*.ani)|*.ani|"
    "All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;*.png;*.pcx;*.ico;*.cur;*.ani;*.tga|"
    "All Files (*.*)|*.*";

namespace {

constexpr const char* ZipFilter = "Zip Files (*.zip)|*.zip|";

TFileDialogServices g_services;
bool g_ownConfirmFormat = false;
// The open dialog lives as long as the main window, so that each use starts in the folder of the
// file chosen last.
std::unique_ptr<TExOpenDialog> g_openDocDialog;

TOptionsHolder* Holder() { return OptionsHolder; }

int DocsToKeep() { return Holder() ? Holder()->Options.General.DocsToKeep : 10; }

void AddRecent(TFileList TOptionsHolder::*list, const std::string& name) {
  if (Holder() && !name.empty()) (Holder()->*list).AddRecent(name, DocsToKeep());
}

const std::vector<std::string>* RecentOf(TFileList TOptionsHolder::*list) {
  return Holder() ? &(Holder()->*list).Items : nullptr;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string NameOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

bool HasExtension(const std::string& fileName) {
  const std::string name = NameOf(fileName);
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

// Shows Dialog through the view, which answers in the request's file choice, and copies what it
// chose into the request's file choice.
bool Show(TExOpenDialog& dialog, TDialogRequest& request) {
  dlg::TFileChoice& choice = *request.FileChoice();
  dialog.Run = [&request, &choice](TExOpenDialog& d) {
    if (!g_services.Show || !g_services.Show(d, request)) return false;
    d.Files = choice.Files;
    d.FilterIndex = choice.FilterIndex;
    return !d.Files.empty();
  };
  if (!dialog.Execute()) return false;
  choice.Files = dialog.Files;
  choice.FilterIndex = dialog.FilterIndex;
  return true;
}

// File Open and Insert File.
bool OpenDocumentDialog(TDialogRequest& request) {
  dlg::TExOpen& open = request.As<dlg::TExOpen>();
  TExOpenDialog own;
  TExOpenDialog& dialog = g_openDocDialog ? *g_openDocDialog : own;
  // A folder asked for (a recent folder, the documents folder) is where it starts; otherwise the
  // folder of the file chosen last. The name itself is not proposed again.
  dialog.FileName = open.StartFolder.empty() ? FileDialogFolderOf(dialog.FileName) : std::string();
  dialog.Title = request.Command == cmd::InsertFile ? InsertFileTitle : OpenDocumentTitle;
  dialog.Filter = CodingManager ? CodingManager->OpenDialogFilter() : LoadMsg(msgAllFiles);
  dialog.FilterIndex = Holder() ? Holder()->OpenDocDlgFilter : 1;
  dialog.DefaultExt = "rtf";
  dialog.Options = TFileDialogOptions::AllowMultiSelect | TFileDialogOptions::FileMustExist;
  dialog.CurrentFolder = open.StartFolder;
  dialog.RecentFolders = RecentOf(&TOptionsHolder::OpenDocFiles);
  if (!Show(dialog, request)) return false;
  if (Holder()) Holder()->OpenDocDlgFilter = open.FilterIndex;
  // An inserted file joins its history when the insert succeeds (the insert routine adds it).
  if (request.Command != cmd::InsertFile)
    AddRecent(&TOptionsHolder::OpenDocFiles, FileDialogFolderOf(open.Files.front()));
  return true;
}

// Save As, Save Selection As and Save as template.
bool SaveDocumentDialog(TDialogRequest& request) {
  const dlg::TExSave& save = request.As<dlg::TExSave>();
  TExSaveDialog dialog;
  dialog.Title = LoadMsg(save.TitleMessage > 0 ? save.TitleMessage : 720);
  dialog.Filter = CodingManager ? CodingManager->SaveDialogFilter() : "Rich Text Format (*.rtf)|*.rtf";
  dialog.FilterIndex = save.FilterIndex;
  dialog.FileName = save.FileName;
  dialog.DefaultExt = "rtf";
  dialog.ExtensionOfFilter = SaveAsDialogTypeChange;
  dialog.Options = TFileDialogOptions::OverwritePrompt;
  dialog.RecentFolders = RecentOf(&TOptionsHolder::SaveDocAsFiles);
  return Show(dialog, request);
}

bool OpenPictureDialog(TDialogRequest& request) {
  TExOpenDialog dialog;
  dialog.Title = InsertPictureTitle;
  dialog.Filter = OpenPictureFilter;
  dialog.FilterIndex = Holder() ? Holder()->OpenPictDlgFilter : 1;
  dialog.Options = TFileDialogOptions::AllowMultiSelect | TFileDialogOptions::FileMustExist;
  dlg::TOpenPicture& open = request.As<dlg::TOpenPicture>();
  dialog.CurrentFolder = open.StartFolder;
  if (!Show(dialog, request)) return false;
  if (Holder()) Holder()->OpenPictDlgFilter = open.FilterIndex;
  return true;
}

bool SavePictureDialog(TSaveDialogRequest& r) {
  TExSaveDialog dialog;
  dialog.Title = SavePictureTitle;
  dialog.Filter = SavePictureFilter;
  dialog.FilterIndex = r.FilterIndex;
  dialog.FileName = r.Folder.empty() ? r.FileName : r.Folder + (r.Folder.back() == '/' ? "" : "/") + r.FileName;
  dialog.DefaultExt = "bmp";
  dialog.ExtensionOfFilter = SavePictureDialogTypeChange;
  dialog.Options = TFileDialogOptions::OverwritePrompt;
  dlg::TSavePicture save;
  save.FileName = dialog.FileName;
  save.FilterIndex = r.FilterIndex;
  TDialogRequest request{cmd::SavePicture, std::move(save)};
  if (!Show(dialog, request)) return false;
  const dlg::TSavePicture& chosen = request.As<dlg::TSavePicture>();
  r.FileName = chosen.Files.front();
  r.FilterIndex = chosen.FilterIndex;
  return true;
}

// Save as zip (202: the target document alone when several are open) and Save all as zip (225).
bool SaveAsZip(TDialogRequest& request) {
  TMainForm* main = MainForm();
  if (!main) return false;
  TDocDispatcher& dispatcher = main->Dispatcher();
  const int count = dispatcher.GetDocumentCount();
  if (count == 0) return false;
  TDocument* doc = request.Document;
  const bool single = doc && (request.Command == cmd::SaveAsZip || count == 1);
  TExSaveDialog dialog;
  dialog.Title = SaveAsZipTitle;
  dialog.Filter = ZipFilter;
  dialog.DefaultExt = "zip";
  dialog.Options = TFileDialogOptions::OverwritePrompt;
  dialog.RecentFolders = RecentOf(&TOptionsHolder::SaveDocAsFiles);
  if (single) {
    std::string name = doc->FileName;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > name.rfind('/') + 1) name.erase(dot);
    dialog.FileName = name + ".zip";
  } else {
    dialog.FileName = FormatMsg(msgDocumentsZip, {count});
  }
  if (!Show(dialog, request)) return false;
  std::string zipName = request.As<dlg::TSaveAllAsZip>().Files.front();
  if (!HasExtension(zipName)) {
    if (!zipName.empty() && zipName.back() == '.') zipName.pop_back();
    zipName += ".zip";
  }
  AddRecent(&TOptionsHolder::SaveDocAsFiles, FileDialogFolderOf(zipName));
  if (single && request.Command == cmd::SaveAsZip && count > 1)
    return dispatcher.SaveAsZip({dispatcher.IndexOfDocument(doc)}, zipName);
  return dispatcher.SaveAllAsZip(zipName);
}

}  // namespace

std::string SaveAsDialogTypeChange(int32_t filterIndex) {
  if (!CodingManager) return "rtf";
  const int format = CodingManager->FilterIndexToFormat(filterIndex);
  return Lower(CodingManager->GetFormat(format).DefaultExtension);
}

std::string SavePictureDialogTypeChange(int32_t filterIndex) { return PictureFileExtension(filterIndex); }

TFileDialogServices& FileDialogServices() { return g_services; }

void PrintWithRememberedChoices(TDocument& doc) {
  TPrintOptions remembered = Holder() ? Holder()->Options.Print : TPrintOptions{};
  if (PrintDocument(doc, remembered) && Holder()) Holder()->Options.Print = remembered;
}

void InstallFileDialogViews(TDialogViews& views) {
  // The picture dialogs have the preview panel beside the list; what the form chose goes into the
  // request as a script's answer would.
  InstallDialogView(views, g_services.Show, [](TExOpenDialog& dialog, TDialogRequest& request) {
    const bool picture = request.If<dlg::TOpenPicture>() || request.If<dlg::TSavePicture>();
    if (!(picture ? RunPictureFileDialogForm : RunFileDialogForm)(dialog, MainForm())) return false;
    dlg::TFileChoice& choice = *request.FileChoice();
    choice.Files = dialog.Files;
    choice.FilterIndex = dialog.FilterIndex;
    return true;
  });
  // The password of an encrypted document, asked when it is opened and when it is first saved.
  InstallDialogView(views, EncryptionServices().AskDocumentPassword, AskDocumentPassword);
  InstallDialogView(views, EncryptionServices().AskNewPassword, AskNewPassword);
}

bool ShowOpenDocumentDialog(TDialogRequest& request) { return OpenDocumentDialog(request); }
bool ShowSaveDocumentDialog(TDialogRequest& request) { return SaveDocumentDialog(request); }
bool ShowOpenPictureDialog(TDialogRequest& request) { return OpenPictureDialog(request); }

bool ShowSavePictureDialog(TDialogRequest& request) {
  dlg::TSavePicture& save = request.As<dlg::TSavePicture>();
  TSaveDialogRequest r;
  r.FileName = save.FileName;
  r.FilterIndex = save.FilterIndex;
  if (!SavePictureDialog(r)) return false;
  save.Files = {r.FileName};
  save.FilterIndex = r.FilterIndex;
  return true;
}
bool ShowSaveAsZipDialog(TDialogRequest& request) { return SaveAsZip(request); }

bool ShowSaveSelectionAsDialog(TDialogRequest& request) {
  if (!request.Document) return false;
  SaveSelectionAs(*request.Document, request.As<dlg::TSaveSelectionAs>().Folder);
  return true;
}

bool CleanFileHistory(TDialogRequest& request) {
  const int32_t id = request.Command;
  const bool all = id == cmd::RecentRemoveAll || id == cmd::InsertedFilesRemoveAll || id == cmd::SaveFoldersRemoveAll ||
                   id == cmd::InsertedPicturesRemoveAll || id == cmd::OpenFoldersRemoveAll;
  if (id == cmd::RecentRemoveObsolete || id == cmd::RecentRemoveAll) {
    TMainForm* main = MainForm();
    if (!main) return false;
    if (all) main->Dispatcher().TrimRecentDocuments(0);
    else main->Dispatcher().RemoveMissingRecentDocuments();
    return true;
  }
  TFileList TOptionsHolder::*list = nullptr;
  switch (id) {
    case cmd::InsertedFilesRemoveObsolete:
    case cmd::InsertedFilesRemoveAll: list = &TOptionsHolder::InsertDocFiles; break;
    case cmd::SaveFoldersRemoveObsolete:
    case cmd::SaveFoldersRemoveAll: list = &TOptionsHolder::SaveDocAsFiles; break;
    case cmd::InsertedPicturesRemoveObsolete:
    case cmd::InsertedPicturesRemoveAll: list = &TOptionsHolder::InsertPictureFiles; break;
    case cmd::OpenFoldersRemoveObsolete:
    case cmd::OpenFoldersRemoveAll: list = &TOptionsHolder::OpenDocFiles; break;
    default: return false;
  }
  if (!Holder()) return false;
  TFileList& files = Holder()->*list;
  if (all) files.Items.clear();
  else files.RemoveUnavailable();
  return true;
}

bool ShowSaveAsTemplateDialog(TDialogRequest& request) {
  return request.Document && SaveDocumentAsTemplate(*request.Document) == srSaved;
}

bool ShowSaveSelectedPictureDialog(TDialogRequest& request) {
  if (!request.Document) return false;
  SaveSelectedPicture(*request.Document);
  return true;
}

void RegisterFileDialogSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // After the main window, whose save services ask for the save dialog.
  registry.Add(P::Run, o::MainWindow + 6, "FileDialogRequests", [] {
    g_openDocDialog = std::make_unique<TExOpenDialog>();
    TDocSaveServices& save = DocSaveServices();
    save.AddSaveFolder = [](const std::string& folder) { AddRecent(&TOptionsHolder::SaveDocAsFiles, folder); };
    save.PictureSaveDialog = SavePictureDialog;
    // A detected format is confirmed in "Open Document As..." when the options ask for it.
    if (!DocLoadServices().ConfirmFormat) {
      DocLoadServices().ConfirmFormat = ConfirmDetectedFormat;
      g_ownConfirmFormat = true;
    }
  });
  // The open dialog's filter is kept in the settings by its index, and its last entry (detection)
  // comes after every coding: the range it is read back in counts the codings, which exist by now
  // and the settings are read next. The default format read back with them is one that can be
  // saved, by the formats' own rule.
  registry.Add(P::Run, o::CodingManager + 1, "FileDialogFilterRange", [] {
    if (OptionsHolder && CodingManager) OptionsHolder->Env.DocFormatCount = CodingManager->FormatCount();
    if (OptionsHolder) OptionsHolder->Env.IsSaveableFormat = [](int32_t format) { return IsSaveableFormat(format); };
  });
  registry.Add(P::FinalFreeing, o::CommandManager - 6, "FreeFileDialogRequests", [] {
    if (std::exchange(g_ownConfirmFormat, false)) DocLoadServices().ConfirmFormat = nullptr;
    g_openDocDialog.reset();
  });
}
