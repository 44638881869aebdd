#include "shell/main_window/main_form.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QTimer>
#include <QVariant>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/languages.h"
#include "foundation/measurements.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/qt/menu_utils.h"
#include "foundation/service_bitmap.h"
#include "foundation/sounds.h"
#include "foundation/text_utils.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/selection.h"
#include "document/view.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "editor/clipboard_manager.h"
#include "editor/clippy_bank.h"
#include "editor/command_ids.h"
#include "editor/printing.h"
#include "editor/qt/printing_qt.h"
#include "editor/qt/ruler_widget.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/dialog_adapters/page_picture_paste_date_dialogs.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/documents/mailer.h"
#include "shell/main_window/document_windows.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form_hosts.h"
#include "shell/main_window/main_form_menus.h"
#include "shell/main_window/window_arrangement.h"
#include "shell/startup/application.h"
#include "shell/startup/command_line.h"
#include "shell/startup/shell_steps.h"
#include "shell/startup/version_info.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_manager.h"

namespace {
// The window whose commands run now (the one that made CommandManager), which serves its own
// requests.
TMainForm* g_commandsForm = nullptr;
constexpr int MinimumWidth = 350, MinimumHeight = 256;
constexpr int SafeCopyMinute = 60000;

void FireProgramEvent(int32_t event) {
  if (const auto& fire = CommandServices().FireEvent) fire(event);
}

TOptions& ProgramOptions(TCommandManager& commands) { return commands.Options(); }

// Templates live in the user's data folder, since the program's own folder is not writable.
TDispatcherSettings DispatcherSettingsFromOptions(const TCommandLine& commandLine) {
  TDispatcherSettings s;
  s.TemplatesFolder = sysfiles::DataHomeFolder() + "Quillmar/Templates/";
  s.DontSaveSettings = commandLine.HasSwitch(swDontSaveSettings);
  return s;
}

}  // namespace

TMainForm::TMainForm(const TStartupState& run) : Run_(run) {
  EditorHost_ = MakeMainEditorHost(*this);
  CommandHost_ = MakeMainCommandHost(*this);
  ICommandClock* clock = CommandServices().Clock;
  Commands_ = std::make_unique<TCommandManager>(*CommandHost_, clock ? *clock : SystemCommandClock());
  CommandManager = Commands_.get();
  g_commandsForm = this;
  // Our own status bar and the document bar live in the central widget, around the MDI area.
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  DocArea_ = new QBoxLayout(QBoxLayout::BottomToTop);
  DocArea_->setContentsMargins(0, 0, 0, 0);
  DocArea_->setSpacing(0);
  Area_ = new QMdiArea(central);
  DocButtonBar_ = new TButtonBar(central);
  DocArea_->addWidget(DocButtonBar_);
  DocArea_->addWidget(Area_, 1);
  outer->addLayout(DocArea_, 1);
  StatusBar_ = new TStatusBar(central);
  outer->addWidget(StatusBar_);
  setCentralWidget(central);
  DocButtonBar_->SetAlign(dbaBottom);
  DocButtonBar_->Activate = [this](TDocument* doc) {
    if (doc) ShowDocument(*doc);
    InvalidateUI();
  };
  DocButtonBar_->OwnGlyph = [this](const TDocument* doc) {
    if (!doc || !IsClippyBankDocument(*doc)) return QIcon();
    const QImage image = Toolbars_ ? Toolbars_->GetButtonImages().GetCommandBitmap(cmd::AppendToClippyBank)
                                   : BuiltInToolbarImage(cmd::AppendToClippyBank, 16, TToolbarImageState::Normal,
                                                         PaletteImageColors());
    return QIcon(QPixmap::fromImage(image));
  };
  DocButtonBar_->ContextMenu = [this](TDocument* doc, QPoint at) {
    if (!doc) {
      PopupMenus({"DOCUMENTBARMENU"}, at);
      return;
    }
    DocButtonBar_->Activate(doc);
    PopupMenus({"DOCUMENTMENU", "DOCUMENTBARMENU"}, at);
  };
  StatusBar_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StatusBar_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenus({"STATUSBARMENU"}, StatusBar_->mapToGlobal(p)); });
  StatusBar_->PanelDoubleClicked = [this](int panel) {
    if (!ActiveDocument()) return;
    if (panel == 3) Commands_->Execute(3720);
    else if (panel == 5) Commands_->Execute(12440);
  };
  connect(Area_, &QMdiArea::subWindowActivated, this, [this] { InvalidateUI(); });
  // The clipboard changed, so the paste commands ask it again.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    if (Terminating_ || EmergencyClose_) return;
    Commands_->PasteCheckPending = true;
    InvalidateUI();
  });
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (!manager.allowsInteraction() || !QueryEndSession()) manager.cancel();
  });
  setAcceptDrops(true);

  setWindowTitle(QString::fromStdString(ApplicationTitle(Run_.SessionName)));
  setMinimumSize(MinimumWidth, MinimumHeight);
  resize(900, 650);
  Windows_ = std::make_unique<TDocumentWindows>(*this, *Area_, *EditorHost_);
  auto xdgMailer = std::make_unique<TXdgMailer>();
  // The mail program's failure comes after the command returned: the same box as a failed start.
  xdgMailer->FailedLater = [] { ShowMsgBox(msgErrorLaunchingMailClient, {}, TMsgKind::Error, TMsgButtons::Ok); };
  Mailer_ = std::move(xdgMailer);
  IMailer* mailer = ShellServices().Mailer ? ShellServices().Mailer : Mailer_.get();
  Dispatcher_ = std::make_unique<TDocDispatcher>(*Windows_, DispatcherSettingsFromOptions(Run_.CommandLine), mailer);
  InstallSaveServices();
  InstallInsertHooks();
  InstallStatisticsHooks();
  InstallPaginationHooks();
  InstallSystemChangeHooks();
  // The safe-copy timer and the emergency save reach the dispatcher through this view of it.
  OwnFormDispatcher_ = MakeDispatcherForMainForm(*Dispatcher_);
  FormDispatcher_ = OwnFormDispatcher_.get();
  TClipboardServices& clipboard = ClipboardServices();
  Installed_.Add(clipboard.ShowClippyBank, [this](TPiggyBank&) { ShowClippyBank(); });
  // Saving it asks for a name: it has no file of its own.
  Installed_.Add(clipboard.SaveDocument, [](TDocument& doc) { return ::SaveDocument(doc) == srSaved; });
  Installed_.Add(clipboard.ShowStatusMessage, [this](const std::string& text) { ShowStatusMessage(text); });
  Installed_.Add(clipboard.TemplatePageParams, [this](TPageParams& page) {
    const std::unique_ptr<TDocument> normal = Dispatcher_->LoadTemplate(LoadMsg(msgNormalRtf));
    if (!normal) return false;
    page = normal->GetPageParams();
    return true;
  });
  BuildMainMenus(*this);
  BuildMainToolbars(*this);
  InstallWindowHooks();

  InstanceTaskTimer_ = new QTimer(this);
  InstanceTaskTimer_->setSingleShot(true);
  connect(InstanceTaskTimer_, &QTimer::timeout, this, [this] { RunInstanceTasks(); });
  IdleTimer_ = new QTimer(this);
  IdleTimer_->setSingleShot(true);
  IdleTimer_->setInterval(0);
  connect(IdleTimer_, &QTimer::timeout, this, [this] { AppIdle(); });
  for (int id : {tmrPagination, tmrFontCaches, tmrServiceBitmap, tmrRelayout, tmrStatusMessage, tmrObjectRepaint,
                 tmrTicker, tmrSafeCopies, tmrIdleUnload}) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { TimerFired(id); });
    Timers_[size_t(id)] = timer;
  }
  StartTimer(tmrPagination, 100);
  StartTimer(tmrFontCaches, 15000);
  StartTimer(tmrServiceBitmap, 60000);
  StartTimer(tmrRelayout, 100);
  StartTimer(tmrObjectRepaint, 100);
  StartTimer(tmrIdleUnload, 10000);
  SetTrayIcon(CreateQtTrayIcon());
  Installed_.Add(ApplicationServices().HandleException, [this](std::exception_ptr e) { AppException(e); });
  // A print run goes to our own print devices, keeps the user out of the program while its pages
  // go out, names its job after the document window's caption, and gives every window back
  // repainted, the printed one in focus.
  TPrintServices& printing = PrintServices();
  auto formOf = [this](const TDocument& doc) -> TDocumentForm* {
    if (ClippyBankForm_ && &ClippyBankForm_->Document() == &doc) return ClippyBankForm_.data();
    for (TDocumentForm* form : Forms())
      if (&form->Document() == &doc) return form;
    return nullptr;
  };
  InstallPrintDevices(Installed_);
  // While its pages go out the window takes no input and shows that it is busy.
  Installed_.Add(printing.EnableMainWindow, [this](bool enabled) {
    if (enabled == !Printing_) return;
    Printing_ = !enabled;
    setEnabled(enabled);
    if (enabled)
      QApplication::restoreOverrideCursor();
    else
      QApplication::setOverrideCursor(Qt::WaitCursor);
  });
  Installed_.Add(printing.JobName, [formOf](const TDocument& doc) {
    const TDocumentForm* form = formOf(doc);
    return form ? form->windowTitle().toStdString() : doc.FileName;
  });
  Installed_.Add(printing.AfterPrinting, [this, formOf](TDocument& doc) {
    std::vector<TDocumentForm*> forms = Forms();
    if (ClippyBankForm_) forms.push_back(ClippyBankForm_.data());
    TDocumentForm* printed = formOf(doc);
    // The printed window's view is laid out again for the window as it is now: it may have been
    // resized, covered or deactivated while the pages went out.
    if (printed && printed->IsLive()) printed->View().ApplyZoom(doc.GetZoomPercent());
    for (TDocumentForm* form : forms)
      if (form->IsLive()) form->View().RepaintView();
    if (!printed || !printed->IsLive()) return;
    Area_->setActiveSubWindow(printed);
    printed->TextView().setFocus();
  });
  // A box comes up over the program's windows (over an open dialog, not over the main window
  // that owns it); while the program ends every box is a plain notice.
  Installed_.Add(MessageBoxServices().IsTerminating, [this] { return Terminating_; });
  Installed_.Add(MessageBoxServices().BringToFront, [this] {
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = this;
    if (!front->isVisible()) return;
    front->raise();
    front->activateWindow();
  });
  Commands_->HandleException = [this](std::exception_ptr e) { AppException(e); };
}

