// The document dispatcher: the open documents and everything about documents as files: opening
// (by dialog, by name from outside, from the recent list, from safe copies), new documents from
// templates, closing, the limit of open documents, safe copies and their restore at start-up,
// zip archives and e-mail, the recent-document and window menus, the picture cache.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "formats/document_load.h"
#include "shell/documents/startup_documents.h"

class TDocument;
class IMailer;

enum TOpenDocFlags : uint8_t { odfExternal = 1, odfSafeCopy = 2, odfTemplate = 4 };
enum TOpenResult : uint8_t { orOpened = 0, orWrongPassword = 1, orFailed = 2 };

inline constexpr int MaxOpenDocuments = 50;

// What the dispatcher needs of the main window.
class IDocDispatcherHost {
 public:
  virtual ~IDocDispatcherHost() = default;
  // Puts Doc (owned from here on) into a document window of the MDI area and shows it with the
  // caret and scroll position Where gives.
  virtual void ShowDocumentWindow(std::unique_ptr<TDocument> doc, const TDocOpeningOptions& where) = 0;
  virtual void ActivateDocumentWindow(TDocument& doc) = 0;
  // Frees Doc's window and Doc with it.
  virtual void ReleaseDocumentWindow(TDocument& doc) = 0;
  virtual TDocument* ActiveDocument() = 0;
  // The list of documents changed: captions, the document bar, the window menu.
  virtual void DocumentsChanged() {}
  virtual void RecentDocumentsChanged() {}
  // The last open document was closed.
  virtual void NoDocumentsLeft() {}
  virtual void ShowStatusMessage(const std::string&) {}
  virtual void PrintDocument(TDocument&) {}
  virtual void Quit() {}
  virtual void FireEvent(int32_t) {}
  // Runs a command on the active document (the picture opened as a document is laid out so).
  virtual void ExecuteCommand(int32_t) {}
  // Milliseconds of a steady clock (the load time in the status line).
  virtual int64_t TickCount() { return 0; }
  // A file name shortened to Width pixels of the boxes' font, for a box's text.
  virtual std::string FitFileName(const std::string& fileName, int /*width*/) { return fileName; }
};

// What the dispatcher is told at its creation. The options it follows (DocsToKeep, NewDocAtStartUp,
// the recent documents) it reads from the options holder when it needs them, so that they are the
// loaded and edited ones.
struct TDispatcherSettings {
  std::string TemplatesFolder;            // ending in "/"
  std::string SafeCopyFolder;             // ending in "/"; empty: the private temporary folder
  std::vector<std::string> DocsToReload;  // from the settings, when reloading is on
  std::string ReloadToActivate;
  bool DontSaveSettings = false;
};

class TDocDispatcher : public IStartupDocumentsHost {
 public:
  TDocDispatcher(IDocDispatcherHost& host, TDispatcherSettings settings, IMailer* mailer = nullptr,
                 const TDocLoadServices* loadServices = nullptr);
  ~TDocDispatcher() override;
  TDocDispatcher(const TDocDispatcher&) = delete;
  TDocDispatcher& operator=(const TDocDispatcher&) = delete;

  TDispatcherSettings& Settings() { return Settings_; }

  int GetDocumentCount() const { return int(Documents_.size()); }
  TDocument* GetDocument(int index) const { return Documents_.at(size_t(index)); }
  int IndexOfDocument(const TDocument* doc) const;
  // The open document of that file name, compared exactly after both are made absolute and
  // normal (Linux names keep their case); searched from the last document back.
  TDocument* FindDocument(const std::string& fileName, bool expand) const;
  bool IsDocumentOpen(const std::string& fileName) const { return FindDocument(fileName, true) != nullptr; }
  // Message 355 when the limit is reached.
  bool CanOpenMore();

