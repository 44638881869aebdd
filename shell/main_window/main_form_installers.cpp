// The services records and hooks the main window fills for the layers below it.
#include "shell/main_window/main_form.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/dialog_buttons.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/help.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/service_bitmap.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/selection.h"
#include "document/style_steps.h"
#include "document/view.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/rtf_writer.h"
#include "formats/zip_file.h"
#include "editor/clipboard_manager.h"
#include "editor/qt/char_map_widget.h"
#include "editor/qt/document_form.h"
#include "editor/qt/ruler_widget.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/menu_binding.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/document_windows.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form_menus.h"
#include "shell/main_window/status_bar.h"
#include "shell/toolbars/toolbar_manager.h"

// Inserting a file that is open takes the window's text, not the stale file; inserted files and
// pictures join the lists their menus offer.
void TMainForm::InstallInsertHooks() {
  // Typed characters take the place of the next one while the window is in overwrite mode.
  Installed_.Add(EditEnvironment().OverwriteMode, [this] { return OverwriteMode; });
  TInsertServices& insert = InsertServices();
  Installed_.Add(insert.FindOpenDocument,
                 [this](const std::string& fileName) { return Dispatcher_->FindDocument(fileName, true); });
  Installed_.Add(insert.AddRecentPicture, [](const std::string& fileName) {
    if (OptionsHolder) OptionsHolder->InsertPictureFiles.AddRecent(fileName, OptionsHolder->Options.General.DocsToKeep);
  });
  Installed_.Add(insert.AddRecentFile, [](const std::string& fileName) {
    if (OptionsHolder) OptionsHolder->InsertDocFiles.AddRecent(fileName, OptionsHolder->Options.General.DocsToKeep);
  });
}

// A long pagination (printing, statistics, a jump far ahead) counts its pages in the status bar,
// which those who paginate keep and give back afterwards.
void TMainForm::InstallPaginationHooks() {
  Installed_.Add(PaginationHooks().ShowProgress, [this](TDocument&, int32_t pageCount) {
    StatusBar_->SetSimpleText(FormatMsg(msgCreatingPages, {pageCount}));
    // Repainted at once: the pages are made without the event loop.
    StatusBar_->SetMode(sbmMessage);
  });
  Installed_.Add(PaintEnvironment().KeepStatusBar, [this](bool save) {
    if (save) SaveStatusBar();
    else RestoreStatusBar();
  });
}

void TMainForm::InstallStatisticsHooks() {
  Installed_.Add(SelectionEnvironment().FileSize, [](const TDocument& doc) -> int32_t {
    if (doc.FileName.empty() || doc.HasState(dsNewDocument)) return 0;
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::filesystem::path(doc.FileName), ec);
    return ec ? 0 : int32_t(std::min<uintmax_t>(size, uintmax_t(INT32_MAX)));
  });
}