void TMainForm::ShowDocument(TDocument& doc) {
  TDocumentForm* target = ClippyBankForm_ && &ClippyBankForm_->Document() == &doc ? ClippyBankForm_.data() : nullptr;
  for (TDocumentForm* form : Forms())
    if (&form->Document() == &doc) target = form;
  if (!target) return;
  if (target->isMinimized()) target->showNormal();
  if (ActiveDocument() != &doc) FireProgramEvent(evActivateDoc);
  // On top too: the area, not yet on screen during start-up, brings its top window forward once
  // it is shown.
  target->raise();
  Area_->setActiveSubWindow(target);
}

TMainForm::~TMainForm() {
  Server_.Close();
  Terminating_ = true;
  SystemChangeFilter_.reset();
  Installed_.Restore();
  for (QTimer* timer : Timers_)
    if (timer) timer->stop();
  IdleTimer_->stop();
  RemoveTrayIcon();
  FreeMainToolbars(*this);
  if (ClipboardManager && ClipboardManager->HasClippyBank()) ClipboardManager->GetClippyBank().DocumentGoing = nullptr;
  delete ClippyBankForm_.data();
  // The last popup's copies point at this window's menus.
  FreeMergedPopupMenu();
  // The dispatcher closes its documents, the last first, and their windows with them; the windows
  // left go before the main window, each freeing its document after its view.
  Dispatcher_.reset();
  Windows_.reset();
  // A window closed but not yet freed still talks to the hosts while it goes, so the area and
  // what it holds go now, before the hosts.
  delete Area_;
  Area_ = nullptr;
  CommandManager = nullptr;
  if (g_commandsForm == this) g_commandsForm = nullptr;
}

TDocument* TMainForm::ActiveDocument() const {
  auto* form = dynamic_cast<TDocumentForm*>(Area_->activeSubWindow());
  if (form && form == ClippyBankForm_) {
    if (form->isVisible()) return &form->Document();
    form = nullptr;
  }
  if (!form) {
    // Offscreen nothing may be active yet: the window opened last.
    const std::vector<TDocumentForm*> forms = Forms();
    form = forms.empty() ? nullptr : forms.back();
  }
  const std::vector<TDocumentForm*> forms = Forms();
  return form && std::find(forms.begin(), forms.end(), form) != forms.end() ? &form->Document() : nullptr;
}

