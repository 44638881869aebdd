// The main window: a frame with the document windows in its MDI area, the command manager and the
// hosts the document windows and the commands talk to; it answers other instances.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "foundation/options.h"
#include "foundation/services.h"
#include "editor/qt/document_form.h"
#include "shell/commands/command_manager.h"
#include "shell/documents/startup_documents.h"
#include "shell/main_window/document_bar.h"
#include "shell/main_window/status_bar.h"
#include "shell/main_window/tray.h"
#include "shell/startup/instance_socket.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMdiArea;
class QMimeData;
class QTimer;
class QBoxLayout;
class TDocumentWindows;
class TCommandManager;
class TDocDispatcher;
class IMailer;
class QTimer;

class TMainForm;
class TToolbarManager;
class IToolbarHost;

// The main window's timers by id.
enum TMainFormTimer : int {
  tmrPagination = 1,
  tmrFontCaches = 2,
  tmrServiceBitmap = 4,
  tmrRelayout = 5,
  tmrStatusMessage = 6,
  tmrObjectRepaint = 7,
  tmrTicker = 8,
  tmrSafeCopies = 9,
  tmrIdleUnload = 12,
};
constexpr int MainFormTimerSlots = 13;

// What the main window needs from the document dispatcher, which is built on top of it. Without
// one the main window does the little it can itself.
class IMainFormDispatcher {
 public:
  virtual ~IMainFormDispatcher() = default;
  // Writes the safe copies of the documents that need one (the safe-copy timer).
  virtual void SaveSafeCopies() {}
  // A document is being made: the status message stays.
  virtual bool CreatingDocument() { return false; }
  virtual void SelectColorPalette(TDocument&) {}
  // The view options take the flags of Doc's mode (null: no document); true when a control the
  // windows show or hide changed.
  virtual bool ApplyViewFlags(TDocument*) { return false; }
  // Whether Doc lies in the templates folder (status indicator).
  virtual bool IsTemplate(TDocument&) { return false; }
  // Sensitive operations: work on one document whose failure leaves it unreliable.
  virtual bool InSensitiveOperation() { return false; }
  virtual TDocument* SensitiveDocument() { return nullptr; }
  virtual void ResetSensitiveDepth() {}
  // Saves Doc under a new name, true when it was written; closes Doc and its window now.
  virtual bool SaveDocumentAs(TDocument&, const std::string&) { return false; }
  virtual bool CloseDocumentNow(TDocument&) { return false; }
  // Files dropped on the main window, to be opened as documents.
  virtual void DropFiles(const std::vector<std::string>&) {}
};

// Jobs of parts that plug into the main window (see foundation/services.h): each part's start-up
// step fills its own fields; each does nothing (or allows) while unset.
struct TMainFormServices {
  // The clipboard's say before the program closes; none: the clipboard manager's QueryExit.
  // Left empty by the program: the clipboard manager's QueryExit is the clipboard's say.
  std::function<bool()> ClipboardQueryExit;
  // The update check when it is due.
  std::function<void()> RunUpdateCheck;
  // The main menu refreshed from the command states (UpdateUI).
  std::function<void(TMainForm&)> UpdateMenus;
  // A popup of the named menu resources at a screen point; none: the main menus' (PopupMainMenus).
  // Left empty by the program: the main menus' popups are the program's; tests record theirs here.
  std::function<void(const std::vector<std::string>& menuNames, QPoint screenPoint)> PopupMenu;
  // After five minutes without a command (and no spell check running) each part lets go of what
  // it makes again when needed, through a field of its own: the sound scheme's unpacked waves are
  // deleted, then the spell-check drivers unloaded.
  struct TIdleUnload {
    std::function<void()> SoundWaves;
    std::function<void()> SpellCheckDrivers;
  } IdleUnload;
  // The last open document closed: the tool windows that work on documents hide. Each window
  // hears it through a field of its own.
  struct TNoDocumentsLeft {
    std::function<void()> FindReplace;
    std::function<void()> InsertSymbol;
  } NoDocumentsLeft;
};
TMainFormServices& MainFormServices();

// A name for the emergency save of FileName that names no existing file: "<name>_Emergency
// saving<ext>" (with " (2)", " (3)", ... before the extension when taken) in the file's folder
// when it can be written to, else in DocumentsFolder. Empty when neither will do.
std::string EmergencySaveName(const std::string& fileName, const std::string& documentsFolder,
                              const std::function<bool(const std::string&)>& exists,
                              const std::function<bool(const std::string&)>& folderWritable);

