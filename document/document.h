// TDocument: one open document with its paragraphs, pages, managers, page setup, zoom and state.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enum_flags.h"
#include "foundation/quick_list.h"
#include "foundation/text_arena.h"
#include "document/document_state.h"
#include "document/formats.h"
#include "document/line_pool.h"
#include "document/page_params.h"
#include "document/paragraph_pool.h"
#include "document/text_position.h"

class ICanvas;
class IViewHost;
class TParagraph;
class TStyleList;
class TTabManager;
class TObjectManager;
class TDocObject;
struct TDocStatistics;
class TOperationManager;
class TParReformatingManager;
enum TOperationKind : uint8_t;
struct TOperationParams;
struct TLayoutObjectSize;
struct TSharedFont;
struct TSharedKerningPairs;

enum TZoomKind : uint8_t {
  zkPercent = 0,
  zkWholePage = 1,
  zkPageWidth = 2,
  zkTextWidth = 3,
  zkTwoPages = 4,
  zkOnePage = 5,
};

struct TDocViewSettings {
  uint8_t ShowSpecialSymbols = 0;
  int32_t ZoomPercent = 100;
  uint8_t ZoomKind = zkPercent;
};

// Half of the machine's memory, or 4 GiB when the system does not say.
int64_t DefaultParagraphMemoryLimit();

// What a document needs from the program around it (see foundation/services.h).
struct TDocumentEnvironment {
  // LOGPIXELSY of the screen: layout pixels are screen pixels at 100 %.
  std::function<int32_t()> ScreenDpi = [] { return 96; };
  // The options' document counter (1..99) and documents folder.
  std::function<int32_t()> GetDocumentCounter = [] { return 1; };
  std::function<void(int32_t)> SetDocumentCounter = [](int32_t) {};
  std::function<std::string()> DocumentsFolder = [] { return std::string(); };  // empty: not used
  std::function<std::string()> CurrentFolder = [] { return std::string(); };
  // True when an open document already has this file name.
  std::function<bool(const std::string&)> IsNameTaken = [](const std::string&) { return false; };
  // The dispatcher's count of operations during which a failure leaves a document unknown: +1
  // as Doc begins such an operation, -1 as it ends (by an exception too).
  std::function<void(class TDocument& doc, int delta)> ChangeSensitiveCount = [](class TDocument&, int) {};
  // Shows or clears the "Modified" panel for a windowed document.
  std::function<void(const class TDocument&, bool)> ShowModified = [](const class TDocument&, bool) {};
  // The user's name and the program's templates folder.
  std::function<std::string()> UserName = [] { return std::string(); };
  std::function<std::string()> TemplatesFolder = [] { return std::string(); };
  // The size of a picture or object tag's object, from the object manager; none: objects measure 0.
  std::function<bool(TDocument& doc, int32_t objectId, TLayoutObjectSize& size)> LayoutObjectSize;
  // The system's decimal separator, for decimal tab stops.
  char DecimalSeparator = '.';
  // What the paragraphs of one document may take before a load or an edit that adds more is refused
  // with the out-of-memory error (a file of nothing but line ends would otherwise take the machine).
  // Left empty by the program: the default, half of the machine's memory, is the program's answer;
  // tests set a smaller limit.
  std::function<int64_t()> ParagraphMemoryLimit = DefaultParagraphMemoryLimit;
  // Plays the sound of a program event (evDelete, ...); none without the events manager.
  std::function<void(int32_t event)> FireEvent = [](int32_t) {};
  // Whether the collecting clipboard holds nothing to paste.
  std::function<bool()> ClippyBankIsEmpty = [] { return true; };
  // Whether the program is still starting up: its windows have not reached their final size.
  std::function<bool()> ProgramStarting = [] { return false; };
};
TDocumentEnvironment& DocumentEnvironment();

