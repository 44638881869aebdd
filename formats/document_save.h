// Saving documents: Save, Save As, templates, copies, safe copies, backups, a range or the
// selection on its own, and the check that a format can hold the document. They decide names,
// formats, handles and the questions asked; WriteDocument writes, always by replacing the file
// whole (a failure leaves the old one as it was).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "formats/document_load.h"
#include "formats/rtf_writer.h"

class TCodingManager;
class TDocument;
class TDocObject;

enum TSaveResult : uint8_t { srSaved = 0, srCancelled = 1, srFailed = 2 };

// The save dialog: FileName and FilterIndex (1-based, the coding manager's save filter) come in
// proposed and go out chosen; FileName goes out absolute.
struct TSaveDialogRequest {
  int TitleMessage = 720;
  std::string FileName;
  std::string Folder;
  int FilterIndex = 1;
};

// What saving needs from the program around it (see foundation/services.h). Every member may
// stay empty.
struct TDocSaveServices {
  const TCodingManager* Codings = nullptr;  // none: the program's CodingManager
  std::function<bool(TSaveDialogRequest&)> SaveDialog;  // none: the dialog is cancelled
  // Whether another open document than Doc has this file name.
  std::function<bool(const TDocument& doc, const std::string& fileName)> IsNameOfOtherDocument;
  // The document properties dialog; false: cancelled.
  std::function<bool(TDocument&)> PropertiesDialog;
  // A folder saved into goes to the Save As folder list.
  std::function<void(const std::string& folder)> AddSaveFolder;
  // The document's name changed: captions and its document-bar button.
  std::function<void(TDocument&)> NameChanged;
  std::function<void(int32_t event)> FireEvent;
  // Whether the file lies on a removable or CD drive.
  // Left empty by the program: the default reads the system's mount table.
  std::function<bool(const std::string& fileName)> IsRemovable;
  std::function<std::string()> TemplatesFolder;  // ending in "/"
  // The save-picture dialog: FileName proposed with its folder, FilterIndex 1..6 of
  // SavePictureFilter (formats/picture_save.h); none: the dialog is cancelled.
  std::function<bool(TSaveDialogRequest&)> PictureSaveDialog;
};
TDocSaveServices& DocSaveServices();

// Writes the range in Options.Format, the RTF writer's formats or text in a coding, into memory or
// in place of the document's file: 0 on success, 2 on failure (a refused format or target, a
// cancelled or failed write, or an error inside a writer). A file is replaced only once it is
// completely written. Running out of memory is no failed write: it leaves as the program's
// EOutOfMemory, for the message that says so.
uint8_t WriteDocument(TDocument& doc, const TDocSavingOptions& options);

TSaveResult SaveDocument(TDocument& doc);
// FileName: the name to save under without asking (empty: the document's own).
TSaveResult SaveDocumentAs(TDocument& doc, const std::string& fileName, bool askName, const std::string& folder);
TSaveResult SaveDocumentAsTemplate(TDocument& doc);
// The whole document in its format under FileName; the document keeps its name, file and state.
TSaveResult SaveDocumentCopy(TDocument& doc, const std::string& fileName);
// The periodic safe copy: written only when not saving, changed since the last one, and modified
// or a safe copy already exists. The copy lies in the private temporary folder, mode 0600, and
// stays open with a lock so that no other instance takes it for an orphan. True when written.
bool SaveSafeCopy(TDocument& doc);
// Closes the safe copy's handle; the file itself goes with the document.
void CloseSafeCopy(TDocument& doc);
// A safe copy restored as Doc stays the document's own: Fd (open and locked) is held as its
// handle, so that no other instance takes the copy for an orphan.
void HoldSafeCopy(TDocument& doc, int fd);
// The backup of FileName before it is overwritten (only with the option CreateBackup).
bool MakeBackup(TDocument& doc, const std::string& fileName);
std::string BackupFileName(const std::string& fileName);
// True: let the user choose another format.
bool ConfirmSaveFormat(TDocument& doc, int32_t format);
bool SaveRangeToFile(TDocument& doc, const TSaveRange& range, const std::string& fileName, int32_t format);
void SaveSelectionAs(TDocument& doc, const std::string& folder);

// A selected picture written to a file of its own (message 2700 when none is selected). The
// dialog proposes "Picture001.bmp" and counts on after each picture saved; it opens in the folder
// saved into last.
void SaveSelectedPicture(TDocument& doc);
bool SavePictureToFile(TDocument& doc, const TDocObject& picture);
struct TPictureSaveState {
  int Counter = 1;         // 1..999
  std::string LastFolder;  // ending in "/"; empty: the current folder
  int32_t FilterIndex = 1; // used without the options
};
TPictureSaveState& PictureSaveState();

// Whether the document's file was changed on disk by another program since it was loaded or saved.
bool FileChangedOnDisk(const TDocument& doc);
