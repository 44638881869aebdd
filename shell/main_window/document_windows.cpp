#include "shell/main_window/document_windows.h"

#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include "foundation/file_utils.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "shell/commands/command_manager.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/window_arrangement.h"

TDocumentWindows::TDocumentWindows(TMainForm& main, QMdiArea& area, IEditorHost& editorHost)
    : Main_(main), Area_(area), EditorHost_(editorHost) {}

TDocumentWindows::~TDocumentWindows() {
  for (TDocumentForm* form : Forms_) delete form;
  Forms_.clear();
}

TDocumentForm* TDocumentWindows::FormOf(const TDocument& doc) const {
  for (TDocumentForm* form : Forms_)
    if (&form->Document() == &doc) return form;
  return nullptr;
}

void TDocumentWindows::CloseForm(TDocument& doc) {
  for (auto it = Forms_.begin(); it != Forms_.end(); ++it) {
    TDocumentForm* form = *it;
    if (&form->Document() != &doc) continue;
    Forms_.erase(it);
    // Not now: the window's close event is still running.
    form->hide();
    form->deleteLater();
    return;
  }
}

void TDocumentWindows::ArrangeWindows(int kind) {
  // Minimised windows stay where they are; maximised ones are restored to take their place.
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : Area_.subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
  if (windows.empty()) return;
  const QSize room = Area_.viewport()->size();
  const TPoint workArea{room.width(), room.height()};
  const QStyle* style = Main_.style();
  const int32_t step = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, windows.front()) +
                       style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
  const TArrangeKind how = kind == 0 ? TArrangeKind::Cascade
                           : kind == 1 ? TArrangeKind::TileHorizontally
                                       : TArrangeKind::TileVertically;
  const std::vector<TRect> rects = ArrangeWindowRects(how, int(windows.size()), workArea, step);
  QMdiSubWindow* active = Area_.activeSubWindow();
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i]->isMaximized()) windows[i]->showNormal();
    const TRect& r = rects[i];
    windows[i]->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    // The cascade brings each to the front in turn, so that every caption shows.
    if (how == TArrangeKind::Cascade) windows[i]->raise();
  }
  if (how == TArrangeKind::Cascade) Placement_.LastChildPosition = LastCascadePosition(int(windows.size()), workArea, step);
  if (active) Area_.setActiveSubWindow(active);
}

void TDocumentWindows::MaximizeFrontWindowBut(QMdiSubWindow* leaving) {
  QMdiSubWindow* next = Area_.activeSubWindow();
  if (!next || next == leaving) {
    next = nullptr;
    for (QMdiSubWindow* w : Area_.subWindowList(QMdiArea::StackingOrder))
      if (w != leaving && w->isVisible() && !w->isMinimized()) next = w;
  }
  if (!next) return;
  Area_.setActiveSubWindow(next);
  if (!next->isMaximized()) next->showMaximized();
}

void TDocumentWindows::ShowDocumentWindow(std::unique_ptr<TDocument> doc, const TDocOpeningOptions& where) {
  auto* form = new TDocumentForm(std::move(doc), EditorHost_);
  const bool first = Forms_.empty();
  Forms_.push_back(form);
  // The document bar the new window brings takes its room before the window is sized.
  Main_.RefreshDocumentBar(&form->Document());
  form->PlaceIn(Area_, Placement_);
  TDocumentView& view = form->View();
  view.SetCaret(where.CaretParagraph, where.CaretChar, 0, TCaretMoveFlags::ClearSelection);
  view.ScrollTo({where.ScrollLeft, where.ScrollTop});
  // The first window starts maximised and with special symbols when the last one closed did;
  // later ones follow the active window (the area does so only once it is on screen, and
  // documents reopened at start-up come before that).
  QMdiSubWindow* active = Area_.activeSubWindow();
  if (!active && !first) {
    const QList<QMdiSubWindow*> stack = Area_.subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow* w : stack)
      if (w != form) active = w;
  }
  TNewDocParams& newDoc = Main_.Commands().Options().NewDoc;
  const bool maximize = first ? newDoc.Maximize : active && active->isMaximized();
  if (first) {
    form->Document().SetState(dsShowSpecialSymbols, newDoc.SpecSymbols);
  } else if (TDocumentForm* shown = FormOfWindow(active)) {
    // The active window's normal view, also while it is in print preview; the options remember it.
    newDoc.SpecSymbols = shown->Document().NormalViewShowsSpecialSymbols();
    form->Document().SetState(dsShowSpecialSymbols, newDoc.SpecSymbols);
  }
  if (maximize) form->showMaximized();
  else form->show();
  Area_.setActiveSubWindow(form);
  // Shown, the window has its size; a file saved without a place of its own opens at its text.
  view.ScrollToTextStart();
}

