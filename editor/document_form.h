// The document window: the MDI child that shows one document, with the scroll bars, the page
// buttons and the corner box around the text area, its own caret, the page hint of the vertical
// thumb, and the question to save when a modified document is closed.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/clipboard.h"
#include "platform/key_input.h"
#include "platform/message_box.h"
#include "document/block_selection.h"
#include "document/view.h"
#include "editor/document_form_layout.h"
#include "editor/editor_host.h"
#include "editor/mouse_input.h"

class QMdiArea;
class QScrollBar;
class QSizeGrip;
class QTimer;
class QToolButton;
class TParLine;
struct THitTestInfo;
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

// Shown on the status bar when typed characters are left out because no code page holds them.
inline constexpr int32_t MsgCharsNotTypable = 467;

class TDocumentForm : public QMdiSubWindow {
 public:
  // The window of Doc (owned from here on, freed after the window's view). Flags may hold
  // dffOpenAsPreview.
  TDocumentForm(std::unique_ptr<TDocument> doc, IEditorHost& host, IMessageBoxService& boxes, uint32_t flags = 0,
                QWidget* parent = nullptr);
  // A window over a document someone else owns (the Zevara Vido's): it outlives the window, which
  // must go before it does.
  TDocumentForm(TDocument& borrowed, IEditorHost& host, IMessageBoxService& boxes);
  ~TDocumentForm() override;

  TDocument& Document() { return *Document_; }
  TDocumentView& View() { return *View_; }
  TQtViewHost& TextView();
  QScrollBar* HorScrollBar95() const { return HorBar_; }
  QScrollBar* VerScrollBar95() const { return VerBar_; }
  QToolButton* PageUpSpeedButton() const { return PageUp_; }
  QToolButton* PageDownSpeedButton() const { return PageDown_; }
  // The ruler above the text (editor/ruler_widget.h).
  TStraightEdge* StraightEdge() const { return Ruler_; }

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

  // Mouse input (editor/mouse_input.cpp), in text-area coordinates. Keys holds the shift bits and
  // the buttons held (platform/key_input.h); Time is the message's time in milliseconds.
  void MouseDown(TMouseButton button, int32_t x, int32_t y, uint8_t keys, int64_t time);
  void MouseUp(TMouseButton button, int32_t x, int32_t y, uint8_t keys);
  void MouseDoubleClick(TMouseButton button, int32_t x, int32_t y, uint8_t keys, int64_t time);
  void MouseMove(int32_t x, int32_t y, uint8_t keys);
  // A wheel message: rotation (120 a notch) and the shift bits read when it arrived.
  void MouseWheel(int32_t delta, uint8_t keys);
  // One tick of the auto-scroll timer (the timer calls it every 15 ms while it runs).
  void AutoScrollTick();
  bool AutoScrolling() const { return (Flags & dffAutoScrollTimer) != 0; }
  // Ends every drag: flags, timer, feedback; the block ends as it stands.
  void CancelMode();
  void MagnifyAt(int32_t x, int32_t y, bool zoomIn, uint8_t keys);
  void ApplyMouseTool();
  void ExtendSelection(const TTextPosition& pos);
  void UpdateBlockSelection(const TBlockSelection& block);
  void PlaceCaretAtAnchor(TTextPosition pos);
  void CheckAutoScroll(int32_t x, int32_t y, uint8_t keys);
  // The cursor number the window shows now (editor/mouse_input.h).
  int32_t CursorNumber() const { return Cursor_; }
  // The double-click time in milliseconds.
  int32_t DoubleClickTime = 400;
  TBlockSelection BlockSelection;
  TDragUnit DragUnit = duChar;

  // Keyboard input (editor/keyboard_input.cpp). KeyDown answers whether the key was consumed;
  // CharInput types one character of the active layout's code page (32..255).
  bool KeyDown(const TKeyInput& key);
  void KeyUp(const TKeyInput& key);
  void CharInput(uint8_t code);
  // Unicode text of a key press: converted to the code page of the layout's language and typed.
  // Characters that no code page holds are left out with a beep and a status-bar message.
  void TextInput(const std::u32string& text);
  bool HandleHotKey(uint8_t shift, uint8_t key);
  bool ExecuteHotKey(uint32_t word);
  void MoveCaretBy(TTextPosition pos, bool moveOnly);
  // The position of Line nearest to the remembered column (remembering Pos's x when none is).
  TTextPosition ColumnPosition(const TParLine& line, const TTextPosition& pos, bool moveOnly);
  uint32_t PendingChord() const { return PendingChord_; }
  // Whether the key is a hot key or chord stroke here, so that no menu shortcut may take it.
  bool WantsShortcut(const TKeyInput& key);