// What SelectFormatFont selects.
enum class TFormatFontFlags : uint8_t {
  None = 0,
  ScreenHeight = 1,  // the screen height instead of the layout height
  Kerning = 2,       // the kerning pairs too, when the format kerns at its size
  ScriptSize = 4,    // the reduced size of raised and lowered text
  IntoCanvas = 8,    // selected into the canvas given
};
template <>
inline constexpr bool IsFlagEnum<TFormatFontFlags> = true;

// A format's font as SelectFormatFont chose it; Font is none without a font manager.
struct TFormatFont {
  const TSharedFont* Font = nullptr;
  const TSharedKerningPairs* Pairs = nullptr;  // with Kerning, when the format kerns at its size
  int32_t Ascent = 0;
  int32_t Descent = 0;
};

// What a change of the selection does besides moving it, or-ed.
enum TSelectionFlags : uint8_t {
  selRefreshUI = 0,      // the interface is refreshed
  selNoRefresh = 1,      // it is not: the caller refreshes it once it is done
  selFromNothing = 2,    // repainted and recomputed as if nothing was selected before
};
constexpr TSelectionFlags operator|(TSelectionFlags a, TSelectionFlags b) {
  return TSelectionFlags(uint8_t(a) | uint8_t(b));
}

// What a document is made for. A headless one (clipboard data, templates, print copies) has no
// window, history or deferred re-layout; a windowed one takes its view host later, through AttachView.
enum class TDocumentKind : uint8_t { Windowed, Headless };

// What a new page setting does to the laid-out lines: DropLines drops every paragraph's lines when
// the text width changes, for the next layout to break them again; KeepLines leaves them (a
// document that lays out afterwards anyway, or has none yet).
enum class TPageLinesMode : uint8_t { KeepLines, DropLines };

class TDocument {
 public:
  explicit TDocument(TDocumentKind kind);
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // Paragraphs (never empty) and pages.
  int32_t GetParagraphCount() const { return Paragraphs_.GetCount(); }
  TParagraph* GetParagraph(int32_t i) const { return Paragraphs_.Get<TParagraph>(i); }
  int32_t GetPageCount() const { return Pages_.GetCount(); }
  // The readers' way to end a paragraph: appends and returns a new empty one.
  TParagraph* AddParagraph(TParagraph* last);
  TQuickList& ParagraphList() { return Paragraphs_; }
  // Where the texts of paragraphs read from a file take their blocks; freed with the document.
  TTextArena& TextArena() { return TextArena_; }
  TLinePool& LinePool() { return LinePool_; }
  // Where the paragraph objects and their laid-out state live (TParagraph::Create).
  TParagraphPool& ParagraphPool() { return ParagraphPool_; }
  TQuickList& PageList() { return Pages_; }

  // State bits. Temporary changes go through the log and are undone by RestoreStates with the
  // same count; bit numbers above 55 are logged but change nothing.
  bool HasState(int bit) const { return State_.Has(bit); }
  const TDocStates& GetStates() const { return State_; }
  void SetState(int bit, bool on) { State_.Set(bit, on); }  // the lasting flags
  void PushState(int bit);
  void IncludeState(int bit);
  void ExcludeState(int bit);
  void IncludeStates(const TDocStates& set);
  void ExcludeStates(const TDocStates& set);
  void RestoreStates(int32_t count);
  int32_t StateLogCount() const { return StateLog_.GetCount(); }

  void BeginUpdate();
  void EndUpdate();

  void SetModified(bool value);
  bool IsModified() const { return Modified_ != 0; }

