// The document view: the grid of page rectangles in a virtual area that the window scrolls, the
// scroll rules, the paint entry of the window, text positions and the caret. Coordinates are
// zoomed screen pixels; view coordinates start at the view extent's origin, window coordinates
// add the text area's origin and subtract the scroll position.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/canvas.h"
#include "platform/font_backend.h"
#include "platform/view_host.h"
#include "foundation/enum_flags.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/text_position.h"
#include "document/zoom_anchor.h"

class IViewHost;
class TDocument;
class TPage;
class TParLine;

// What MoveCaretTo may do.
enum class TCaretMoveFlags : uint8_t {
  None = 0,
  SamePlaceRefresh = 1,  // only the coordinates when nothing else changed
  NoSnap = 2,            // stay after breaks at a line's end
  ClearSelection = 4,
};
template <>
inline constexpr bool IsFlagEnum<TCaretMoveFlags> = true;

// How GetScrollOriginForRect and ScrollCaretIntoView bring a rectangle into the window.
enum class TScrollMode : uint8_t {
  Minimal,  // as little as needed
  Centre,   // the rectangle's bottom goes to the window's middle
  Typing,   // with a lead of a fifth of the window
};

class TDocumentView {
 public:
  // The view of Doc in Host's window (none: a view that is only computed, never shown). The
  // document is told of its view and host; the view must not outlive the document.
  TDocumentView(TDocument& doc, IViewHost* host);
  ~TDocumentView();
  TDocumentView(const TDocumentView&) = delete;
  TDocumentView& operator=(const TDocumentView&) = delete;

  TDocument& Document() { return Doc_; }
  IViewHost* Host() const { return View_; }
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  TPoint TextAreaOrigin() const;
  // The text area in window coordinates.
  TRect TextArea() const;

  // The grid.
  void UpdateViewExtent();
  TRect GetPageRect(int32_t index) const;
  int32_t GetFirstVisiblePage() const;
  int32_t GetLastVisiblePage() const;
  bool IsPageVisible(int32_t index, const TRect& r) const;
  void SetViewPageCount(int32_t count);
  // A page's rectangle in the window.
  TRect PageRectInWindow(const TPage& page) const;

  // Scrolling.
  void ClampScrollPos(TPoint& p) const;
  void ScrollTo(TPoint p);
  TPoint GetScrollOriginForRect(const TRect& r, TScrollMode mode) const;
  void ScrollCaretIntoView(TScrollMode mode);
  // After opening: a view still at its origin brings the start of page 0's text into the window
  // with the least move, unless the zoom fits the page to the window or the program is still
  // starting up (its windows are not yet at their final size then).
  void ScrollToTextStart();
  // Zoom and preview through the view, so that the grid, the caret and the window follow. A zoom
  // keeps the user's place: the anchor given stays under its window point; without one, what was
  // shown of the caret's page while the caret is in view, else of the text of the first page in
  // view, is brought into view as far as it fits, and a caret that was in view stays in view.
  void ApplyZoom(int32_t percent, const std::optional<TZoomAnchor>& anchor = std::nullopt);
  void SetZoomKind(TZoomKind kind);
  // Entering keeps the normal view's scroll position, which leaving brings back.
  void SetPreviewMode(bool on, const TDocViewSettings& previewSettings);
  // The anchor of a window point: the page under it and the point's place on that page.
  TZoomAnchor AnchorAt(TPoint client) const;

  // Painting.
  void PaintView(ICanvas& dc);
  void RepaintView();
  void RepaintLine(const TTextPosition& pos);
  // Shows a rectangular block (view coordinates; none removes it) and repaints the lines on the
  // visible pages whose highlight it changes.
  void SetBlockSelection(const std::optional<TRect>& block, bool wholeChars);
  void SetUpdateRegion(const TRect& r) { UpdateRegion.Reset(r); }