  // Drops from other programs (editor/document_form_drop.cpp), in text-area coordinates: whether
  // the data can be dropped here, and whether a drop put something in.
  bool DragEnter(const IMimeSource& data, int32_t x, int32_t y, uint8_t keys);
  bool DragOver(int32_t x, int32_t y, uint8_t keys);
  void DragLeave();
  bool Drop(const IMimeSource& data, int32_t x, int32_t y, uint8_t keys);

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
  // Mouse helpers.
  void LeftDown(int32_t x, int32_t y, uint8_t keys, int64_t time);
  void RightDown(int32_t x, int32_t y, uint8_t keys);
  void StartDragSelection(const TTextPosition& pos, TDragUnit unit);
  void DragSelectMove(int32_t x, int32_t y, uint8_t keys);
  void TextDragMove(int32_t x, int32_t y, uint8_t keys);
  void TextDrop();
  void StartBlock(int32_t x, int32_t y, uint8_t keys, uint8_t tool);
  void BlockMove(int32_t x, int32_t y, uint8_t keys);
  void EndBlock();
  void StartResize(const THitTestInfo& hit, int32_t x, int32_t y);
  void ResizeMove(int32_t x, int32_t y);
  void EndResize();
  void HandMove(int32_t x, int32_t y);
  void SetCursorNumber(int32_t cursor);
  int32_t CaretCursorAt(const THitTestInfo& hit, uint8_t tool, uint8_t keys) const;
  void UpdateCursor(int32_t x, int32_t y, uint8_t keys);
  void SelectRange(const TTextPosition& from, const TTextPosition& to, bool caretAtEnd);
  int32_t BlockX(const THitTestInfo& hit, int32_t x) const;
  void ShowDragStatus();
  void ShowRubberBand(bool show);
  // Key helpers.
  bool NavigationKey(const TKeyInput& key, bool extend);
  void PageKey(bool down, bool extend);
  bool ExtendingByKeyboard() const { return (Flags & dffKeyExtending) != 0; }
  // The key code and the typing rhythm into the encryption's entropy pool.
  void FeedKeyEntropy(uint8_t key, bool down);
  // The caret is within the end-of-line warning's distance of a left-aligned or justified line's end.
  bool NearLineEnd() const;

  std::unique_ptr<TDocument> Document_;
  bool Borrowed_ = false;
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
  TStraightEdge* Ruler_ = nullptr;
  std::unique_ptr<TDocumentView> View_;
  int32_t LargeChange_[2] = {0, 0};
  TVerScrollBarTrackBarDraggingInfo PageHint_;
  std::optional<TRect> DropCaret_;
  bool Droppable_ = false;  // what is dragged over the window can be dropped
  QMetaObject::Connection StateConnection_;
  bool Destroying_ = false;

  // Mouse state.
  TTextPosition DragStartCaret_;  // the word-extension anchor
  int32_t AnchorLinePar_ = 0, AnchorLine_ = 0;
  int32_t AnchorPar_ = 0;
  TTextRange AnchorSentence_;
  int64_t ClickTime_ = 0;
  bool ClickTimeSet_ = false;
  int32_t ClickCountdown_ = 0;
  TPoint HandOrigin_, HandGrab_;
  TPoint AutoScrollPoint_;
  uint8_t AutoScrollKeys_ = 0;
  bool AutoScrollTicking_ = false;
  QTimer* AutoScrollTimer_ = nullptr;
  TPictureResize Resize_;
  std::optional<TRect> RubberBand_;
  int32_t Cursor_ = crArrow;
  TWheelAccumulator Wheel_, ZoomWheel_;
  uint8_t LastKeys_ = 0;
  // Key state.
  uint32_t PendingChord_ = 0;
  uint8_t LastKeyCode_ = 0;
  TRect PagingReference_;
  int64_t LastKeyDownTime_ = 0;
  uint16_t LastKeyGap_ = 0;
};

// The pagination hooks of windowed documents: pages take their places in the view grid; typed
// text takes the keyboard's language (InstallKeyboardTypingEnvironment).
void InstallDocumentWindowHooks();
// Typed text gets the language of the active keyboard layout (or of the layout whose code page
// holds the character) and the same font family in that language's character set.
void InstallKeyboardTypingEnvironment();

// Loads FileName into a new document and shows it in a window of Area. Null, with no window
// made, when it could not be loaded: loading has said why (or, for a failure it did not report,
// message 440 with the reason).
TDocumentForm* OpenDocumentForm(const std::string& fileName, QMdiArea& area, TMdiPlacementState& placement,
                                IEditorHost& host, IMessageBoxService& boxes, const TDocLoadServices& services);