  // Mode 0: Format's default template; otherwise TemplateName and the template's format.
  bool NewDocument(const std::string& templateName, int32_t format, int mode);
  TOpenResult OpenDocument(const std::string& fileName, int32_t format, uint8_t flags);
  // Opening from outside (command line, another instance, drops, reloads): only regular files.
  bool OpenFromOutside(const std::string& fileName);
  // Files dropped to be opened as documents, in order, while the limit allows (shortcuts by
  // their targets); the rest is skipped. Returns how many were opened.
  int DropFilesAsDocuments(const std::vector<std::string>& files);
  // The document leaves the list; ReleaseWindow: its window is freed too (else the caller does).
  void CloseDocument(TDocument& doc, bool releaseWindow);
  // Asks each modified document (through Ask) and closes them all, the last first; false when
  // one was kept.
  bool CloseAllDocuments(const std::function<bool(TDocument&)>& queryClose);

  // Templates.
  std::string GetTemplatesFolder() const { return Settings_.TemplatesFolder; }
  bool IsBuiltInTemplate(const std::string& fileName) const;
  bool IsInTemplatesFolder(const std::string& fileName) const;
  void WriteDefaultTemplatesNow();
  std::vector<std::string> ListTemplateNames() const;
  // Those names with the templates folder, then the file of every open document not yet listed:
  // what templates and styles can be taken from.
  std::vector<std::string> ListTemplateFiles() const;
  // A headless document of the template (never an open document's: this one is the caller's; a
  // template open in the program gives a copy of its window's text).
  std::unique_ptr<TDocument> LoadTemplate(const std::string& name);

  // Recent documents, newest first.
  void AddRecentDocument(const std::string& fileName);
  void RemoveMissingRecentDocuments();
  void TrimRecentDocuments(int count);
  // The options' list, which the settings load fill and save write.
  const std::vector<std::string>& RecentDocuments() const;
  // The recent list's menu captions: each name with "&" doubled, shortened by Fit.
  std::vector<std::string> RecentMenuCaptions(const std::function<std::string(const std::string&)>& fit) const;
  // The window menu: "&n " + caption with "&" doubled, for the first nine documents.
  std::vector<std::string> WindowMenuCaptions(const std::function<std::string(const TDocument&)>& caption) const;

  // The documents to reopen at the next start: each open document's own file, in the order
  // opened, and the active one's (empty when it has none).
  std::vector<std::string> DocumentsToRemember() const;
  std::string ActiveDocumentToRemember();

  // Start-up: safe copies (looked for only when not printing: a print run never touches them),
  // reloads, the command line's files, the first new document.
  void OpenStartupDocuments(const TStartupDocumentsRequest& request);

  // Safe copies: the timer's work, and what start-up finds and restores.
  void SaveSafeCopies();
  // Every non-empty safe copy in the folder that no running program holds; empty ones are deleted.
  void FindSafeCopies();

  // The view options take the flags of Doc's mode: the print preview's while Doc is in it, else
  // the normal view's (also without a document); a different mouse tool of that mode is chosen.
  // True when a control the windows show or hide changed.
  bool ApplyViewFlags(const TDocument* doc);

  // Files for sending: zip archives and e-mail.
  bool SaveAsZip(const std::vector<int>& indexes, const std::string& zipFileName);
  bool SaveAllAsZip(const std::string& zipFileName);
  bool SendByMail(const std::vector<int>& indexes);
  bool SendAllByMail();
  // The documents zipped into one archive in the temporary folder (message 766 "%d_docs.zip" for
  // several, the document's own name with ".zip" for one), and that archive mailed.
  bool SendZippedByMail(const std::vector<int>& indexes);

