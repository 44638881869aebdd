// The document window: the MDI child that shows one document, with the scroll bars, the page
// buttons and the corner box around the text area, its own caret, the page hint of the vertical
// thumb, and the question to save when a modified document is closed.
#pragma once
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "document/view.h"
#include "editor/document_form_layout.h"
#include "editor/editor_host.h"
#include "platform/message_box.h"

class QMdiArea;
class QScrollBar;
class QSizeGrip;
class QToolButton;
class TDocFormTextArea;
class TQtViewHost;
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
  TDocumentForm(std::unique_ptr<TDocument> doc, IEditorHost& host, IMessageBoxService& boxes, uint32_t flags = 0,
                QWidget* parent = nullptr);
  ~TDocumentForm() override;

  TDocument& Document() { return *Document_; }
  TDocumentView& View() { return *View_; }
  TQtViewHost& TextView();
  QScrollBar* HorScrollBar95() const { return HorBar_; }
  QScrollBar* VerScrollBar95() const { return VerBar_; }
  QToolButton* PageUpSpeedButton() const { return PageUp_; }
  QToolButton* PageDownSpeedButton() const { return PageDown_; }

  // Adds the window to Area with its first size and cascaded position.
  void PlaceIn(QMdiArea& area, TMdiPlacementState& placement);

  // Layout.
  void ArrangeControls();
  void CalcTextArea();
  void UpdateScrollPageSizes();
  void SetupPageButtons();
  // Window (text-area widget) coordinates to view coordinates and back.
  TPoint WindowToView(TPoint p) const;
  TPoint DocToWindow(TPoint p) const;

  // The caret.
  bool UpdateCaretWanted();
  void ShowTextCaret();
  void HideTextCaret();
  bool RecreateCaret();

  // Inverted feedback over the text (drop caret, rubber band): drawn once, taken away by
  // CancelDragFeedback.
  void ShowDropCaret(const TRect& r);
  void CancelDragFeedback();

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

  uint32_t Flags = 0;
  TRect TextArea;
  int32_t TextAreaWidth = 0, TextAreaHeight = 0;
  bool WheelPresent = true;
  int32_t WheelLines = 3;
  int32_t RememberedColumn = docform::NoPage;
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
  IEditorHost& Host_;
  IMessageBoxService& Boxes_;
  QWidget* Client_ = nullptr;
  TDocFormTextArea* TextView_ = nullptr;
  QScrollBar* HorBar_ = nullptr;
  QScrollBar* VerBar_ = nullptr;
  QWidget* PagePanel_ = nullptr;
  QToolButton* PageUp_ = nullptr;
  QToolButton* PageDown_ = nullptr;
  QSizeGrip* Corner_ = nullptr;
  std::unique_ptr<TDocumentView> View_;
  int32_t LargeChange_[2] = {0, 0};
  TVerScrollBarTrackBarDraggingInfo PageHint_;
  std::optional<TRect> DropCaret_;
  QMetaObject::Connection StateConnection_;
  bool Destroying_ = false;
};

// The pagination hooks of windowed documents: pages take their places in the view grid.
void InstallDocumentWindowHooks();

// Loads FileName into a new document and shows it in a window of Area. Null, with no window
// made, when it could not be loaded: loading has said why (or, for a failure it did not report,
// message 440 with the reason).
TDocumentForm* OpenDocumentForm(const std::string& fileName, QMdiArea& area, TMdiPlacementState& placement,
                                IEditorHost& host, IMessageBoxService& boxes, const TDocLoadServices& services);
