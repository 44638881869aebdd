/*
 * Saves documents: plain save, Save As, copies, templates, selections, pictures and the autosave
 * safe copy. Every document write goes through WriteShowingProgress. It renders RTF or text into
 * memory, then either appends to a target string or replaces the file atomically. It moves a kept
 * file's lock to the new file and, unless dsoKeepModified is given, marks the document unmodified
 * under its new name and format. Questions go through numbered message boxes and the save dialogs
 * from DocSaveServices. Safe-copy descriptors stay open in a map keyed by the document's address
 * until CloseSafeCopy or the next safe copy replaces them.
 */
#include "formats/document_save.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo.h"
#include "formats/codings.h"
#include "formats/encryption.h"
#include "formats/picture_save.h"
#include "formats/text_writer.h"

namespace {

const TDocSaveServices& S() { return DocSaveServices(); }

// The services' coding manager when one is set, else the program-wide CodingManager; both may be
// null, so callers still check.
const TCodingManager* Codings() { return S().Codings ? S().Codings : CodingManager; }

// Saving asks through the numbered boxes (foundation/dialog_services.h). An answer other than the
// one asked for (None included, a box nobody could answer) cancels.
void Tell(int msgId, std::initializer_list<TFormatArg> args, TMsgKind kind) { ShowMsgBox(msgId, args, kind); }
// A failed write or create, with the system's reason: Retry tries again.
bool AskRetryWrite(int msgId, std::initializer_list<TFormatArg> args, std::string_view reason = {}) {
  return ShowMsgBoxReason(msgId, args, reason, TMsgKind::Error, TMsgButtons::RetryCancel) == TMsgAnswer::Retry;
}
// A warning of what the save would lose; true when the user goes on.
bool WarnYesOnSave(int msgId, std::initializer_list<TFormatArg> args) {
  return ShowMsgBox(msgId, args, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgAnswer::Yes;
}
TMsgAnswer AskYesNoCancel(int msgId, std::initializer_list<TFormatArg> args) {
  return ShowMsgBox(msgId, args, TMsgKind::Confirmation, TMsgButtons::YesNoCancel);
}

// Default-constructed options are used when OptionsHolder is null.
const TLoadSaveOptions& LoadSaveOptions() {
  static const TLoadSaveOptions defaults;
  return OptionsHolder ? OptionsHolder->Options.LoadSave : defaults;
}

// The folder part keeps its trailing slash, e.g. "/a/b.rtf" gives "/a/"; a bare name gives an
// empty string, which WriteFailureMessage replaces by ".".
std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}
std::string NameOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}
// The extension keeps its dot and is lowercased in ASCII only: "Doc.RTF" gives ".rtf". Only the
// last path component is searched, so "a.b/c" gives "".
std::string LowerExt(const std::string& fileName) {
  const std::string name = NameOf(fileName);
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string SaveFormatName(int32_t format) {
  const TCodingManager* c = Codings();
  // An out-of-range format or a missing manager gives an empty name; FormatExtension below falls
  // back to "rtf" in that case.
  return c && format >= 0 && format < c->FormatCount() ? c->GetFormat(format).Name : std::string();
}
std::string FormatExtension(int32_t format) {
  const TCodingManager* c = Codings();
  return c && format >= 0 && format < c->FormatCount() ? c->GetFormat(format).DefaultExtension : std::string("rtf");
}

bool IsOtherDocumentsName(const TDocument& doc, const std::string& fileName) {
  return S().IsNameOfOtherDocument && S().IsNameOfOtherDocument(doc, fileName);
}

bool IsRemovable(const std::string& fileName) {
  return S().IsRemovable ? S().IsRemovable(fileName) : IsRemovableOrCdDrive(fileName);
}

// Leaves print preview for the duration of a write and enters it again with the same view.
class TPreviewSuspension {
 public:
  // Show-special-symbols and zoom are recorded before leaving preview, so the destructor restores
  // the same view even when the write throws. A document not in preview is left untouched.
  explicit TPreviewSuspension(TDocument& doc) : Doc_(doc), Active_(doc.InPreviewMode()) {
    if (!Active_) return;
    Preview_.ShowSpecialSymbols = doc.HasState(dsShowSpecialSymbols) ? 1 : 0;
    Preview_.ZoomPercent = doc.GetZoomPercent();
    Preview_.ZoomKind = doc.GetZoomKind();
    doc.SetPreviewMode(false, Preview_);
  }
  ~TPreviewSuspension() {
    if (Active_) Doc_.SetPreviewMode(true, Preview_);
  }
  bool WasActive() const { return Active_; }

 private:
  TDocument& Doc_;
  bool Active_;
  TDocViewSettings Preview_;
};

// Without options the undo history is kept across a save.
bool UndoAfterSaveOption() { return OptionsHolder ? OptionsHolder->Options.Edit.UndoAfterSave : true; }

// Opens the document's file again after a save, holding the lock as loading does.
void ReopenFile(TDocument& doc, int64_t size) {
  // A handle the writer already moved to the newly written file is kept as it is.
  if (doc.FileHandle && doc.FileHandle->IsOpen()) return;
  if (IsRemovable(doc.FileName)) return;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int fd = fs.OpenRegular(doc.FileName, true);
  if (fd < 0) return;
  // Only a lock held by another holder (EAGAIN or EACCES) leaves the document without a handle;
  // other lock errors do not stop the file from being kept.
  if (fs.Lock(fd, true) != 0 && (errno == EAGAIN || errno == EACCES)) {
    fs.Close(fd);
    return;
  }
  auto handle = std::make_shared<TDocumentFile>();
  handle->Fd = fd;
  handle->Writable = true;
  handle->Size = size;
  doc.FileHandle = std::move(handle);
}

// Writes the whole document in Format under the document's current name (the writer replaces the
// file whole and moves the lock of a kept file to the new one).
bool WriteWhole(TDocument& doc, int32_t format, int32_t flags, const std::string& originalName = {}) {
  TDocSavingOptions o;
  o.Format = format;
  o.Range = WholeDocumentRange(doc);
  o.Flags = flags;
  o.OriginalFileName = originalName;
  // Only WriteDocument's result 0 counts as success; every other code gives false.
  return WriteDocument(doc, o) == 0;
}

// WriteDocument, showing the progress under Name when the bytes go to a file (also a file gathered
// in memory first).
uint8_t WriteShowingProgress(TDocument& doc, const TDocSavingOptions& options, const std::string& name);

// Writes into memory, then replaces FileName with the bytes; the reason of a failure goes to Error.
bool WriteRangeToFile(TDocument& doc, const TSaveRange& range, int32_t format, const std::string& fileName,
                      const std::string& originalName, bool autosaving, std::string* error, int* keepOpen,
                      unsigned mode) {
  // The document is first rendered into memory and only then replaces FileName. dsoKeepModified
  // keeps the write from changing the document's name, format or modified state, since these bytes
  // go to another file.
  TFlexibleString bytes;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &bytes;
  o.Format = format;
  o.Range = range;
  o.Flags = dsoKeepModified;
  o.OriginalFileName = originalName;
  o.AsFile = true;
  uint8_t result;
  {
    // The guard restores the states when the block ends, so dsAutosaving marks only this write. It
    // selects the autosave progress text and labels the progress with the original name.
    TStateGuard states(doc);
    if (autosaving) states.Include(dsAutosaving);
    result = WriteShowingProgress(doc, o, autosaving ? originalName : fileName);
  }
  if (result != 0) {
    // A failed render has no system reason, so a fixed text is given as the error.
    if (error) *error = "the document could not be written";
    return false;
  }
  return WriteFileAtomically(fileName, bytes.View(), error,
                             mode, keepOpen);
}

// After a failed write: a new file in a folder that is missing or closed to the user could not be
// created (message 240); any other failure is one of writing (250).
int WriteFailureMessage(const std::string& fileName) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  sysfiles::TFileInfo info;
  // An existing file of any kind means creation was not the problem, so the failure is one of
  // writing.
  if (fs.Info(fileName, info, false) == 0 && info.Kind != sysfiles::TFileKind::Missing) return MessageWriteError;
  const std::string folder = FolderOf(fileName);
  // Creating a file needs a writable and searchable folder, e.g. "/x/new.rtf" in a folder /x/ that
  // cannot be written gives msgCannotCreateFile.
  return fs.Access(folder.empty() ? std::string(".") : folder, W_OK | X_OK) != 0 ? msgCannotCreateFile
                                                                                  : MessageWriteError;
}

