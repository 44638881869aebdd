/*
 * The main window: a QMainWindow whose MDI area holds the document windows, with three host
 * adapters through which the document windows, the commands and the document dispatcher call back
 * into it. TMainForm owns the command manager, dispatcher, mailer and safe-copy timer, publishes
 * the command manager in the global CommandManager and installs the save services, and its
 * destructor undoes all of this in a fixed order. When ShellServices().OpenDocument is set,
 * opening, printing and closing by name go through that hook and the Docs_ list instead of the
 * dispatcher. RegisterMainFormSteps adds the run steps that create, fill, show and free the
 * window.
 */
#include "shell/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <functional>
#include <algorithm>

#include "document/document.h"
#include "formats/document_load.h"
#include "foundation/options.h"

#include "platform/codepage.h"
#include "document/selection.h"
#include "document/view.h"
#include "formats/codings.h"
#include "platform/files.h"
#include "shell/command_line.h"
#include "shell/command_manager.h"
#include "foundation/messages.h"
#include "shell/shell_steps.h"
#include "shell/version_info.h"
#include "formats/document_save.h"
#include "shell/doc_dispatcher.h"
#include "shell/mailer.h"

namespace {
// The single main window, reached through MainForm().
std::unique_ptr<TMainForm> g_mainForm;

// The dispatcher's settings from the options; templates live in the user's data folder, since
// the program's own folder is not writable.
TDispatcherSettings DispatcherSettingsFromOptions() {
  TDispatcherSettings s;
  // Without options, DocsToKeep and NewDocAtStartUp keep their defaults.
  if (OptionsHolder) {
    s.DocsToKeep = OptionsHolder->Options.General.DocsToKeep;
    s.NewDocAtStartUp = OptionsHolder->Options.General.NewDocAtStartUp;
  }
  // The subfolder is appended directly to DataHomeFolder's result.
  s.TemplatesFolder = sysfiles::DataHomeFolder() + "Quillmar/Templates/";
  s.DontSaveSettings = HasSwitch(swDontSaveSettings);
  return s;
}

}  // namespace

// What the document windows ask of the program until the command system, the real main window
// and the document dispatcher take these jobs over.
class TMainEditorHost : public IEditorHost {
 public:
  explicit TMainEditorHost(TMainForm& main) : Main_(main) {}
  bool ExecuteCommand(int32_t command) override {
    TCommandManager& commands = Main_.Commands();
    // A disabled command is not run; only its time is stamped, and the caller learns false.
    if (!commands.IsEnabled(command)) {
      commands.StampCommandTime();
      return false;
    }
    commands.Execute(command);
    return true;
  }
  void StampCommandTime() override { Main_.Commands().StampCommandTime(); }
  int32_t FindHotKeyCommand(uint32_t) override { return 0; }
  bool IsChordPrefix(uint32_t) override { return false; }
  TImageData CommandImage(int32_t) override { return {}; }
  std::string CommandHint(int32_t command) override {
    // Only commands 4225 and 4226 have a hint; every other command gets an empty one.
    return command == 4225 ? "Previous page" : command == 4226 ? "Next page" : std::string();
  }
  uint8_t MouseTool() override { return Main_.Commands().MouseTool; }
  void InvalidateUI() override {}
  void ShowStatusMessage(const std::string& text) override {
    // The text is taken as Windows-1252 and converted to UTF-8 for Qt.
    Main_.statusBar()->showMessage(QString::fromStdString(codepage::ToUtf8(text, codepage::CP_WINDOWS_1252)));
  }
  void StatusBarNormal() override { Main_.statusBar()->clearMessage(); }
  // Holds one message only: a second save overwrites the first.
  void SaveStatusBar() override { Saved_ = Main_.statusBar()->currentMessage(); }
  void RestoreStatusBar() override { Main_.statusBar()->showMessage(Saved_); }
  void PopupMenu(const std::vector<std::string>&, TPoint) override {}
  bool IsTerminating() override { return Main_.IsTerminating(); }
  TViewFlags ViewFlags() override {
    TViewFlags flags;
    // Without options every flag keeps its default.
    if (OptionsHolder) {
      const TViewOptions& v = OptionsHolder->Options.View;
      flags.MarginBorders = v.MarginBorders;
      flags.Ruler = v.Ruler;
      flags.ScrollBars = v.ScrollBars;
      flags.DocBtnBar = v.DocBtnBar;
      flags.StatusBar = v.StatusBar;
      flags.MouseMode = v.MouseMode;
    }
    return flags;
  }
  bool HideAll() override { return false; }
  bool SaveDocument(TDocument& doc) override { return ::SaveDocument(doc) == srSaved; }
  void CloseDocument(TDocument& doc, bool) override {
    // A document the dispatcher knows is closed through it; otherwise only its window goes. The
    // second argument is not used.
    if (Main_.Dispatcher_->IndexOfDocument(&doc) >= 0) Main_.Dispatcher_->CloseDocument(doc, true);
    else Main_.CloseForm(doc);
  }
  void FireEvent(int32_t event) override {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  }