std::vector<TDocumentForm*> TMainForm::Forms() const { return Windows_ ? Windows_->Forms() : std::vector<TDocumentForm*>(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!Terminating_ && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  // The program ends with its main window: help open beside it closes too.
  if (event->isAccepted()) CloseHelpWindow();
}

bool TMainForm::QueryCloseAll() {
  if (Terminating_) return true;
  for (TDocumentForm* form : Forms())
    if (!form->FormCloseQuery()) return false;
  return true;
}

void TMainForm::ListenForInstances() {
  const std::string folder = InstanceEndpointFolder(VersionInfo.InstanceName);
  const bool listening =
      Server_.Listen(folder, [this](uint8_t code, const std::string& text) { return AnswerInstanceQuery(code, text); });
  if (listening) SetOwnInstanceEndpoint(Server_.EndpointPath());
}

uint8_t TMainForm::AnswerInstanceQuery(uint8_t code, const std::string& text) {
  return HandleInstanceQueryDeferred(*this, code, text, [this](std::function<void()> task) {
    InstanceTasks_.push_back(std::move(task));
    InstanceTaskTimer_->start(0);
  });
}

void TMainForm::RunInstanceTasks() {
  // One at a time: a print dialog runs a loop of its own, inside which the next file handed over
  // must not start, nor the window hide under it.
  if (InstanceTaskRunning_ || InstanceTasks_.empty()) return;
  if (QApplication::activeModalWidget()) {
    InstanceTaskTimer_->start(InstanceTaskRetryMs);
    return;
  }
  std::function<void()> task = std::move(InstanceTasks_.front());
  InstanceTasks_.pop_front();
  InstanceTaskRunning_ = true;
  struct TNext {
    TMainForm& Form;
    ~TNext() {
      Form.InstanceTaskRunning_ = false;
      if (!Form.InstanceTasks_.empty()) Form.InstanceTaskTimer_->start(0);
    }
  } next{*this};
  task();
}

TStartMode TMainForm::OwnStartMode() { return Run_.Mode; }

void TMainForm::Restore() {
  if (HasState(mfsInTray)) RestoreFromTray();
  // Out of the taskbar it comes back as it was: a maximised window stays maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  if (!isVisible()) show();
  raise();
  activateWindow();
  Server_.Touch();
}

void TMainForm::NewDocumentRequest() {
  if (ProgramOptions(*Commands_).General.NewDocAtStartUp && Dispatcher_->GetDocumentCount() == 0)
    Commands_->Execute(cmd::NewDoc);
  MarkTipsForAFreshStart();
}

bool TMainForm::TakesInput() const { return isEnabled() && !QApplication::activeModalWidget(); }

bool TMainForm::CanAcceptDocs() {
  if (QApplication::activeModalWidget() || Dispatcher_->GetDocumentCount() >= MaxOpenDocuments) return false;
  // A file handed over while the user drags, selects or resizes would open under the pointer.
  const TDocument* active = ActiveDocument();
  const TDocumentForm* form = active ? Windows_->FormOf(*active) : nullptr;
  return !form || form->MouseTracking() == 0;
}

// The single-instance queries open, print and close through the dispatcher, as start-up does.
TOpenByNameResult TMainForm::OpenByName(const std::string& fileName) { return Dispatcher_->OpenByName(fileName); }

void TMainForm::PrintDocument(TDocument* document) { Dispatcher_->PrintDocument(document); }

void TMainForm::CloseDocument(TDocument* document) {
  if (document) Dispatcher_->CloseDocument(*document, true);
}

uint8_t TMainForm::GetState() {
  if (HasState(mfsInTray)) return InstanceStateInTray;
  return isMinimized() ? InstanceStateMinimized : InstanceStateNormal;
}

std::string TMainForm::OwnSessionName() { return Run_.SessionName; }

void TMainForm::Minimize() { showMinimized(); }

void TMainForm::Quit() {
  // Work a print run restored from its safe copies is asked about as at any close: ending outright
  // would free it, and its safe copy with it.
  bool unsaved = false;
  for (TDocumentForm* form : Forms())
    unsaved = unsaved || (form->Document().IsModified() && !form->Document().HasState(dsClippyBank));
  if (unsaved)
    QTimer::singleShot(0, this, [this] { close(); });
  else
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void TMainForm::SetStates(uint16_t states) {
  States_ = states;
  InvalidateUI();
}

void TMainForm::SetState(uint16_t flag, bool on) {
  if (on) States_ = uint16_t(States_ | flag);
  else States_ = uint16_t(States_ & ~flag);
}

bool TMainForm::Gated() const { return Terminating_ || EmergencyClose_ || Printing_ || HasState(mfsStarting); }

void TMainForm::PopupMenus(const std::vector<std::string>& menuNames, QPoint screenPoint) {
  if (const auto& popup = MainFormServices().PopupMenu) popup(menuNames, screenPoint);
  else PopupMainMenus(*this, menuNames, screenPoint);
}

// ---- The interface refresh and the idle jobs.

void TMainForm::InvalidateUI() {
  SetState(mfsUIUpdatePending, true);
  // One zero-time timer however often this is asked: the refresh runs once the queue is empty.
  if (IdleTimer_ && !Terminating_ && !IdleTimer_->isActive()) IdleTimer_->start();
}

void TMainForm::AppIdle() {
  if (Gated() || InIdle_) return;
  InIdle_ = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{InIdle_};
  if (HasState(mfsUIUpdatePending) || HasState(mfsToolbarsStale)) UpdateUI();
  if (HasState(mfsMouseMoveResend)) ResendMouseMove();
  // Not while the program sits in the tray: the tips wait until it is back.
  if (HasState(mfsShowTipsPending) && !HasState(mfsInTray)) Commands_->Execute(cmd::Tips);
}

void TMainForm::ApplyViewOptions() {
  for (TDocumentForm* form : Forms()) {
    if (form->isMinimized() || !form->IsLive()) continue;
    form->ArrangeControls();
    form->View().RepaintView();
  }
}

void TMainForm::UpdateUI() {
  if (Terminating_ || EmergencyClose_ || InUpdateUI_) return;
  InUpdateUI_ = true;
  SetState(mfsUIUpdatePending, false);
  SetState(mfsToolbarsStale, false);
  TDocument* doc = ActiveDocument();
  TDocument* savedTarget = Commands_->TargetOverride;
  struct TRestore {
    TMainForm& Form;
    TDocument* Target;
    ~TRestore() {
      Form.Commands_->TargetOverride = Target;
      Form.InUpdateUI_ = false;
    }
  } restore{*this, savedTarget};
  Commands_->TargetOverride = doc;
  if (const auto& updateMenus = MainFormServices().UpdateMenus) updateMenus(*this);
  // The toolbars follow the active document into and out of the preview.
  if (Toolbars_) {
    const TToolbarView mode = doc && doc->InPreviewMode() ? TToolbarView::Preview : TToolbarView::Normal;
    if (Toolbars_->ViewMode != mode) {
      Toolbars_->ViewMode = mode;
      Toolbars_->BuildToolbars();
    }
  }
  if (FormDispatcher_) {
    // The mouse tool of the mode is chosen as a command, for the document of that mode.
    std::optional<TScopedOverride<std::function<int()>>> tool;
    std::optional<TScopedOverride<std::function<void(int)>>> execute;
    if (OptionsHolder) {
      tool.emplace(OptionsHolder->CurrentMouseTool, [this] { return int(Commands_->MouseTool); });
      execute.emplace(OptionsHolder->ExecuteCommand, [this](int command) { Commands_->Execute(command); });
    }
    if (FormDispatcher_->ApplyViewFlags(doc)) ApplyViewOptions();
  }
  if (Toolbars_) Toolbars_->UpdateToolbars();
  // The active document's ruler shows the caret's paragraph, the page and the tab stops.
  if (doc && ProgramOptions(*Commands_).View.Ruler && !CommandHost_->HideAll())
    for (TDocumentForm* form : Forms())
      if (&form->Document() == doc && form->Controls.RulerShown) form->StraightEdge()->UpdateFromDocument();
  RefreshStatusBar(doc);
  RefreshDocumentBar(doc);
}

bool TMainForm::GetStatusIconState(int index) {
  TDocument* doc = ActiveDocument();
  if (!doc) return false;
  switch (index) {
    case sbiNewDocument: return doc->HasState(dsNewDocument);
    case sbiTemplate: return FormDispatcher_ && FormDispatcher_->IsTemplate(*doc);
    case sbiSafeCopy: return doc->HasState(dsAutosaveExists) && !doc->HasState(dsChangedSinceAutosave);
    case sbiRestored: return doc->HasState(dsRestoredFromSafeCopy);
    case sbiPreview: return doc->InPreviewMode();
    case sbiEncrypted: return doc->Format == dfEncrypted;
    default: return false;
  }
}

std::string TMainForm::GetStatusIconsText() {
  std::string s;
  for (int i = 0; i < StatusIconCount; ++i) s += GetStatusIconState(i) ? '1' : '0';
  return s;
}

void TMainForm::RefreshStatusBar(TDocument* doc) {
  const TViewOptions& view = ProgramOptions(*Commands_).View;
  const bool shown = view.StatusBar && !CommandHost_->HideAll();
  StatusBar_->setVisible(shown);
  if (!shown) return;
  if (!doc) {
    for (int i : {0, 1, 2, 3, 5}) StatusBar_->SetPanelText(i, {});
  } else {
    // The caret's line and its page, where it is laid out and placed.
    const TParagraph* par = doc->GetParagraph(doc->Caret.Par);
    const TParLine* line = nullptr;
    if (par && par->IsLaidOut()) {
      const int32_t index = par->FindLine(doc->Caret.Pos, doc->Caret.LineHint, 0);
      if (index >= 0) line = par->GetLine(index);
    }
    const TPage* page = line ? line->Page : nullptr;
    int32_t count = doc->GetPageCount();
    if (doc != CountDoc_) {
      CountDoc_ = doc;
      ShownPageCount_ = 0;
    }
    // While pages are still being made the count shown never goes down.
    if (doc->HasState(dsPaginationPending)) count = std::max(count, ShownPageCount_);
    ShownPageCount_ = count;
    StatusBar_->SetPanelText(0, FormatMsg(msgPage, {(page ? page->Index : 0) + 1, count}));
    if (doc->HasState(dsCreating) || doc->HasSelection() || !line || !page) {
      StatusBar_->SetPanelText(1, {});
    } else {
      int32_t onPage = 0;
      for (int32_t i = 0; i < page->GetLineCount(); ++i)
        if (page->GetLine(i) == line) onPage = i;
      const TMeasurementsManager measures;
      const double position = measures.TwipsToUnits(doc->LayoutToTwips(line->Top)) / 100.0;
      StatusBar_->SetPanelText(1, FormatMsg(msgAtLineCol, {position, measures.GetUnitSuffix(), onPage + 1,
                                                   doc->Caret.Pos - line->PlainOffset + 1}));
    }
    StatusBar_->SetPanelText(2, doc->IsModified() ? LoadMsg(msgModified) : std::string());
    StatusBar_->SetPanelText(3, LoadMsg(msgInsert + (OverwriteMode ? 1 : 0)));
    const uint32_t language = uint32_t(doc->CurrentCharFormat[caLanguage]) & 0xFFFF;
    StatusBar_->SetPanelText(5, language == 0 || language == 1024 ? std::string() : GetLocaleLanguageName(language));
  }
  StatusBar_->SetPanelText(StatusIconPanel, GetStatusIconsText());
}

void TMainForm::RequestDocBarRebuild() {
  SetState(mfsDocBarRebuildPending, true);
  InvalidateUI();
}

void TMainForm::RefreshDocumentBar(TDocument* doc) {
  const TViewOptions& view = ProgramOptions(*Commands_).View;
  if (!view.DocBtnBar || CommandHost_->HideAll() || !doc) {
    DocButtonBar_->hide();
    return;
  }
  const std::vector<TDocumentForm*> forms = DocumentBarForms();
  // The buttons are made again when asked, or when they no longer match the documents (the bar
  // was hidden while documents came and went).
  bool rebuild = HasState(mfsDocBarRebuildPending) || DocButtonBar_->GetButtonCount() != int(forms.size());
  for (size_t i = 0; !rebuild && i < forms.size(); ++i)
    rebuild = DocButtonBar_->DocumentAt(int(i)) != &forms[i]->Document();
  if (rebuild) {
    DocButtonBar_->Clear();
    for (TDocumentForm* form : forms) {
      if (form == ClippyBankForm_) {
        const std::string title = form->windowTitle().toStdString();
        DocButtonBar_->AddButton(DocBarCaption(title), title, &form->Document(), std::string());
        continue;
      }
      const std::string& name = form->Document().FileName;
      // The name is the file system's, UTF-8 already.
      DocButtonBar_->AddButton(DocBarCaption(name), name, &form->Document(), name);
    }
    SetState(mfsDocBarRebuildPending, false);
  }
  PlaceDocumentBar(view.DocBtnBarAlign);
  DocButtonBar_->SetFlat(view.FlatDocBtnBar);
  DocButtonBar_->show();
  DocButtonBar_->SetDownIndex(DocButtonBar_->IndexOfDocument(doc));
}

std::vector<TDocumentForm*> TMainForm::DocumentBarForms() const {
  std::vector<TDocumentForm*> forms = Forms();
  if (ClippyBankVisible()) forms.push_back(ClippyBankForm_);
  return forms;
}

void TMainForm::PlaceDocumentBar(uint8_t align) {
  if (align < dbaTop || align > dbaRight) align = dbaBottom;
  static constexpr QBoxLayout::Direction Directions[] = {QBoxLayout::TopToBottom, QBoxLayout::BottomToTop,
                                                         QBoxLayout::LeftToRight, QBoxLayout::RightToLeft};
  DocArea_->setDirection(Directions[align - dbaTop]);
  DocButtonBar_->SetAlign(align);
}

// ---- The status bar.

void TMainForm::SetStatusBarMode(TStatusBarMode mode) { StatusBar_->SetMode(mode); }

void TMainForm::BeginProgress(int total, const std::string& caption) {
  StopTimer(tmrStatusMessage);
  SetState(mfsStatusTimerOn, false);
  StatusBar_->BeginProgress(total, caption);
}

void TMainForm::ShowStatusMessage(const std::string& text, bool timed) {
  StatusBar_->SetSimpleText(text);
  StatusBar_->SetMode(sbmMessage);
  if (timed) StartStatusMessageTimer();
}

void TMainForm::StartStatusMessageTimer() {
  StartTimer(tmrStatusMessage, 5000, true);
  SetState(mfsStatusTimerOn, true);
}

void TMainForm::ClearStatusMessage() {
  if (!HasState(mfsStatusTimerOn)) return;
  StopTimer(tmrStatusMessage);
  SetState(mfsStatusTimerOn, false);
  if (StatusBar_->Mode() != sbmPanels) StatusBar_->SetMode(sbmPanels);
}

// ---- Timers.

void TMainForm::StartTimer(int id, int milliseconds, bool singleShot) {
  QTimer* timer = Timers_[size_t(id)];
  timer->setSingleShot(singleShot);
  timer->start(milliseconds);
  ++TimerStarts_[size_t(id)];
}

void TMainForm::StopTimer(int id) {
  if (QTimer* timer = Timers_[size_t(id)]) timer->stop();
}

void TMainForm::SetTicker(std::function<void()> callback) {
  TickerCallback = std::move(callback);
  if (TickerCallback) StartTimer(tmrTicker, 90);
  else StopTimer(tmrTicker);
}

bool TMainForm::TimerActive(int id) const {
  return id > 0 && id < MainFormTimerSlots && Timers_[size_t(id)] && Timers_[size_t(id)]->isActive();
}

int TMainForm::TimerInterval(int id) const { return TimerActive(id) ? Timers_[size_t(id)]->interval() : 0; }

int TMainForm::TimerStarts(int id) const { return id > 0 && id < MainFormTimerSlots ? TimerStarts_[size_t(id)] : 0; }

void TMainForm::UpdateSafeCopyTimer() {
  const int minutes = ProgramOptions(*Commands_).LoadSave.AutoSave;
  if (minutes == SafeCopyInterval_) return;
  StopSafeCopyTimer();
  if (minutes > 0) {
    StartTimer(tmrSafeCopies, minutes * SafeCopyMinute);
    SetState(mfsSafeCopyTimerOn, true);
  }
  SafeCopyInterval_ = minutes;
}

void TMainForm::StopSafeCopyTimer() {
  StopTimer(tmrSafeCopies);
  SetState(mfsSafeCopyTimerOn, false);
}

void TMainForm::TimerFired(int id) {
  if (Gated()) return;
  TCommandManager& commands = *Commands_;
  switch (id) {
    case tmrPagination: PaginationTimer(); break;
    case tmrFontCaches:
      if (FontManager) FontManager->SortSharedFonts();
      if (KerningPairsManager) KerningPairsManager->SortByUsage();
      break;
    case tmrServiceBitmap: ServiceBitmapTimer(); break;
    case tmrRelayout: {
      TDocument* doc = ActiveDocument();
      if (doc && !doc->IsMouseTracking() && commands.IsIdleFor(300) && doc->ReformatingManager())
        doc->ReformatingManager()->Flush();
      break;
    }
    case tmrStatusMessage:
      if (!FormDispatcher_ || !FormDispatcher_->CreatingDocument()) ClearStatusMessage();
      break;
    case tmrObjectRepaint:
      for (TDocumentForm* form : Forms())
        if (commands.IsIdleFor(200)) form->Document().GetObjectManager().RunRepaints();
      if (TDocument* doc = ActiveDocument(); doc && FormDispatcher_) FormDispatcher_->SelectColorPalette(*doc);
      break;
    case tmrTicker:
      if (TickerCallback) TickerCallback();
      break;
    case tmrSafeCopies:
      if (FormDispatcher_) FormDispatcher_->SaveSafeCopies();
      break;
    case tmrIdleUnload:
      // A running spell check needs its drivers.
      if (commands.IsIdleFor(300000) && !commands.SpellCheckRunning) {
        const TMainFormServices::TIdleUnload& unload = MainFormServices().IdleUnload;
        if (unload.SoundWaves) unload.SoundWaves();
        if (unload.SpellCheckDrivers) unload.SpellCheckDrivers();
      }
      break;
    default: break;
  }
}

void TMainForm::PaginationTimer() {
  TDocument* doc = ActiveDocument();
  if (!doc || doc->IsMouseTracking() || doc->HasState(dsPaginationSuspended)) return;
  const int32_t count = doc->GetPageCount();
  if (doc->HasState(dsPaginatedToEnd) && count > 199) return;
  if (!Commands_->IsIdleFor(500)) return;
  SaveStatusBar();
  struct TRestore {
    TMainForm& Form;
    ~TRestore() { Form.RestoreStatusBar(); }
  } restore{*this};
  Paginate(*doc, count, count + 2, count);
}

void TMainForm::ServiceBitmapTimer() {
  if (!ServiceBitmap) return;
  const std::vector<TDocumentForm*> forms = Forms();
  if (forms.empty()) {
    if (ServiceBitmap->Width > 0 || ServiceBitmap->Height > 0) ResizeServiceBitmap(0, 0);
    return;
  }
  // The widest text area of the open documents is what painting needs of the bitmap.
  int32_t need = 0;
  for (TDocumentForm* form : forms)
    if (const TDocumentView* view = form->Document().DocView)
      need = std::max(need, view->TextArea().Right - view->TextArea().Left);
  if (need >= ServiceBitmap->Width && ServiceBitmap->Height < 2) return;
  ResizeServiceBitmap(need, ServiceBitmap->Height / 2);
}

// ---- Start-up, tray, full screen.

void TMainForm::PostStartupDone() {
  QMetaObject::invokeMethod(this, [this] { StartupDone(); }, Qt::QueuedConnection);
}

void TMainForm::StartupDone() {
  SetState(mfsStarting, false);
  MarkTipsForAFreshStart();
  // The documents opened while starting waited for their windows' final size.
  const std::vector<TDocumentForm*> forms = Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) (*it)->View().ScrollToTextStart();
  InvalidateUI();
}

void TMainForm::MarkTipsForAFreshStart() {
  const std::vector<TDocumentForm*> forms = Forms();
  const bool onlyBlank = forms.size() == 1 && forms[0]->Document().HasState(dsNewDocument) &&
                         !forms[0]->Document().IsModified();
  if (ProgramOptions(*Commands_).Internal.AdviseAtStartUp && (forms.empty() || onlyBlank))
    SetState(mfsShowTipsPending, true);
}

void TMainForm::SetTrayIcon(std::unique_ptr<ITrayIcon> tray) {
  if (Tray_) Tray_->Hide();
  Tray_ = std::move(tray);
  if (!Tray_) return;
  Tray_->DoubleClicked = [this] { RestoreFromTray(); };
  Tray_->ContextRequested = [this](QPoint at) {
    raise();
    PopupMenus({"SYSTRAYMENU"}, at);
  };
}

bool TMainForm::TrayUsable() { return Tray_ && Tray_->IsAvailable(); }

void TMainForm::MinimizeToTray() {
  if (HasState(mfsInTray)) return;
  UpdateUI();
  // Hidden with no icon to bring it back would lose the program: without a tray it minimises.
  if (!TrayUsable()) {
    showMinimized();
    return;
  }
  hide();
  // Nothing of the program stays on screen while it sits in the tray.
  CloseFindReplaceForm();
  CloseInsertSymbolForm();
  Tray_->Show(ApplicationTitle(Run_.SessionName));
  SetState(mfsInTray, true);
}

void TMainForm::RestoreFromTray() {
  if (!HasState(mfsInTray)) return;
  FireProgramEvent(evFromSysTray);
  RemoveTrayIcon();
  show();
  raise();
  activateWindow();
  SetState(mfsInTray, false);
  InvalidateUI();
}

void TMainForm::RemoveTrayIcon() {
  if (HasState(mfsInTray) && Tray_) Tray_->Hide();
}

void TMainForm::SetFullScreen(bool on) {
  if (on == FullScreen_) return;
  FullScreen_ = on;
  // The frame goes; the menu bar stays, so that the menus are still at hand.
  if (on) {
    StateBeforeFullScreen_ = windowState();
    showFullScreen();
  } else {
    setWindowState(StateBeforeFullScreen_);
    if (!(StateBeforeFullScreen_ & (Qt::WindowMaximized | Qt::WindowMinimized))) showNormal();
  }
  // Laid out again for the window's new size.
  if (Toolbars_) Toolbars_->BuildToolbars();
}

namespace {
// The dynamic property on a document window that Minimize All marks it with: the window state it
// had, so that Undo Minimize All can give it back.
constexpr const char* MinimizedByAllProperty = "qmMinimizedByAll";
constexpr int32_t EventToTray = 4420;
}  // namespace

void TMainForm::SetHideAll(bool on) {
  if (on == HideAll_) return;
  HideAll_ = on;
  if (Toolbars_) Toolbars_->BuildToolbars();
  UpdateUI();
  for (TDocumentForm* form : Forms()) {
    if (!form->IsLive()) continue;
    TDocument& doc = form->Document();
    // The text area changes size under the caret: the view must not scroll after it meanwhile.
    const bool tracking = doc.HasState(dsCaretTracking);
    doc.SetState(dsCaretTracking, false);
    form->ArrangeControls();
    form->CalcTextArea();
    form->View().ApplyZoom(doc.GetZoomPercent());
    doc.SetState(dsCaretTracking, tracking);
    form->RecreateCaret();
  }
}

void TMainForm::MinimizeAll() {
  for (TDocumentForm* form : Forms()) {
    if (form->isMinimized()) continue;
    form->setProperty(MinimizedByAllProperty, int(form->windowState()));
    form->showMinimized();
  }
  InvalidateUI();
}

void TMainForm::UndoMinimizeAll() {
  for (TDocumentForm* form : Forms()) {
    const QVariant mark = form->property(MinimizedByAllProperty);
    if (!mark.isValid()) continue;
    form->setProperty(MinimizedByAllProperty, QVariant());
    const Qt::WindowStates state(QFlag(mark.toInt()));
    if (form->windowState() == state) continue;
    if (state & Qt::WindowMaximized) form->showMaximized();
    else form->showNormal();
  }
  InvalidateUI();
}

bool TMainForm::SomeWindowMinimizedByAll() const {
  for (TDocumentForm* form : Forms())
    if (form->property(MinimizedByAllProperty).isValid()) return true;
  return false;
}

void TMainForm::ShowClippyBank() {
  if (!ClipboardManager || Terminating_) return;
  TPiggyBank& bank = ClipboardManager->GetClippyBank();
  if (!ClippyBankForm_) {
    auto* form = new TDocumentForm(bank.Document(), *EditorHost_);
    form->PlaceIn(*Area_, Windows_->Placement());
    form->setWindowTitle(QString::fromStdString(codepage::ToUtf8(LoadMsg(msgZevaraVido), codepage::CP_WINDOWS_1252)));
    ClippyBankForm_ = form;
    // A reset gives the Zevara Vido a new document: the window over the old one goes at once,
    // before the document it shows is freed.
    bank.DocumentGoing = [this](TDocument& doc) {
      if (ClippyBankForm_ && &ClippyBankForm_->Document() == &doc) delete ClippyBankForm_.data();
    };
  }
  if (ClippyBankForm_->isMinimized()) ClippyBankForm_->showNormal();
  ClippyBankForm_->show();
  Area_->setActiveSubWindow(ClippyBankForm_);
  InvalidateUI();
}

void TMainForm::HideClippyBank() {
  if (!ClippyBankForm_) return;
  const bool wasActive = Area_->activeSubWindow() == ClippyBankForm_;
  const bool wasMaximized = ClippyBankForm_->isMaximized();
  ClippyBankForm_->hide();
  // The commands go back to the document the user had before, the window last active.
  if (wasActive) {
    QMdiSubWindow* before = nullptr;
    for (QMdiSubWindow* w : Area_->subWindowList(QMdiArea::ActivationHistoryOrder))
      if (w != ClippyBankForm_ && w->isVisible()) before = w;
    if (before) Area_->setActiveSubWindow(before);
  }
  // As after closing a maximised window, the one now in front stays in that mode.
  if (wasMaximized && Windows_) Windows_->MaximizeFrontWindowBut(ClippyBankForm_);
  InvalidateUI();
}

bool TMainForm::ClippyBankVisible() const { return ClippyBankForm_ && ClippyBankForm_->isVisible(); }

bool TMainForm::IsClippyBankDocument(const TDocument& doc) const {
  return ClippyBankForm_ && &ClippyBankForm_->Document() == &doc;
}

bool TMainForm::HandleOwnRequest(TDialogRequest& request) {
  const TDialogKind& k = request.Kind;
  if (std::holds_alternative<dlg::TFullScreen>(k)) {
    SetFullScreen(!FullScreen_);
  } else if (std::holds_alternative<dlg::THideAll>(k)) {
    SetHideAll(!HideAll_);
  } else if (std::holds_alternative<dlg::TMinimizeAll>(k)) {
    MinimizeAll();
  } else if (std::holds_alternative<dlg::TUndoMinimizeAll>(k)) {
    UndoMinimizeAll();
  } else if (std::holds_alternative<dlg::TMinimizeToTray>(k)) {
    // With another instance already in the tray a second icon would only confuse: minimise.
    if (IsAnotherTrayInstanceRunning()) {
      showMinimized();
    } else {
      MinimizeToTray();
      FireProgramEvent(EventToTray);
    }
  } else if (std::holds_alternative<dlg::TRestoreFromTray>(k)) {
    RestoreFromTray();
  } else if (std::holds_alternative<dlg::TSendByMail>(k) || std::holds_alternative<dlg::TSendAllByMail>(k) ||
             std::holds_alternative<dlg::TSendZipped>(k)) {
    SendByMail(request);
  } else if (std::holds_alternative<dlg::TClippyBankShowHide>(k)) {
    // The Zevara Vido's window is the main window's to show.
    if (ClippyBankVisible()) HideClippyBank();
    else ShowClippyBank();
  } else {
    return false;
  }
  return true;
}

void TMainForm::SendByMail(const TDialogRequest& request) {
  const TDialogKind& k = request.Kind;
  const int index = request.Document ? Dispatcher_->IndexOfDocument(request.Document) : -1;
  std::vector<int> all;
  for (int i = 0; i < Dispatcher_->GetDocumentCount(); ++i) all.push_back(i);
  bool sent = false;
  if (std::holds_alternative<dlg::TSendAllByMail>(k)) sent = Dispatcher_->SendAllByMail();
  else if (std::holds_alternative<dlg::TSendByMail>(k)) sent = index >= 0 && Dispatcher_->SendByMail({index});
  else if (request.Command == cmd::EmailAllZipped) sent = Dispatcher_->SendZippedByMail(all);
  else sent = index >= 0 && Dispatcher_->SendZippedByMail({index});
  // Without a mail program nothing else would show that nothing happened.
  if (!sent) ShowMsgBox(msgErrorLaunchingMailClient, {}, TMsgKind::Error, TMsgButtons::Ok);
}

bool RunMainWindowRequest(TDialogRequest& request) {
  return g_commandsForm && g_commandsForm->HandleOwnRequest(request);
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) InvalidateUI();
}