class TMainForm : public QMainWindow, public IInstanceHost {
 public:
  // Run: the start-up record of the run the window serves (its command line, start mode and
  // session name), which outlives the window.
  explicit TMainForm(const TStartupState& run);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;
  QMdiArea* MdiArea() { return Area_; }
  // The document windows open, in the order they were opened.
  std::vector<TDocumentForm*> Forms() const;
  // Their owner, which the dispatcher opens and frees them through.
  TDocumentWindows& DocumentWindows() { return *Windows_; }
  TCommandManager& Commands() { return *Commands_; }
  // The open documents and everything about them as files.
  TDocDispatcher& Dispatcher() { return *Dispatcher_; }
  TDocument* ActiveDocument() const;
  // The four toolbars (null before the menus are built and while the window goes).
  TToolbarManager* Toolbars() { return Toolbars_; }
  // The active document's window takes the focus when it lacks it.
  void FocusActiveDocument();
  // Doc's window restored when minimised, brought to the front and made active; event
  // evActivateDoc when Doc was not the active document.
  void ShowDocument(TDocument& doc);

  // States.
  uint16_t States() const { return States_; }
  bool HasState(uint16_t flag) const { return (States_ & flag) != 0; }
  void SetState(uint16_t flag, bool on);
  // All the states at once (the commands'), and the interface refreshed for them.
  void SetStates(uint16_t states);
  bool OverwriteMode = false;

  // The interface refresh: now, or at the next idle moment (one refresh however often asked).
  void UpdateUI();
  // The view options take effect in every open window: its ruler, scroll bars and the page's
  // margin borders.
  void ApplyViewOptions();
  void InvalidateUI();
  // The idle jobs; run by the coalesced idle timer, callable in tests.
  void AppIdle();

  // The status bar.
  TStatusBar& StatusBar() { return *StatusBar_; }
  void SetStatusBarMode(TStatusBarMode mode);
  std::string GetStatusText() const { return StatusBar_->SimpleText(); }
  void SetStatusText(const std::string& text) { StatusBar_->SetSimpleText(text); }
  void SetStatusPanelText(int index, const std::string& text) { StatusBar_->SetPanelText(index, text); }
  bool GetStatusIconState(int index);
  std::string GetStatusIconsText();
  QRect GetStatusPanelRect(int index) const { return StatusBar_->PanelRect(index); }
  int StatusPanelAt(QPoint point) const { return StatusBar_->PanelAt(point); }
  void SaveStatusBar() { StatusBar_->SaveState(); }
  void RestoreStatusBar() { StatusBar_->RestoreState(); }
  void BeginProgress(int total, const std::string& caption);
  void StepProgress(int done) { StatusBar_->StepProgress(done); }
  void EndProgress(bool completed) { StatusBar_->EndProgress(completed); }
  // A message in place of the panels: for five seconds when Timed, else until the panels return.
  void ShowStatusMessage(const std::string& text, bool timed = true);
  void StartStatusMessageTimer();
  void ClearStatusMessage();

  // The document bar; its buttons are made again from the open documents at the next refresh.
  TButtonBar& DocButtonBar() { return *DocButtonBar_; }
  void RequestDocBarRebuild();
  // The bar made again now, with Doc's button active.
  void RefreshDocumentBar(TDocument* doc);

  // Timers: the handler by id (tests call it directly), and the timers' state.
  void TimerFired(int id);
  bool TimerActive(int id) const;
  int TimerInterval(int id) const;
  int TimerStarts(int id) const;
  // The safe-copy timer follows option AutoSave (minutes; 0 none).
  void UpdateSafeCopyTimer();
  void StopSafeCopyTimer();
  int SafeCopyInterval() const { return SafeCopyInterval_; }
  // Called by the ticker timer while set (the tips window's animation).
  std::function<void()> TickerCallback;
  // Sets the callback and runs the ticker every 90 ms while one is set.
  void SetTicker(std::function<void()> callback);

  // The last session's documents: handed from the settings to the dispatcher before start-up
  // opens them, and the open ones handed to the settings before they are saved.
  void TakeDocumentsToReload();
  void RememberDocumentsToReload();
  // Before the settings are saved: the active document's view is how the next first window starts.
  void RememberNewDocumentView();

  // What was dropped on the main window: files are opened as documents (shortcuts by what they
  // point at), web addresses go to the desktop's opener. False when nothing could be taken.
  bool DropData(const QMimeData& data);