 private:
  TMainForm& Main_;
  QString Saved_;
};

// What the commands ask of the plain window: its documents and windows; dialogs, the clipboard
// and events through the command services.
class TMainCommandHost : public ICommandHost {
 public:
  explicit TMainCommandHost(TMainForm& main) : Main_(main) {}
  TDocument* ActiveDocument() override { return Main_.ActiveDocument(); }
  std::vector<TDocument*> Documents() override {
    std::vector<TDocument*> docs;
    for (int i = 0; i < Main_.Dispatcher_->GetDocumentCount(); ++i) docs.push_back(Main_.Dispatcher_->GetDocument(i));
    return docs;
  }
  void FireEvent(int32_t event) override {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  }
  bool ExecuteDialog(TDialogRequest& request) override {
    const auto& dialog = CommandServices().ExecuteDialog;
    return dialog && dialog(request);
  }
  IClipboardCommands* Clipboard() override { return CommandServices().Clipboard; }
  void ShowMessage(int32_t, const std::string& text, bool error) override {
    MessageBoxService().Show(text, error ? TMsgKind::Error : TMsgKind::Information, TMsgButtons::Ok);
  }
  void CloseMainWindow() override { Main_.close(); }
  bool NewDocument(int32_t format) override { return Main_.Dispatcher_->NewDocument(std::string(), format, 0); }
  bool OpenDocument(const std::string& fileName, int32_t) override {
    // Without a coding manager the fixed format number dfAnsiText + 2 is passed as the detection
    // mode.
    const int detect = CodingManager ? CodingManager->DocFormatAutodetect() : dfAnsiText + 2;
    return Main_.Dispatcher_->OpenDocument(fileName, detect, 0) == orOpened;
  }
  // Silent: the commands say themselves that the limit is reached.
  bool CanOpenMore() override { return Main_.Dispatcher_->GetDocumentCount() < MaxOpenDocuments; }
  bool QueryCloseDocument(TDocument& doc) override {
    TDocumentForm* form = FormOf(doc);
    // A document with no window may always close.
    return !form || form->FormCloseQuery();
  }
  void CloseDocument(TDocument& doc) override {
    if (Main_.Dispatcher_->IndexOfDocument(&doc) >= 0) Main_.Dispatcher_->CloseDocument(doc, true);
    else Main_.CloseForm(doc);
  }
  bool SaveDocument(TDocument& doc, bool askName) override {
    // Asking for a name goes to SaveDocumentAs with an empty name and folder; only srSaved counts
    // as success.
    return (askName ? SaveDocumentAs(doc, std::string(), true, std::string()) : ::SaveDocument(doc)) == srSaved;
  }
  void ArrangeWindows(int kind) override {
    // Kind 0 cascades; every other kind tiles.
    if (kind == 0) Main_.Area_->cascadeSubWindows();
    else Main_.Area_->tileSubWindows();
  }
  void ActivateDocument(int32_t index) override {
    const std::vector<TDocumentForm*> forms = Main_.Forms();
    // An index outside the window list is ignored.
    if (index < 0 || size_t(index) >= forms.size()) return;
    if (forms[size_t(index)]->isMinimized()) forms[size_t(index)]->showNormal();
    Main_.Area_->setActiveSubWindow(forms[size_t(index)]);
  }
  void SetDocumentWindowState(TDocument& doc, int32_t state) override {
    TDocumentForm* form = FormOf(doc);
    if (!form) return;
    // State 1 minimizes, 2 maximizes, and any other value restores the normal size.
    if (state == 1) form->showMinimized();
    else if (state == 2) form->showMaximized();
    else form->showNormal();
  }
  void OpenAddress(const std::string& address) override {
    // With no URL opener the address is dropped.
    if (sysfiles::IUrlOpener* opener = sysfiles::GetUrlOpener()) opener->OpenUrl(address);
  }