namespace {
// A browser's link drop: the address and its title as UTF-16 lines.
constexpr const char* MozUrlMime = "text/x-moz-url";
}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(MozUrlMime)) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  if (DropData(*event->mimeData())) event->acceptProposedAction();
}

bool TMainForm::DropData(const QMimeData& data) {
  QList<QUrl> urls = data.urls();
  if (urls.isEmpty() && data.hasFormat(MozUrlMime)) {
    const QByteArray raw = data.data(MozUrlMime);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    urls.append(QUrl(text.section(QLatin1Char('\n'), 0, 0).trimmed()));
  }
  std::vector<std::string> files, addresses;
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    else if (url.isValid() && !url.isEmpty()) addresses.push_back(url.toString(QUrl::FullyEncoded).toStdString());
  }
  if (files.empty() && addresses.empty()) return false;
  // A web address goes to the desktop's opener, and only the kinds it may open.
  for (const std::string& address : addresses)
    if (const int failure = OpenWebOrMailAddress(address))
      ShowMsgBox(failure, {address}, TMsgKind::Error, TMsgButtons::Ok);
  if (!files.empty() && FormDispatcher_) FormDispatcher_->DropFiles(files);
  return true;
}

void TMainForm::UpdateDocumentCaptions() {
  for (TDocumentForm* form : Forms()) {
    form->setWindowTitle(QString::fromStdString(DocumentCaption(form->Document())));
  }
  InvalidateUI();
}