  // Positions.
  void LocatePosition(TTextPosition& pos, bool preferPrevLine);
  int32_t FindPageOfLine(int32_t parIndex, int32_t lineIndex);
  static int ComparePositions(const TTextPosition& a, const TTextPosition& b) { return ::ComparePositions(a, b); }
  bool PrevPosition(TTextPosition& pos) const;
  bool NextPosition(TTextPosition& pos) const;

  // The caret.
  void UpdateCaretCoordinates();
  void UpdateCaretShape();
  TRect GetCaretRect() const;
  bool IsCaretVisible() const;
  void InvertCaret(ICanvas& dc);
  void CreateSystemCaret();
  void SetSystemCaretPos();
  void MoveCaretTo(const TTextPosition& pos, TCaretMoveFlags flags);
  void SetCaret(int32_t par, int32_t pos, int32_t lineHint, TCaretMoveFlags flags);
  bool HasSelection() const { return Doc_.HasSelection(); }

  // The view's fields; the window and the painters read them.
  TPoint ViewExtent;  // width and height of the virtual area
  TPoint ScrollPos;   // view coordinates of the window's top-left
  TPoint SavedScrollPos;  // the normal view's, while print preview is on
  int32_t PagesPerRow = 1;
  int32_t RowCount = 1;
  TRegion UpdateRegion;  // window coordinates

  // The caret's place is the document's (TDocument::Caret); its shape and coordinates are here.
  int32_t CaretX = 0, CaretY = 0;  // view coordinates of the caret's top-left
  int32_t CaretWidth = 2, CaretHeight = 1, CaretOverhang = 1;
  TCharFormatAttrs CaretFormat{};
  TFontMetrics CaretMetrics;
  TImageData CaretImage;  // the slanted caret: white bars on black; empty for a solid caret
  int32_t CaretAscent = 0, CaretDescent = 0;  // of the caret's font
  // A rectangular block (view coordinates) and whether it covers whole characters.
  std::optional<TRect> BlockSelection;
  bool BlockWholeChars = true;
  // The window lets a caret after a break at a line's end snap back even with a selection.
  bool CaretMaySnap = false;

  // Counts for tests and benchmarks.
  int32_t PaintCount = 0;

 private:
  // What a zoom keeps in place, fixed before the zoom changes.
  struct TZoomPlace {
    int32_t Zoom = 100;  // the zoom it was taken at
    std::optional<TZoomAnchor> Anchor;
    TPoint AnchorView;  // the given anchor's view point, for one on no page
    int32_t Page = -1;  // the page of the rectangle kept; -1: none
    TRect OnPage;       // the rectangle, relative to that page's top-left
    bool CaretInView = false;
  };
  TZoomPlace FixZoomPlace(const std::optional<TZoomAnchor>& anchor);
  void KeepZoomPlace(const TZoomPlace& place);
  TPoint OriginForRect(const TRect& r, TScrollMode mode, TPoint from, bool discrete) const;
  void ScrollBy(TScrollAxis axis, int32_t delta);
  void ViewSettingsChanged();
  void SetScrollBars();
  void RefreshCaretAfterScroll();
  TRect PageRectOf(int32_t index) const;
  int32_t PagePitchY() const;
  TDocument& Doc_;
  IViewHost* View_;
};

// The view of a document, when it has one.
TDocumentView* ViewOf(const TDocument& doc);

// Pagination hooks of a document with a view: a new page takes its place in the grid, and the
// grid is sized for the pages made.
void PlacePageInView(TDocument& doc, TPage& page);
void SizeViewAfterPagination(TDocument& doc);

// Enters or leaves print preview with the options' preview settings (zoom, formatting marks),
// through the document's view when it has one.
void SetPreviewFromOptions(TDocument& doc, bool on);

// The character format in effect for character Index of a paragraph (the attribute tags before
// it applied to DefaultCharFormat).
TCharFormatAttrs CharFormatAtChar(const class TParagraph& par, int32_t index);