// A write under a name the user gave: retried while the user asks.
bool WriteCopy(TDocument& doc, const TSaveRange& range, int32_t format, const std::string& fileName,
               const std::string& originalName, unsigned mode = 0666) {
  // Each attempt renders the range anew. The loop ends on success, or when the user declines a
  // retry or leaves the box unanswered.
  for (;;) {
    std::string why;
    if (WriteRangeToFile(doc, range, format, fileName, originalName, false, &why, nullptr, mode)) return true;
    if (!AskRetryWrite(WriteFailureMessage(fileName), {fileName}, why))
      return false;
  }
}

// The safe copies' open handles: each holds the lock that tells other instances it is alive.
std::map<const TDocument*, int>& SafeCopyHandles() {
  // Keyed by document address; the entry is removed by CloseSafeCopy or a failed first safe copy.
  static std::map<const TDocument*, int> handles;
  return handles;
}

// A safe copy written before the document was encrypted holds its text in the clear, and one
// under the old password opens with that password: either is wiped at once. The document was
// just saved, so nothing is lost; the next edit makes a new copy under the new password.
void DropStaleSafeCopy(TDocument& doc) {
  // Acts only when a copy exists on disk under a known name.
  if (doc.SafeCopyFileName.empty() || !doc.HasState(dsAutosaveExists)) return;
  // The held descriptor is closed first, before the file is overwritten and removed.
  CloseSafeCopy(doc);
  // A copy in the clear is zero-filled before its name is removed.
  if (!doc.HasState(dsAutosaveEncrypted)) ZeroFillFile(doc.SafeCopyFileName);
  sysfiles::FileSystem().Unlink(doc.SafeCopyFileName);
  doc.SafeCopyFileName.clear();
  doc.SetState(dsAutosaveExists, false);
  doc.SetState(dsAutosaveEncrypted, false);
}