// ---- Closing.

void TMainForm::TakeDocumentsToReload() {
  TDispatcherSettings& s = Dispatcher_->Settings();
  s.DocsToReload.clear();
  s.ReloadToActivate.clear();
  // The holder reads the list only when reloading is on.
  if (!OptionsHolder || !OptionsHolder->Options.LoadSave.ReloadDocs) return;
  const std::string& list = OptionsHolder->DocsToReload;
  for (size_t pos = 0; pos < list.size();) {
    size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    if (end > pos) s.DocsToReload.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  s.ReloadToActivate = OptionsHolder->ReloadDocToActivate;
}

void TMainForm::RememberDocumentsToReload() {
  if (!OptionsHolder) return;
  // The end of the session closed the documents after it stored them; the exit that follows
  // keeps that list rather than the empty one left.
  if (SessionEnded_ && Dispatcher_->GetDocumentCount() == 0) return;
  OptionsHolder->OpenDocumentFiles = Dispatcher_->DocumentsToRemember();
  OptionsHolder->ActiveDocumentFile = Dispatcher_->ActiveDocumentToRemember();
}

void TMainForm::RememberNewDocumentView() {
  if (TDocument* doc = ActiveDocument())
    if (TDocumentForm* form = Windows_->FormOf(*doc)) Windows_->RememberNewDocumentView(*form);
}

bool TMainForm::QueryEndSession() {
  SetState(mfsEndingSession, true);
  if (!FormCloseQuery()) return false;
  if (SessionEndSave_) {
    SessionEndSave_();
  } else {
    RememberDocumentsToReload();
    RememberNewDocumentView();
    if (OptionsHolder) OptionsHolder->SaveSettings(SettingsSwitchesFromCommandLine(Run_.CommandLine));
  }
  // Through the dispatcher, which must not keep a document whose window is gone: the program runs
  // on when another program stops the logout.
  const std::vector<TDocumentForm*> forms = Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    TDocument& doc = (*it)->Document();
    if (Dispatcher_->IndexOfDocument(&doc) >= 0)
      Dispatcher_->CloseDocument(doc, true);
    else
      Windows_->CloseForm(doc);
  }
  SessionEnded_ = true;
  return true;
}

