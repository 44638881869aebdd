/*
 * A character-map grid of Rows by Columns cells for the codes FirstCode to LastCode, each drawn as
 * one byte in the chosen font, with a selection that can be shown enlarged over its neighbours.
 * The input handlers change Selected_, Magnified_ and MouseCaptured_, then return a
 * TCharMapRepaint naming the rows and the enlarged rectangle the caller should pass to PaintRows.
 * RecreateFonts must run before painting can show glyphs; without it both fonts are empty and only
 * frames and fills are drawn. Rows share border lines because each cell rectangle is one pixel
 * wider and taller than the grid step.
 */
#include "editor/char_map.h"

#include <algorithm>

#include "platform/font_backend.h"
#include "platform/key_input.h"
#include "platform/system_colors.h"
#include "foundation/drawing_utils.h"
#include "foundation/font_manager.h"
#include "foundation/languages.h"
#include "foundation/service_bitmap.h"
#include "document/unit_conversions.h"

namespace {

// Classic system-colour indexes.
constexpr int ColorWindow = 5, ColorWindowText = 8, ColorHighlight = 13, ColorHighlightText = 14, ColorBtnFace = 15;
constexpr TColorRef Black = 0;

// Used by CellRect and SetSelected, so an out-of-range code lands on the nearest end of the grid.
int32_t ClampCode(int32_t code) { return std::clamp(code, TCharMap::FirstCode, TCharMap::LastCode); }

// Drops rows outside the grid (such as oldRow - 1 on row 0) and rows already listed.
void AddRow(std::vector<int32_t>& rows, int32_t row) {
  if (row < 0 || row >= TCharMap::Rows) return;
  if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
}

// Outer minus Hole, as the rectangles around the hole.
TRegion Excluding(const TRect& outer, const TRect& hole) {
  TRegion r;
  const TRect h = IntersectRects(outer, hole);
  if (h.IsEmpty()) {
    r.Add(outer);
    return r;
  }
  // For outer {0,0,100,100} and hole {40,40,60,60} this adds {0,0,100,40}, {0,60,100,100},
  // {0,40,40,60} and {60,40,100,60}; a piece is empty when the hole touches that edge.
  r.Add({outer.Left, outer.Top, outer.Right, h.Top});
  r.Add({outer.Left, h.Bottom, outer.Right, outer.Bottom});
  r.Add({outer.Left, h.Top, h.Left, h.Bottom});
  r.Add({h.Right, h.Top, outer.Right, h.Bottom});
  return r;
}

// Puts a canvas's clip back as it was, however the painting leaves.
class TClipGuard {
 public:
  // The clip is read once here; an empty optional stands for no clip and is put back as such.
  explicit TClipGuard(ICanvas& canvas) : Canvas_(canvas), Saved_(canvas.GetClip()) {}
  ~TClipGuard() { Canvas_.SetClip(Saved_ ? &*Saved_ : nullptr); }
  TClipGuard(const TClipGuard&) = delete;
  TClipGuard& operator=(const TClipGuard&) = delete;
  const std::optional<TRegion>& Saved() const { return Saved_; }

 private:
  ICanvas& Canvas_;
  std::optional<TRegion> Saved_;
};

// Clip := the saved clip (or nothing) intersected with Region.
void ClipTo(ICanvas& canvas, const std::optional<TRegion>& saved, const TRegion& region) {
  if (!saved) {
    canvas.SetClip(&region);
    return;
  }
  // Every pair of rectangles is intersected, so the result can hold empty pieces.
  TRegion both;
  for (const TRect& a : saved->Rects())
    for (const TRect& b : region.Rects()) both.Add(IntersectRects(a, b));
  canvas.SetClip(&both);
}

}  // namespace

// A non-positive dpi falls back to 96, where a cell is 16 by 19 pixels.
TCharMap::TCharMap(int32_t dpi)
    : Dpi_(dpi > 0 ? dpi : 96), CellWidth_(ScaleToScreenDpi(16, Dpi_)), CellHeight_(ScaleToScreenDpi(19, Dpi_)) {}

