/*
 * Keeps the list of open documents and does the file work on them. New documents are made from
 * templates by an RTF round trip in memory. Opening by name handles shortcuts, pictures and files
 * already open. It also covers closing, the recent-files list, safe copies and interrupted saves
 * found at start-up, and zipping or mailing documents. Documents_ holds raw pointers in opening
 * order, while the unique_ptr itself is moved to the host by ShowDocumentWindow. The host learns
 * of changes through DocumentsChanged, NoDocumentsLeft and RecentDocumentsChanged. Loads use
 * LoadServices_ when it was given and the plain LoadDocument otherwise. Files handed to the mailer
 * stay in MailCopies_ until the destructor deletes them.
 */
#include "shell/documents/doc_dispatcher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "platform/resources.h"
#include "foundation/desktop_integration.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/sounds.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/undo.h"
#include "document/view.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/encryption.h"
#include "formats/rtf_writer.h"
#include "formats/zip_file.h"
#include "editor/command_ids.h"
#include "shell/documents/mailer.h"
#include "shell/startup/shell_steps.h"

namespace {

// The boxes and dialogs shown while a document loads, timed, so that the load time leaves out how
// long the user took to answer them.
class TTimedBoxes {
 public:
  using TShow = std::function<TMsgAnswer(const TMsgBoxRequest&)>;
  // The host supplies the tick count. Spent is the total time, in ticks, that the user spent
  // answering.
  explicit TTimedBoxes(IDocDispatcherHost& host) : Host_(host) {}
  int64_t Spent() const { return Spent_; }

  // What to install in the dialog services' MessageBox in place of Inner (none: the program's
  // boxes): Inner, timed.
  TShow Through(TShow inner) {
    // The inner box is kept in the object, and the returned lambda captures this. The TTimedBoxes
    // must therefore outlive every override that holds the lambda. In OpenDocument the scoped
    // overrides are declared after the boxes object, so they go first.
    Inner_ = std::move(inner);
    return [this](const TMsgBoxRequest& request) {
      TStop stop = Start();
      return Inner_ ? Inner_(request) : ShowMsgBoxThroughService(request);
    };
  }
  // The same for another question of the load (the format to read, a password); none stays none,
  // since the load asks only a question that is there.
  template <typename R, typename... A>
  std::function<R(A...)> Timing(const std::function<R(A...)>& inner) {
    if (!inner) return nullptr;
    // Like Through, this lambda captures this. It also holds its own copy of the inner function.
    return [this, inner](A... args) -> R {
      TStop stop = Start();
      return inner(std::forward<A>(args)...);
    };
  }

 private:
  // A question asked from inside another counts once.
  struct TStop {
    TTimedBoxes& Boxes;
    int64_t Start;
    // Only the outermost stop adds time. Example: a box opens at tick 100, a password box inside
    // it runs from 120 to 130, and the outer box closes at 200. Spent grows by 100, not 110.
    ~TStop() {
      if (--Boxes.Depth_ == 0) Boxes.Spent_ += Boxes.Host_.TickCount() - Start;
    }
  };
  // A nested start records 0, which is never read because its stop does not bring the depth to
  // zero. The TStop is returned by value, and C++17's guaranteed elision makes the caller's copy
  // the only one, so each start is matched by exactly one decrement.
  TStop Start() { return TStop{*this, Depth_++ == 0 ? Host_.TickCount() : 0}; }