bool TMainForm::FormCloseQuery() {
  SetState(mfsClosing, true);
  // The clipboard's questions before the program closes (its contents, the Zevara Vido).
  const auto& clipboardQuery = MainFormServices().ClipboardQueryExit;
  bool canClose = clipboardQuery ? clipboardQuery() : !ClipboardManager || ClipboardManager->QueryExit();
  const TOptions& options = ProgramOptions(*Commands_);
  if (canClose && Run_.Mode < smPrintFiles && options.General.MoveToSysTray &&
      !(States_ & (mfsEndingSession | mfsInTray | mfsClosingAllDocs)) && !IsAnotherTrayInstanceRunning() &&
      TrayUsable()) {
    MinimizeToTray();
    FireProgramEvent(evExit);
    canClose = false;
  }
  if (canClose) {
    const TInternalOptions& internal = options.Internal;
    const TDateTimeValue now = Commands_->Clock().Now();
    if (internal.ChkForUpdts && DateToDayNumber(now.Year, now.Month, now.Day) - internal.LastChkForUpd > 29 &&
        MainFormServices().RunUpdateCheck)
      MainFormServices().RunUpdateCheck();
    if (FullScreen_) {
      if (HasState(mfsInTray)) RestoreFromTray();
      SetFullScreen(false);
    }
    // Every modified document is asked in turn; the first that refuses keeps the program open.
    canClose = QueryCloseAll();
  }
  SetState(mfsClosing, false);
  SetState(mfsEndingSession, false);
  return canClose;
}

