// The character map: the codes 32..255 of one font as a grid of 28 x 8 cells, one of them
// selected and, while the user points at it or walks with the keys, shown magnified. The grid's
// geometry, hit test, keys, selection and painting live here without any widget; the Qt control
// (editor/qt/char_map_widget.h) feeds it input and shows what it paints.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"

class IFont;
class IFontBackend;

// What a change of the selection made stale: whole rows (margins included) and, while the new
// cell is magnified, its magnified rectangle, which reaches into the rows around it.
struct TCharMapRepaint {
  std::vector<int32_t> Rows;
  std::optional<TRect> Magnified;
  bool IsEmpty() const { return Rows.empty() && !Magnified; }
};

class TCharMap {
 public:
  static constexpr int32_t Columns = 28;
  static constexpr int32_t Rows = 8;
  static constexpr int32_t FirstCode = 32;
  static constexpr int32_t LastCode = 255;
  static constexpr int32_t Margin = 10;
  static constexpr int32_t GridFontSize = 18;        // half points
  static constexpr int32_t MagnifiedFontSize = 40;   // half points

  using TSelectSymbolEvent = std::function<void(TCharMap& sender, int32_t symbolCode)>;

  // Cells of 16 x 19 pixels at 96 dots per inch, scaled to Dpi.
  explicit TCharMap(int32_t dpi = 96);
  TCharMap(const TCharMap&) = delete;
  TCharMap& operator=(const TCharMap&) = delete;

  // The character set shown: a face name and a Windows language id.
  std::string FontName = "Symbol";
  uint32_t Language = 0x0409;
  // Where fonts are made (null: the screen device's backend) and the device height of a size in
  // half points (unset, or 0: the size at the map's resolution).
  IFontBackend* FontBackend = nullptr;
  std::function<int32_t(int32_t halfPoints)> FontHeight;

  TSelectSymbolEvent OnSelectSymbol;
  std::function<void(TCharMap& sender)> OnDblClick;

  // Geometry, in the control's pixels.
  int32_t CellWidth() const { return CellWidth_; }
  int32_t CellHeight() const { return CellHeight_; }
  int32_t MagnifiedWidth() const { return 2 * CellWidth_; }
  int32_t MagnifiedHeight() const { return 2 * CellHeight_; }
  // At (Margin, Margin), Columns x CellWidth + 1 by Rows x CellHeight + 1: the cells' frames
  // share their lines.
  TRect GridRect() const;
  // The grid and the margin on every side.
  int32_t ControlWidth() const { return GridRect().Right + Margin; }
  int32_t ControlHeight() const { return GridRect().Bottom + Margin; }
  static int32_t RowOf(int32_t code) { return (code - FirstCode) / Columns; }
  static int32_t ColumnOf(int32_t code) { return (code - FirstCode) % Columns; }
  // A code's cell with its frame (CellWidth + 1 by CellHeight + 1).
  TRect CellRect(int32_t code) const;
  // Twice the cell, centred on it.
  TRect MagnifiedRect(int32_t code) const;
  // A row's band across the whole control: its cells, the side margins beside them, and the top
  // or bottom margin for the first and last row.
  TRect RowRect(int32_t row) const;

  bool InGrid(TPoint p) const;
  // The code under a point, the point first clamped into the grid.
  int32_t HitTest(TPoint p) const;

  int32_t Selected() const { return Selected_; }
  bool Magnified() const { return Magnified_; }
  // Nothing when neither changes. Otherwise the rows to repaint: the old selected row (and the
  // rows around it when the old cell was magnified) and the new one; OnSelectSymbol fires when
  // the code changed. Codes outside 32..255 are brought into it.
  TCharMapRepaint SetSelected(int32_t code, bool magnified);

  // Keys by virtual-key code; false for a key the map does not use.
  bool KeyDown(uint8_t virtualKey, TCharMapRepaint& repaint);
  // The left button: pressed (nothing outside the grid; false then), moved while held, released.
  bool MouseDown(TPoint p, TCharMapRepaint& repaint);
  TCharMapRepaint MouseMove(TPoint p);
  void MouseUp() { MouseCaptured_ = false; }
  // Escape or a cancelled capture while the button is held: the cell stays magnified.
  void CancelMode() { MouseCaptured_ = false; }
  bool MouseCaptured() const { return MouseCaptured_; }
  // A double-click in the grid selects the cell unmagnified and fires OnDblClick.
  TCharMapRepaint DoubleClick(TPoint p);
  // Losing the focus ends the magnification.
  TCharMapRepaint FocusLost();

  // Both fonts made again from FontName and Language: the symbol character set for a font the
  // font manager lists as a symbol font, else the character set of the language's ANSI page.
  void RecreateFonts();
  int32_t Charset() const { return Charset_; }
  // The character set the map would use for that face and language.
  static int32_t CharsetFor(const std::string& fontName, uint32_t language);
  bool HasFonts() const { return Grid_.Font != nullptr; }
  const IFont* GridFont() const { return Grid_.Font.get(); }
  const IFont* MagnifiedFont() const { return MagnifiedFont_.Font.get(); }

  // The whole control: every row, the selected row last, the magnified cell over everything.
  // Focused draws the focus rectangle inside an unmagnified selected cell.
  void Paint(ICanvas& canvas, bool focused) const;
  void PaintRows(ICanvas& canvas, std::vector<int32_t> rows, bool focused) const;

 private:
  struct TMapFont {
    std::shared_ptr<IFont> Font;
    std::array<int32_t, 256> Widths{};
    int32_t HeightOfA = 0;
  };
  TMapFont MakeFont(IFontBackend& backend, int32_t halfPoints) const;
  void PaintRow(ICanvas& canvas, int32_t row, bool focused) const;
  void PaintCell(ICanvas& canvas, int32_t code, const TRect& frame, const TMapFont& font, bool focused) const;

  int32_t Dpi_;
  int32_t CellWidth_, CellHeight_;
  int32_t Selected_ = FirstCode;
  bool Magnified_ = false;
  bool MouseCaptured_ = false;
  int32_t Charset_ = 0;
  TMapFont Grid_, MagnifiedFont_;
};