  // Sensitive operations (an emergency save offers the document of the running one). One that an
  // exception ends still counts until the exception handler has seen it: the operation's own
  // clean-up runs while the exception passes, before the handler is reached.
  void BeginSensitiveOperation(TDocument* doc);
  void EndSensitiveOperation();
  bool InSensitiveOperation() const { return SensitiveDepth_ > 0 || FailedDoc_; }
  TDocument* SensitiveDocument() const { return FailedDoc_ ? FailedDoc_ : SensitiveDoc_; }
  // After an emergency save the running operations are given up.
  void ResetSensitiveDepth() {
    SensitiveDepth_ = 0;
    SensitiveDoc_ = nullptr;
    FailedDoc_ = nullptr;
  }

  // The program's one picture cache, the one every document's pictures count in.
  TPictureCache& PictureCache() const { return CurrentPictureCache(); }
  bool IsPictureCacheFull() const { return PictureCache().IsFull(); }
  bool ReleaseLeastUsedPicture(TDocObject* picture) const {
    return ::ReleaseLeastUsedPicture(PictureCache(), picture);
  }

  // IStartupDocumentsHost
  void WriteDefaultTemplates() override;
  std::vector<std::string> SafeCopiesFound() override { return SafeCopiesFound_; }
  void FireEvent(int event) override { Host_.FireEvent(event); }
  bool RestoreSafeCopy(const std::string& fileName) override;
  void DeleteSafeCopy(const std::string& fileName) override;
  std::vector<std::string> DamagedSavesFound() override;
  bool RestoreDamagedSave(const std::string& fileName) override;
  void DiscardDamagedSave(const std::string& fileName) override;
  std::vector<std::string> DocumentsToReload() override { return Settings_.DocsToReload; }
  void ActivateReloadTarget() override;
  TOpenByNameResult OpenCommandLineFile(const std::string& fileName, const std::vector<TDocument*>& reopened) override;
  // Shortcut files (desktop entries, internet shortcuts, links) open what they point at: a local
  // file, or a web address through the desktop's opener; a program is never run.
  TOpenByNameResult OpenByName(const std::string& fileName) override;
  void PrintDocument(TDocument* document) override;
  void Quit() override { Host_.Quit(); }
  int DocumentCount() override { return GetDocumentCount(); }
  bool NewDocAtStartUp() override;
  void CreateBlankDocument() override;
  bool IsFormatExtension(const std::string& extension) override;
  void ReassociateExtension(const std::string& extension) override;

 private:
  bool PrepareFilesForSending(const std::vector<int>& indexes, std::vector<std::string>& files,
                              std::vector<std::string>& names, std::vector<std::string>& temporary);
  bool LoadBuiltInTemplate(TDocument& doc, const std::string& name);
  // A new document of From's text, written to memory as its file would be and read back.
  std::unique_ptr<TDocument> ReadBackThroughMemory(TDocument& from, TDocumentKind kind, bool whole);
  // A headless document of Open's text, through memory as its file would be.
  std::unique_ptr<TDocument> CopyOfDocument(TDocument& open);
  void AddDocument(std::unique_ptr<TDocument> doc, const TDocOpeningOptions& where);
  void CloseStartupDocumentQuietly();
  std::vector<std::string>& RecentList();
  // A picture file becomes a new, never-saved document holding it, named after the picture.
  bool OpenPictureAsDocument(const std::string& fileName);

  IDocDispatcherHost& Host_;
  TDispatcherSettings Settings_;
  IMailer* Mailer_;
  const TDocLoadServices* LoadServices_;
  std::vector<TDocument*> Documents_;
  // The recent list of a dispatcher that runs without the program's options.
  std::vector<std::string> RecentWithoutOptions_;
  std::vector<std::string> SafeCopiesFound_;
  std::vector<sysfiles::TInterruptedSave> DamagedSaves_;
  // Copies handed to the mail program: it reads them after the call, so they go at exit.
  std::vector<std::string> MailCopies_;
  int OpenedCount_ = 0;
  TDocument* SensitiveDoc_ = nullptr;
  int SensitiveDepth_ = 0;
  TDocument* FailedDoc_ = nullptr;  // the document of a sensitive operation an exception ended
  bool Loading_ = false;
};
