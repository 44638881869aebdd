#include "formats/document_load.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file_system.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tags.h"
#include "document/undo.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/encryption.h"
#include "formats/rtf_reader.h"
#include "formats/text_reader.h"
#include "formats/word_reader.h"
#include "formats/write_reader.h"

void TDocumentFile::Close() {
  if (Fd >= 0) sysfiles::FileSystem().Close(Fd);  // the lock goes with the descriptor
  Fd = -1;
  Writable = false;
}

void CloseDocumentFile(TDocument& doc) {
  if (doc.FileHandle) doc.FileHandle->Close();
}

TDocLoadServices& DocLoadServices() {
  static TDocLoadServices services;
  return services;
}

namespace {

bool ReadRtfFile(TDocLoadContext& ctx) { return ReadRtfDocument(ctx, 0, nullptr); }
// RTF is the program's own format and always readable; the other readers register themselves.
std::array<TDocReader, dfAnsiText> Readers{ReadRtfFile, ReadWordDocument};
// Write files have their reader in write_reader.cpp (the array is filled before this runs).
[[maybe_unused]] const bool WriteReaderRegistered = (Readers[dfWrite] = ReadWriteDocument, true);

// Only one template is loaded at a time: a template that is itself a text file outside the
// templates folder must not load a template again.
thread_local int TemplateDepth = 0;

// Loading asks through the numbered boxes (foundation/dialog_services.h). An answer that is not
// the one asked for (None included, a box nobody could answer) leaves the file alone.
bool AskRetryOpenFile(int msgId, const std::string& fileName) {
  return ShowMsgBox(msgId, {fileName}, TMsgKind::Error, TMsgButtons::RetryCancel) == TMsgAnswer::Retry;
}
// "Cannot open file" with what the system said (message 211), the name as the file system has it.
constexpr int MsgCannotOpenBecause = msgCannotOpenFile211;
bool AskRetryOpen(const std::string& fileName, int error) {
  const std::string reason = std::strerror(error);
  const TFormatArg args[] = {fileName, reason};
  TMsgBoxRequest r;
  r.Message = MsgCannotOpenBecause;
  r.Args = args;
  r.Kind = TMsgKind::Error;
  r.Buttons = TMsgButtons::RetryCancel;
  r.Utf8 = true;
  return ShowMsgBox(r) == TMsgAnswer::Retry;
}
bool AskYesOnLoad(int msgId, std::initializer_list<TFormatArg> args) {
  return ShowMsgBox(msgId, std::span<const TFormatArg>(args.begin(), args.size()), TMsgKind::Confirmation,
                    TMsgButtons::YesNo) == TMsgAnswer::Yes;
}

// A file that fails the check of the format asked for: whether to detect its real format.
bool AskDetectRealFormat(const std::string& fileName, const std::string& formatName) {
  return ShowMsgBox(msgFileIsNotValidFile, {fileName, formatName}, TMsgKind::Warning, TMsgButtons::YesNo) ==
         TMsgAnswer::Yes;
}

const TCodingManager& CodingsOf(const TDocLoadServices& s) {
  if (s.Codings) return *s.Codings;
  if (CodingManager) return *CodingManager;
  static const TCodingManager builtIn;
  return builtIn;
}

bool OptionConfirmAutodetect(const TDocLoadServices& s) {
  if (s.ConfirmAutodetect) return s.ConfirmAutodetect();
  return OptionsHolder && OptionsHolder->Options.LoadSave.ConfirmAutodect;
}

bool OptionSaveCaretPos(const TDocLoadServices& s) {
  if (s.SaveCaretPos) return s.SaveCaretPos();
  return OptionsHolder && OptionsHolder->Options.LoadSave.SaveCaretPos;
}

// A copy in the private temporary folder, made exclusively; empty on failure.
std::string CopyToTempFile(const std::string& fileName) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int in = fs.OpenRegular(fileName, false);
  if (in < 0) return {};
  std::string name;
  const int out = CreateTempFileOfKind(tfkTmp, name);
  if (out < 0) {
    fs.Close(in);
    return {};
  }
  bool ok = true;
  std::vector<char> block(LoadBlockSize);
  for (;;) {
    ssize_t n = fs.Read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!sysfiles::WriteAll(fs, out, std::string_view(block.data(), static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
  }
  fs.Close(in);
  if (fs.Close(out) != 0) ok = false;
  if (!ok) {
    fs.Unlink(name);
    return {};
  }
  return name;
}

enum class TOpenError { None, Locked, Failed };

// Opens a regular file for reading and writing with a write lock, or for reading only with a read
// lock when it is write-protected. Error: the system's error of a failed open.
TOpenError OpenLocked(const std::string& name, int& fd, bool& readOnly, int& error) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  fd = -1;
  readOnly = false;
  error = 0;
  int f = fs.OpenRegular(name, true);
  if (f < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
    f = fs.OpenRegular(name, false);
    readOnly = f >= 0;
  }
  if (f < 0) {
    error = errno;
    return TOpenError::Failed;
  }
  if (fs.Lock(f, !readOnly) != 0 && (errno == EAGAIN || errno == EACCES)) {
    fs.Close(f);
    return TOpenError::Locked;
  }
  // Any other lock failure (a file system without locks) leaves the file open unlocked.
  fd = f;
  return TOpenError::None;
}

// The file actually read: the document's own, or a temporary copy of it.
struct TOpenedFile {
  int Fd = -1;
  bool ReadOnly = false;
  bool AsCopy = false;
  std::string FileRead;
  std::string TempCopy;