TRect TCharMap::GridRect() const {
  // The extra pixel holds the closing line after the last column and row.
  return {Margin, Margin, Margin + Columns * CellWidth_ + 1, Margin + Rows * CellHeight_ + 1};
}

TRect TCharMap::CellRect(int32_t code) const {
  code = ClampCode(code);
  const int32_t x = Margin + ColumnOf(code) * CellWidth_;
  const int32_t y = Margin + RowOf(code) * CellHeight_;
  return {x, y, x + CellWidth_ + 1, y + CellHeight_ + 1};
}

TRect TCharMap::MagnifiedRect(int32_t code) const {
  const TRect c = CellRect(code);
  // Centres the enlarged box on the cell; with a cell width of 16 and a magnified width of 32, dx
  // is 8, so it starts 8 pixels left of the cell and can reach past the grid.
  const int32_t dx = (MagnifiedWidth() - CellWidth_) / 2, dy = (MagnifiedHeight() - CellHeight_) / 2;
  return {c.Left - dx, c.Top - dy, c.Left - dx + MagnifiedWidth() + 1, c.Top - dy + MagnifiedHeight() + 1};
}

TRect TCharMap::RowRect(int32_t row) const {
  row = std::clamp(row, 0, Rows - 1);
  TRect r{0, Margin + row * CellHeight_, ControlWidth(), Margin + (row + 1) * CellHeight_ + 1};
  // The first and last bands also take the margins, so PaintRow fills them.
  if (row == 0) r.Top = 0;
  if (row == Rows - 1) r.Bottom = ControlHeight();
  return r;
}

bool TCharMap::InGrid(TPoint p) const {
  const TRect g = GridRect();
  return p.X >= g.Left && p.X < g.Right && p.Y >= g.Top && p.Y < g.Bottom;
}

int32_t TCharMap::HitTest(TPoint p) const {
  const TRect g = GridRect();
  // Clamping lets a captured drag outside the grid still pick the nearest cell.
  const int32_t x = std::clamp(p.X, g.Left, g.Right - 1);
  const int32_t y = std::clamp(p.Y, g.Top, g.Bottom - 1);
  // At x = g.Right - 1, on the closing line, the division gives Columns, hence the min.
  const int32_t column = std::min((x - Margin) / CellWidth_, Columns - 1);
  const int32_t row = (y - Margin) / CellHeight_;
  int32_t code = FirstCode + row * Columns + column;
  // The grid's closing line lies below the last row.
  if (code > LastCode) code -= Columns;
  return code;
}

TCharMapRepaint TCharMap::SetSelected(int32_t code, bool magnified) {
  code = ClampCode(code);
  TCharMapRepaint repaint;
  // An unchanged state repaints nothing and fires no callback.
  if (code == Selected_ && magnified == Magnified_) return repaint;
  const int32_t oldRow = RowOf(Selected_);
  AddRow(repaint.Rows, oldRow);
  // The enlarged box over the old cell covers parts of the rows above and below, so those rows are
  // repainted too.
  if (Magnified_) {
    AddRow(repaint.Rows, oldRow - 1);
    AddRow(repaint.Rows, oldRow + 1);
  }
  AddRow(repaint.Rows, RowOf(code));
  const bool changed = code != Selected_;
  Selected_ = code;
  Magnified_ = magnified;
  if (Magnified_) repaint.Magnified = MagnifiedRect(code);
  // Fired after the state is updated, and only when the code changes, not when only magnification
  // does.
  if (changed && OnSelectSymbol) OnSelectSymbol(*this, code);
  return repaint;
}

bool TCharMap::KeyDown(uint8_t virtualKey, TCharMapRepaint& repaint) {
  const int32_t code = Selected_;
  const int32_t column = ColumnOf(code);
  int32_t target = code;
  switch (virtualKey) {
    case vk::Left: target = code - 1; break;
    case vk::Right: target = code + 1; break;
    case vk::Up: target = code - Columns; break;
    case vk::Down: target = code + Columns; break;
    case vk::Home: target = FirstCode; break;
    case vk::End: target = LastCode; break;
    // Prior and Next keep the column and go to the first or last row.
    case vk::Prior: target = FirstCode + column; break;
    case vk::Next: target = FirstCode + (Rows - 1) * Columns + column; break;
    default: return false;
  }
  // A step that would leave the grid does nothing at all.
  if (target < FirstCode || target > LastCode) return true;
  repaint = SetSelected(target, true);
  return true;
}