void TDocumentWindows::RememberNewDocumentView(TDocumentForm& form) {
  TNewDocParams& next = Main_.Commands().Options().NewDoc;
  next.Maximize = form.isMaximized();
  next.SpecSymbols = form.Document().NormalViewShowsSpecialSymbols();
}

void TDocumentWindows::ActivateDocumentWindow(TDocument& doc) { Main_.ShowDocument(doc); }

TDocumentForm* TDocumentWindows::FormOfWindow(const QMdiSubWindow* window) const {
  for (TDocumentForm* f : Forms_)
    if (f == window) return f;
  return nullptr;
}

std::string TDocumentWindows::FitFileName(const std::string& fileName, int width) {
  const bool fullPaths = OptionsHolder && OptionsHolder->Options.General.FullPaths;
  const QFontMetrics metrics(QApplication::font());
  return FitPathToWidth(fileName, fullPaths, width,
                        [&](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); });
}

void TDocumentWindows::ReleaseDocumentWindow(TDocument& doc) {
  const auto it = std::find_if(Forms_.begin(), Forms_.end(), [&doc](TDocumentForm* f) { return &f->Document() == &doc; });
  if (it == Forms_.end()) return;
  TDocumentForm* form = *it;
  // The last window closed by the user says how the next first one starts.
  if (!Main_.IsTerminating() && Forms_.size() == 1) RememberNewDocumentView(*form);
  const bool wasMaximized = form->isMaximized();
  Forms_.erase(it);
  if (Main_.IsTerminating()) {
    delete form;
  } else {
    // Not now: the window's own close event may still be running.
    form->hide();
    form->deleteLater();
    // The window that comes to the front in its place is maximised as it was.
    if (wasMaximized) MaximizeFrontWindowBut(form);
  }
}

TDocument* TDocumentWindows::ActiveDocument() { return Main_.ActiveDocument(); }

// A name may have changed too (a picture opened as a document takes the picture's): the bar's
// buttons are made again with the captions.
void TDocumentWindows::DocumentsChanged() {
  Main_.RequestDocBarRebuild();
  Main_.UpdateDocumentCaptions();
}

void TDocumentWindows::NoDocumentsLeft() {
  const TMainFormServices::TNoDocumentsLeft& heard = MainFormServices().NoDocumentsLeft;
  if (heard.FindReplace) heard.FindReplace();
  if (heard.InsertSymbol) heard.InsertSymbol();
}

void TDocumentWindows::ShowStatusMessage(const std::string& text) { Main_.ShowStatusMessage(text); }

void TDocumentWindows::PrintDocument(TDocument&) { ExecuteCommand(cmd::PrintDoc); }

void TDocumentWindows::Quit() { Main_.Quit(); }

void TDocumentWindows::FireEvent(int32_t event) {
  if (const auto& fire = CommandServices().FireEvent) fire(event);
}

void TDocumentWindows::ExecuteCommand(int32_t command) {
  TCommandManager& commands = Main_.Commands();
  if (commands.IsEnabled(command)) commands.Execute(command);
}

int64_t TDocumentWindows::TickCount() {
  // The command clock a test puts in place keeps the load times it reads steady.
  if (ICommandClock* clock = CommandServices().Clock) return clock->TickCount();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