  // Zoom.
  void AttachView(IViewHost* host) { View_ = host; }
  IViewHost* GetView() const { return View_; }
  // The grid, scrolling and caret of the window's view (document/view.h); set by the view itself.
  class TDocumentView* DocView = nullptr;
  int32_t ComputeZoom() const;
  void SetZoom(int32_t percent) { ApplyZoom(percent); }
  void SetZoomKind(TZoomKind kind);
  void ApplyZoom(int32_t percent);
  int32_t GetZoomPercent() const { return ZoomPercent_; }
  TZoomKind GetZoomKind() const { return static_cast<TZoomKind>(ZoomKind_); }
  int32_t GetLayoutDpi() const { return LayoutDpi_; }
  int32_t GetZoomedDpiX() const { return ZoomedDpiX_; }
  int32_t GetZoomedDpiY() const { return ZoomedDpiY_; }
  int32_t GetMarginZoom() const { return MarginZoom_; }
  // Printing measures at the printer's resolution.
  void SetPrinterResolution(int32_t dpiX, int32_t marginZoom) {
    ZoomedDpiX_ = dpiX;
    MarginZoom_ = marginZoom;
  }

  // Preview mode keeps the normal view's settings aside. PreviewSettings: the options' values.
  void SetPreviewMode(bool on, const TDocViewSettings& previewSettings);
  bool InPreviewMode() const { return PreviewMode_ != 0; }
  // Whether the normal view shows special symbols (in print preview: what it will show on leaving).
  bool NormalViewShowsSpecialSymbols() const {
    return PreviewMode_ ? NormalViewSettings_.ShowSpecialSymbols != 0 : State_.Has(dsShowSpecialSymbols);
  }

  // Page setup.
  static void ClampPageParams(TPageParams& params);
  void SetPageParams(const TPageParams& params, TPageLinesMode lines);
  const TPageParams& GetPageParams() const { return PageParams_; }
  void UpdatePageMetrics();

  // Unit conversions.
  int32_t TwipsToScreenX(int32_t t) const;
  int32_t TwipsToScreenY(int32_t t) const;
  int32_t TwipsToLayout(int32_t t) const;
  int32_t ScaledTwipsToScreenX(int32_t t, int32_t percent) const;
  int32_t ScaledTwipsToScreenY(int32_t t, int32_t percent) const;
  int32_t ScaledTwipsToLayout(int32_t t, int32_t percent) const;
  int32_t LayoutToTwips(int32_t p) const;
  int32_t ScreenToTwips(int32_t p) const;
  int32_t ZoomX(int32_t v) const;
  int32_t ZoomY(int32_t v) const;
  int32_t LayoutFontHeight(int32_t size) const;
  int32_t ScreenFontHeight(int32_t size) const;

  // The font of a format through the font manager, at the layout height (in eighths of a pixel)
  // or the screen height, with its ascent, descent and, when asked for, its kerning pairs.
  TFormatFont SelectFormatFont(const TCharFormatAttrs& format, TFormatFontFlags flags, ICanvas* canvas = nullptr) const;

  // Names. Extension: the default extension of the document's format, without the dot.
  std::string MakeDefaultName(const std::string& extension) const;
  std::string SuggestFileName(const std::string& defaultName, bool full) const;
  bool IsTemplate() const;
  void InitNewDocument();

  TStyleList& GetStyleList() { return *StyleList_; }
  TTabManager& GetTabManager() { return *TabManager_; }
  // The pictures and objects of the text (document/doc_objects.h).
  TObjectManager& GetObjectManager() { return *ObjectManager_; }
  // The undo history and the deferred re-layout (document/undo.h, document/reformat_queue.h);
  // none in a headless document.
  TOperationManager* OperationManager() const { return History_.get(); }
  TParReformatingManager* ReformatingManager() const { return Reformatting_.get(); }

  // The one way windows, commands and tools change the text undoably (document/operations.h):
  // Kind's routine runs inside a new operation; the update is applied, NextUndoNameCode (when not
  // -1) names the operation, and it joins the history. An operation that changed nothing is
  // dropped. When the routine fails, the steps it already ran are undone, the layout is made again
  // and the exception passes on with the history as it was. A parameter record of another kind is
  // refused with std::invalid_argument.
  void ExecuteOperation(TOperationKind kind, const TOperationParams& params);