void TMainForm::InstallSaveServices() {
  TDocSaveServices& save = DocSaveServices();
  Installed_.Add(save.SaveDialog, [this](TSaveDialogRequest& r) {
    dlg::TExSave dialog;
    dialog.TitleMessage = r.TitleMessage;
    dialog.FileName = r.Folder.empty() ? r.FileName : r.Folder + (r.Folder.back() == '/' ? "" : "/") + r.FileName;
    dialog.FilterIndex = r.FilterIndex;
    TDialogRequest d{cmd::SaveDocAs, std::move(dialog)};
    const dlg::TExSave& chosen = d.As<dlg::TExSave>();
    if (!ExecuteDialogRequest(d) || chosen.Files.empty()) return false;
    r.FileName = chosen.Files.front();
    r.FilterIndex = chosen.FilterIndex;
    return true;
  });
  Installed_.Add(save.IsNameOfOtherDocument, [this](const TDocument& doc, const std::string& name) {
    const TDocument* open = Dispatcher_->FindDocument(name, true);
    return open && open != &doc;
  });
  Installed_.Add(save.NameChanged, [this](TDocument&) {
    // The bar's buttons carry the old name until they are made again.
    RequestDocBarRebuild();
    Windows_->DocumentsChanged();
  });
  Installed_.Add(save.FireEvent, [](int32_t event) {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  });
  Installed_.Add(save.TemplatesFolder, [this] { return Dispatcher_->GetTemplatesFolder(); });
  // Only open documents: a headless one (a template read for its styles, a print copy) has no
  // place among the recent documents.
  Installed_.Add(WriterEnvironment().AfterSave, [this](TDocument& doc, bool) {
    if (Dispatcher_->IndexOfDocument(&doc) < 0) return;
    Dispatcher_->AddRecentDocument(doc.FileName);
    InvalidateUI();
  });
  Installed_.Add(DocumentEnvironment().IsNameTaken,
                 [this](const std::string& name) { return Dispatcher_->IsDocumentOpen(name); });
  // New documents are numbered on from the options' counter, in a full path, so that the name
  // check above finds an open document of the same name.
  Installed_.Add(DocumentEnvironment().GetDocumentCounter,
                 [] { return OptionsHolder ? OptionsHolder->Options.NewDoc.NewDoc_Index : 1; });
  Installed_.Add(DocumentEnvironment().SetDocumentCounter, [](int32_t counter) {
    if (OptionsHolder) OptionsHolder->Options.NewDoc.NewDoc_Index = counter;
  });
  Installed_.Add(DocumentEnvironment().DocumentsFolder, [] {
    const TLoadSaveOptions* ls = OptionsHolder ? &OptionsHolder->Options.LoadSave : nullptr;
    return ls && ls->UseDocFolder ? ls->DocFolder : std::string();
  });
  Installed_.Add(DocumentEnvironment().CurrentFolder, [] { return GetCurrentDirUpper(); });
  // The open documents' updates are the dispatcher's sensitive operations, on which an exception
  // offers the emergency save; headless documents (templates, print copies) are not offered.
  Installed_.Add(DocumentEnvironment().ChangeSensitiveCount, [this](TDocument& doc, int delta) {
    if (Dispatcher_->IndexOfDocument(&doc) < 0) return;
    if (delta > 0) Dispatcher_->BeginSensitiveOperation(&doc);
    else Dispatcher_->EndSensitiveOperation();
  });
  Installed_.Add(DocumentEnvironment().ProgramStarting, [this] { return HasState(mfsStarting); });
  Installed_.Add(DocumentEnvironment().TemplatesFolder, [this] { return Dispatcher_->GetTemplatesFolder(); });
  // The active document's "Modified" panel changes with the flag, not only at the next refresh; a
  // message in the bar keeps its place.
  Installed_.Add(DocumentEnvironment().ShowModified, [this](const TDocument& doc, bool modified) {
    if (&doc != ActiveDocument() || StatusBar_->Mode() == sbmMessage) return;
    StatusBar_->SetPanelText(2, modified ? LoadMsg(msgModified) : std::string());
  });
}

namespace {
// The desktop's colour changes reach the application object as an event of its own, and so
// does the program's activation, when the fonts installed meanwhile are looked for: fontconfig
// tells no one of a font installed or removed.
class TSystemChangeFilter : public QObject {
 public:
  TSystemChangeFilter(std::function<void()> paletteChanged, std::function<void()> activated)
      : PaletteChanged_(std::move(paletteChanged)), Activated_(std::move(activated)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance()) {
      if (event->type() == QEvent::ApplicationPaletteChange) PaletteChanged_();
      if (event->type() == QEvent::ApplicationActivate) Activated_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> PaletteChanged_;
  std::function<void()> Activated_;
};
}  // namespace

// The stand-ins of the system's colour-change and font-change messages: the toolkit's
// application palette change, its font database change and a look at the installed fonts
// whenever the program is activated.
void TMainForm::InstallSystemChangeHooks() {
  Installed_.Add(ColorManagerServices().PaletteChanged, [this] { RepaintAllDocumentWindows(); });
  Installed_.Add(FontManagerServices().AfterRefresh, [this] { RelayoutAllDocuments(); });
  SystemChangeFilter_ = std::make_unique<TSystemChangeFilter>([this] { SystemColorsChanged(); },
                                                              [this] { LookForInstalledFonts(); });
  qApp->installEventFilter(SystemChangeFilter_.get());
  connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] { SystemFontsChanged(); });
}