bool TCharMap::MouseDown(TPoint p, TCharMapRepaint& repaint) {
  if (!InGrid(p)) return false;
  repaint = SetSelected(HitTest(p), true);
  // Captured so that MouseMove keeps changing the selection; only FocusLost clears it.
  MouseCaptured_ = true;
  return true;
}

TCharMapRepaint TCharMap::MouseMove(TPoint p) {
  if (!MouseCaptured_) return {};
  return SetSelected(HitTest(p), true);
}

TCharMapRepaint TCharMap::DoubleClick(TPoint p) {
  if (!InGrid(p)) return {};
  // A double click drops the magnification before OnDblClick runs.
  TCharMapRepaint repaint = SetSelected(HitTest(p), false);
  if (OnDblClick) OnDblClick(*this);
  return repaint;
}

TCharMapRepaint TCharMap::FocusLost() {
  MouseCaptured_ = false;
  return SetSelected(Selected_, false);
}

// ---- Fonts

int32_t TCharMap::CharsetFor(const std::string& fontName, uint32_t language) {
  // A symbol font keeps its own charset, whatever the language.
  if (FontManager) {
    const int32_t family = FontManager->FindFamily(fontName);
    if (family >= 0 && FontManager->GetFamily(family).Charset == SYMBOL_CHARSET) return SYMBOL_CHARSET;
  }
  return GetLocaleCharset(language, false);
}

TCharMap::TMapFont TCharMap::MakeFont(IFontBackend& backend, int32_t halfPoints) const {
  TMapFont f;
  TFontDescription d;
  d.Face = FontName;
  // A FontHeight callback result of 0, or no callback, falls back to units::FontHeight at Dpi_.
  d.Height = FontHeight ? FontHeight(halfPoints) : 0;
  if (d.Height == 0) d.Height = units::FontHeight(halfPoints, Dpi_);
  d.Charset = Charset_;
  f.Font = backend.CreateFont(d);
  // If font creation fails, Widths stays zeroed and PaintCell skips the glyph.
  if (!f.Font) return f;
  int32_t widths[256] = {};
  f.Font->Widths(widths);
  std::copy(std::begin(widths), std::end(widths), f.Widths.begin());
  f.HeightOfA = f.Font->Metrics().Height;
  return f;
}

void TCharMap::RecreateFonts() {
  // Charset_ is set first because MakeFont reads it.
  Charset_ = CharsetFor(FontName, Language);
  IFontBackend* backend = FontBackend ? FontBackend : (HasScreenDevice() ? GetScreenDC().Fonts : nullptr);
  if (!backend) {
    // With no backend both fonts are cleared, so cells paint without glyphs.
    Grid_ = {};
    MagnifiedFont_ = {};
    return;
  }
  Grid_ = MakeFont(*backend, GridFontSize);
  MagnifiedFont_ = MakeFont(*backend, MagnifiedFontSize);
}

// ---- Painting