  IDocDispatcherHost& Host_;
  TShow Inner_;
  int64_t Spent_ = 0;
  int Depth_ = 0;
};

// The width in pixels a file name in message 290 is shortened to.
constexpr int AlreadyOpenNameWidth = 350;

// "Cannot open file "%s"||%s": a shortcut refused, with the reason.
constexpr int32_t MsgShortcutRefused = msgCannotOpenFile211;

std::string NameOf(const std::string& fileName) {
  // The part after the last '/'. "a/b.txt" gives "b.txt", and a name with no slash is returned
  // whole.
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}
std::string LowerExt(const std::string& fileName) {
  // The extension is taken from the name alone, so a dot in a folder does not count: "/x.y/README"
  // gives an empty string. Only ASCII capitals are folded, so "A.RTF" gives "rtf".
  const std::string name = NameOf(fileName);
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool IsRegularFile(const std::string& fileName) {
  sysfiles::TFileInfo info;
  // True only when Info succeeds and reports a regular file. A folder, a device or a missing file
  // gives false.
  return sysfiles::FileSystem().Info(fileName, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
}

// The coding manager's autodetect format, or a fixed format when there is no coding manager.
int Autodetect() { return CodingManager ? CodingManager->DocFormatAutodetect() : dfAnsiText + 2; }

std::string BuiltInTemplateResource(const std::string& name) {
  // The name from msgPlainRtf selects the PLAIN resource, and any other name selects NORMAL.
  if (name == FormatMsg(msgPlainRtf, {})) return "PLAIN";
  return "NORMAL";
}

}  // namespace

// The mailer and the load services may be null. The first disables sending; without the second,
// the plain LoadDocument is used.
TDocDispatcher::TDocDispatcher(IDocDispatcherHost& host, TDispatcherSettings settings, IMailer* mailer,
                               const TDocLoadServices* loadServices)
    : Host_(host), Settings_(std::move(settings)), Mailer_(mailer), LoadServices_(loadServices) {}

TDocDispatcher::~TDocDispatcher() {
  // The last first, as the documents were opened.
  while (!Documents_.empty()) CloseDocument(*Documents_.back(), true);
  // Mailed copies are deleted only after every document has been closed.
  for (const std::string& f : MailCopies_) sysfiles::FileSystem().Unlink(f);
}

int TDocDispatcher::IndexOfDocument(const TDocument* doc) const {
  for (size_t i = 0; i < Documents_.size(); ++i)
    if (Documents_[i] == doc) return int(i);
  return -1;
}

// Searches from the newest document back, so when two documents share a name the one opened later
// is found. expand runs the name through ExpandLongPathName before comparing.
TDocument* TDocDispatcher::FindDocument(const std::string& fileName, bool expand) const {
  const std::string name = expand ? ExpandLongPathName(fileName) : fileName;
  for (auto it = Documents_.rbegin(); it != Documents_.rend(); ++it)
    if (SamePathText((*it)->FileName, name)) return *it;
  return nullptr;
}

// A refusal is explained to the user before false is returned.
bool TDocDispatcher::CanOpenMore() {
  if (Documents_.size() < size_t(MaxOpenDocuments)) return true;
  ShowMsgBox(msgTooManyOpenDocuments, {}, TMsgKind::Warning, TMsgButtons::Ok);
  return false;
}

void TDocDispatcher::AddDocument(std::unique_ptr<TDocument> doc, const TDocOpeningOptions& where) {
  // The pointer is listed before the window is shown and removed again if showing throws. A failed
  // show therefore leaves the list as it was while the exception still propagates.
  // DocumentsChanged is called only after a successful show.
  TDocument* raw = doc.get();
  Documents_.push_back(raw);
  try {
    Host_.ShowDocumentWindow(std::move(doc), where);
  } catch (...) {
    Documents_.pop_back();
    throw;
  }
  Host_.DocumentsChanged();
}

// --- Templates

bool TDocDispatcher::IsBuiltInTemplate(const std::string& fileName) const {
  // The built-in names are the texts of messages 420 and 421. Without a templates folder a name
  // must match one of them exactly. With a folder it must match the folder joined to that name.
  const std::string folder = Settings_.TemplatesFolder;
  for (int msg : {420, 421}) {
    const std::string name = FormatMsg(msg, {});
    if (folder.empty() ? fileName == name : SamePathText(fileName, folder + name)) return true;
  }
  return false;
}

bool TDocDispatcher::IsInTemplatesFolder(const std::string& fileName) const {
  return !Settings_.TemplatesFolder.empty() && IsFileInFolder(fileName, Settings_.TemplatesFolder);
}

void TDocDispatcher::WriteDefaultTemplatesNow() {
  const std::string folder = Settings_.TemplatesFolder;
  if (folder.empty()) return;
  std::string path;
  // Walks every prefix of the folder path that ends just before a '/', and makes any that cannot
  // be entered. "/a/b/" visits "/", "/a" and "/a/b". Without the trailing '/' the last folder
  // would not be visited.
  for (size_t pos = 1; pos != std::string::npos && pos <= folder.size(); pos = folder.find('/', pos + 1)) {
    path = folder.substr(0, pos);
    if (!path.empty() && !CanEnterFolder(path + "/")) ::mkdir(path.c_str(), 0777);
  }
  for (int msg : {420, 421}) {
    const std::string name = FormatMsg(msg, {});
    const std::string file = folder + name;
    sysfiles::TFileInfo info;
    // Whatever already exists at the path is kept. The template is written when nothing is there
    // or when Info fails.
    if (sysfiles::FileSystem().Info(file, info, false) == 0 && info.Kind != sysfiles::TFileKind::Missing) continue;
    const TResourceData res = LoadNamedResource(BuiltInTemplateResource(name), "DOCTEMPLATE");
    // A missing resource writes nothing.
    if (res.Size)
      WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(res.Data), res.Size), nullptr, 0666);
  }
}

void TDocDispatcher::WriteDefaultTemplates() {
  // With DontSaveSettings the templates folder is never written.
  if (!Settings_.DontSaveSettings) WriteDefaultTemplatesNow();
}