  // The saved placement: normal state, those bounds (of the client area, so that they come back
  // exactly whatever frame the desktop draws), then the saved state; and the placement to save.
  void ApplyPlacement(const TMainWindowPlacement& placement);
  TMainWindowPlacement PlacementToSave() const;

  // Start-up is over: posted by the entry routine, run from the message loop.
  void PostStartupDone();
  void StartupDone();
  // The tips are to show when the user has nothing open but an untouched new document (and the
  // option asks for them).
  void MarkTipsForAFreshStart();

  // The tray: the window hides behind the icon only where a tray exists; otherwise it minimises.
  void SetTrayIcon(std::unique_ptr<ITrayIcon> tray);
  ITrayIcon* TrayIcon() { return Tray_.get(); }
  void RestoreFromTray();
  void RemoveTrayIcon();

  bool IsFullScreen() const { return FullScreen_; }
  void SetFullScreen(bool on);

  // Hide All: the status bar, the document bar and every document window's ruler and scroll
  // bars give way to the text until it is turned off (Escape, or the command again).
  bool IsHideAll() const { return HideAll_; }
  // No modal dialog or box is up and no print run holds the window.
  bool TakesInput() const;
  void SetHideAll(bool on);
  // Minimize All minimises every document window that is not minimised and marks it with the state
  // it had; Undo Minimize All gives each marked window that state back and takes the mark away.
  void MinimizeAll();
  void UndoMinimizeAll();
  bool SomeWindowMinimizedByAll() const;

  // The Zevara Vido's window: an ordinary document window over the Zevara Vido's document, made on
  // first show, hidden rather than closed. Show makes the Zevara Vido when there is none yet.
  void ShowClippyBank();
  void HideClippyBank();
  bool ClippyBankVisible() const;
  TDocumentForm* ClippyBankForm() const { return ClippyBankForm_; }
  bool IsClippyBankDocument(const TDocument& doc) const;

  // The requests the commands send the main window for its own behaviour (full screen, hide all,
  // the tray ...); false for every other kind.
  bool HandleOwnRequest(TDialogRequest& request);
  // File > Email: the document, every document, or either zipped (by the request's command).
  void SendByMail(const TDialogRequest& request);

  // Whether the main window may close now: the tray, the update check, full screen, and every
  // modified document asked to be saved (stopping at the first that refuses).
  bool FormCloseQuery();

  // Where exceptions that reach the message loop go: inside a sensitive operation the document
  // concerned is offered an emergency save and closed, and the program goes on.
  void AppException(std::exception_ptr e);

  // Every document window's caption: its file name, marked when opened as a copy, read-only or
  // restored from a safe copy.
  void UpdateDocumentCaptions();

  // The session is ending: true (settings saved, documents closed) when the close query passes.
  bool QueryEndSession();
  // How the settings are saved when the session ends: the shut-down's own steps that gather and
  // save them (none: the documents to reload and the new document's view, then the save).
  void SetSessionEndSave(std::function<void()> save) { SessionEndSave_ = std::move(save); }

  // Tests put a fake in place of the dispatcher's view.
  void SetDispatcher(IMainFormDispatcher* dispatcher) { FormDispatcher_ = dispatcher; }
  IMainFormDispatcher* FormDispatcher() { return FormDispatcher_; }
  // A popup of the named menu resources, merged in that order, at a screen point.
  void PopupMenus(const std::vector<std::string>& menuNames, QPoint screenPoint);
  // Starts answering other instances.
  void ListenForInstances();
  // The answer to one query of another instance, as the socket hands it over.
  uint8_t AnswerInstanceQuery(uint8_t code, const std::string& text);
  void SetTerminating() { Terminating_ = true; }

  // IInstanceHost
  bool IsTerminating() override { return Terminating_; }
  bool EmergencyCloseRunning() override { return EmergencyClose_; }
  TStartMode OwnStartMode() override;
  void Restore() override;
  void NewDocumentRequest() override;
  bool CanAcceptDocs() override;
  TOpenByNameResult OpenByName(const std::string& fileName) override;
  void PrintDocument(TDocument* document) override;
  void CloseDocument(TDocument* document) override;
  uint8_t GetState() override;
  std::string OwnSessionName() override;
  void Minimize() override;
  bool IsAnotherTrayInstanceRunning() override { return false; }
  void MinimizeToTray() override;

