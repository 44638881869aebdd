// The ruler above the text: what it shows of the document (a snapshot), its geometry, scale, hit
// test and snapping, the arithmetic of its drags and the operations they end in, and its painting
// on a canvas. The Qt widget over it is TStraightEdge (editor/qt/ruler_widget.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/canvas.h"
#include "document/formats.h"
#include "document/page_params.h"
#include "document/tabs.h"
#include "document/text_position.h"

class TDocument;

enum TRulerOp : uint8_t {
  roNone = 0,
  roSelector = 1,
  roLeftMarginBand = 2,
  roLeftMarginEdge = 3,
  roAddTab = 4,
  roRightMarginEdge = 5,
  roRightMarginBand = 6,
  roFirstIndent = 7,
  roLeftIndentUpper = 8,
  roLeftIndentLower = 9,
  roRightIndent = 10,
  roTabStop = 11,
  roTextColumn = 12,
};

// The scale of a unit (option Measurements: 0 cm, 1 inch, 2 points, 3 picas): the major step in
// hundredths of the unit, the least spacing of numbers, the subdivisions of a step.
struct TRulerUnitInfo {
  int32_t Step;
  int32_t MinMajorSpacing;
  int32_t Subdivisions;
  double TwipsPerUnit;
};
inline constexpr int32_t MinSubdivisionSpacing = 6;
const TRulerUnitInfo& RulerUnitInfo(uint8_t unit);

// Snaps a twips value to half a subdivision of the unit; stays at Old (unless ValueNotSet) when
// Value is strictly nearer to Old than to the grid point.
int32_t RulerSnap(int32_t value, int32_t old, uint8_t unit);

// The numbered step (hundredths of the unit) and subdivisions at a horizontal resolution.
struct TRulerScale {
  int32_t Step = 0;
  int32_t Subdivisions = 0;
};
TRulerScale ComputeRulerScale(uint8_t unit, int32_t zoomedDpiX);

// What the ruler draws, taken from the document.
struct TRulerSnapshot {
  bool Valid = false;
  TParFormatAttrs Common{};   // the selection's common format, ValueNotSet where mixed
  TParFormatAttrs Current{};  // the format of the selection start's (or the caret's) paragraph
  TPageParams Page{};
  TTextPosition Caret;
  TRect CaretPage;  // the caret page in window coordinates
  int32_t Zoom = 0, ZoomedDpiX = 96;
  TRect TextArea;
  uint8_t Unit = 0;
  int32_t DefaultTab = 720;
  bool Preview = false;
  TTabTable Tabs;  // the stops shown (empty when mixed or none)
  bool TabsKnown = false;
  TPoint Scroll;  // not compared: scrolling alone repaints through the page's place

  // The indents drawn: the selection's, or the current paragraph's where the selection's differ.
  int32_t First() const { return Common[paFirstIndent] != ValueNotSet ? Common[paFirstIndent] : Current[paFirstIndent]; }
  int32_t Left() const { return Common[paLeftIndent] != ValueNotSet ? Common[paLeftIndent] : Current[paLeftIndent]; }
  int32_t Right() const { return Common[paRightIndent] != ValueNotSet ? Common[paRightIndent] : Current[paRightIndent]; }
};
TRulerSnapshot TakeRulerSnapshot(TDocument& doc, uint8_t unit);
bool SameRulerPicture(const TRulerSnapshot& a, const TRulerSnapshot& b);

// Where the ruler's parts stand (ruler pixels; x as in the document window).
struct TRulerGeometry {
  int32_t PageLeft = 0, PageRight = 0;  // the paper
  int32_t TextStart = 0, TextEnd = 0;   // the margins
  int32_t BandTop = 5, BandBottom = 18;
  int32_t Height = 24;
  int32_t DpiX = 96;
  int32_t Px(int32_t twips) const;     // a twips distance in pixels
  int32_t Twips(int32_t pixels) const;  // and back
};
TRulerGeometry ComputeRulerGeometry(const TRulerSnapshot& s);

// The tab markers: width, height and the x of the stop within the marker.
struct TTabMarkerShape {
  int32_t Width, Height, StopOffset;
};
const TTabMarkerShape& TabMarkerShape(uint8_t kind);

struct TRulerHit {
  TRulerOp Op = roNone;
  int32_t TabIndex = -1;
};
TRulerHit RulerHitTest(const TRulerSnapshot& s, TPoint p);

// A drag in progress and its values (twips).
struct TRulerDrag {
  enum TKind : uint8_t { None, Margin, Indent, Tab } Kind = None;
  bool RightSide = false;  // margin: the right one
  int32_t Box = 0;         // indent: 0 first line, 1 left upper, 2 left lower, 3 right
  int32_t Start = 0, Value = 0;
  int32_t First = 0, Left = 0, Right = 0;  // indent: the values as dragged
  int32_t First0 = 0, Left0 = 0, Right0 = 0;
  int32_t TabIndex = -1;
  bool Removed = false;
};

// The ruler's behaviour over a document, without widgets: the Qt widget and the tests drive it.
class TRulerModel {
 public:
  explicit TRulerModel(TDocument& doc) : Doc_(doc) {}

  // A new snapshot unless frozen or dragging (the scroll origin is taken always); true when the
  // picture changed.
  bool UpdateFromDocument();
  // Set only while a drag ends before its operation runs: the picture is not taken again from the
  // document then, so the operation's own refresh is what draws the result.
  bool Frozen = false;
  const TRulerSnapshot& Snapshot() const { return Snap_; }
  TRulerGeometry Geometry() const { return ComputeRulerGeometry(Snap_); }
  uint8_t Unit = 0;

  // The selector's kind is the program's, shared by every ruler.
  static uint8_t CurrentTabKind;
  static void CycleTabKind() { CurrentTabKind = uint8_t((CurrentTabKind + 1) % 5); }

  // Starts what a press at P does: a drag (true: the mouse is captured), or a click's work
  // (selector, adding a stop; message 2520 when the table is full comes back in Message).
  bool Press(TPoint p);
  // The drag's new place; the guide line's x (none: no guide, as off the tab area).
  std::optional<int32_t> Move(TPoint p);
  // Ends the drag with its operation (when something changed).
  void Release();
  // Ends the drag without one; unless frozen, the picture is taken afresh from the document.
  void Cancel();
  // The window scrolled by Dx pixels during a drag: the page moves under the pointer.
  void PageScrolled(int32_t dx) {
    Snap_.CaretPage.Left -= dx;
    Snap_.CaretPage.Right -= dx;
  }
  // The add-tab preview of a hover, where a click would add a stop of the selector's kind (twips
  // from the text start): Hover shows it over the text band where no stop stands and hides it
  // elsewhere; both answer whether the picture changed. A press or a cancel hides it too.
  bool Hover(TPoint p);
  bool ClearPreview();
  std::optional<int32_t> Preview() const { return Preview_; }
  const TRulerDrag& Drag() const { return Drag_; }
  bool Dragging() const { return Drag_.Kind != TRulerDrag::None; }
  // The value a drag shows in its hint and guide (twips), and the guide's x.
  int32_t GuideX() const;
  int32_t Message = 0;  // set by a press that was refused
  int32_t LastEvent = 0;  // the event to fire, 0 none (the widget fires and clears it)

  // Paints the ruler, Width x Height pixels, on Dc at its origin.
  void Paint(ICanvas& dc, int32_t width) const;

 private:
  void AddTabAt(int32_t x);
  void FinishTab();
  TDocument& Doc_;
  TRulerSnapshot Snap_;
  TRulerDrag Drag_;
  std::optional<int32_t> Preview_;
};