std::vector<std::string> TDocDispatcher::ListTemplateNames() const {
  std::vector<std::string> names;
  if (!Settings_.TemplatesFolder.empty()) {
    sysfiles::FileSystem().ListFolder(Settings_.TemplatesFolder, names);
    // Only regular files count, and they are sorted by name. The two built-in names are then
    // appended when absent, so they are always listed, even without a folder.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) { return !IsRegularFile(Settings_.TemplatesFolder + n); }),
                names.end());
    std::sort(names.begin(), names.end());
  }
  for (int msg : {420, 421}) {
    const std::string n = FormatMsg(msg, {});
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

std::vector<std::string> TDocDispatcher::ListTemplateFiles() const {
  std::vector<std::string> files;
  // Folder files come first. After them come open documents with absolute names not already
  // listed, in opening order. Without a folder the built-in names stay bare.
  for (const std::string& name : ListTemplateNames()) files.push_back(Settings_.TemplatesFolder + name);
  for (const TDocument* doc : Documents_) {
    const std::string& name = doc->FileName;
    if (!name.empty() && name.front() == '/' && std::find(files.begin(), files.end(), name) == files.end())
      files.push_back(name);
  }
  return files;
}

bool TDocDispatcher::LoadBuiltInTemplate(TDocument& doc, const std::string& name) {
  // The resource is chosen from the last part of the name. The document is read from memory as
  // RTF, and it is named only when the read succeeds.
  const TResourceData res = LoadNamedResource(BuiltInTemplateResource(NameOf(name)), "DOCTEMPLATE");
  if (!res.Size) return false;
  TDocOpeningOptions o;
  o.FromMemory = true;
  o.Data = res.Data;
  o.DataSize = res.Size;
  o.Format = dfRTF;
  const bool ok = LoadServices_ ? LoadDocument(doc, o, *LoadServices_) : LoadDocument(doc, o);
  if (ok) doc.FileName = name;
  return ok;
}

std::unique_ptr<TDocument> TDocDispatcher::LoadTemplate(const std::string& nameIn) {
  // An empty name means the Normal template. A name with no '/' is joined to the templates folder;
  // with folder "/t/", "Letter.rtf" becomes "/t/Letter.rtf".
  std::string name = nameIn.empty() ? FormatMsg(msgNormalRtf, {}) : nameIn;
  const bool bare = name.find('/') == std::string::npos;
  if (bare) name = Settings_.TemplatesFolder + name;
  // The program holds an open template's file itself: the window's text is the template.
  if (TDocument* open = FindDocument(name, true)) return CopyOfDocument(*open);
  auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  doc->SetState(dsWholeDocument, true);
  // Without a templates folder a bare name is never looked for in the current directory.
  if (!(bare && Settings_.TemplatesFolder.empty()) && IsRegularFile(name)) {
    TDocOpeningOptions o;
    o.FileName = name;
    o.Format = Autodetect();
    bool ok = false;
    try {
      // A load that throws counts as a failed load, and the code then falls back to a built-in
      // template.
      ok = LoadServices_ ? LoadDocument(*doc, o, *LoadServices_) : LoadDocument(*doc, o);
    } catch (...) {
      ok = false;
    }
    // The template is read, not edited: its file is not held.
    CloseDocumentFile(*doc);
    if (ok) return doc;
  } else if (!IsBuiltInTemplate(name)) {
    ShowMsgBox(msgCannotOpenFile, {name}, TMsgKind::Error, TMsgButtons::Ok);
  }
  // A fresh document, so nothing from a failed load is carried into the built-in one.
  doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  doc->SetState(dsWholeDocument, true);
  // A built-in name loads its own resource. Any other name loads the Normal resource under the
  // Normal name in the folder, so a template that could not be read gives Normal's content. Null
  // is returned only when that resource is missing.
  if (!LoadBuiltInTemplate(*doc, IsBuiltInTemplate(name) ? name : Settings_.TemplatesFolder + FormatMsg(msgNormalRtf, {})))
    return nullptr;
  return doc;
}

// Writes the whole source document to memory as RTF with dsoKeepModified, then reads the bytes
// into a new document of the given kind. A nonzero write result or a failed read gives null. whole
// sets dsWholeDocument on the copy.
std::unique_ptr<TDocument> TDocDispatcher::ReadBackThroughMemory(TDocument& from, TDocumentKind kind, bool whole) {
  TFlexibleString bytes;
  TDocSavingOptions so;
  so.ToMemory = true;
  // Written as its file is, so that the last paragraph keeps its format on the way.
  so.AsFile = true;
  so.Target = &bytes;
  so.Format = dfRTF;
  so.Range = WholeDocumentRange(from);
  so.Flags = dsoKeepModified;
  if (WriteDocument(from, so) != 0) return nullptr;
  auto doc = std::make_unique<TDocument>(kind);
  if (whole) doc->SetState(dsWholeDocument, true);
  TDocOpeningOptions o;
  o.FromMemory = true;
  o.Data = bytes.Bytes();
  o.DataSize = bytes.GetLength();
  o.Format = dfRTF;
  if (!(LoadServices_ ? LoadDocument(*doc, o, *LoadServices_) : LoadDocument(*doc, o))) return nullptr;
  return doc;
}

std::unique_ptr<TDocument> TDocDispatcher::CopyOfDocument(TDocument& open) {
  auto doc = ReadBackThroughMemory(open, TDocumentKind::Headless, true);
  if (!doc) return nullptr;
  // The name and format are copied over, because a document read from memory has neither.
  doc->FileName = open.FileName;
  doc->Format = open.Format;
  return doc;
}

// --- New and open

bool TDocDispatcher::NewDocument(const std::string& templateName, int32_t format, int mode) {
  if (!CanOpenMore()) return false;
  try {
    std::string templ = templateName;
    // Mode 0 takes the template that Formats & Templates set for the requested format. Any other
    // mode uses templateName as given.
    if (mode == 0) {
      // The templates chosen for the formats in Formats & Templates.
      const TDefaultDocTemplates chosen =
          OptionsHolder ? OptionsHolder->Options.General.DefDocTemplates : TDefaultDocTemplates{};
      templ = TCodingManager::GetTemplateName(format, {chosen.Template0, chosen.Template1, chosen.Template2});
    }
    std::unique_ptr<TDocument> t = LoadTemplate(templ);
    if (!t) return false;
    std::unique_ptr<TDocument> doc = ReadBackThroughMemory(*t, TDocumentKind::Windowed, false);
    if (!doc) return false;
    // Mode 0 keeps the requested format. Otherwise the template's format is used when it can be
    // saved, and RTF when it cannot.
    doc->Format = mode == 0 ? format : (IsSaveableFormat(t->Format) ? t->Format : dfRTF);
    // The extension is the format's default when the coding manager knows the format, and "rtf"
    // otherwise.
    const std::string ext = CodingManager && doc->Format < CodingManager->FormatCount()
                                ? CodingManager->GetFormat(doc->Format).DefaultExtension
                                : std::string("rtf");
    doc->FileName = doc->MakeDefaultName(ext);
    // Mode 1 gives the new name the template's extension. A template "/t/Memo.txt" makes the
    // default name end in ".txt".
    if (mode == 1) {
      const std::string templName = NameOf(t->FileName);
      const size_t dot = templName.rfind('.');
      if (dot != std::string::npos) doc->FileName = RemoveFileExt(doc->FileName) + templName.substr(dot);
    }
    // An encrypted document needs a password before it exists. No asker or a cancel gives false.
    // The password is stored masked and the local copy is wiped.
    if (doc->Format == dfEncrypted) {
      std::string password;
      const auto& ask = EncryptionServices().AskNewPassword;
      if (!ask || !ask(password)) return false;
      doc->Password = password;
      GetEncryptionManager().MaskPassword(doc->Password);
      WipeString(password);
    }
    doc->InitNewDocument();
    AddDocument(std::move(doc), TDocOpeningOptions{});
    ++OpenedCount_;
    return true;
  } catch (...) {
    return false;
  }
}

void TDocDispatcher::CreateBlankDocument() {
  // The document the program starts with is made as File > New makes one, without its sound.
  TSoundsMuted quiet;
  // The sound is muted only for this scope, and evNewDoc is fired only when the document was made.
  if (NewDocument(std::string(), dfRTF, 0)) Host_.FireEvent(evNewDoc);
}

void TDocDispatcher::CloseStartupDocumentQuietly() {
  // The document just opened is the last; the start-up document was the only one before it.
  if (OpenedCount_ != 1 || !NewDocAtStartUp() || Documents_.size() != 2) return;
  TDocument* first = Documents_.front();
  // The start-up document is closed only when it is still new, unmodified and has no undo history,
  // so nothing the user typed is lost.
  if (!first->HasState(dsNewDocument) || first->IsModified()) return;
  if (const TOperationManager* history = first->OperationManager(); history && history->GetCount() > 0) return;
  // Errors while closing are swallowed so that the open that triggered this still succeeds.
  try {
    CloseDocument(*first, true);
  } catch (...) {
  }
}

TOpenResult TDocDispatcher::OpenDocument(const std::string& fileNameIn, int32_t format, uint8_t flags) {
  const std::string fileName = ExpandLongPathName(fileNameIn);
  // A picture file the user opens (File > Open, the recent files) becomes a picture document, as
  // one named on the command line does, instead of being offered as text.
  if (!flags && format == Autodetect() && IsPictureFileName(fileName) && IsRegularFile(fileName))
    return OpenPictureAsDocument(fileName) ? orOpened : orFailed;
  if (TDocument* open = FindDocument(fileName, false)) {
    // An open that is already open still moves the file to the top of the recent list, except for
    // templates.
    if (!(flags & odfTemplate)) AddRecentDocument(fileName);
    Host_.ActivateDocumentWindow(*open);
    ShowMsgBox(msgDocumentIsAlreadyOpen, {Host_.FitFileName(fileName, AlreadyOpenNameWidth)}, TMsgKind::Information,
               TMsgButtons::Ok);
    return orFailed;
  }
  // A safe-copy restore is not held back by the document limit.
  if (!(flags & odfSafeCopy) && !CanOpenMore()) return orFailed;
  auto doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
  if (flags & odfSafeCopy) doc->SetState(dsRestoredFromSafeCopy, true);
  TDocOpeningOptions o;
  o.FileName = fileName;
  o.Format = format;
  const int64_t start = Host_.TickCount();
  TTimedBoxes boxes(Host_);
  bool ok = false;
  Loading_ = true;
  doc->SetState(dsOpening, true);
  try {
    // The overrides last only for the try block and are restored before any catch handler runs, so
    // the exception's message box is not timed.
    TScopedOverride timed(DialogServices().MessageBox, boxes.Through(DialogServices().MessageBox));
    TScopedOverride timedFormat(DocLoadServices().ConfirmFormat, boxes.Timing(DocLoadServices().ConfirmFormat));
    TScopedOverride timedPassword(EncryptionServices().AskDocumentPassword,
                                  boxes.Timing(EncryptionServices().AskDocumentPassword));
    // The built-in resource is used only when no regular file has the name and the name is a
    // built-in template.
    if (IsRegularFile(fileName) || !IsBuiltInTemplate(fileName)) {
      ok = LoadServices_ ? LoadDocument(*doc, o, *LoadServices_) : LoadDocument(*doc, o);
    } else {
      ok = LoadBuiltInTemplate(*doc, fileName);
    }
  } catch (const EAbort&) {
    ok = false;
  } catch (const std::exception& e) {
    ShowMsgBox(msgExceptionWithMessage, {std::string(e.what()), fileName}, TMsgKind::Error, TMsgButtons::Ok);
    ok = false;
  }
  Loading_ = false;
  if (!ok) {
    if (flags & odfSafeCopy) doc->SafeCopyFileName.clear();  // a failed restore leaves the copy for the user
    // A wrong password is reported separately, so RestoreSafeCopy can offer another try.
    return o.PasswordFailed ? orWrongPassword : orFailed;
  }
  // Only a plain open adds to the recent list. Safe copies, external opens and templates do not.
  if (!flags) AddRecentDocument(fileName);
  const int chars = o.CharCount;
  // Time spent in boxes is subtracted and the result is clamped at 0. With a start at 1000, an end
  // at 4500 and 2000 spent in boxes, 1500 is left and is shown as 1 s and 500 ms.
  const int64_t elapsed = std::max<int64_t>(0, Host_.TickCount() - start - boxes.Spent());
  TDocument* opened = doc.get();
  AddDocument(std::move(doc), o);
  // A file saved in print preview opens in it.
  if (o.OpenInPreview && !opened->InPreviewMode()) SetPreviewFromOptions(*opened, true);
  CloseStartupDocumentQuietly();
  ++OpenedCount_;
  Host_.ShowStatusMessage(FormatMsg(msgCharacterSElapsedTime, {NameOf(fileName), chars, int(elapsed / 1000), int(elapsed % 1000)}));
  // The start-up document that may have been closed was at the front, so the back is still the
  // document just opened.
  if (TDocument* opened = Documents_.empty() ? nullptr : Documents_.back()) {
    opened->SetState(dsJustLoaded, false);
    opened->SetState(dsOpening, false);
  }
  return orOpened;
}

bool TDocDispatcher::OpenFromOutside(const std::string& fileName) {
  // Only a refusal at the document limit counts as unhandled. Failed opens and files already open
  // count as handled.
  return OpenByName(fileName).Status != TOpenByNameStatus::Refused;
}

TOpenByNameResult TDocDispatcher::OpenByName(const std::string& fileNameIn) {
  if (!CanOpenMore()) return {TOpenByNameStatus::Refused, nullptr};
  std::string fileName = ExpandLongPathName(fileNameIn);
  // A shortcut opens what it points at (one step: a shortcut to a shortcut is opened as a file).
  const TShortcutTarget shortcut = ReadShortcutFile(fileName);
  // A shortcut is followed one step only. A web or mail address is opened outside the program and
  // reported as Failed, since no document results.
  switch (shortcut.Kind) {
    case TShortcutTarget::TKind::NotShortcut: break;
    case TShortcutTarget::TKind::File: fileName = ExpandLongPathName(shortcut.Target); break;
    case TShortcutTarget::TKind::Address:
      if (const int failure = OpenWebOrMailAddress(shortcut.Target))
        ShowMsgBox(failure, {shortcut.Target}, TMsgKind::Error, TMsgButtons::Ok);
      return {TOpenByNameStatus::Failed, nullptr};
    case TShortcutTarget::TKind::Refused:
      ShowMsgBoxLines(MsgShortcutRefused, {fileName, shortcut.Reason}, TMsgKind::Error, TMsgButtons::Ok);
      return {TOpenByNameStatus::Failed, nullptr};
  }
  // OpenDocument with a nonzero flag activates the window and shows the already-open message. The
  // result returned is AlreadyOpen with that document.
  if (TDocument* open = FindDocument(fileName, false)) {
    OpenDocument(fileName, Autodetect(), odfExternal);
    return {TOpenByNameStatus::AlreadyOpen, open};
  }
  // The test build's stand-in reads the file (shell_steps.h), which need not exist.
  if (const auto& standIn = ShellServices().StandInFiles) {
    if (!standIn(fileName, false) || !NewDocument(std::string(), dfRTF, 0)) return {TOpenByNameStatus::Failed, nullptr};
    TDocument* doc = Documents_.back();
    doc->FileName = fileName;
    Host_.DocumentsChanged();
    return {TOpenByNameStatus::Opened, doc};
  }
  // A folder, a device or a pipe is no document: reading one could block or never end.
  sysfiles::TFileInfo info;
  if (sysfiles::FileSystem().Info(fileName, info, true) != 0 || info.Kind != sysfiles::TFileKind::Regular) {
    ShowMsgBox(msgCannotOpenFile, {fileName}, TMsgKind::Error, TMsgButtons::Ok);
    return {TOpenByNameStatus::Failed, nullptr};
  }
  if (IsPictureFileName(fileName)) {
    if (!OpenPictureAsDocument(fileName)) return {TOpenByNameStatus::Failed, nullptr};
    return {TOpenByNameStatus::Opened, Documents_.back()};
  }
  // odfExternal is a nonzero flag, so OpenDocument neither turns pictures into documents nor adds
  // the file to the recent list.
  if (OpenDocument(fileName, Autodetect(), odfExternal) != orOpened) return {TOpenByNameStatus::Failed, nullptr};
  return {TOpenByNameStatus::Opened, Documents_.back()};
}

bool TDocDispatcher::OpenPictureAsDocument(const std::string& fileName) {
  if (!NewDocument(std::string(), dfRTF, 0)) return false;
  TDocument& doc = *Documents_.back();
  // The commands run before the picture is inserted, so the picture goes into a centred paragraph
  // on a horizontally centred page.
  Host_.ExecuteCommand(cmd::CenteredAlign);
  Host_.ExecuteCommand(cmd::CentrePageHorizontally);
  if (!InsertPictureFile(doc, fileName, PictureKindByExtension)) {
    // A picture that cannot be read leaves no empty window behind its message.
    CloseDocument(doc, true);
    return false;
  }
  // Undo history is cleared and the modified flag reset, so the inserted picture is the starting
  // state rather than an undoable edit.
  if (TOperationManager* history = doc.OperationManager()) history->ClearUndoHistory();
  doc.SetModified(false);
  // It stays a new document: a plain Save asks for a name and never overwrites a file of this
  // name unasked.
  const std::string ownExt = doc.FileName.substr(RemoveFileExt(doc.FileName).size());
  const std::string name = RemoveFileExt(fileName) + ownExt;
  if (!FindDocument(name, false)) doc.FileName = name;
  Host_.DocumentsChanged();
  return true;
}

int TDocDispatcher::DropFilesAsDocuments(const std::vector<std::string>& files) {
  int opened = 0;
  for (const std::string& dropped : files) {
    // Dropping stops at the document limit. Only files that are newly opened are counted, not ones
    // already open.
    if (GetDocumentCount() >= MaxOpenDocuments) break;
    if (OpenByName(dropped).Status == TOpenByNameStatus::Opened) ++opened;
  }
  return opened;
}

void TDocDispatcher::PrintDocument(TDocument* doc) {
  // A document that is not in the list is ignored. With StandInFiles set, the name goes to that
  // service instead of to the printer.
  if (IndexOfDocument(doc) < 0) return;
  if (const auto& standIn = ShellServices().StandInFiles) {
    standIn(doc->FileName, true);
    return;
  }
  Host_.ActivateDocumentWindow(*doc);
  Host_.PrintDocument(*doc);
}

TOpenByNameResult TDocDispatcher::OpenCommandLineFile(const std::string& fileName,
                                                      const std::vector<TDocument*>& reopened) {
  // A file already open and among the documents reopened from the last session is only activated.
  // Any other file goes through OpenByName, which shows the already-open message for an open file.
  if (TDocument* open = FindDocument(fileName, true);
      open && std::find(reopened.begin(), reopened.end(), open) != reopened.end()) {
    Host_.ActivateDocumentWindow(*open);
    return {TOpenByNameStatus::AlreadyOpen, open};
  }
  return OpenByName(fileName);
}

void TDocDispatcher::ActivateReloadTarget() {
  if (Settings_.ReloadToActivate.empty()) return;
  if (TDocument* doc = FindDocument(Settings_.ReloadToActivate, true)) Host_.ActivateDocumentWindow(*doc);
}

// --- Closing

void TDocDispatcher::CloseDocument(TDocument& doc, bool releaseWindow) {
  // An unknown document is ignored. It leaves the list before any notification, and the sensitive
  // and failed markers that point to it are cleared.
  const int index = IndexOfDocument(&doc);
  if (index < 0) return;
  Documents_.erase(Documents_.begin() + index);
  if (SensitiveDoc_ == &doc) SensitiveDoc_ = nullptr;
  if (FailedDoc_ == &doc) FailedDoc_ = nullptr;
  CloseSafeCopy(doc);
  try {
    // Errors from the host's notifications are swallowed, so the close always finishes.
    Host_.DocumentsChanged();
  } catch (...) {
  }
  // When releaseWindow is false, the caller takes care of the window itself.
  if (releaseWindow) Host_.ReleaseDocumentWindow(doc);
  if (Documents_.empty()) {
    try {
      Host_.NoDocumentsLeft();
    } catch (...) {
    }
  }
}

bool TDocDispatcher::CloseAllDocuments(const std::function<bool(TDocument&)>& queryClose) {
  // Every document is asked first, over a copy of the list. One refusal closes none of them. A
  // null queryClose closes all without asking.
  for (TDocument* doc : std::vector<TDocument*>(Documents_))
    if (queryClose && !queryClose(*doc)) return false;
  while (!Documents_.empty()) CloseDocument(*Documents_.back(), true);
  return true;
}

// --- Recent documents

namespace {
const TGeneralOptions& DispatcherGeneralOptions() {
  // Default options serve while there is no options holder.
  static const TGeneralOptions defaults;
  return OptionsHolder ? OptionsHolder->Options.General : defaults;
}
}  // namespace

bool TDocDispatcher::NewDocAtStartUp() { return DispatcherGeneralOptions().NewDocAtStartUp; }

std::vector<std::string>& TDocDispatcher::RecentList() {
  // The options' list when there is an options holder, and the dispatcher's own list otherwise.
  return OptionsHolder ? OptionsHolder->RecentDocs : RecentWithoutOptions_;
}

const std::vector<std::string>& TDocDispatcher::RecentDocuments() const {
  return OptionsHolder ? OptionsHolder->RecentDocs : RecentWithoutOptions_;
}

void TDocDispatcher::AddRecentDocument(const std::string& fileNameIn) {
  const int keep = DispatcherGeneralOptions().DocsToKeep;
  // A DocsToKeep of 0 or less turns the list off.
  if (keep <= 0) return;
  const std::string fileName = ExpandLongPathName(fileNameIn);
  std::vector<std::string>& recent = RecentList();
  // The file moves to the front, and paths that SamePathText sees as equal count as duplicates.
  // With room for 3 and [b,c,d], adding c gives [c,b,d]; adding e after that gives [e,c,b].
  auto it = std::find_if(recent.begin(), recent.end(), [&](const std::string& r) { return SamePathText(r, fileName); });
  if (it != recent.end()) recent.erase(it);
  recent.insert(recent.begin(), fileName);
  if (recent.size() > size_t(keep)) recent.resize(size_t(keep));
  Host_.RecentDocumentsChanged();
}

void TDocDispatcher::RemoveMissingRecentDocuments() {
  std::vector<std::string>& recent = RecentList();
  // Open documents stay in the list even when their file is gone.
  recent.erase(std::remove_if(recent.begin(), recent.end(),
                              [&](const std::string& r) { return !IsDocumentOpen(r) && !IsRegularFile(r); }),
               recent.end());
  Host_.RecentDocumentsChanged();
}

void TDocDispatcher::TrimRecentDocuments(int count) {
  std::vector<std::string>& recent = RecentList();
  // A negative count, or one at or above the size, leaves the list as it is, but listeners are
  // still notified.
  if (count >= 0 && size_t(count) < recent.size()) recent.resize(size_t(count));
  Host_.RecentDocumentsChanged();
}

std::vector<std::string> TDocDispatcher::RecentMenuCaptions(
    const std::function<std::string(const std::string&)>& fit) const {
  std::vector<std::string> captions;
  // Ampersands are doubled so a menu does not read them as accelerator marks.
  for (const std::string& r : RecentDocuments()) captions.push_back(DoubleAmpersands(fit ? fit(r) : r));
  return captions;
}

std::vector<std::string> TDocDispatcher::WindowMenuCaptions(
    const std::function<std::string(const TDocument&)>& caption) const {
  std::vector<std::string> items;
  // Only the first nine documents are listed, as "&1 name" to "&9 name", so each digit is the
  // item's accelerator.
  for (size_t i = 0; i < Documents_.size() && i < 9; ++i) {
    const TDocument& doc = *Documents_[i];
    // GCC 12 sees an overflow or an overlap in the std::string code inlined here that cannot
    // happen (a false alarm of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    items.push_back("&" + std::to_string(i + 1) + " " + DoubleAmpersands(caption ? caption(doc) : NameOf(doc.FileName)));
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  }
  return items;
}

// --- Reloading at the next start

namespace {
// New, restored and clipboard documents have no file to reopen; a copy's file is another's.
bool HasFileOfItsOwn(const TDocument& doc) {
  return !doc.FileName.empty() && !doc.HasState(dsNewDocument) && !doc.HasState(dsRestoredFromSafeCopy) &&
         !doc.HasState(dsClippyBank) && !doc.HasState(dsOpenedAsCopy);
}
}  // namespace

std::vector<std::string> TDocDispatcher::DocumentsToRemember() const {
  std::vector<std::string> files;
  for (const TDocument* doc : Documents_)
    if (HasFileOfItsOwn(*doc)) files.push_back(doc->FileName);
  return files;
}

std::string TDocDispatcher::ActiveDocumentToRemember() {
  const TDocument* active = Host_.ActiveDocument();
  // Empty when there is no active document, when the active one is not in the list, or when it has
  // no file of its own.
  return active && IndexOfDocument(active) >= 0 && HasFileOfItsOwn(*active) ? active->FileName : std::string();
}

// --- Safe copies

bool TDocDispatcher::IsFormatExtension(const std::string& extension) {
  // False when there is no coding manager.
  return CodingManager && CodingManager->IsFormatExtension(extension);
}

void TDocDispatcher::ReassociateExtension(const std::string& extension) {
  try {
    desktop::AssociateExtension(extension);
  } catch (const desktop::TDesktopListRefused& refused) {
    // The user's list is left as it is; the documents open all the same.
    desktop::ShowListRefused(refused);
  }
}

void TDocDispatcher::OpenStartupDocuments(const TStartupDocumentsRequest& request) {
  FindSafeCopies();
  // Safe copies are always looked for, while interrupted saves are looked for only when not
  // printing files. Both lists are cleared after the free OpenStartupDocuments, so later calls
  // find none.
  if (request.Mode != smPrintFiles) {
    DamagedSaves_ = sysfiles::FindInterruptedSaves();
    sysfiles::RemoveKilledSaveCopies();
  }
  ::OpenStartupDocuments(*this, request);
  SafeCopiesFound_.clear();
  DamagedSaves_.clear();
}

std::vector<std::string> TDocDispatcher::DamagedSavesFound() {
  std::vector<std::string> files;
  for (const sysfiles::TInterruptedSave& save : DamagedSaves_) files.push_back(save.Target);
  return files;
}

bool TDocDispatcher::RestoreDamagedSave(const std::string& fileName) {
  // Only a save found at start-up can be restored. A failed restore is reported as a write error,
  // and an unknown name gives false.
  for (const sysfiles::TInterruptedSave& save : DamagedSaves_) {
    if (save.Target != fileName) continue;
    std::string error;
    if (sysfiles::RestoreInterruptedSave(save, &error)) return true;
    ShowMsgBox(msgErrorWritingFile, {fileName}, TMsgKind::Error, TMsgButtons::Ok);
    return false;
  }
  return false;
}

void TDocDispatcher::DiscardDamagedSave(const std::string& fileName) {
  for (const sysfiles::TInterruptedSave& save : DamagedSaves_)
    if (save.Target == fileName) sysfiles::DiscardInterruptedSave(save);
}

// Reports whether any of the five visible parts changed. The preview flags apply when the document
// is in preview. A null document uses the normal view flags.
bool TDocDispatcher::ApplyViewFlags(const TDocument* doc) {
  if (!OptionsHolder) return false;
  TOptionsHolder& holder = *OptionsHolder;
  const TViewOptions& view = holder.Options.View;
  const auto shown = [&view] {
    return std::array<int, 5>{view.MarginBorders, view.Ruler, view.ScrollBars, view.DocBtnBar, view.StatusBar};
  };
  const std::array<int, 5> before = shown();
  holder.InPreview = doc && doc->InPreviewMode();
  holder.ApplyViewFlags(holder.InPreview ? holder.PreviewFlags : holder.ViewFlags);
  return shown() != before;
}

void TDocDispatcher::SaveSafeCopies() {
  // Clipboard-bank documents get no safe copy.
  for (TDocument* doc : Documents_)
    if (!doc->HasState(dsClippyBank)) SaveSafeCopy(*doc);
}

void TDocDispatcher::FindSafeCopies() {
  SafeCopiesFound_.clear();
  // Safe copies are looked for in the temporary folder unless a safe-copy folder is set.
  const std::string folder = Settings_.SafeCopyFolder.empty() ? GetTempDir() : Settings_.SafeCopyFolder;
  if (folder.empty()) return;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  std::vector<std::string> names;
  if (!fs.ListFolder(folder, names)) return;
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    // Only ".qad" files count, with the extension in any case, and they are taken in sorted order.
    // Files that cannot be opened are skipped.
    if (LowerExt(n) != "qad") continue;
    const std::string path = folder + n;
    const int fd = fs.OpenRegular(path, true);
    if (fd < 0) continue;
    // A copy another running program holds is its own; only then is an empty one ours to delete.
    const bool held = fs.Lock(fd, true) != 0 && (errno == EAGAIN || errno == EACCES);
    sysfiles::TFileInfo info;
    const bool empty = fs.Info(fd, info) == 0 && info.Size == 0;
    if (!held && empty) fs.Unlink(path);
    fs.Close(fd);
    if (!held && !empty) SafeCopiesFound_.push_back(path);
  }
}