 private:
  TDocumentForm* FormOf(TDocument& doc) {
    for (TDocumentForm* form : Main_.Forms())
      if (&form->Document() == &doc) return form;
    return nullptr;
  }
  TMainForm& Main_;
};

// What the dispatcher asks of the main window: document windows in the MDI area.
class TMainDispatcherHost : public IDocDispatcherHost {
 public:
  explicit TMainDispatcherHost(TMainForm& main) : Main_(main) {}
  IMessageBoxService& Boxes() override { return MessageBoxService(); }
  // The file name is taken before the document is moved into the form, since doc is empty after
  // that.
  void ShowDocumentWindow(std::unique_ptr<TDocument> doc, const TDocOpeningOptions& where) override {
    auto entry = std::make_unique<TMainForm::TOpenDoc>();
    entry->FileName = doc->FileName;
    auto* form = new TDocumentForm(std::move(doc), *Main_.EditorHost_, MessageBoxService());
    entry->Form = form;
    Main_.Docs_.push_back(std::move(entry));
    form->PlaceIn(*Main_.Area_, Main_.Placement_);
    TDocumentView& view = form->View();
    // Caret and scroll position are set after the form is placed in the area, then the window is
    // shown and activated.
    view.SetCaret(where.CaretParagraph, where.CaretChar, 0, TCaretMoveFlags::ClearSelection);
    view.ScrollTo({where.ScrollLeft, where.ScrollTop});
    form->show();
    Main_.Area_->setActiveSubWindow(form);
  }
  void ActivateDocumentWindow(TDocument& doc) override {
    for (TDocumentForm* form : Main_.Forms())
      if (&form->Document() == &doc) {
        if (form->isMinimized()) form->showNormal();
        Main_.Area_->setActiveSubWindow(form);
      }
  }
  void ReleaseDocumentWindow(TDocument& doc) override {
    for (auto it = Main_.Docs_.begin(); it != Main_.Docs_.end(); ++it) {
      TDocumentForm* form = (*it)->Form;
      // The entry leaves Docs_ before the form is freed, so Forms() never returns a freed form.
      if (!form || &form->Document() != &doc) continue;
      Main_.Docs_.erase(it);
      // While terminating the form is deleted at once.
      if (Main_.Terminating_) {
        delete form;
      } else {
        // Not now: the window's own close event may still be running.
        form->hide();
        form->deleteLater();
      }
      return;
    }
  }
  TDocument* ActiveDocument() override { return Main_.ActiveDocument(); }
  void DocumentsChanged() override {
    // Every change resets all window titles to their file names.
    for (TDocumentForm* form : Main_.Forms())
      form->setWindowTitle(QString::fromStdString(form->Document().FileName));
  }
  void ShowStatusMessage(const std::string& text) override {
    // The message disappears after 5000 ms.
    Main_.statusBar()->showMessage(QString::fromStdString(codepage::ToUtf8(text, codepage::CP_WINDOWS_1252)), 5000);
  }
  void PrintDocument(TDocument&) override {
    if (Main_.Commands_->IsEnabled(cmd::PRINTDOC)) Main_.Commands_->Execute(cmd::PRINTDOC);
  }
  void Quit() override { Main_.Quit(); }
  void FireEvent(int32_t event) override {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  }
  int64_t TickCount() override {
    // Milliseconds of the steady clock: it never goes backwards, but it is not wall time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  TMainForm& Main_;
};

TMainForm::TMainForm() {
  // The hosts come before the command manager, which keeps a reference to CommandHost_; the mailer
  // and DispatcherHost_ come before the dispatcher, which holds both.
  EditorHost_ = std::make_unique<TMainEditorHost>(*this);
  CommandHost_ = std::make_unique<TMainCommandHost>(*this);
  ICommandClock* clock = CommandServices().Clock;
  Commands_ = std::make_unique<TCommandManager>(*CommandHost_, clock ? *clock : SystemCommandClock());
  // Published globally; the paragraph-format clipboard and other code reach the commands through
  // it.
  CommandManager = Commands_.get();
  Area_ = new QMdiArea(this);
  setCentralWidget(Area_);
  const std::string title = ApplicationTitle(SessionName);
  setWindowTitle(QString::fromStdString(codepage::ToUtf8(title, codepage::CP_WINDOWS_1252)));
  resize(900, 650);
  DispatcherHost_ = std::make_unique<TMainDispatcherHost>(*this);
  Mailer_ = std::make_unique<TXdgMailer>();
  Dispatcher_ = std::make_unique<TDocDispatcher>(*DispatcherHost_, DispatcherSettingsFromOptions(), Mailer_.get());
  InstallSaveServices();
  // The safe copies every AutoSave minutes (0: none).
  const int minutes = OptionsHolder ? OptionsHolder->Options.LoadSave.AutoSave : 3;
  if (minutes > 0) {
    SafeCopyTimer_ = new QTimer(this);
    connect(SafeCopyTimer_, &QTimer::timeout, this, [this] { Dispatcher_->SaveSafeCopies(); });
    // Minutes to milliseconds: 3 gives 180000.
    SafeCopyTimer_->start(minutes * 60 * 1000);
  }
  BuildMainMenus(*this);
}

void TMainForm::InstallSaveServices() {
  TDocSaveServices& save = DocSaveServices();
  save.SaveDialog = [this](TSaveDialogRequest& r) {
    TDialogRequest d;
    d.Command = cmd::SAVEDOCAS;
    d.Form = "TExSaveDialog";
    d.Value = r.TitleMessage;
    // The folder and name are joined with exactly one slash: "/tmp" or "/tmp/" with "a.txt" both
    // give "/tmp/a.txt".
    d.Text = r.Folder.empty() ? r.FileName : r.Folder + (r.Folder.back() == '/' ? "" : "/") + r.FileName;
    d.FilterIndex = r.FilterIndex;
    // On cancel, or when the dialog chose no file, the request is left as it was.
    if (!CommandHost_->ExecuteDialog(d) || d.Files.empty()) return false;
    r.FileName = d.Files.front();
    r.FilterIndex = d.FilterIndex;
    return true;
  };
  save.IsNameOfOtherDocument = [this](const TDocument& doc, const std::string& name) {
    const TDocument* open = Dispatcher_->FindDocument(name, true);
    // The document itself never counts as the other document.
    return open && open != &doc;
  };
  save.NameChanged = [this](TDocument&) { DispatcherHost_->DocumentsChanged(); };
  save.FireEvent = [](int32_t event) {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  };
  save.TemplatesFolder = [this] { return Dispatcher_->GetTemplatesFolder(); };
  DocumentEnvironment().IsNameTaken = [this](const std::string& name) { return Dispatcher_->IsDocumentOpen(name); };
}

TMainForm::~TMainForm() {
  // The server closes first, so no instance query arrives during teardown; Terminating_ then makes
  // QueryCloseAll agree and ReleaseDocumentWindow delete at once.
  Server_.Close();
  Terminating_ = true;
  // The dispatcher closes its documents, the last first, and their windows with them.
  if (SafeCopyTimer_) SafeCopyTimer_->stop();
  // The save services and the name check captured this; they are replaced so that nothing calls
  // into the freed window.
  DocSaveServices() = TDocSaveServices();
  DocumentEnvironment().IsNameTaken = [](const std::string&) { return false; };
  Dispatcher_.reset();
  // The windows go before the main window, each freeing its document after its view.
  for (auto& d : Docs_) delete d->Form;
  Docs_.clear();
  // A window closed but not yet freed still talks to the hosts while it goes, so the area and
  // what it holds go now, before the hosts.
  delete Area_;
  Area_ = nullptr;
  // The global is cleared last, after everything that might use it is gone.
  CommandManager = nullptr;
}

TDocument* TMainForm::ActiveDocument() const {
  auto* form = dynamic_cast<TDocumentForm*>(Area_->activeSubWindow());
  if (!form) {
    // Offscreen nothing may be active yet: the window opened last.
    const std::vector<TDocumentForm*> forms = Forms();
    form = forms.empty() ? nullptr : forms.back();
  }
  // A form counts only while it has an entry in Docs_.
  for (const auto& d : Docs_)
    if (d->Form == form && form) return &form->Document();
  return nullptr;
}

std::vector<TDocumentForm*> TMainForm::Forms() const {
  std::vector<TDocumentForm*> forms;
  for (const auto& d : Docs_)
    if (d->Form) forms.push_back(d->Form);
  return forms;
}

void TMainForm::CloseForm(TDocument& doc) {
  for (auto it = Docs_.begin(); it != Docs_.end(); ++it) {
    TDocumentForm* form = (*it)->Form;
    if (!form || &form->Document() != &doc) continue;
    // Erased before the deferred delete, so Forms() no longer offers the window.
    Docs_.erase(it);
    // Not now: the window's close event is still running.
    form->hide();
    form->deleteLater();
    return;
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Any document that refuses to close keeps the main window open.
  if (!QueryCloseAll()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool TMainForm::QueryCloseAll() {
  // While terminating nobody is asked.
  if (Terminating_) return true;
  // Stops at the first refusal; the windows asked before it have already answered.
  for (TDocumentForm* form : Forms())
    if (!form->FormCloseQuery()) return false;
  return true;
}

void TMainForm::ListenForInstances() {
  const std::string folder = InstanceEndpointFolder(VersionInfo.InstanceName);
  const bool listening = Server_.Listen(folder, [this](uint8_t code, const std::string& text) {
    // The handler's work is posted through a zero-delay timer on this window, so it runs after the
    // current message has been answered.
    return HandleInstanceQueryDeferred(*this, code, text, [this](std::function<void()> task) {
      QTimer::singleShot(0, this, std::move(task));
    });
  });
  // The endpoint is published only when listening succeeded.
  if (listening) SetOwnInstanceEndpoint(Server_.EndpointPath());
}

TStartMode TMainForm::OwnStartMode() { return StartMode; }

void TMainForm::Restore() {
  showNormal();
  raise();
  activateWindow();
  Server_.Touch();
}

bool TMainForm::CanAcceptDocs() {
  // Refuses while a modal dialog is open or the document limit is reached.
  return !QApplication::activeModalWidget() && Dispatcher_->GetDocumentCount() < MaxOpenDocuments;
}

TOpenByNameResult TMainForm::OpenByName(const std::string& fileName) {
  // Without the test hook the dispatcher does the opening.
  if (!ShellServices().OpenDocument) return Dispatcher_->OpenByName(fileName);
  if (Docs_.size() >= size_t(MaxOpenDocuments)) return {TOpenByNameStatus::Refused, nullptr};
  for (const auto& d : Docs_)
    if (d->FileName == fileName) {
      if (d->Form) Area_->setActiveSubWindow(d->Form);
      return {TOpenByNameStatus::AlreadyOpen, d.get()};
    }
  auto entry = std::make_unique<TOpenDoc>();
  entry->FileName = fileName;
  // The test entry's hook stands in for the whole opening.
  const TOpenByNameResult r = ShellServices().OpenDocument(fileName, false);
  // On failure the new entry is dropped, so the list keeps only files that opened.
  if (!r.Succeeded()) return r;
  Docs_.push_back(std::move(entry));
  return {TOpenByNameStatus::Opened, Docs_.back().get()};
}

void TMainForm::PrintDocument(void* document) {
  // Under the hook the pointer is an entry, and its file name goes to the hook with print set;
  // otherwise it goes to the dispatcher as given.
  if (const auto& open = ShellServices().OpenDocument) open(static_cast<TOpenDoc*>(document)->FileName, true);
  else Dispatcher_->PrintDocument(document);
}

void TMainForm::CloseDocument(void* document) {
  // The dispatcher closes the document only without the hook and when it knows the document.
  if (auto* doc = static_cast<TDocument*>(document); !ShellServices().OpenDocument && Dispatcher_->IndexOfDocument(doc) >= 0) {
    Dispatcher_->CloseDocument(*doc, true);
    return;
  }
  // Otherwise the pointer is matched against the entries, and the entry's form is freed at once.
  for (auto it = Docs_.begin(); it != Docs_.end(); ++it) {
    if (it->get() != document) continue;
    TDocumentForm* form = (*it)->Form;
    Docs_.erase(it);
    delete form;
    return;
  }
}

uint8_t TMainForm::GetState() {
  return isMinimized() ? InstanceStateMinimized : InstanceStateNormal;
}

std::string TMainForm::OwnSessionName() { return SessionName; }

void TMainForm::Minimize() { showMinimized(); }

// Posted to the event loop, so the running handler finishes before the loop ends.
void TMainForm::Quit() { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); }

TMainForm* MainForm() { return g_mainForm.get(); }

void RegisterMainFormSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::ApplicationTitle, "ApplicationTitle", [] {
    const std::string title = ApplicationTitle(SessionName);
    // The display name is the converted session title.
    QApplication::setApplicationDisplayName(QString::fromStdString(codepage::ToUtf8(title, codepage::CP_WINDOWS_1252)));
  });
  registry.Add(P::Run, o::MainWindow, "MainWindow", [] {
    InstallDocumentWindowHooks();
    g_mainForm = std::make_unique<TMainForm>();
    g_mainForm->ListenForInstances();
    // Shown here unless the run has no files or starts in the tray; the ShowMainWindow step
    // handles the rest.
    if (StartMode != smNoFiles && !InTray) g_mainForm->show();
  });
  registry.Add(P::Run, o::StartupDocuments, "StartupDocuments", [] {
    TStartupDocumentsRequest request;
    request.Mode = StartMode;
    request.Files = CommandLineFiles;
    request.DontCreateNewDoc = HasSwitch(swDontCreateNewDoc);
    // Under the test hook the shell's start-up routine runs on this window; otherwise the
    // dispatcher opens the start-up documents.
    if (ShellServices().OpenDocument) OpenStartupDocuments(*g_mainForm, MessageBoxService(), request);
    else g_mainForm->Dispatcher().OpenStartupDocuments(request);
  });
  registry.Add(P::Run, o::UpdateUI, "ShowMainWindow", [] {
    // A tray start minimizes to the tray; a print run never shows the window.
    if (InTray)
      g_mainForm->MinimizeToTray();
    else if (StartMode != smPrintFiles)
      g_mainForm->show();
  });
  registry.Add(P::Run, o::MessageLoop, "MessageLoop", [] {
    QApplication::exec();
    // Once the loop has ended, later closing asks no questions.
    g_mainForm->SetTerminating();
  });
  registry.Add(P::Run, o::FreeTopLevel + 70, "FreeMainWindow", [] { g_mainForm.reset(); });
  // A run that ended early never made the window; one that failed may still hold it.
  registry.Add(P::FinalFreeing, 50, "FreeMainWindowLeft", [] { g_mainForm.reset(); });
}