// ---- Exceptions.

std::string EmergencySaveName(const std::string& fileName, const std::string& documentsFolder,
                              const std::function<bool(const std::string&)>& exists,
                              const std::function<bool(const std::string&)>& folderWritable) {
  namespace fs = std::filesystem;
  const fs::path path(fileName);
  std::string stem = path.stem().string();
  if (stem.empty()) stem = "Document";
  const std::string ext = path.has_stem() ? path.extension().string() : std::string();
  const std::string base = FormatMsg(msgEmergencySaving, {stem});
  std::vector<std::string> folders;
  if (path.has_parent_path() && path.is_absolute()) folders.push_back(path.parent_path().string());
  if (!documentsFolder.empty()) folders.push_back(documentsFolder);
  for (const std::string& folder : folders) {
    if (!folderWritable(folder)) continue;
    for (int n = 1; n < 1000; ++n) {
      const std::string name = n == 1 ? base + ext : base + " (" + std::to_string(n) + ")" + ext;
      const std::string candidate = (fs::path(folder) / name).string();
      if (!exists(candidate)) return candidate;
    }
  }
  return {};
}

void TMainForm::AppException(std::exception_ptr e) {
  const std::string message = ExceptionMessage(e);
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
    // A cancel is no failure: an operation it ended leaves nothing to save.
    if (!EmergencyClose_ && FormDispatcher_) FormDispatcher_->ResetSensitiveDepth();
    return;
  } catch (...) {
  }
  if (EmergencyClose_ || !FormDispatcher_ || !FormDispatcher_->InSensitiveOperation()) {
    ShowMsgBoxLines(msgException, {message}, TMsgKind::Error, TMsgButtons::Ok);
    return;
  }
  EmergencyClose_ = true;
  TDocument* doc = FormDispatcher_->SensitiveDocument();
  const Qt::WindowStates state = windowState();
  showMinimized();
  const std::string name = doc ? doc->FileName : std::string();
  ShowMsgBoxLines(msgException3780, {message, name}, TMsgKind::Error, TMsgButtons::Ok);
  if (doc && doc->IsModified() && !doc->HasState(dsClippyBank) &&
      ShowMsgBox(msgDocumentCouldNotBeKept, {}, TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes) {
    // Never over an existing file: the document's own file may be what went wrong.
    auto exists = [](const std::string& f) {
      std::error_code ec;
      return std::filesystem::exists(f, ec);
    };
    auto writable = [](const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; };
    const std::string target = EmergencySaveName(name, sysfiles::DocumentsFolder(), exists, writable);
    try {
      if (!target.empty()) FormDispatcher_->SaveDocumentAs(*doc, target);
    } catch (...) {
    }
  }
  if (doc) {
    try {
      // The Zevara Vido's document is not closed but made anew, its window going with the old one.
      if (doc->HasState(dsClippyBank) && ClipboardManager && ClipboardManager->HasClippyBank() &&
          &ClipboardManager->GetClippyBank().Document() == doc)
        ClipboardManager->GetClippyBank().Reset();
      else if (!FormDispatcher_->CloseDocumentNow(*doc))
        Windows_->CloseForm(*doc);
    } catch (...) {
    }
  }
  FormDispatcher_->ResetSensitiveDepth();
  EmergencyClose_ = false;
  StatusBar_->ResetSaveDepth();
  setWindowState(state);
  InvalidateUI();
}

void TMainForm::ApplyPlacement(const TMainWindowPlacement& placement) {
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  setGeometry(placement.x, placement.y, std::max(placement.cx, MinimumWidth), std::max(placement.cy, MinimumHeight));
  if (placement.State == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

TMainWindowPlacement TMainForm::PlacementToSave() const {
  TMainWindowPlacement p;
  p.State = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  p.x = normal.x();
  p.y = normal.y();
  p.cx = normal.width();
  p.cy = normal.height();
  return p;
}

TMainFormServices& MainFormServices() {
  static TMainFormServices services;
  return services;
}