bool TDocDispatcher::RestoreSafeCopy(const std::string& fileName) {
  for (;;) {
    // Tries again while the password was wrong and the user answers Yes. Any other failure ends
    // the loop with false.
    const TOpenResult r = OpenDocument(fileName, Autodetect(), odfSafeCopy);
    if (r == orOpened) return true;
    if (r != orWrongPassword ||
        ShowMsgBox(msgTryToOpenThis, {}, TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes)
      return false;
  }
}

void TDocDispatcher::DeleteSafeCopy(const std::string& fileName) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int fd = fs.OpenRegular(fileName, true);
  if (fd < 0) return;
  // Never a copy that another program took up meanwhile.
  if (fs.Lock(fd, true) == 0) fs.Unlink(fileName);
  fs.Close(fd);
}

// --- Sending

bool TDocDispatcher::PrepareFilesForSending(const std::vector<int>& indexes, std::vector<std::string>& files,
                                            std::vector<std::string>& names, std::vector<std::string>& temporary) {
  const std::string temp = GetTempDir();
  for (int index : indexes) {
    // Indexes out of range are skipped. A name is pushed for each valid index before any check
    // that can fail, so names and files stay paired.
    if (index < 0 || size_t(index) >= Documents_.size()) continue;
    TDocument& doc = *Documents_[size_t(index)];
    const std::string name = NameOf(doc.FileName);
    names.push_back(name);
    // A document whose saved file matches its content is sent as that file. Any other document is
    // first saved as a copy in the temporary folder.
    const bool ownFile = !doc.HasState(dsNewDocument) && !doc.HasState(dsRestoredFromSafeCopy) &&
                         !doc.IsModified() && !doc.HasState(dsOpenedAsCopy) && IsRegularFile(doc.FileName);
    if (ownFile) {
      files.push_back(doc.FileName);
      continue;
    }
    if (temp.empty()) return false;
    std::string copy = temp + name;
    sysfiles::TFileInfo info;
    // When a file of the document's name is already in the temporary folder, or Info fails, a
    // unique temporary name with the same extension is made instead. "notes.txt" becomes a
    // temporary ".txt" name.
    if (sysfiles::FileSystem().Info(copy, info, false) != 0 || info.Kind != sysfiles::TFileKind::Missing) {
      const std::string ext = LowerExt(name).empty() ? std::string() : name.substr(name.rfind('.'));
      copy = MakeTempFileName(ext);
    }
    // The first failure returns false. The copies made so far are already in temporary for the
    // caller to delete.
    if (copy.empty() || SaveDocumentCopy(doc, copy) != srSaved) return false;
    files.push_back(copy);
    temporary.push_back(copy);
  }
  return true;
}