void TMainForm::SystemColorsChanged() {
  if (Terminating_ || !ColorManager) return;
  ColorManager->UpdatePalette();
  if (ServiceBitmap) ResizeServiceBitmap(ServiceBitmap->Width, ServiceBitmap->Height);
}

void TMainForm::LookForInstalledFonts() {
  if (Terminating_ || !FontManager) return;
  if (FontManager->InstalledFontsChanged()) SystemFontsChanged();
}

void TMainForm::SystemFontsChanged() {
  if (Terminating_ || !FontManager) return;
  FontManager->RefreshFonts();
  if (Toolbars_) {
    Toolbars_->BuildToolbars();
    Toolbars_->UpdateToolbars();
  }
  if (TInsertSymbolForm* symbols = InsertSymbolForm())
    if (TCharMapWidget* map = symbols->CharMapControl()) map->RecreateFonts();
}

namespace {
std::vector<TDocumentForm*> AllDocumentForms(const std::vector<TDocumentForm*>& forms, TDocumentForm* clippyBank) {
  std::vector<TDocumentForm*> all = forms;
  if (clippyBank) all.push_back(clippyBank);
  return all;
}
}  // namespace

void TMainForm::RepaintAllDocumentWindows() {
  for (TDocumentForm* form : AllDocumentForms(Forms(), ClippyBankForm_.data())) {
    if (!form->IsLive()) continue;
    form->ArrangeControls();
    form->View().RepaintView();
    if (TStraightEdge* ruler = form->StraightEdge()) ruler->update();
    form->TextView().update();
  }
}

void TMainForm::RelayoutAllDocuments() {
  for (TDocumentForm* form : AllDocumentForms(Forms(), ClippyBankForm_.data())) {
    if (!form->IsLive()) continue;
    TDocument& doc = form->Document();
    TDocumentView& view = form->View();
    // The fonts the lines were measured in may be gone: every line is made again.
    form->Input().CancelMode();
    InvalidateParagraphLayouts(doc);
    FreePages(doc);
    doc.SetState(dsPaginationSuspended, false);
    SaveStatusBar();
    view.LocatePosition(doc.Caret, false);
    view.UpdateCaretShape();
    view.UpdateCaretCoordinates();
    RestoreStatusBar();
    view.RepaintView();
    form->RecreateCaret();
  }
}

