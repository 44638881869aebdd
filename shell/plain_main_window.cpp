/*
 * A minimal main window that lists, in one label, the names of the documents it was asked to open
 * and answers queries from other instances through an instance server. The file also registers the
 * run-phase steps that build the window, open the start-up files, run the event loop and free the
 * window. Opening goes through the shell's OpenDocument hook when one is set. The window keeps one
 * heap string per accepted name, and that string's address is the document handle later passed
 * back to PrintDocument and CloseDocument.
 */
#include "shell/plain_main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>

#include "platform/codepage.h"
#include "shell/command_line.h"
#include "foundation/messages.h"
#include "shell/shell_steps.h"
#include "shell/version_info.h"

namespace {
// The cap shared by CanAcceptDocs and OpenByName: once 50 names are held, further requests are
// refused.
constexpr int MaxOpenDocuments = 50;
std::unique_ptr<TPlainMainWindow> g_mainWindow;
}  // namespace

// The label is parented to the window, so the window owns and deletes it; the title is converted
// from Windows-1252 to UTF-8 for Qt.
TPlainMainWindow::TPlainMainWindow() : Window_(std::make_unique<QMainWindow>()) {
  Label_ = new QLabel(Window_.get());
  Label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label_->setMargin(8);
  Window_->setCentralWidget(Label_);
  const std::string title = ApplicationTitle(SessionName);
  Window_->setWindowTitle(QString::fromStdString(codepage::ToUtf8(title, codepage::CP_WINDOWS_1252)));
  Window_->resize(900, 650);
}

// Closing the server here stops queries from other instances from reaching a window that is being
// torn down.
TPlainMainWindow::~TPlainMainWindow() { Server_.Close(); }

void TPlainMainWindow::ListenForInstances() {
  const std::string folder = InstanceEndpointFolder(VersionInfo.InstanceName);
  // Each query is handled deferred: the scheduler posts the task with a zero-delay timer on the
  // window, so it runs from the event loop after the socket callback returns, and Qt drops it if
  // the window is destroyed first.
  const bool listening = Server_.Listen(folder, [this](uint8_t code, const std::string& text) {
    return HandleInstanceQueryDeferred(*this, code, text, [this](std::function<void()> task) {
      QTimer::singleShot(0, Window_.get(), std::move(task));
    });
  });
  // The endpoint is published only when the server is actually listening, so a failed Listen
  // advertises nothing.
  if (listening) SetOwnInstanceEndpoint(Server_.EndpointPath());
}

TStartMode TPlainMainWindow::OwnStartMode() { return StartMode; }

void TPlainMainWindow::Restore() {
  Window_->showNormal();
  Window_->raise();
  Window_->activateWindow();
  Server_.Touch();
}

bool TPlainMainWindow::CanAcceptDocs() {
  // A running modal dialog blocks new documents, as does reaching the cap.
  return !QApplication::activeModalWidget() && Files_.size() < size_t(MaxOpenDocuments);
}

TOpenByNameResult TPlainMainWindow::OpenByName(const std::string& fileName) {
  // The cap is checked here too, so a call that skips CanAcceptDocs is still refused.
  if (Files_.size() >= size_t(MaxOpenDocuments)) return {TOpenByNameStatus::Refused, nullptr};
  // Names are compared as exact strings, so two spellings of the same path count as different
  // documents.
  for (const auto& f : Files_)
    if (*f == fileName) return {TOpenByNameStatus::AlreadyOpen, f.get()};
  if (const auto& open = ShellServices().OpenDocument) {
    // False asks the hook to open, where PrintDocument passes true; a failed open returns the
    // hook's result unchanged and records nothing.
    const TOpenByNameResult r = open(fileName, false);
    if (!r.Succeeded()) return r;
  }
  // Each name is boxed on the heap so its address stays stable as the vector grows; that address
  // is the handle returned to the caller.
  Files_.push_back(std::make_unique<std::string>(fileName));
  ShowFiles();
  return {TOpenByNameStatus::Opened, Files_.back().get()};
}

void TPlainMainWindow::PrintDocument(void* document) {
  // The handle is cast back to one of the string addresses that OpenByName returned.
  if (const auto& open = ShellServices().OpenDocument) open(*static_cast<std::string*>(document), true);
}

void TPlainMainWindow::CloseDocument(void* document) {
  // Entries are matched by address; an unknown handle removes nothing, but the list is still
  // redrawn.
  Files_.erase(std::remove_if(Files_.begin(), Files_.end(), [document](const auto& f) { return f.get() == document; }),
               Files_.end());
  ShowFiles();
}

uint8_t TPlainMainWindow::GetState() {
  return Window_->isMinimized() ? InstanceStateMinimized : InstanceStateNormal;
}

std::string TPlainMainWindow::OwnSessionName() { return SessionName; }

void TPlainMainWindow::Minimize() { Window_->showMinimized(); }

// Quitting is posted to the event loop rather than done at once, so the caller's current handler
// finishes first.
void TPlainMainWindow::Quit() { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); }

void TPlainMainWindow::ShowFiles() {
  QString text;
  // One line per name, in the order the names were opened.
  for (const auto& f : Files_) text += QString::fromStdString(*f) + '\n';
  Label_->setText(text);
}

void RegisterPlainProgramSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::ApplicationTitle, "ApplicationTitle", [] {
    const std::string title = ApplicationTitle(SessionName);
    QApplication::setApplicationDisplayName(QString::fromStdString(codepage::ToUtf8(title, codepage::CP_WINDOWS_1252)));
  });
  registry.Add(P::Run, o::MainWindow, "MainWindow", [] {
    g_mainWindow = std::make_unique<TPlainMainWindow>();
    g_mainWindow->ListenForInstances();
    // With no files, or in tray mode, the window stays hidden here; the ShowMainWindow step
    // decides later.
    if (StartMode != smNoFiles && !InTray) g_mainWindow->Window()->show();
  });
  registry.Add(P::Run, o::StartupDocuments, "StartupDocuments", [] {
    TStartupDocumentsRequest request;
    request.Mode = StartMode;
    request.Files = CommandLineFiles;
    request.DontCreateNewDoc = HasSwitch(swDontCreateNewDoc);
    // This dereferences the window that the MainWindow step created.
    OpenStartupDocuments(*g_mainWindow, MessageBoxService(), request);
  });
  registry.Add(P::Run, o::UpdateUI, "ShowMainWindow", [] {
    // In tray mode the window is only minimized, and in print mode it is not shown.
    if (InTray)
      g_mainWindow->MinimizeToTray();
    else if (StartMode != smPrintFiles)
      g_mainWindow->Window()->show();
  });
  registry.Add(P::Run, o::MessageLoop, "MessageLoop", [] {
    QApplication::exec();
    // The window is marked terminating once the loop returns, so IsTerminating answers true to
    // instance queries that arrive during shutdown.
    g_mainWindow->SetTerminating();
  });
  // Resetting the pointer here leaves it null, so the later FinalFreeing step then finds nothing
  // to free.
  registry.Add(P::Run, o::FreeTopLevel + 70, "FreeMainWindow", [] { g_mainWindow.reset(); });
  // A run that ended early never made the window; one that failed may still hold it.
  registry.Add(P::FinalFreeing, 50, "FreeMainWindowLeft", [] { g_mainWindow.reset(); });
}