bool TDocDispatcher::SaveAsZip(const std::vector<int>& indexes, const std::string& zipFileName) {
  std::vector<std::string> files, names, temporary;
  TZipFile zip;
  bool ok = zip.CreateArchive(zipFileName);
  if (ok) ok = PrepareFilesForSending(indexes, files, names, temporary);
  // Each entry is stored under its document's name, not under the temporary copy's name.
  for (size_t i = 0; ok && i < files.size(); ++i) ok = zip.AddFile(files[i], names[i]);
  for (const std::string& t : temporary) sysfiles::FileSystem().Unlink(t);
  // The archive is closed even after a failure, and both the adding and the closing must succeed.
  const bool closed = zip.CloseArchive();
  return ok && closed;
}

bool TDocDispatcher::SaveAllAsZip(const std::string& zipFileName) {
  std::vector<int> all;
  for (int i = 0; i < GetDocumentCount(); ++i) all.push_back(i);
  return SaveAsZip(all, zipFileName);
}

bool TDocDispatcher::SendByMail(const std::vector<int>& indexes) {
  std::vector<std::string> files, names, temporary;
  const bool prepared = PrepareFilesForSending(indexes, files, names, temporary);
  // No mailer means nothing is sent.
  const bool sent = prepared && Mailer_ && Mailer_->SendFiles(files);
  // The mail program reads its attachments after it started: the copies stay until exit.
  if (sent) {
    MailCopies_.insert(MailCopies_.end(), temporary.begin(), temporary.end());
  } else {
    for (const std::string& t : temporary) sysfiles::FileSystem().Unlink(t);
  }
  return sent;
}