// The services the engine and the dialogs ask of the window around them: the boxes' view of the
// window, the dialogs' help, the status bar kept while painting paginates, the pointer's shape
// looked at again after the document changed under it, and the style box told that its list
// changed.
void TMainForm::InstallWindowHooks() {
  TMessageBoxServices& boxes = MessageBoxServices();
  Installed_.Add(boxes.IsMainWindowVisible, [this] { return isVisible(); });
  // Whatever brought the window up for the box, it goes back behind its tray icon; a window the
  // user took out of the tray meanwhile stays.
  Installed_.Add(boxes.HideMainWindow, [this] {
    if (HasState(mfsInTray)) hide();
  });
  Installed_.Add(BaseFormsServices().ShowHelpTopic, [](int32_t context) { GetHelpManager().ShowTopic(context); });
  Installed_.Add(SelectionEnvironment().ResendMouseMove, [this] {
    SetState(mfsMouseMoveResend, true);
    if (IdleTimer_ && !Terminating_ && !IdleTimer_->isActive()) IdleTimer_->start();
  });
  TStyleServices& styles = StyleServices();
  Installed_.Add(styles.ToolbarsStale, [this](TDocument&) {
    SetState(mfsToolbarsStale, true);
    if (IdleTimer_ && !Terminating_ && !IdleTimer_->isActive()) IdleTimer_->start();
  });
  Installed_.Add(styles.ShowInformation, [](const std::string& text) { ShowInformation(text); });
  Installed_.Add(MainFormServices().UpdateMenus, [](TMainForm& form) {
    if (TBoundMenu* menu = MainMenuBinding(form)) menu->Update();
  });
  // A text or Write file takes its format's template, unless it is one of the templates; loading
  // a file and zipping one for the mail show their progress in the status bar.
  TDocLoadServices& load = DocLoadServices();
  Installed_.Add(load.TemplatesFolder, [this] { return Dispatcher_->GetTemplatesFolder(); });
  Installed_.Add(load.LoadTemplate, [this](int format) -> std::shared_ptr<TDocument> {
    const TDefaultDocTemplates& t = Commands_->Options().General.DefDocTemplates;
    return Dispatcher_->LoadTemplate(TCodingManager::GetTemplateName(format, {t.Template0, t.Template1, t.Template2}));
  });
  auto progressStart = [this](const std::string& text, int64_t range) {
    BeginProgress(int(std::clamp<int64_t>(range, 0, INT32_MAX)), text);
  };
  auto progressStep = [this](int64_t position) { StepProgress(int(std::clamp<int64_t>(position, 0, INT32_MAX))); };
  auto progressEnd = [this] { EndProgress(true); };
  Installed_.Add(load.ProgressStart, progressStart);
  Installed_.Add(load.ProgressStep, progressStep);
  Installed_.Add(load.ProgressEnd, progressEnd);
  TZipServices& zip = ZipServices();
  Installed_.Add(zip.ProgressStart, progressStart);
  Installed_.Add(zip.ProgressStep, progressStep);
  Installed_.Add(zip.ProgressEnd, progressEnd);
  // Saving, copies and safe copies too, over the paragraphs they write.
  TWriterEnvironment& writer = WriterEnvironment();
  Installed_.Add(writer.ProgressStart, progressStart);
  Installed_.Add(writer.ProgressStep, progressStep);
  Installed_.Add(writer.ProgressEnd, [this](bool completed) { EndProgress(completed); });
  if (TProgramCommandContext* context = MainCommandContext(*this)) {
    TCommandContextHooks& hooks = context->Hooks;
    hooks.ExaminingDrop = [] { return ClipboardManager && ClipboardManager->ExaminingDrop(); };
    // Whether the document has one of the nine numbered items of the Window menu.
    hooks.DocumentInWindowList = [this](TDocument* doc) {
      const int index = Dispatcher_->IndexOfDocument(doc);
      return index >= 0 && index < 9;
    };
    hooks.ClipartFolderExists = [] { return CanEnterFolder(GetClipartDir()); };
    hooks.CodePageTableLoaded = [] { return CodingManager && CodingManager->CodingFileLoaded(); };
  }
}

// The pointer is over a document window that did not see it move: the window hears where it is,
// so that the pointer takes the shape of what now lies under it.
void TMainForm::ResendMouseMove() {
  SetState(mfsMouseMoveResend, false);
  TDocument* doc = ActiveDocument();
  if (doc && doc->IsMouseTracking()) return;
  const QPoint global = QCursor::pos();
  QWidget* under = QApplication::widgetAt(global);
  if (!under) return;
  TDocumentForm* form = nullptr;
  for (TDocumentForm* f : Forms()) {
    QWidget* area = f->TextView().viewport();
    if (f->IsLive() && (under == area || area->isAncestorOf(under))) form = f;
  }
  if (!form) return;
  if (!Commands_->IsIdleFor(50)) {
    SetState(mfsMouseMoveResend, true);
    QTimer::singleShot(50, this, [this] { AppIdle(); });
    return;
  }
  QWidget* target = form->TextView().viewport();
  const QPointF local = target->mapFromGlobal(QPointF(global));
  QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, QApplication::mouseButtons(),
                   QApplication::keyboardModifiers());
  QCoreApplication::sendEvent(target, &move);
}