// The save dialog's proposal for a document.
void ProposeName(TDocument& doc, TSaveDialogRequest& r, const std::string& folder) {
  const TCodingManager* c = Codings();
  const int32_t format = doc.Format;
  std::string name = NameOf(doc.FileName);
  // A saveable format preselects its own filter. An import-only format keeps the dialog's current
  // filter, and the proposed name takes that filter's extension.
  if (c && IsSaveableFormat(format)) {
    r.FilterIndex = c->FormatToFilterIndex(format);
  } else if (c) {
    // An import-only format: the extension of the filter chosen now.
    const std::string ext = FormatExtension(c->FilterIndexToFormat(r.FilterIndex));
    name = RemoveFileExt(name) + "." + ext;
  }
  // A name without any dot gets a trailing one, e.g. "Letter" becomes "Letter.".
  if (name.find('.') == std::string::npos) name += ".";
  // Only a never-saved document with the option on takes the suggested name; an empty suggestion
  // keeps the name above.
  if (doc.HasState(dsNewDocument) && LoadSaveOptions().GetFileNameFromDoc) {
    const std::string suggested = doc.SuggestFileName(name, false);
    if (!suggested.empty()) name = suggested;
  }
  r.FileName = name;
  r.Folder = folder;
  // The folder is chosen in order: the given folder, the options' document folder when enabled,
  // then the document's own folder.
  if (r.Folder.empty() && LoadSaveOptions().UseDocFolder) r.Folder = LoadSaveOptions().DocFolder;
  if (r.Folder.empty()) r.Folder = FolderOf(doc.FileName);
}

}  // namespace

TDocSaveServices& DocSaveServices() {
  static TDocSaveServices services;
  return services;
}

uint8_t WriteDocument(TDocument& doc, const TDocSavingOptions& options) {
  // A memory write passes an empty name, which TSaveProgress takes as no progress to show.
  return WriteShowingProgress(doc, options, options.ToMemory ? std::string() : doc.FileName);
}

namespace {

// The progress of one write, ended however the write ends.
class TSaveProgress {
 public:
  TSaveProgress(const TDocument& doc, const TSaveRange& range, const std::string& name) {
    const TWriterEnvironment& env = WriterEnvironment();
    if (name.empty() || !env.ProgressStart) return;
    const int msg = doc.HasState(dsAutosaving) ? msgAutosavingDocument : msgSavingDocument;
    // The range counts whole paragraphs, e.g. paragraphs 3 to 7 give 5. The destructor ends the
    // progress with Completed_, so an early return or exception reports an unfinished write.
    env.ProgressStart(FormatMsg(msg, {name}), int64_t(range.EndPos.Par) - range.StartPos.Par + 1);
    Started_ = true;
  }
  ~TSaveProgress() {
    if (Started_ && WriterEnvironment().ProgressEnd) WriterEnvironment().ProgressEnd(Completed_);
  }
  TSaveProgress(const TSaveProgress&) = delete;
  TSaveProgress& operator=(const TSaveProgress&) = delete;
  void Complete() { Completed_ = true; }

