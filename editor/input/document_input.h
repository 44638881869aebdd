// The document window's input: mouse tools, clicks and drags, keys and hot keys, typed text,
// drops from other programs, and the caret and selection calls they make into the document. It
// takes the platform's own key, mouse and drop messages and reaches the window only through its
// view host, so that it runs without a toolkit: TDocumentForm turns Qt's events into these calls
// and paints.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/canvas.h"
#include "platform/key_input.h"
#include "platform/pointer_input.h"
#include "platform/view_host.h"
#include "foundation/message_numbers.h"
#include "document/block_selection.h"
#include "document/text_position.h"
#include "editor/editor_host.h"
#include "editor/input/document_form_layout.h"
#include "editor/input/mouse_input.h"

class TDocument;
class TDocumentView;
class TParLine;
struct THitTestInfo;

// Shown on the status bar when typed characters are left out because no code page holds them.
inline constexpr int32_t MsgCharsNotTypable = msgCharactersThatNoSupported;

class TDocumentInput {
 public:
  // Window is the text area the view paints into; all of them outlive the controller.
  TDocumentInput(TDocument& doc, TDocumentView& view, IViewHost& window, IEditorHost& host, IDropServices& drops);
  ~TDocumentInput();
  TDocumentInput(const TDocumentInput&) = delete;
  TDocumentInput& operator=(const TDocumentInput&) = delete;

  // The window takes input: it is up, the program is not ending and the document is made.
  bool IsLive() const;

  // Mouse messages, in text-area coordinates.
  void MouseDown(const TMouseInput& m);
  void MouseUp(const TMouseInput& m);
  void MouseDoubleClick(const TMouseInput& m);
  void MouseMove(const TMouseInput& m);
  void MouseWheel(const TWheelInput& w);
  // One tick of the auto-scroll timer (every 15 ms while it runs).
  void AutoScrollTick();
  bool AutoScrolling() const { return (Flags & dffAutoScrollTimer) != 0; }
  // Ends every drag: flags, timer, feedback; the block ends as it stands.
  void CancelMode();
  // Zooms about a point through the relative zoom: 10 % with Ctrl, 100 % with Shift, else 25 %.
  // An x of CentreOfTextArea means the middle of the text area.
  static constexpr int32_t CentreOfTextArea = int32_t(0x80000000u);
  void MagnifyAt(int32_t x, int32_t y, bool zoomIn, uint8_t keys);
  void ApplyMouseTool();
  void ExtendSelection(const TTextPosition& pos);
  void UpdateBlockSelection(const TBlockSelection& block);
  void PlaceCaretAtAnchor(TTextPosition pos);
  void CheckAutoScroll(int32_t x, int32_t y, uint8_t keys);
  // The cursor number the window shows now (editor/input/mouse_input.h).
  int32_t CursorNumber() const { return Cursor_; }
  // The drags in progress, as TMouseTracking bits (document/selection.h).
  uint32_t MouseTracking() const;

  // Keys. KeyDown answers whether the key was consumed; CharInput types one character of the
  // active layout's code page (32..255).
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
  // The language a character being typed takes (0: the keyboard's, no character is being typed).
  int32_t TypingLanguage() const { return TypingLanguage_; }

  // Drops from other programs: whether the data can be dropped here, and whether a drop put
  // something in.
  bool DragEnter(const TDropInput& d);
  bool DragOver(const TDropInput& d);
  void DragLeave();
  bool Drop(const TDropInput& d);

  // The caret.
  bool UpdateCaretWanted();
  void ShowTextCaret();
  void HideTextCaret();
  bool RecreateCaret();
  void FocusIn();
  void FocusOut();
  // Inverted feedback over the text (drop caret): drawn once, taken away by CancelDragFeedback.
  void ShowDropCaret(const TRect& r);
  void CancelDragFeedback();

  // The user moved a scroll bar (or the wheel did): the view scrolls there, the vertical one
  // laying out more pages when it nears the end of those made.
  void ScrollHorizontallyTo(int32_t position);
  void ScrollVerticallyTo(int32_t position);

  // Window (text-area) coordinates to view coordinates and back.
  TPoint WindowToView(TPoint p) const;
  TPoint DocToWindow(TPoint p) const;

  // The dff... input bits of editor/input/document_form_layout.h.
  uint32_t Flags = 0;
  int32_t RememberedColumn = docform::NoPage;
  // The double-click time in milliseconds, and the lines a wheel notch scrolls.
  int32_t DoubleClickTime = 400;
  int32_t WheelLines = 3;
  bool WheelPresent = true;
  TBlockSelection BlockSelection;
  TDragUnit DragUnit = duChar;
  // The step of a click beside a scroll bar's thumb (horizontal, vertical), as the view set it.
  int32_t LargeChange[2] = {0, 0};

 private:
  // Sets the language of the character being typed for as long as it lives, and points the
  // editing environment's keyboard language at it.
  class TTypingLanguageScope;

  // Mouse helpers.
  void Move(int32_t x, int32_t y, uint8_t keys);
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
  void StartHandDrag(int32_t x, int32_t y);
  void HandMove(int32_t x, int32_t y);
  void SetCursorNumber(int32_t cursor);
  int32_t CaretCursorAt(const THitTestInfo& hit, uint8_t tool, uint8_t keys) const;
  void UpdateCursor(int32_t x, int32_t y, uint8_t keys);
  void RefreshPointer(uint8_t keys);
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

  TDocument& Doc_;
  TDocumentView& View_;
  IViewHost& Window_;
  IEditorHost& Host_;
  IDropServices& Drops_;

  std::optional<TRect> DropCaret_;
  bool Droppable_ = false;  // what is dragged over the window can be dropped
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
  int32_t TypingLanguage_ = 0;
};

// Typed text gets the language of the active keyboard layout (or of the layout whose code page
// holds the character) and the same font family in that language's character set.
void InstallKeyboardTypingEnvironment();