bool TDocDispatcher::SendAllByMail() {
  std::vector<int> all;
  for (int i = 0; i < GetDocumentCount(); ++i) all.push_back(i);
  return SendByMail(all);
}

bool TDocDispatcher::SendZippedByMail(const std::vector<int>& indexes) {
  std::vector<int> valid;
  for (int index : indexes)
    if (index >= 0 && size_t(index) < Documents_.size()) valid.push_back(index);
  if (valid.empty() || !Mailer_) return false;
  const std::string temp = GetTempDir();
  if (temp.empty()) return false;
  // A single document gives its own name with ".zip": "report.rtf" becomes "report.zip", while
  // ".x" keeps its leading dot and becomes ".x.zip". Several documents take the name from
  // msgDocsZip with their count.
  std::string name = valid.size() == 1 ? NameOf(Documents_[size_t(valid[0])]->FileName) : FormatMsg(msgDocsZip, {int(valid.size())});
  if (valid.size() == 1) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    name += ".zip";
  }
  std::string zipName = temp + name;
  sysfiles::TFileInfo info;
  if (sysfiles::FileSystem().Info(zipName, info, false) != 0 || info.Kind != sysfiles::TFileKind::Missing)
    zipName = MakeTempFileName(".zip");
  // A zip that could not be written is removed.
  if (zipName.empty() || !SaveAsZip(valid, zipName)) {
    if (!zipName.empty()) sysfiles::FileSystem().Unlink(zipName);
    return false;
  }
  if (!Mailer_->SendFiles({zipName})) {
    sysfiles::FileSystem().Unlink(zipName);
    return false;
  }
  // Read by the mail program after it started: kept until exit, as the mailed copies are.
  MailCopies_.push_back(zipName);
  return true;
}

// --- Sensitive operations

void TDocDispatcher::BeginSensitiveOperation(TDocument* doc) {
  // Calls nest. Each begin records its document, so the latest begin decides.
  SensitiveDoc_ = doc;
  ++SensitiveDepth_;
}

void TDocDispatcher::EndSensitiveOperation() {
  if (SensitiveDepth_ <= 0) return;
  // An end without a begin is ignored. Only the outermost end can mark a failure, and only while
  // an exception is propagating, as when a guard's destructor calls it during unwinding.
  if (--SensitiveDepth_ == 0 && std::uncaught_exceptions() > 0 && SensitiveDoc_) FailedDoc_ = SensitiveDoc_;
}