 private:
  bool Started_ = false;
  bool Completed_ = false;
};

uint8_t WriteShowingProgress(TDocument& doc, const TDocSavingOptions& options, const std::string& progressName) {
  // dsSaving stays set for the whole write, and the guard restores the previous states however the
  // function leaves.
  TStateGuard states(doc);
  states.Include(dsSaving);
  try {
    const int32_t format = options.Format;
    // Result 2 covers every refusal: a negative or unsaveable format, no target or file name, a
    // coding the manager lacks, or an encrypted format without its writer hooks.
    if (format < 0 || !IsSaveableFormat(format)) return 2;
    if (options.ToMemory ? options.Target == nullptr : doc.FileName.empty()) return 2;
    if (format > dfAnsiText &&
        (!CodingManager || TCodingManager::FormatToCoding(format) >= CodingManager->CodingCount()))
      return 2;
    const TWriterEnvironment& env = WriterEnvironment();
    if (format == dfEncrypted && (!env.WriteEncryptedHeader || !env.EncryptBuffer || !env.ComputeDigest)) return 2;
    const TSaveRange range = ClampSaveRange(doc, options.Range);
    TSaveProgress progress(doc, range, progressName);

    // The buffer is sized ahead to 64 KiB plus each paragraph's length plus 16, then an eighth
    // more, capped at 1 GiB. For example, 100 paragraphs of 200 characters give 87136, so 98028 is
    // expected.
    TWriteOutput out(format, 65536);
    int64_t expected = 65536;
    for (int32_t pi = range.StartPos.Par; pi <= range.EndPos.Par; ++pi)
      expected += doc.GetParagraph(pi)->Text.GetLength() + 16;
    out.ExpectSize(static_cast<size_t>(std::min<int64_t>(expected + expected / 8, int64_t(1) << 30)));
    {
      // The cipher's keys go as soon as the last byte is encrypted, or the write failed.
      struct TEndEncryption {
        bool On;
        ~TEndEncryption() {
          if (On && WriterEnvironment().EndEncryption) WriterEnvironment().EndEncryption();
        }
      } endEncryption{format == dfEncrypted};
      TPreviewSuspension preview(doc);
      // Formats after dfEncrypted are text, written by WriteText as a file unless this is a memory
      // write not marked AsFile. The rest go through the RTF writer, which is told whether preview
      // was left.
      if (format > dfEncrypted) {
        WriteText(out, doc, range, !options.ToMemory || options.AsFile, options.Flags);
      } else {
        WriteRtf(out, doc, options, range, preview.WasActive());
      }
      out.Flush();
    }
    const std::string& bytes = out.Collected();
    if (options.ToMemory) {
      // The target holds at most INT32_MAX bytes. An append that would pass this limit fails with
      // 2 and leaves the target unchanged.
      if (bytes.size() > static_cast<size_t>(INT32_MAX - options.Target->GetLength())) return 2;
      options.Target->AppendBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
      progress.Complete();
      return 0;
    }
    // A document that holds its file keeps holding it: the lock moves to the new file.
    const bool keepsFile = doc.FileHandle && doc.FileHandle->IsOpen() && !(options.Flags & dsoKeepModified);
    int newFd = -1;
    std::string why;
    // Declining the retry returns 2 and leaves the document modified, under its old handle state.
    while (!WriteFileAtomically(doc.FileName, bytes, &why, 0666, keepsFile ? &newFd : nullptr)) {
      if (!env.AskRetry(WriteFailureMessage(doc.FileName), doc.FileName, why)) return 2;
    }
    if (keepsFile) {
      doc.FileHandle->Close();
      // A file rewritten in place was still locked by the old handle: the lock is taken now.
      sysfiles::FileSystem().Lock(newFd, true);
      doc.FileHandle->Fd = newFd;
      doc.FileHandle->Writable = true;
      doc.FileHandle->Size = static_cast<int64_t>(bytes.size());
    }
    // A dsoKeepModified write leaves the document's flags, format and modified state as they were.
    if (!(options.Flags & dsoKeepModified)) {
      doc.SetState(dsNewDocument, false);
      doc.SetState(dsRestoredFromSafeCopy, false);
      if (format != doc.Format) doc.TextEncoding = teCoding;  // another format has no Unicode encoding to keep
      doc.Format = format;
      doc.SetModified(false);
      // The state just written is the one Undo and Redo call unmodified from now on.
      if (TOperationManager* history = doc.OperationManager()) {
        if (!UndoAfterSaveOption()) history->ClearUndoHistory();
        history->MarkSaved();
      }
      env.AfterSave(doc, UndoAfterSaveOption());
    }
    progress.Complete();
    return 0;
  } catch (const EOutOfMemory&) {
    throw;
  } catch (const std::bad_alloc&) {
    // The guards above have put the document back; what is left is the program's own error.
    OutOfMemoryError();
  } catch (...) {
    return 2;
  }
}

}  // namespace

std::string BackupFileName(const std::string& fileName) {
  // "a.rtf" gives "a.bak", while "a.BAK" gives "a.bak_bak", so the backup never replaces the file
  // it copies.
  const bool isBak = LowerExt(fileName) == ".bak";
  return RemoveFileExt(fileName) + (isBak ? ".bak_bak" : ".bak");
}

