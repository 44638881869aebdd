// The document window: the MDI child that shows one document, with the scroll bars, the page
// buttons and the corner box around the text area, its own caret, the page hint of the vertical
// thumb, and the question to save when a modified document is closed. Its text area turns Qt's
// key, mouse and drop events into the platform's own and hands them to the window's input
// controller (editor/input/document_input.h), which does the rest.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>

#include "document/view.h"
#include "editor/editor_host.h"
#include "editor/input/document_form_layout.h"
#include "editor/input/document_input.h"

class QMdiArea;
class QScrollBar;
class QSizeGrip;
class QTimer;
class QToolButton;
class TDocFormTextArea;
class TQtViewHost;
class TStraightEdge;
struct TDocLoadServices;

// The page hint shown while the vertical thumb is dragged.
struct TVerScrollBarTrackBarDraggingInfo {
  int32_t PageShown = docform::NoPage;
  std::string Text;  // Windows-1252
  QPointer<QLabel> Window;
};

// The main window keeps where its last child window was placed.
struct TMdiPlacementState {
  TPoint LastChildPosition;
};

class TDocumentForm : public QMdiSubWindow {
 public:
  // The window of Doc (owned from here on, freed after the window's view). Flags may hold
  // dffOpenAsPreview.
  TDocumentForm(std::unique_ptr<TDocument> doc, IEditorHost& host, uint32_t flags = 0,
                QWidget* parent = nullptr);
  // A window over a document someone else owns (the Zevara Vido's): it outlives the window, which
  // must go before it does.
  TDocumentForm(TDocument& borrowed, IEditorHost& host);
  ~TDocumentForm() override;

  TDocument& Document() { return *Document_; }
  TDocumentView& View() { return *View_; }
  // The window's mouse, key and drop handling.
  TDocumentInput& Input() { return *Input_; }
  TQtViewHost& TextView();
  QScrollBar* HorScrollBar95() const { return HorBar_; }
  QScrollBar* VerScrollBar95() const { return VerBar_; }
  QToolButton* PageUpSpeedButton() const { return PageUp_; }
  QToolButton* PageDownSpeedButton() const { return PageDown_; }
  // The ruler above the text (editor/qt/ruler_widget.h).
  TStraightEdge* StraightEdge() const { return Ruler_; }

  // Adds the window to Area with its first size and cascaded position.
  void PlaceIn(QMdiArea& area, TMdiPlacementState& placement);

  // Layout.
  void ArrangeControls();
  void CalcTextArea();
  void UpdateScrollPageSizes();
  void SetupPageButtons();
  // Window (text-area widget) coordinates to view coordinates and back.
  TPoint WindowToView(TPoint p) const { return Input_->WindowToView(p); }
  TPoint DocToWindow(TPoint p) const { return Input_->DocToWindow(p); }

  // The caret (the input controller keeps its state).
  bool UpdateCaretWanted() { return Input_->UpdateCaretWanted(); }
  void ShowTextCaret() { Input_->ShowTextCaret(); }
  void HideTextCaret() { Input_->HideTextCaret(); }
  bool RecreateCaret() { return Input_->RecreateCaret(); }

  // The scroll bars' change events (the user moved a bar) and the vertical thumb's drag.
  void HorScrollBar95Change(int32_t position);
  void VerScrollBar95Change(int32_t position);
  void VerThumbTrack(int32_t position);
  void EndPageHint();
  const TVerScrollBarTrackBarDraggingInfo& PageHint() const { return PageHint_; }

  // False: the window is kept. Yes saves first (through the host), and keeps the window when that fails.
  bool FormCloseQuery();
  // The window only does the platform's default while it is not live.
  bool IsLive() const;
  // The window is being taken down: its text area takes no more input.
  bool Destroying() const { return Destroying_; }
  // What is dragging the mouse in the text area or the ruler (TMouseTracking bits,
  // document/selection.h): the document's IsMouseTracking asks this.
  uint32_t MouseTracking() const;

  // The window's own dff... bits (dffOpenAsPreview, dffSettingScrollBars, dffPageHintShown); the
  // input bits are the controller's.
  uint32_t Flags = 0;
  TRect TextArea;
  int32_t TextAreaWidth = 0, TextAreaHeight = 0;
  TFormControlsLayout Controls;

  // The scroll bars as the view sets them (the text-area widget forwards them here).
  void SetScrollBar(TScrollAxis axis, int32_t position, int32_t maximum, int32_t largeChange);
  void OnFocusIn();
  void OnFocusOut();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormClose();
  void Activated();
  void Deactivated();
  void TextAreaResized();
  void PaintTextArea(ICanvas& canvas, const TRegion& region);
  void OnBarAction(QScrollBar* bar, int action);

  std::unique_ptr<TDocument> Document_;
  bool Borrowed_ = false;
  IEditorHost& Host_;
  QWidget* Client_ = nullptr;
  TDocFormTextArea* TextView_ = nullptr;
  QScrollBar* HorBar_ = nullptr;
  QScrollBar* VerBar_ = nullptr;
  QWidget* PagePanel_ = nullptr;
  QToolButton* PageUp_ = nullptr;
  QToolButton* PageDown_ = nullptr;
  QSizeGrip* Corner_ = nullptr;
  TStraightEdge* Ruler_ = nullptr;
  std::unique_ptr<TDocumentView> View_;
  std::unique_ptr<IDropServices> Drops_;
  std::unique_ptr<TDocumentInput> Input_;
  int32_t LargeChange_[2] = {0, 0};
  TVerScrollBarTrackBarDraggingInfo PageHint_;
  QMetaObject::Connection StateConnection_;
  bool Destroying_ = false;
};

// The pagination hooks of windowed documents: pages take their places in the view grid; typed
// text takes the keyboard's language (InstallKeyboardTypingEnvironment); a document's mouse
// tracking is its window's.
void InstallDocumentWindowHooks();

// Drops read through the clipboard manager (editor/qt/document_form_drop.cpp); Host runs the paste
// into Doc, the window dropped on.
std::unique_ptr<IDropServices> MakeClipboardDropServices(IEditorHost& host, TDocument& doc);

// Loads FileName into a new document and shows it in a window of Area. Null, with no window
// made, when it could not be loaded: loading has said why (or, for a failure it did not report,
// message 440 with the reason).
TDocumentForm* OpenDocumentForm(const std::string& fileName, QMdiArea& area, TMdiPlacementState& placement,
                                IEditorHost& host, const TDocLoadServices& services);