  void Quit();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Saving asks its dialogs and questions through this window.
  void InstallSaveServices();
  void InstallInsertHooks();
  void InstallStatisticsHooks();
  void InstallPaginationHooks();
  // The desktop's colours or installed fonts changed: the palettes, the fonts and every document
  // window follow.
  void InstallSystemChangeHooks();
  void SystemColorsChanged();
  void SystemFontsChanged();
  // Fonts installed or removed while the program ran are taken in (on activation).
  void LookForInstalledFonts();
  // Every document window (the Zevara Vido's included) painted again, or laid out again first.
  void RepaintAllDocumentWindows();
  void RelayoutAllDocuments();
  void InstallWindowHooks();
  // The idle job that lets the document window under the pointer hear where it is.
  void ResendMouseMove();
  // Asks every modified document whether to save it; false keeps the program running.
  bool QueryCloseAll();
  bool Gated() const;
  void StartTimer(int id, int milliseconds, bool singleShot = false);
  void StopTimer(int id);
  void RefreshStatusBar(TDocument* doc);
  // The windows the document bar has a button for: the documents', then the Zevara Vido's while
  // it is shown.
  std::vector<TDocumentForm*> DocumentBarForms() const;
  void PlaceDocumentBar(uint8_t align);
  void PaginationTimer();
  void ServiceBitmapTimer();
  bool TrayUsable();
  uint16_t States_ = mfsStarting;
  bool EmergencyClose_ = false;
  // A print run's pages go out: the timers and the idle refresh wait, as the user does.
  bool Printing_ = false;
  bool FullScreen_ = false;
  bool HideAll_ = false;
  QPointer<TDocumentForm> ClippyBankForm_;
  bool InUpdateUI_ = false;
  bool InIdle_ = false;
  int SafeCopyInterval_ = -1;
  std::array<QTimer*, MainFormTimerSlots> Timers_{};
  std::array<int, MainFormTimerSlots> TimerStarts_{};
  QTimer* IdleTimer_ = nullptr;
  TStatusBar* StatusBar_ = nullptr;
  TButtonBar* DocButtonBar_ = nullptr;
  QBoxLayout* DocArea_ = nullptr;
  std::unique_ptr<ITrayIcon> Tray_;
  IMainFormDispatcher* FormDispatcher_ = nullptr;
  std::unique_ptr<IMainFormDispatcher> OwnFormDispatcher_;
  // What this window installs for as long as it lives.
  TOverrideGroup Installed_;
  // Hears the application's palette changes and its activation.
  std::unique_ptr<QObject> SystemChangeFilter_;
  // The page count panel 0 showed, so that it never goes down while pagination is pending.
  const TDocument* CountDoc_ = nullptr;
  int32_t ShownPageCount_ = 0;
  Qt::WindowStates StateBeforeFullScreen_;
  QMdiArea* Area_ = nullptr;
  std::unique_ptr<IEditorHost> EditorHost_;
  std::unique_ptr<ICommandHost> CommandHost_;
  std::unique_ptr<TCommandManager> Commands_;
  std::unique_ptr<TDocumentWindows> Windows_;
  std::unique_ptr<IMailer> Mailer_;
  std::unique_ptr<TDocDispatcher> Dispatcher_;
  std::unique_ptr<IToolbarHost> ToolbarHost_;
  TToolbarManager* Toolbars_ = nullptr;
  friend void BuildMainToolbars(TMainForm& form);
  friend void FreeMainToolbars(TMainForm& form);
  TInstanceServer Server_;
  // What other instances handed over, run one after another (AnswerInstanceQuery).
  void RunInstanceTasks();
  static constexpr int InstanceTaskRetryMs = 200;
  std::deque<std::function<void()>> InstanceTasks_;
  QTimer* InstanceTaskTimer_ = nullptr;
  bool InstanceTaskRunning_ = false;
  std::function<void()> SessionEndSave_;
  bool SessionEnded_ = false;  // the session's end saved the settings and closed the documents
  bool Terminating_ = false;
  const TStartupState& Run_;
};

// The main window of the running program, which its start-up record owns (null before and after).
TMainForm* MainForm();
// The dialog table's entry for the main window's own requests: served by the window whose
// commands run now.
bool RunMainWindowRequest(TDialogRequest& request);

// Fills the main window's menu bar from the menu resources.
void BuildMainMenus(TMainForm& form);
// The toolbars from the toolbar settings (after the menus), and their end (settings saved).
void BuildMainToolbars(TMainForm& form);
void FreeMainToolbars(TMainForm& form);

// Registers the steps of the main window: the window, start-up files, message loop, freeing.
void RegisterMainFormSteps(TStartupRegistry& registry);
