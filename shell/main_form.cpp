#include "shell/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>
#include <functional>
#include <algorithm>

#include "document/document.h"
#include "formats/document_load.h"
#include "foundation/options.h"

#include "platform/codepage.h"
#include "document/selection.h"
#include "platform/files.h"
#include "shell/command_line.h"
#include "shell/command_manager.h"
#include "foundation/messages.h"
#include "shell/shell_steps.h"
#include "shell/version_info.h"

namespace {
constexpr int MaxOpenDocuments = 50;
std::unique_ptr<TMainForm> g_mainForm;

}  // namespace

// What the document windows ask of the program until the command system, the real main window
// and the document dispatcher take these jobs over.
class TMainEditorHost : public IEditorHost {
 public:
  explicit TMainEditorHost(TMainForm& main) : Main_(main) {}
  bool ExecuteCommand(int32_t command) override {
    TCommandManager& commands = Main_.Commands();
    if (!commands.IsEnabled(command)) {
      commands.StampCommandTime();
      return false;
    }
    commands.Execute(command);
    return true;
  }
  void StampCommandTime() override { Main_.Commands().StampCommandTime(); }
  int32_t FindHotKeyCommand(uint32_t hotKey) override { return Main_.Commands().FindHotKeyCommand(hotKey); }
  bool IsChordPrefix(uint32_t hotKey) override { return Main_.Commands().IsChordPrefix(hotKey); }
  bool FormatBrushFormats(TCharFormatAttrs& charFormat, TParFormatAttrs& parFormat) override {
    const TCommandManager& cm = Main_.Commands();
    if (!cm.Brush.Present) return false;
    charFormat = cm.Brush.CharFormat;
    if (cm.ParFormatClipboard.HasContent) parFormat = cm.ParFormatClipboard.ParFormat;
    else ClearParFormatAttrs(parFormat);
    return true;
  }
  TImageData CommandImage(int32_t) override { return {}; }
  std::string CommandHint(int32_t command) override {
    return command == 4225 ? "Previous page" : command == 4226 ? "Next page" : std::string();
  }
  uint8_t MouseTool() override { return Main_.Commands().MouseTool; }
  void InvalidateUI() override {}
  void ShowStatusMessage(const std::string& text) override {
    Main_.statusBar()->showMessage(QString::fromStdString(codepage::ToUtf8(text, codepage::CP_WINDOWS_1252)));
  }
  void StatusBarNormal() override { Main_.statusBar()->clearMessage(); }
  void SaveStatusBar() override { Saved_ = Main_.statusBar()->currentMessage(); }
  void RestoreStatusBar() override { Main_.statusBar()->showMessage(Saved_); }
  void PopupMenu(const std::vector<std::string>&, TPoint) override {}
  bool IsTerminating() override { return Main_.IsTerminating(); }
  TViewFlags ViewFlags() override {
    TViewFlags flags;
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
  // Saving comes with the document dispatcher; until then Yes keeps the window and the changes.
  bool SaveDocument(TDocument&) override { return false; }
  void CloseDocument(TDocument& doc, bool) override { Main_.CloseForm(doc); }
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
    for (TDocumentForm* form : Main_.Forms()) docs.push_back(&form->Document());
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
  bool OpenDocument(const std::string& fileName, int32_t) override {
    return Main_.OpenByName(fileName).Status == TOpenByNameStatus::Opened;
  }
  bool CanOpenMore() override { return Main_.Docs_.size() < size_t(MaxOpenDocuments); }
  bool QueryCloseDocument(TDocument& doc) override {
    TDocumentForm* form = FormOf(doc);
    return !form || form->FormCloseQuery();
  }
  void CloseDocument(TDocument& doc) override { Main_.CloseForm(doc); }
  void ArrangeWindows(int kind) override {
    if (kind == 0) Main_.Area_->cascadeSubWindows();
    else Main_.Area_->tileSubWindows();
  }
  void ActivateDocument(int32_t index) override {
    const std::vector<TDocumentForm*> forms = Main_.Forms();
    if (index < 0 || size_t(index) >= forms.size()) return;
    if (forms[size_t(index)]->isMinimized()) forms[size_t(index)]->showNormal();
    Main_.Area_->setActiveSubWindow(forms[size_t(index)]);
  }
  void SetDocumentWindowState(TDocument& doc, int32_t state) override {
    TDocumentForm* form = FormOf(doc);
    if (!form) return;
    if (state == 1) form->showMinimized();
    else if (state == 2) form->showMaximized();
    else form->showNormal();
  }
  void OpenAddress(const std::string& address) override {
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

TMainForm::TMainForm() {
  EditorHost_ = std::make_unique<TMainEditorHost>(*this);
  CommandHost_ = std::make_unique<TMainCommandHost>(*this);
  ICommandClock* clock = CommandServices().Clock;
  Commands_ = std::make_unique<TCommandManager>(*CommandHost_, clock ? *clock : SystemCommandClock());
  CommandManager = Commands_.get();
  Area_ = new QMdiArea(this);
  setCentralWidget(Area_);
  const std::string title = ApplicationTitle(SessionName);
  setWindowTitle(QString::fromStdString(codepage::ToUtf8(title, codepage::CP_WINDOWS_1252)));
  resize(900, 650);
  BuildMainMenus(*this);
}

TMainForm::~TMainForm() {
  Server_.Close();
  Terminating_ = true;
  // The windows go before the main window, each freeing its document after its view.
  for (auto& d : Docs_) delete d->Form;
  Docs_.clear();
  // A window closed but not yet freed still talks to the hosts while it goes, so the area and
  // what it holds go now, before the hosts.
  delete Area_;
  Area_ = nullptr;
  CommandManager = nullptr;
}

TDocument* TMainForm::ActiveDocument() const {
  auto* form = dynamic_cast<TDocumentForm*>(Area_->activeSubWindow());
  if (!form) {
    // Offscreen nothing may be active yet: the window opened last.
    const std::vector<TDocumentForm*> forms = Forms();
    form = forms.empty() ? nullptr : forms.back();
  }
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
    Docs_.erase(it);
    // Not now: the window's close event is still running.
    form->hide();
    form->deleteLater();
    return;
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!QueryCloseAll()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool TMainForm::QueryCloseAll() {
  if (Terminating_) return true;
  for (TDocumentForm* form : Forms())
    if (!form->FormCloseQuery()) return false;
  return true;
}

void TMainForm::ListenForInstances() {
  const std::string folder = InstanceEndpointFolder(VersionInfo.InstanceName);
  const bool listening = Server_.Listen(folder, [this](uint8_t code, const std::string& text) {
    return HandleInstanceQueryDeferred(*this, code, text, [this](std::function<void()> task) {
      QTimer::singleShot(0, this, std::move(task));
    });
  });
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
  return !QApplication::activeModalWidget() && Docs_.size() < size_t(MaxOpenDocuments);
}

TOpenByNameResult TMainForm::OpenByName(const std::string& fileName) {
  if (Docs_.size() >= size_t(MaxOpenDocuments)) return {TOpenByNameStatus::Refused, nullptr};
  for (const auto& d : Docs_)
    if (d->FileName == fileName) {
      if (d->Form) Area_->setActiveSubWindow(d->Form);
      return {TOpenByNameStatus::AlreadyOpen, d.get()};
    }
  auto entry = std::make_unique<TOpenDoc>();
  entry->FileName = fileName;
  if (const auto& open = ShellServices().OpenDocument) {
    const TOpenByNameResult r = open(fileName, false);
    if (!r.Succeeded()) return r;
  } else {
    entry->Form = OpenDocumentForm(fileName, *Area_, Placement_, *EditorHost_, MessageBoxService(), DocLoadServices());
    if (!entry->Form) return {TOpenByNameStatus::Failed, nullptr};
    Area_->setActiveSubWindow(entry->Form);
  }
  Docs_.push_back(std::move(entry));
  return {TOpenByNameStatus::Opened, Docs_.back().get()};
}

void TMainForm::PrintDocument(void* document) {
  if (const auto& open = ShellServices().OpenDocument) open(static_cast<TOpenDoc*>(document)->FileName, true);
}

void TMainForm::CloseDocument(void* document) {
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

void TMainForm::Quit() { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); }

TMainForm* MainForm() { return g_mainForm.get(); }

void RegisterMainFormSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::ApplicationTitle, "ApplicationTitle", [] {
    const std::string title = ApplicationTitle(SessionName);
    QApplication::setApplicationDisplayName(QString::fromStdString(codepage::ToUtf8(title, codepage::CP_WINDOWS_1252)));
  });
  registry.Add(P::Run, o::MainWindow, "MainWindow", [] {
    InstallDocumentWindowHooks();
    g_mainForm = std::make_unique<TMainForm>();
    g_mainForm->ListenForInstances();
    if (StartMode != smNoFiles && !InTray) g_mainForm->show();
  });
  registry.Add(P::Run, o::StartupDocuments, "StartupDocuments", [] {
    TStartupDocumentsRequest request;
    request.Mode = StartMode;
    request.Files = CommandLineFiles;
    request.DontCreateNewDoc = HasSwitch(swDontCreateNewDoc);
    OpenStartupDocuments(*g_mainForm, MessageBoxService(), request);
  });
  registry.Add(P::Run, o::UpdateUI, "ShowMainWindow", [] {
    if (InTray)
      g_mainForm->MinimizeToTray();
    else if (StartMode != smPrintFiles)
      g_mainForm->show();
  });
  registry.Add(P::Run, o::MessageLoop, "MessageLoop", [] {
    QApplication::exec();
    g_mainForm->SetTerminating();
  });
  registry.Add(P::Run, o::FreeTopLevel + 70, "FreeMainWindow", [] { g_mainForm.reset(); });
  // A run that ended early never made the window; one that failed may still hold it.
  registry.Add(P::FinalFreeing, 50, "FreeMainWindowLeft", [] { g_mainForm.reset(); });
}