bool MakeBackup(TDocument& doc, const std::string& fileName) {
  if (!LoadSaveOptions().CreateBackup) return true;
  const std::string backup = BackupFileName(fileName);
  for (;;) {
    std::string bytes;
    int readError = 0;
    // The whole file is read without a size limit.
    if (ReadFileBytes(fileName, bytes, INT64_MAX, &readError)) {
      sysfiles::TFileInfo info;
      // A regular file's permission bits carry over to the backup; otherwise 0666 is used.
      const unsigned mode =
          sysfiles::FileSystem().Info(fileName, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular
              ? (info.Mode & 0777)
              : 0666;
      if (WriteFileAtomically(backup, bytes, nullptr, mode)) return true;
    } else if (readError == ENOENT) {
      return true;  // nothing to keep
    }
    if (!AskRetryWrite(msgErrorCreatingBackupFile, {backup, NameOf(doc.FileName), backup}))
      return false;
  }
}

bool FileChangedOnDisk(const TDocument& doc) {
  if (!doc.FileHandle || !doc.FileHandle->IsOpen()) return false;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  sysfiles::TFileInfo held, named;
  // Without the held file's details nothing can be compared, so the file counts as unchanged.
  if (fs.Info(doc.FileHandle->Fd, held) != 0) return false;
  // A name that no longer leads to a regular file counts as changed, e.g. a file deleted since
  // loading.
  if (fs.Info(doc.FileName, named, true) != 0 || named.Kind != sysfiles::TFileKind::Regular) return true;
  // Written in place, or another file renamed over the name: either way not what was loaded.
  return held.Size != doc.FileHandle->Size || named.Size != held.Size ||
         named.ModifiedSeconds != held.ModifiedSeconds;
}

bool ConfirmSaveFormat(TDocument& doc, int32_t format) {
  // An unsaveable format is reported and returns true, which sends the callers to Save As with the
  // dialog.
  if (!IsSaveableFormat(format)) {
    Tell(msgQuillmarCurrentlyDoesNot, {SaveFormatName(format)}, TMsgKind::Information);
    return true;
  }
  // Once the question has been asked, the format is accepted without asking again.
  if (doc.HasState(dsSaveFormatAsked)) return false;
  // For text formats, a common-format slot holding ValueNotSet means the document mixes values.
  // Widow control is skipped, and only the first 12 character slots are checked. Declining, or
  // leaving the box unanswered, returns true.
  if (format > dfEncrypted) {
    TTextRange all;
    doc.GetWholeDocumentRange(all);
    TParFormatAttrs par{};
    TCharFormatAttrs chr{};
    doc.GetCommonParFormat(all, par, false);
    doc.GetCommonCharFormat(all, chr, false);
    bool mixed = false;
    for (int slot = 0; slot < ParAttrCount && !mixed; ++slot)
      mixed = slot != paWidowControl && par[slot] == ValueNotSet;
    for (int slot = 0; slot < 12 && !mixed; ++slot) mixed = chr[slot] == ValueNotSet;
    if (mixed) {
      doc.SetState(dsSaveFormatAsked, true);
      const std::string name = SaveFormatName(format);
      return !WarnYesOnSave(msgDocumentContainsFormattingWhich, {NameOf(doc.FileName), name, name});
    }
  }
  if (doc.HasState(dsDataLost)) {
    doc.SetState(dsSaveFormatAsked, true);
    return !WarnYesOnSave(msgDocumentProbablyWasOpened, {NameOf(doc.FileName)});
  }
  return false;
}

TSaveResult SaveDocument(TDocument& doc) {
  // Properties are offered only for formats before dfAnsiText with the option on; cancelling the
  // dialog cancels the save.
  if (doc.HasState(dsOfferProperties) && OptionsHolder && OptionsHolder->Options.General.OfferDocProp &&
      doc.Format < dfAnsiText) {
    if (doc.Title.empty()) doc.Title = doc.SuggestFileName(std::string(), false);
    if (S().PropertiesDialog && !S().PropertiesDialog(doc)) return srCancelled;
    doc.SetState(dsOfferProperties, false);
  }
  // For a document opened as a copy, the original is probed without being kept. If it cannot be
  // opened (210) or is locked by another holder (540), the user goes to Save As. Otherwise Yes
  // overwrites it, No saves elsewhere and Cancel stops.
  if (doc.HasState(dsOpenedAsCopy)) {
    sysfiles::IFileSystem& fs = sysfiles::FileSystem();
    const int fd = fs.OpenRegular(doc.FileName, false);
    bool locked = false;
    if (fd >= 0) {
      locked = fs.Lock(fd, false) != 0 && (errno == EAGAIN || errno == EACCES);
      fs.Close(fd);
    }
    if (fd < 0 || locked) {
      const int msg = locked ? 540 : 210;
      Tell(msg, {doc.FileName}, TMsgKind::Warning);
      return SaveDocumentAs(doc, std::string(), true, std::string());
    }
    switch (AskYesNoCancel(msgDocumentHasBeenEdited, {doc.FileName})) {
      case TMsgAnswer::Yes: return SaveDocumentAs(doc, doc.FileName, false, std::string());
      case TMsgAnswer::No: return SaveDocumentAs(doc, std::string(), true, std::string());
      default: return srCancelled;
    }
  }
  if (doc.HasState(dsReadOnly)) {
    Tell(msgDocumentWasOpenedAs, {doc.FileName}, TMsgKind::Information);
    return SaveDocumentAs(doc, std::string(), true, std::string());
  }
  // New documents, documents restored from a safe copy, clipping-bank documents and refused
  // formats always go through the dialog.
  if (doc.HasState(dsNewDocument) || doc.HasState(dsRestoredFromSafeCopy) || doc.HasState(dsClippyBank) ||
      ConfirmSaveFormat(doc, doc.Format))
    return SaveDocumentAs(doc, std::string(), true, std::string());
  // Another program changed the file since we read it: overwriting loses its changes silently.
  if (FileChangedOnDisk(doc)) {
    switch (AskYesNoCancel(msgDocumentHasBeenEdited, {doc.FileName})) {
      case TMsgAnswer::Yes: break;
      case TMsgAnswer::No: return SaveDocumentAs(doc, std::string(), true, std::string());
      default: return srCancelled;
    }
  }
  // Without an open handle, the file is written through Save As under the same name, which makes
  // the backup and reopens the file afterwards.
  if (!doc.FileHandle || !doc.FileHandle->IsOpen()) {
    CloseDocumentFile(doc);
    return SaveDocumentAs(doc, doc.FileName, false, std::string());
  }
  if (!MakeBackup(doc, doc.FileName)) return srCancelled;
  if (!WriteWhole(doc, doc.Format, 0)) return srFailed;
  return srSaved;
}

TSaveResult SaveDocumentAs(TDocument& doc, const std::string& fileNameIn, bool askName, const std::string& folder) {
  const TCodingManager* codings = Codings();
  std::string fileName = fileNameIn.empty() ? doc.FileName : fileNameIn;
  int32_t format = doc.Format;
  if (askName) {
    TSaveDialogRequest r;
    r.TitleMessage = 720;
    ProposeName(doc, r, folder);
    for (;;) {
      if (!S().SaveDialog || !S().SaveDialog(r)) return srCancelled;
      // The chosen name gets the filter's default extension and its long form. Another open
      // document's name, or a copy's own original, sends the user back to the dialog.
      std::string chosen = codings ? codings->ApplyDefaultExtension(r.FileName, r.FilterIndex) : r.FileName;
      chosen = ExpandLongPathName(chosen);
      if (IsOtherDocumentsName(doc, chosen)) {
        Tell(msgDocumentWithThisName, {}, TMsgKind::Warning);
        continue;
      }
      if (doc.HasState(dsOpenedAsCopy) && SamePathText(chosen, doc.FileName)) {
        Tell(msgFileIsUsedByAnotherProgram540, {chosen}, TMsgKind::Warning);
        continue;
      }
      fileName = chosen;
      if (codings) format = codings->FilterIndexToFormat(r.FilterIndex);
      break;
    }
  }
  if (fileName.empty()) return srFailed;
  // A refused format restarts with the dialog. After a dialog, the asked flag is cleared so the
  // new choice is checked; without one, the flag stays set and the choice is not questioned again.
  if (ConfirmSaveFormat(doc, format)) {
    if (!askName) return SaveDocumentAs(doc, std::string(), true, folder);
    doc.SetState(dsSaveFormatAsked, false);
    return SaveDocumentAs(doc, std::string(), true, folder);
  }
  sysfiles::TFileInfo info;
  // A backup is made only over an existing regular file.
  if (sysfiles::FileSystem().Info(fileName, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular &&
      !MakeBackup(doc, fileName))
    return srCancelled;
  std::string newPassword;
  // Save As with the dialog is where a password is changed, so it always asks; a save under the
  // same name without the dialog keeps the password the document has.
  if (format == dfEncrypted && (askName || doc.Format != dfEncrypted || doc.Password.empty())) {
    const auto& ask = EncryptionServices().AskNewPassword;
    // newPassword is wiped on every path on which the function returns.
    if (!ask || !ask(newPassword)) {
      WipeString(newPassword);
      return srCancelled;
    }
  }

  // The old name, password and handle are kept so that a failed write restores the document as it
  // was.
  const std::string oldName = doc.FileName;
  const std::string oldPassword = doc.Password;
  const std::shared_ptr<TDocumentFile> oldHandle = doc.FileHandle;
  const bool sameFile = SamePathText(fileName, oldName);
  // The writer moves a kept handle to the file it writes: a handle of another file stays aside.
  if (!sameFile) doc.FileHandle.reset();
  doc.FileName = fileName;
  if (!newPassword.empty()) {
    doc.Password = newPassword;
    // The password is stored masked, in the same form documents keep it.
    GetEncryptionManager().MaskPassword(doc.Password);
    WipeString(newPassword);
  }
  // A clipping-bank document writes with dsoKeepModified, so it stays modified and is not reopened
  // below.
  const bool ok = WriteWhole(doc, format, doc.HasState(dsClippyBank) ? dsoKeepModified : 0);
  if (!ok) {
    doc.FileName = oldName;
    doc.FileHandle = oldHandle;
    if (doc.Password != oldPassword) doc.Password = oldPassword;
    return srFailed;
  }
  // After a password change, the safe copy made under the old password (or in the clear) is
  // removed.
  if (doc.Format == dfEncrypted && doc.Password != oldPassword) DropStaleSafeCopy(doc);
  if (askName && S().AddSaveFolder) S().AddSaveFolder(FolderOf(fileName));
  // The old file's handle is released only after success, since a failed write puts it back.
  if (!sameFile && oldHandle) oldHandle->Close();
  doc.SetState(dsOpenedAsCopy, false);
  doc.SetState(dsReadOnly, false);
  sysfiles::TFileInfo written;
  // The written file's size, or 0 when it cannot be read, is set even on a handle the writer
  // moved, so FileChangedOnDisk compares against the new file.
  const int64_t size = sysfiles::FileSystem().Info(fileName, written, true) == 0 ? written.Size : 0;
  if (!doc.HasState(dsClippyBank)) ReopenFile(doc, size);
  if (doc.FileHandle) doc.FileHandle->Size = size;
  if (S().NameChanged) S().NameChanged(doc);
  return srSaved;
}

TSaveResult SaveDocumentCopy(TDocument& doc, const std::string& fileName) {
  // The document keeps its own name and modified state; the copy only gets the bytes.
  return WriteCopy(doc, WholeDocumentRange(doc), doc.Format, fileName, fileName) ? srSaved : srFailed;
}

TSaveResult SaveDocumentAsTemplate(TDocument& doc) {
  std::string folder = S().TemplatesFolder ? S().TemplatesFolder() : std::string();
  if (folder.empty()) return srFailed;
  if (folder.back() != '/') folder += '/';
  // The path is made one level at a time. For example, "/h/u/T/" tries "/h", then "/h/u", then
  // "/h/u/T"; a level that already exists (EEXIST) counts as made.
  if (!CanEnterFolder(folder)) {
    std::string f = folder.substr(0, folder.size() - 1);
    // Folders made one by one, each private to nobody but the user's umask.
    size_t pos = 1;
    bool made = true;
    while (made && (pos = f.find('/', pos)) != std::string::npos) {
      const std::string part = f.substr(0, pos);
      if (!CanEnterFolder(part + "/")) made = sysfiles::FileSystem().MakeFolder(part, 0777) == 0 || errno == EEXIST;
      ++pos;
    }
    if (made && !CanEnterFolder(folder)) made = sysfiles::FileSystem().MakeFolder(f, 0777) == 0;
    if (!made) {
      Tell(msgCannotCreateFolder, {folder}, TMsgKind::Error);
      return srFailed;
    }
  }
  TSaveDialogRequest r;
  r.TitleMessage = 725;
  r.FileName = NameOf(doc.FileName);
  r.Folder = folder;
  if (const TCodingManager* c = Codings(); c && IsSaveableFormat(doc.Format)) r.FilterIndex = c->FormatToFilterIndex(doc.Format);
  for (;;) {
    if (!S().SaveDialog || !S().SaveDialog(r)) return srCancelled;
    const TCodingManager* c = Codings();
    const std::string chosen = ExpandLongPathName(c ? c->ApplyDefaultExtension(r.FileName, r.FilterIndex) : r.FileName);
    // Templates must lie inside the templates folder; any other choice returns to the dialog.
    if (!IsFileInFolder(chosen, folder)) {
      Tell(msgDocumentTemplatesShouldBe, {folder}, TMsgKind::Information);
      continue;
    }
    // Choosing the document's own file is an ordinary save; any other name gets a copy.
    if (SamePathText(chosen, doc.FileName)) return SaveDocument(doc);
    if (IsOtherDocumentsName(doc, chosen)) {
      Tell(msgDocumentWithThisName, {}, TMsgKind::Warning);
      continue;
    }
    return SaveDocumentCopy(doc, chosen);
  }
}

bool SaveSafeCopy(TDocument& doc) {
  // Nothing is written during another save or without a change since the last safe copy. An
  // unmodified document without a copy needs none.
  if (doc.HasState(dsSaving) || !doc.HasState(dsChangedSinceAutosave)) return false;
  if (!doc.IsModified() && !doc.HasState(dsAutosaveExists)) return false;
  const int32_t format = SafeCopyFormat(doc);
  if (format < 0) return false;  // an encrypted document without its password is never written in the clear
  auto& handles = SafeCopyHandles();
  const bool first = doc.SafeCopyFileName.empty() || !doc.HasState(dsAutosaveExists);
  int createdFd = -1;
  // The temporary file is created once, retrying at the user's word. Its creation descriptor is
  // closed after the write, because the descriptor to keep comes back in newFd.
  if (first && doc.SafeCopyFileName.empty()) {
    for (;;) {
      std::string name;
      TTempFileProblem problem;
      createdFd = CreateTempFileOfKind(tfkSafeCopy, name, &problem);
      if (createdFd >= 0) {
        doc.SafeCopyFileName = name;
        break;
      }
      if (!AskRetryWrite(msgCannotCreateFile, {problem.Path}, problem.Reason))
        return false;
    }
  }
  int newFd = -1;
  bool ok;
  {
    TStateGuard states(doc);
    states.Include(dsSaving);
    // Written with mode 0600, labelled in the progress with the document's own name.
    ok = WriteRangeToFile(doc, WholeDocumentRange(doc), format, doc.SafeCopyFileName, doc.FileName, true, nullptr,
                          &newFd, 0600);
  }
  if (createdFd >= 0) sysfiles::FileSystem().Close(createdFd);
  // A failed first copy is removed entirely along with its descriptor; a failed later copy keeps
  // the previous one.
  if (!ok) {
    if (first) {
      auto it = handles.find(&doc);
      if (it != handles.end()) {
        sysfiles::FileSystem().Close(it->second);
        handles.erase(it);
      }
      sysfiles::FileSystem().Unlink(doc.SafeCopyFileName);
      doc.SafeCopyFileName.clear();
      doc.SetState(dsAutosaveExists, false);
    }
    return false;
  }
  auto it = handles.find(&doc);
  // The new descriptor replaces this document's earlier one.
  if (it != handles.end()) sysfiles::FileSystem().Close(it->second);
  handles[&doc] = newFd;
  doc.SetState(dsAutosaveExists, true);
  doc.SetState(dsAutosaveEncrypted, format == dfEncrypted);
  if (TOperationManager* history = doc.OperationManager()) history->MarkAutosaved();
  doc.SetState(dsChangedSinceAutosave, false);
  if (S().FireEvent) S().FireEvent(evAutoSave);
  // The safeguard's sound is not cut short by whatever sounds next.
  LetSoundFinish();
  return true;
}

void HoldSafeCopy(TDocument& doc, int fd) {
  // Any earlier descriptor of the document is closed first; a negative fd leaves none held.
  CloseSafeCopy(doc);
  if (fd >= 0) SafeCopyHandles()[&doc] = fd;
}

void CloseSafeCopy(TDocument& doc) {
  auto& handles = SafeCopyHandles();
  auto it = handles.find(&doc);
  if (it == handles.end()) return;
  sysfiles::FileSystem().Close(it->second);
  handles.erase(it);
}

bool SaveRangeToFile(TDocument& doc, const TSaveRange& range, const std::string& fileName, int32_t format) {
  return WriteCopy(doc, range, format, fileName, fileName);
}

void SaveSelectionAs(TDocument& doc, const std::string& folder) {
  if (!doc.HasSelection()) {
    Tell(msgOperationCanOnlyBeAppliedTo, {FormatMsg(msgSaveSelectionToFile, {})}, TMsgKind::Information);
    return;
  }
  const TCodingManager* c = Codings();
  // Part of an encrypted document stays encrypted unless the user says otherwise.
  const bool fromEncrypted = doc.Format == dfEncrypted;
  // The proposal is encrypted for a part of an encrypted document, otherwise RTF; without a coding
  // manager the filter index is 1.
  const int32_t proposed = fromEncrypted ? dfEncrypted : dfRTF;
  TSaveDialogRequest r;
  r.TitleMessage = 740;
  r.FilterIndex = c ? c->FormatToFilterIndex(proposed) : 1;
  r.FileName = NameOf(doc.MakeDefaultName(FormatExtension(c ? c->FilterIndexToFormat(r.FilterIndex) : proposed)));
  r.Folder = folder;
  if (r.Folder.empty() && LoadSaveOptions().UseDocFolder) r.Folder = LoadSaveOptions().DocFolder;
  for (;;) {
    if (!S().SaveDialog || !S().SaveDialog(r)) return;
    const std::string chosen = ExpandLongPathName(c ? c->ApplyDefaultExtension(r.FileName, r.FilterIndex) : r.FileName);
    // A part may not overwrite the document's own file or another open document.
    if (SamePathText(chosen, doc.FileName) || IsOtherDocumentsName(doc, chosen)) {
      Tell(msgDocumentWithThisName, {}, TMsgKind::Warning);
      continue;
    }
    const int32_t format = c ? c->FilterIndexToFormat(r.FilterIndex) : proposed;
    const bool inTheClear = fromEncrypted && format != dfEncrypted;
    // Going from encrypted to plain asks first: No returns to the dialog, while Cancel or no
    // answer ends the command.
    if (inTheClear) {
      const TMsgAnswer a = AskYesNoCancel(MessageSaveUnencrypted, {chosen});
      if (a == TMsgAnswer::No) continue;
      if (a != TMsgAnswer::Yes) return;
    }
    TSaveRange range;
    range.StartPos = {doc.Selection.Start.Par, doc.Selection.Start.Pos};
    range.EndPos = {doc.Selection.End.Par, doc.Selection.End.Pos};
    // Text taken out of an encrypted document is at least kept from other users.
    if (WriteCopy(doc, range, format, chosen, chosen, inTheClear ? 0600 : 0666)) {
      if (S().AddSaveFolder) S().AddSaveFolder(FolderOf(chosen));
      if (S().FireEvent) S().FireEvent(evSaveDoc);
    }
    return;
  }
}

TPictureSaveState& PictureSaveState() {
  static TPictureSaveState state;
  return state;
}

void SaveSelectedPicture(TDocument& doc) {
  const TDocObject* picture =
      doc.IsObjectSelected() ? doc.GetObjectAt(doc.Selection.Start.Par, doc.Selection.Start.Pos) : nullptr;
  if (!picture) {
    Tell(msgOperationCanOnlyBeAppliedTo2700, {FormatMsg(msgSavePictureToFile, {})}, TMsgKind::Information);
    return;
  }
  SavePictureToFile(doc, *picture);
}

bool SavePictureToFile(TDocument&, const TDocObject& picture) {
  TPictureSaveState& state = PictureSaveState();
  // The filter index is kept in the options when they exist, else in the static state. Values
  // outside 1 to 6 reset to 1.
  int32_t& filterIndex = OptionsHolder ? OptionsHolder->SavePictDlgFilter : state.FilterIndex;
  if (filterIndex < 1 || filterIndex > 6) filterIndex = 1;
  // The counter runs from 1 to 999 and is printed with three digits, e.g. 7 gives "007".
  if (state.Counter < 1 || state.Counter > 999) state.Counter = 1;
  char counter[8];
  std::snprintf(counter, sizeof counter, "%03d", state.Counter);
  TSaveDialogRequest r;
  r.FileName = FormatMsg(msgPicture, {std::string(counter), PictureFileExtension(filterIndex)});
  r.Folder = state.LastFolder;
  r.FilterIndex = filterIndex;
  if (!S().PictureSaveDialog || !S().PictureSaveDialog(r)) return false;
  const int32_t chosenType = r.FilterIndex >= 1 && r.FilterIndex <= 6 ? r.FilterIndex : 1;
  std::string fileName = ExpandLongPathName(r.FileName);
  // A name typed without extension takes the chosen type's.
  if (LowerExt(fileName).empty()) {
    if (!fileName.empty() && fileName.back() == '.') fileName.pop_back();
    fileName += "." + PictureFileExtension(chosenType);
  }
  filterIndex = chosenType;
  std::vector<uint8_t> bytes;
  if (!EncodePictureFile(picture, chosenType, bytes)) {
    Tell(msgCannotCreateFile, {fileName}, TMsgKind::Error);
    return false;
  }
  for (;;) {
    std::string why;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (WriteFileAtomically(fileName, view, &why)) break;
    if (!AskRetryWrite(msgCannotCreateFile, {fileName}, why))
      return false;
  }
  state.LastFolder = FolderOf(fileName);
  // The counter advances only after a successful write and wraps from 999 back to 1.
  state.Counter = state.Counter >= 999 ? 1 : state.Counter + 1;
  return true;
}