  // The selection, the formats it holds and the text around positions (document/selection.cpp).
  // Positions that come in past a paragraph's end or the last paragraph are clamped there.
  bool HasSelection() const { return !Selection.IsEmpty(); }
  static bool IsRangeEmpty(const TTextRange& range) { return range.IsEmpty(); }
  static bool RangesEqual(const TTextRange& a, const TTextRange& b) {
    return SamePlace(a.Start, b.Start) && SamePlace(a.End, b.End);
  }
  static bool IsPositionInRange(const TTextPosition& pos, const TTextRange& range) {
    return ComparePositions(range.Start, pos) <= 0 && ComparePositions(pos, range.End) < 0;
  }
  bool IsPositionInSelection(const TTextPosition& pos) const { return HasSelection() && IsPositionInRange(pos, Selection); }
  bool IsSingleObjectRange(const TTextRange& range) const;
  bool IsObjectSelected() const { return IsSingleObjectRange(Selection); }
  TDocObject* GetObjectAt(int32_t par, int32_t pos) const;
  bool IsWholeWordRange(const TTextRange& range) const;
  static bool IntersectRanges(TTextRange& out, const TTextRange& a, const TTextRange& b);
  void SetSelection(int32_t startPar, int32_t startPos, int32_t endPar, int32_t endPos, TSelectionFlags flags = selRefreshUI);
  void SelectAll();
  void ClearSelection(TSelectionFlags flags = selRefreshUI);
  void GetSelectedParagraphs(TTextRange& range) const;
  void GetWholeDocumentRange(TTextRange& range) const;
  void ClampPosition(TTextPosition& pos) const;

  void FindPrevWordStart(const TTextPosition& from, TTextPosition& result) const;
  void FindNextWordStart(const TTextPosition& from, TTextPosition& result) const;
  // Separators (256 entries, non-zero for a separator) replaces the word delimiters when given.
  void GetWordAt(const TTextPosition& pos, TTextSpan& word, const uint8_t* separators = nullptr) const;
  void FindUrlAt(const TTextPosition& pos, TTextSpan& url) const;
  void GetSentenceAt(const TTextPosition& pos, TTextRange& sentence) const;
  void GetSpanText(const TTextSpan& span, std::string& text) const;

  void GetCharFormatAt(const TTextPosition& pos, TCharFormatAttrs& format) const;
  void GetParagraphCharFormatAt(const TParagraph& paragraph, int32_t pos, TCharFormatAttrs& format) const;
  void GetCommonParFormat(const TTextRange& range, TParFormatAttrs& format, bool accumulate) const;
  void GetCommonCharFormat(const TTextRange& range, TCharFormatAttrs& format, bool accumulate) const;
  bool RangeChangesCharFormat(const TTextRange& range, const TCharFormatAttrs& format) const;
  void PrepareInsertionFormats(const TTextPosition& pos, bool forTyping);
  void SaveDeletionFormats(const TTextRange& range);
  static bool CharFormatsEqual(const TCharFormatAttrs& a, const TCharFormatAttrs& b);
  static void IntersectCharFormat(TCharFormatAttrs& target, const TCharFormatAttrs& source);
  static void RemoveUnchangedCharAttrs(TCharFormatAttrs& delta, const TCharFormatAttrs& current);
  static void RemoveUnchangedParAttrs(TParFormatAttrs& delta, const TParFormatAttrs& current);
  int32_t ApplyLineSpacing(int32_t lineHeight, int32_t baseHeight, const TParFormatAttrs& format) const;

  void RepaintRange(const TTextRange& range);
  void RepaintSelectionChange(const TTextRange& oldSelection);
  // The lines inside one of the two selections and not the other: those whose highlight changed.
  void RepaintHighlightChange(const TTextRange& before, const TTextRange& after);

  void GetStatistics(TDocStatistics& stats);
  bool IsMouseTracking() const;
  bool IsMouseTrackingNotSelecting() const;