  void Discard() {
    if (Fd >= 0) sysfiles::FileSystem().Close(Fd);
    Fd = -1;
    if (!TempCopy.empty()) sysfiles::FileSystem().Unlink(TempCopy);
    TempCopy.clear();
  }
};

bool OpenDocumentFile(TDocument& doc, const std::string& fileName, const TDocLoadServices& s, TOpenedFile& file) {
  for (;;) {
    int error = 0;
    TOpenError e = OpenLocked(fileName, file.Fd, file.ReadOnly, error);
    if (e == TOpenError::None) {
      file.FileRead = fileName;
      if (file.ReadOnly) doc.SetState(dsReadOnly, true);
      return true;
    }
    if (e == TOpenError::Locked) {
      if (!doc.HasState(dsNoCopyQuestion) &&
          ShowMsgBox(msgFileIsUsedByAnotherProgram, {fileName}, TMsgKind::Error, TMsgButtons::YesCancel) != TMsgAnswer::Yes)
        return false;
      for (;;) {
        file.TempCopy = s.MakeTempCopy ? s.MakeTempCopy(fileName) : CopyToTempFile(fileName);
        if (!file.TempCopy.empty()) break;
        if (!AskRetryOpenFile(msgErrorMakingCopyOf, fileName)) return false;
      }
      bool copyReadOnly = false;
      if (OpenLocked(file.TempCopy, file.Fd, copyReadOnly, error) == TOpenError::None) {
        file.FileRead = file.TempCopy;
        file.AsCopy = true;
        doc.SetState(dsOpenedAsCopy, true);
        return true;
      }
      sysfiles::FileSystem().Unlink(file.TempCopy);
      file.TempCopy.clear();
    }
    if (error == 0 ? !AskRetryOpenFile(msgCannotOpenFile, fileName) : !AskRetryOpen(fileName, error)) return false;
  }
}

std::string LoadFormatName(const TCodingManager& codings, int format) {
  return format >= 0 && format < codings.FormatCount() ? codings.GetFormat(format).Description : std::string();
}

// Asks before bytes that are no text in any page (an archive, a program, a document of another
// kind) are read as text, which would only show pages of control codes.
constexpr int MsgBinaryAsText = msgFileDoesNotLook;

bool MayReadAsText(const TDocument& doc, const TDocOpeningOptions& options, const TFormatProbe& probe,
                   const TDocLoadServices& s) {
  if (!LooksLikeBinaryData(probe.Head, probe.HeadCount)) return true;
  if (doc.HasState(dsNoFormatQuestion)) return false;
  return AskYesOnLoad(MsgBinaryAsText, {options.FileName});
}

// Detection with the user's confirmation when the options ask for it.
int DetectFormat(TDocument& doc, const TDocOpeningOptions& options, TFormatProbe& probe, const TCodingManager& codings,
                 const TDocLoadServices& s) {
  int detected = DetectFormatBySignature(probe, codings);
  const bool confirm = OptionConfirmAutodetect(s) && s.ConfirmFormat && !options.FromMemory &&
                       !doc.HasState(dsHeadless) && !doc.HasState(dsRestoredFromSafeCopy);
  if (!confirm) return detected >= dfAnsiText && !MayReadAsText(doc, options, probe, s) ? -1 : detected;
  // The user picks the format seeing the file's first bytes: no second question.
  for (;;) {
    std::string password;  // masked
    int chosen = s.ConfirmFormat(
        {options.FileName, detected, probe.Head, probe.HeadCount, &password, probe.HeadCount >= probe.DataSize});
    if (chosen == dfEncrypted && !password.empty() && doc.Password.empty()) doc.Password = password;
    WipeString(password);
    if (chosen < 0 || chosen >= codings.FormatCount()) return -1;
    if (chosen == detected || CheckFormatSignature(chosen, probe)) return chosen;
    if (!AskDetectRealFormat(options.FileName, LoadFormatName(codings, chosen))) return -1;
    detected = DetectFormatBySignature(probe, codings);
  }
}

int SaturatedAdd(int a, int64_t b) {
  int64_t v = static_cast<int64_t>(a) + b;
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

bool EndsWithParagraphEnd(const TParagraph& p) {
  const int32_t n = p.PlainText.GetLength();
  return n > 0 && p.PlainText[n - 1] == scParagraphEnd;
}

void CompleteLastParagraph(TDocument& doc, TDocOpeningOptions& options) {
  options.ParagraphCount = doc.GetParagraphCount();
  TParagraph* last = doc.GetParagraph(doc.GetParagraphCount() - 1);
  if (EndsWithParagraphEnd(*last)) return;
  if (doc.HasState(dsWholeDocument)) {
    options.CharCount = SaturatedAdd(options.CharCount, last->PlainText.GetLength());
    AppendFormatTag(last->Text, tagSpecialChar, scParagraphEnd);
    last->PlainText.AppendByte(scParagraphEnd);
  } else {
    --options.ParagraphCount;
  }
}

void ApplyCaretAndView(TDocument& doc, TDocOpeningOptions& options, const TDocLoadContext& ctx, bool useFileCaret) {
  int par = 0, ch = 0, left = 0, top = 0;
  if (useFileCaret) {
    const int count = doc.GetParagraphCount();
    par = ctx.CaretParagraph < 0 ? 0 : ctx.CaretParagraph >= count ? count - 1 : ctx.CaretParagraph;
    const int chars = doc.GetParagraph(par)->PlainText.GetLength();
    ch = ctx.CaretChar < 0 ? 0 : ctx.CaretChar > chars - 1 ? (chars > 0 ? chars - 1 : 0) : ctx.CaretChar;
    left = ctx.ScrollLeft < 0 ? 0 : ctx.ScrollLeft;
    top = ctx.ScrollTop < 0 ? 0 : ctx.ScrollTop;
  }
  options.CaretParagraph = par;
  options.CaretChar = ch;
  options.ScrollLeft = left;
  options.ScrollTop = top;
  if (doc.HasState(dsHeadless)) return;
  {
    TStateGuard guard(doc);
    guard.Include(dsFreezeScroll).Include(dsDeferViewRepaint).Include(dsNoZoomRepaint).Include(dsNoView);
    guard.Exclude(dsCaretTracking).Exclude(dsPaginationSuspended);
    TPageParams params = doc.GetPageParams();
    TDocument::ClampPageParams(params);
    doc.SetPageParams(params, TPageLinesMode::KeepLines);
    doc.SetZoom(doc.GetZoomPercent());
    if (left != 0 || top != 0) doc.SetState(dsJustLoaded, true);
  }
  doc.SetState(dsScrollBarsPending, true);
  doc.SetState(dsCaretTracking, true);
}

bool RunReader(TDocLoadContext& ctx, int format, const TCodingManager& codings) {
  try {
    if (format >= dfAnsiText) return ReadText(ctx);
    TDocReader reader = FindDocReader(format);
    if (!reader) {
      ctx.ReportBadFile("This version cannot read documents in the format \"" + LoadFormatName(codings, format) + "\"");
      return false;
    }
    return reader(ctx);
  } catch (const EAbort&) {
    return false;
  } catch (const std::bad_alloc&) {
    ctx.ReportBadFile(OutOfMemoryText);
    return false;
  } catch (const std::exception& e) {
    ctx.ReportBadFile(e.what());
    return false;
  }
}

}  // namespace

void TDocLoadContext::ReportBadFile(const std::string& reason) const {
  if (Options.FromMemory) return;
  ShowMsgBoxLines(msgExceptionWithMessage, {reason, Options.FileName}, TMsgKind::Error);
}

void TDocLoadContext::Refill() {
  if (!Buffer.FillInputBuffer()) Abort();
}

namespace {
// The information texts and the default language coding the file gives; what it leaves out keeps the
// document's.
void KeepDocumentInfo(TDocument& doc, const TRtfDocumentInfo& info) {
  for (auto [from, to] : {std::pair{&info.Operator, &doc.Operator}, {&info.Company, &doc.Company},
                          {&info.Title, &doc.Title}, {&info.Subject, &doc.Subject}, {&info.Author, &doc.Author},
                          {&info.Keywords, &doc.Keywords}, {&info.Comments, &doc.Comments}})
    if (!from->empty()) *to = *from;
  if (info.DefaultLanguageCoding != 0) doc.DefaultLanguageCoding = info.DefaultLanguageCoding;
}

}  // namespace

// The RTF reader over the loading context: its damage report is message 440 with the reason.
bool ReadRtfDocument(TDocLoadContext& ctx, int startPosition, std::string* damage) {
  TRtfSource source;
  source.Buffer = &ctx.Buffer;
  source.StartPosition = startPosition;
  source.Codings = &ctx.Codings;
  source.AnsiCodePage = ctx.Codings.AnsiCodePage();
  source.SafeCopy = ctx.Doc.HasState(dsRestoredFromSafeCopy) && !ctx.Options.FromMemory;
  std::string error;
  // A damaged file that gave nothing opens no document: bound to its file, an unchanged empty
  // window would let one Save replace what a repair could still read.
  const bool ok = ReadRtf(ctx.Doc, source, ctx.Options, error) && !(!error.empty() && HoldsNothing(ctx.Doc));
  if (error.empty()) source.Reason.clear();
  if (damage) *damage = source.Reason;
  else if (!source.Reason.empty()) ctx.ReportBadFile(source.Reason);
  ctx.CaretParagraph = source.Info.CaretParagraph;
  ctx.CaretChar = source.Info.CaretChar;
  ctx.ScrollLeft = source.Info.ScrollLeft;
  ctx.ScrollTop = source.Info.ScrollTop;
  KeepDocumentInfo(ctx.Doc, source.Info);
  // A restored safe copy becomes the document it was made of again.
  if (source.SafeCopy && source.Info.HasOriginalFileName && !source.Info.OriginalFileName.empty())
    ctx.Doc.FileName = source.Info.OriginalFileName;
  if (source.SafeCopy && source.Info.OriginalFormat >= 0 && IsSaveableFormat(source.Info.OriginalFormat))
    ctx.Doc.Format = source.Info.OriginalFormat;
  if (ok) DropTrailingEmptyParagraph(ctx);
  return ok;
}

bool HoldsNothing(const TDocument& doc) {
  if (doc.GetParagraphCount() != 1) return false;
  const TParagraph& p = *doc.GetParagraph(0);
  const int32_t n = p.PlainText.GetLength();
  return n == 0 || (n == 1 && p.PlainText[0] == scParagraphEnd);
}

void RegisterDocReader(int format, TDocReader reader) {
  if (format >= 0 && format < dfAnsiText) Readers[static_cast<size_t>(format)] = reader;
}

TDocReader FindDocReader(int format) {
  return format >= 0 && format < dfAnsiText ? Readers[static_cast<size_t>(format)] : nullptr;
}

void DropTrailingEmptyParagraph(TDocLoadContext& ctx) {
  TDocument& doc = ctx.Doc;
  const int count = doc.GetParagraphCount();
  if (count >= 2) {
    TParagraph* last = doc.GetParagraph(count - 1);
    if (doc.HasState(dsWholeDocument) && last->PlainText.GetLength() == 0) {
      if (ctx.CurrentParagraph == last) ctx.CurrentParagraph = doc.GetParagraph(count - 2);
      doc.ParagraphList().FreeAndDelete<TParagraph>(count - 1);
    }
  } else if (ctx.Options.CharCount == 0 && count == 1 && EndsWithParagraphEnd(*doc.GetParagraph(0))) {
    // An unended paragraph is counted once, when the loader ends it.
    ctx.Options.CharCount = doc.GetParagraph(0)->PlainText.GetLength() - 1;
  }
}

bool LoadDocument(TDocument& doc, TDocOpeningOptions& options) { return LoadDocument(doc, options, DocLoadServices()); }

bool LoadDocument(TDocument& doc, TDocOpeningOptions& options, const TDocLoadServices& s) {
  options.OpenInPreview = options.PasswordFailed = false;
  options.ParagraphCount = options.CharCount = 0;
  options.CaretParagraph = options.CaretChar = options.ScrollLeft = options.ScrollTop = 0;
  const TCodingManager& codings = CodingsOf(s);
  const bool fromFile = !options.FromMemory;

  TLoadBuffer buffer;
  TOpenedFile file;
  bool progressStarted = false;
  const auto fail = [&] {
    file.Discard();
    if (progressStarted && s.ProgressEnd) s.ProgressEnd();
    return false;
  };

  int64_t fileSize = 0;
  std::unique_ptr<TFileLoadSource> source;
  int format = options.Format;
  const bool detect = format < 0 || format >= codings.FormatCount();

  if (fromFile) {
    if (!OpenDocumentFile(doc, options.FileName, s, file)) return fail();
    sysfiles::TFileInfo info;
    if (sysfiles::FileSystem().Info(file.Fd, info) == 0) fileSize = info.Size;
    if (s.ProgressStart) {
      s.ProgressStart(FormatMsg(msgLoadingDocument, {options.FileName}), fileSize);
      progressStarted = true;
    }
    source = std::make_unique<TFileLoadSource>(file.Fd);
    buffer.AttachSource(source.get(), fileSize);
    const std::string name = options.FileName;
    buffer.SetReadErrorHandler([name] { return AskRetryOpenFile(msgErrorReadingFile, name); });
    if (s.ProgressStep) buffer.SetProgressHandler(s.ProgressStep);
    try {
      if (!buffer.FirstFill()) return fail();
    } catch (...) {
      return fail();
    }

    TFormatProbe probe = MakeFormatProbe(buffer, MakeFileReadAt(file.Fd));
    if (detect) {
      format = DetectFormat(doc, options, probe, codings, s);
    } else if (!CheckFormatSignature(format, probe)) {
      if (doc.HasState(dsNoFormatQuestion) ||
          !AskDetectRealFormat(options.FileName, LoadFormatName(codings, format)))
        format = -1;
      else
        format = DetectFormat(doc, options, probe, codings, s);
    } else if (format >= dfAnsiText && !MayReadAsText(doc, options, probe, s)) {
      format = -1;
    }
    if (format < 0) {
      options.Format = -1;
      return fail();
    }
    // A text in another coding arrives as it is; the text reader translates it line by line.
  } else {
    const auto* data = static_cast<const uint8_t*>(options.Data);
    const int64_t size = data && options.DataSize > 0 ? options.DataSize : 0;
    buffer.AttachMemory(data, size);
    if (detect) {
      TFormatProbe probe = MakeFormatProbe(buffer, {});
      format = DetectFormatBySignature(probe, codings);
    }
  }
  doc.Format = format;
  options.Format = format;
  doc.TextEncoding = teCoding;  // the text reader says otherwise
  doc.TextLineEnd = tleCrLf;

  TDocLoadContext ctx{doc, options, buffer, s, codings};
  ctx.ReadAt = fromFile ? MakeFileReadAt(file.Fd) : MakeMemoryReadAt(buffer.Data(), buffer.DataSize());
  ctx.CurrentParagraph = doc.GetParagraph(0);

  std::shared_ptr<TDocument> templ;
  if (fromFile && (format == dfWrite || format >= dfAnsiText) && s.LoadTemplate && TemplateDepth == 0) {
    const std::string folder = s.TemplatesFolder ? s.TemplatesFolder() : std::string();
    if (folder.empty() || !IsFileInFolder(options.FileName, folder)) {
      ++TemplateDepth;
      try {
        templ = s.LoadTemplate(format);
      } catch (...) {
        templ.reset();
      }
      --TemplateDepth;
    }
    if (templ) {
      doc.SetPageParams(templ->GetPageParams(), TPageLinesMode::KeepLines);
      doc.GetStyleList().Assign(templ->GetStyleList());
      ctx.Template = templ.get();
    }
  }

  options.CharCount = 0;
  const bool ok = RunReader(ctx, format, codings);
  ctx.Template = nullptr;
  templ.reset();
  if (!ok) return fail();

  if (fromFile) {
    if (doc.HasState(dsRestoredFromSafeCopy)) {
      if (doc.FileName.empty()) doc.FileName = doc.MakeDefaultName(codings.GetFormat(format).DefaultExtension);
    } else {
      doc.FileName = options.FileName;
    }
    auto handle = std::make_shared<TDocumentFile>();
    handle->Size = file.AsCopy ? 0 : fileSize;
    const bool keepOpen = !file.AsCopy && !file.ReadOnly && !doc.HasState(dsRestoredFromSafeCopy) &&
                          !(s.IsRemovable ? s.IsRemovable(file.FileRead) : IsRemovableOrCdDrive(file.FileRead));
    if (doc.HasState(dsRestoredFromSafeCopy)) {
      // The safe copy stays on disk as the document's, held open and locked as the copies the
      // safeguard writes are; the document has no file of its own yet.
      handle->Size = 0;
      doc.SafeCopyFileName = file.FileRead;
      if (!file.AsCopy) {
        HoldSafeCopy(doc, file.Fd);
        file.Fd = -1;
      }
      doc.SetState(dsAutosaveExists, true);
      if (format == dfEncrypted) doc.SetState(dsAutosaveEncrypted, true);
      doc.SetModified(true);
      // Undoing the edits made on it must not call the document saved.
      if (TOperationManager* history = doc.OperationManager()) history->MarkRestoredFromSafeCopy();
    }
    if (keepOpen) {
      handle->Fd = file.Fd;
      handle->Writable = true;
      file.Fd = -1;
    }
    file.Discard();
    doc.FileHandle = std::move(handle);
  }

  CompleteLastParagraph(doc, options);
  // A file without a style sheet still gives a document with Normal, as a new document has.
  StyleManager().AddNormalStyle(doc.GetStyleList());
  StyleManager().MapStandardStyles(doc.GetStyleList());
  // A restored safe copy always comes back where its caret was, which it always records.
  ApplyCaretAndView(doc, options, ctx, OptionSaveCaretPos(s) || (fromFile && doc.HasState(dsRestoredFromSafeCopy)));
  if (progressStarted && s.ProgressEnd) s.ProgressEnd();
  return true;
}