void TCharMap::PaintCell(ICanvas& canvas, int32_t code, const TRect& frame, const TMapFont& font, bool focused) const {
  const bool selected = code == Selected_;
  canvas.FrameRect(frame, Black);
  const TRect inner{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
  canvas.FillRect(inner, GetSysColor(selected ? ColorHighlight : ColorWindow));
  if (font.Font) {
    // The glyph is clipped to the inner box so a wide glyph cannot draw over the frame; the guard
    // restores the clip.
    TClipGuard guard(canvas);
    ClipTo(canvas, guard.Saved(), TRegion(inner));
    canvas.SelectFont(font.Font);
    canvas.SetTextColor(GetSysColor(selected ? ColorHighlightText : ColorWindowText));
    const int32_t width = font.Widths[size_t(code)];
    const char byte = char(uint8_t(code));
    // Centres by the glyph's advance: an inner width of 15 and a glyph width of 9 give an offset
    // of 3.
    canvas.TextRun(inner.Left + (inner.Width() - width) / 2, inner.Top + (inner.Height() - font.HeightOfA) / 2,
                   std::string_view(&byte, 1), std::span<const int32_t>(&width, 1));
  }
  // Focus dots appear only on the grid copy of the cell, never on the enlarged one.
  if (selected && focused && &font == &Grid_) {
    const TRect f{inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1};
    // A cell too small for a dotted frame gets none.
    if (f.IsEmpty()) return;
    const TColorRef c = GetSysColor(ColorHighlightText);
    const TDotPattern dots{2, 1, 0};
    canvas.DottedLine({f.Left, f.Top}, {f.Right - 1, f.Top}, dots, c);
    canvas.DottedLine({f.Left, f.Bottom - 1}, {f.Right - 1, f.Bottom - 1}, dots, c);
    canvas.DottedLine({f.Left, f.Top}, {f.Left, f.Bottom - 1}, dots, c);
    canvas.DottedLine({f.Right - 1, f.Top}, {f.Right - 1, f.Bottom - 1}, dots, c);
  }
}

void TCharMap::PaintRow(ICanvas& canvas, int32_t row, bool focused) const {
  const TRect band = RowRect(row);
  const TRect grid = GridRect();
  const TColorRef face = GetSysColor(ColorBtnFace);
  // The extra pixel takes in the bottom line shared with the next row.
  const int32_t cellsTop = Margin + row * CellHeight_, cellsBottom = cellsTop + CellHeight_ + 1;
  // The side margins of this band are filled left and right of the grid.
  canvas.FillRect({band.Left, cellsTop, grid.Left, cellsBottom}, face);
  canvas.FillRect({grid.Right, cellsTop, band.Right, cellsBottom}, face);
  if (row == 0) canvas.FillRect({band.Left, band.Top, band.Right, grid.Top}, face);
  if (row == Rows - 1) canvas.FillRect({band.Left, grid.Bottom, band.Right, band.Bottom}, face);
  for (int32_t column = 0; column < Columns; ++column) {
    const int32_t code = FirstCode + row * Columns + column;
    // The grid copy under the enlarged box gets no focus dots, since it is hidden.
    const bool magnifiedHere = Magnified_ && code == Selected_;
    PaintCell(canvas, code, CellRect(code), Grid_, focused && !magnifiedHere);
  }
}

void TCharMap::PaintRows(ICanvas& canvas, std::vector<int32_t> rows, bool focused) const {
  const int32_t selectedRow = RowOf(Selected_);
  // The selected row goes last, so that its cell's frame lies over the neighbours' shared lines.
  std::stable_partition(rows.begin(), rows.end(), [&](int32_t r) { return r != selectedRow; });
  TClipGuard guard(canvas);
  // The enlarged box is cut out of the clip so that the rows painted next cannot paint over it.
  if (Magnified_) {
    const TRect control{0, 0, ControlWidth(), ControlHeight()};
    ClipTo(canvas, guard.Saved(), Excluding(control, MagnifiedRect(Selected_)));
  }
  for (int32_t row : rows)
    if (row >= 0 && row < Rows) PaintRow(canvas, row, focused);
  if (!Magnified_) return;
  // The clip is restored before the enlarged cell is drawn over everything else.
  canvas.SetClip(guard.Saved() ? &*guard.Saved() : nullptr);
  PaintCell(canvas, Selected_, MagnifiedRect(Selected_), MagnifiedFont_, false);
}

void TCharMap::Paint(ICanvas& canvas, bool focused) const {
  // A full paint is PaintRows over every row, in order.
  std::vector<int32_t> rows(Rows);
  for (int32_t r = 0; r < Rows; ++r) rows[size_t(r)] = r;
  PaintRows(canvas, std::move(rows), focused);
}