  // The caret, the selection (Start <= End) and the end it began at, the formats at the caret or
  // common to the selection (mixed slots ValueNotSet), and the formats an edit works with:
  // [0] before the insertion point, [1] after it, [2] given to inserted text, [3] of the first
  // deleted character, [4] of the first character after a deleted range.
  TTextPosition Caret;
  TTextRange Selection;
  TTextPosition SelectionAnchor;
  TParFormatAttrs CurrentParFormat = DefaultParFormat;
  TCharFormatAttrs CurrentCharFormat = DefaultCharFormat;
  TCharFormatAttrs InsertionFormats[5] = {DefaultCharFormat, DefaultCharFormat, DefaultCharFormat,
                                          DefaultCharFormat, DefaultCharFormat};

  // Fields that other parts of the engine read and write directly.
  std::string FileName;
  std::string SafeCopyFileName;
  // The password of an encrypted document, masked by the encryption manager; empty: none.
  std::string Password;
  std::shared_ptr<class TDocumentFile> FileHandle;  // the file kept open while the document is (formats/)
  int32_t Format = 0;
  // The Word reader's version flag: 0 a Word 6.0/95 file, 1 a Word 97/2000 one.
  uint8_t WordVersion = 0;
  int32_t ViewPageCount = 0;
  uint8_t WidowControl = 1;
  TCharFormatAttrs BaseCharFormat{};
  int32_t DefaultLanguage = 0;
  int32_t NextUndoNameCode = -1;
  std::string Author;
  int64_t CreationTime = 0;

  // The rest of the document's information, kept from its file and written back with it.
  std::string Operator;  // who last saved the document
  std::string Company;
  std::string Title, Subject, Keywords, Comments;

  // The language all typed text takes (0: the keyboard layout's), and how the text file the
  // document came from stores its characters and line ends (formats/codings.h), so that saving
  // it back as text writes it as it was.
  int32_t DefaultLanguageCoding = 0;
  uint8_t TextEncoding = 0;
  uint8_t TextLineEnd = 0;

 private:
  void FreeParagraphs();

  TTextArena TextArena_;  // first, so that it goes after everything that may hold its texts
  TLinePool LinePool_;    // and the same for the lines
  TParagraphPool ParagraphPool_;  // and for the paragraphs
  TQuickList Paragraphs_;
  TQuickList Pages_;
  int32_t ZoomPercent_ = 100;
  uint8_t Modified_ = 0;
  uint8_t PreviewMode_ = 0;
  TDocViewSettings NormalViewSettings_;
  TQuickList StateLog_;
  int32_t MarginZoom_ = 100;
  int32_t ZoomedDpiY_ = 96;
  int32_t ZoomedDpiX_ = 96;
  int32_t LayoutDpi_ = 96;
  TPageParams PageParams_;
  uint8_t ZoomKind_ = zkPercent;
  TDocStates State_;
  std::unique_ptr<TTabManager> TabManager_;
  std::unique_ptr<TStyleList> StyleList_;
  std::unique_ptr<TObjectManager> ObjectManager_;
  std::unique_ptr<TParReformatingManager> Reformatting_;
  std::unique_ptr<TOperationManager> History_;
  IViewHost* View_ = nullptr;
};

// Changes states through the log for one scope; restores them whatever way the scope is left.
class TStateGuard {
 public:
  explicit TStateGuard(TDocument& doc) : Doc_(doc) {}
  ~TStateGuard() { Doc_.RestoreStates(Count_); }
  TStateGuard& Include(int bit) {
    Doc_.IncludeState(bit);
    ++Count_;
    return *this;
  }
  TStateGuard& Exclude(int bit) {
    Doc_.ExcludeState(bit);
    ++Count_;
    return *this;
  }
  TStateGuard& Push(int bit) {
    Doc_.PushState(bit);
    ++Count_;
    return *this;
  }

 private:
  TDocument& Doc_;
  int32_t Count_ = 0;
};
