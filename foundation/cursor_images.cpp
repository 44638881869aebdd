/*
 * Draws the cursors as small square rasters in code and returns pixels plus a hot spot for each
 * number from 1 to CursorCount. MakeCursorShape picks a drawing by number. Carets, arrows, hands
 * and other shapes are painted in ink into a TSketch, and tool variants add a coloured badge.
 * Finish then puts a white rim around everything that is not white. CursorResourceName maps the
 * same numbers onto the Names table.
 */
#include "foundation/cursor_images.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Entry 0 is cursor 1. The four ClickType names line up with the "LFCR" alignment drawings of
// cursors 27 to 30.
constexpr std::string_view Names[CursorCount] = {
    "NormalCaret", "ItalicCaret", "BoldCaret", "BoldItalicCaret", "SelectLine", "DragText", "DuplicateText",
    "SelectObject", "FormatByTemplateNormalCaret", "FormatByTemplateItalicCaret", "FormatByTemplateBoldCaret",
    "FormatByTemplateBoldItalicCaret", "FormatByTemplateNormalArrow", "FormatByTemplateSelectLine", "Hand", "Fist",
    "MagnifyingGlass", "Finger", "HighlightNormalCaret", "HighlightItalicCaret", "HighlightNormalArrow",
    "HighlightSelectLine", "FontColorNormalCaret", "FontColorItalicCaret", "FontColorNormalArrow",
    "FontColorSelectLine", "ClickTypeL", "ClickTypeFL", "ClickTypeC", "ClickTypeR", "FormatPicker"};

// A pixel value of 0 marks an empty pixel: TSketch starts every pixel at 0, and At treats 0 as
// empty.
constexpr uint32_t Ink = 0xFF000000u, WhitePixel = 0xFFFFFFFFu;

// A small raster of the cursor: shapes drawn in ink, then a one-pixel white rim around all of it
// so that the cursor shows on dark text and light paper alike.
class TSketch {
 public:
  TSketch() { Image_.Width = Image_.Height = CursorImageSide, Image_.Pixels.assign(CursorImageSide * CursorImageSide, 0); }
  void Dot(int x, int y, uint32_t c = Ink) {
    // Points outside the raster are dropped, so shapes may run past the edges.
    if (x >= 0 && y >= 0 && x < CursorImageSide && y < CursorImageSide) Image_.Pixels[size_t(y * CursorImageSide + x)] = c;
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t c = Ink) {
    // Integer line stepping with an error term (Bresenham's form). dx is positive and dy negative,
    // and each step moves x, y or both.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      Dot(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void Box(int l, int t, int r, int b, uint32_t c = Ink) {  // inclusive
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) Dot(x, y, c);
  }
  void Frame(int l, int t, int r, int b, uint32_t c = Ink) {
    Line(l, t, r, t, c), Line(r, t, r, b, c), Line(r, b, l, b, c), Line(l, b, l, t, c);
  }
  // Fills pixels whose squared distance d from the centre satisfies (radius-width)^2 < d <=
  // radius^2. With radius 8 and width 2, that is 36 < d <= 64.
  void Ring(int cx, int cy, int radius, int width) {
    for (int y = -radius - 1; y <= radius + 1; ++y)
      for (int x = -radius - 1; x <= radius + 1; ++x) {
        const int d = x * x + y * y;
        if (d <= radius * radius && d > (radius - width) * (radius - width)) Dot(cx + x, cy + y);
      }
  }
  TImageData Finish() {
    // Reads from Image_ but writes into the copy, so new rim pixels never seed further rim. Only
    // an empty pixel with a non-white drawn pixel among its 8 neighbours turns white.
    TImageData out = Image_;
    for (int y = 0; y < CursorImageSide; ++y)
      for (int x = 0; x < CursorImageSide; ++x) {
        if (At(x, y)) continue;
        bool near = false;
        for (int v = -1; v <= 1 && !near; ++v)
          for (int u = -1; u <= 1 && !near; ++u) near = At(x + u, y + v) != 0 && At(x + u, y + v) != WhitePixel;
        if (near) out.Pixels[size_t(y * CursorImageSide + x)] = WhitePixel;
      }
    return out;
  }

 private:
  uint32_t At(int x, int y) const {
    // Anything outside the raster counts as empty.
    return x >= 0 && y >= 0 && x < CursorImageSide && y < CursorImageSide ? Image_.Pixels[size_t(y * CursorImageSide + x)] : 0;
  }
  TImageData Image_;
};

// The text caret (an I-beam), slanted for italic and doubled for bold; hot spot at its middle.
TPoint Caret(TSketch& s, bool italic, bool bold) {
  constexpr int cx = 11, top = 5, bottom = 26;
  for (int y = top + 1; y < bottom; ++y) {
    // The italic slant is (16 - y)/4 pixels, zero at the middle row 16. Row 5 shifts 2 to the
    // right and row 26 shifts 2 to the left, because -10/4 truncates to -2.
    const int x = cx + (italic ? (16 - y) / 4 : 0);
    s.Dot(x, y);
    if (bold) s.Dot(x + 1, y);
  }
  const int tx = cx + (italic ? (16 - top) / 4 : 0), bx = cx + (italic ? (16 - bottom) / 4 : 0);
  // bold is 0 or 1 here, widening each serif by one pixel to cover the second column.
  s.Line(tx - 3, top, tx + 3 + bold, top);
  s.Line(bx - 3, bottom, bx + 3 + bold, bottom);
  return {cx, 16};
}

// The pointer, its tip at (X, Y); mirrored it points up and to the right, as over the selection bar.
TPoint Arrow(TSketch& s, int x, int y, bool mirrored) {
  const int d = mirrored ? -1 : 1;
  // Rows 0 to 11 form the triangle, widening by 7/11 of a pixel per row. Rows 12 to 17 form the
  // tail, three pixels wide, stepping one pixel every two rows.
  for (int r = 0; r <= 11; ++r) s.Line(x, y + r, x + d * (r * 7 / 11), y + r);
  for (int r = 12; r <= 17; ++r) s.Line(x + d * ((r - 12) / 2 + 2), y + r, x + d * ((r - 12) / 2 + 4), y + r);
  return {x, y};
}

enum class TBadge { None, Template, Highlight, FontColor };
void Badge(TSketch& s, TBadge b) {
  // Every badge stays in the lower right, between x 18 and 30 and y 17 and 29.
  switch (b) {
    case TBadge::None: break;
    case TBadge::Template:  // a paint brush
      s.Box(19, 17, 25, 21, 0xFF9A3A10u);
      s.Line(24, 22, 29, 28), s.Line(25, 22, 30, 28);
      break;
    case TBadge::Highlight:  // a marker's yellow stroke
      s.Box(18, 21, 30, 27, 0xFFFFE000u);
      s.Frame(18, 21, 30, 27);
      break;
    case TBadge::FontColor:  // a red letter A
      for (int k = 0; k < 2; ++k) s.Line(19 + k, 29, 23 + k, 18, 0xFFD01010u), s.Line(23 + k, 18, 27 + k, 29, 0xFFD01010u);
      s.Line(21, 25, 26, 25, 0xFFD01010u);
      break;
  }
}

TPoint Hand(TSketch& s, int fingerTop, bool pointing) {
  // fingerTop sets where the raised fingers start: row 5 for cursor 15, row 11 for the shorter
  // fingers of cursor 16. Pointing draws one finger from row 3, which is the hot spot, plus short
  // knuckles.
  s.Box(8, 15, 22, 27);
  if (pointing) {
    s.Box(11, 3, 13, 15);
    for (int x : {15, 18, 21}) s.Box(x - 1, 12, x, 15);
  } else {
    for (int x : {9, 13, 17, 21}) s.Box(x - 1, fingerTop, x + 1, 15);
  }
  s.Line(8, 21, 4, 16), s.Line(8, 22, 4, 17);  // the thumb
  for (int y = 16; y < 27; y += 4) s.Line(11, y, 19, y, WhitePixel);  // creases keep the palm readable
  return pointing ? TPoint{12, 3} : TPoint{15, 15};
}

// Short lines beside the caret that show how the planned paragraph is aligned.
void AlignmentLines(TSketch& s, char kind) {
  for (int i = 0; i < 4; ++i) {
    // Four rows at y 10, 14, 18 and 22, alternating lengths 10 and 6. They are left-aligned from
    // 18, centred, right-aligned to end at 28, or ('F') with only the first row indented by 4.
    const int y = 10 + 4 * i, len = i % 2 ? 6 : 10;
    int l = 18;
    if (kind == 'F' && i == 0) l = 22;
    if (kind == 'C') l = 18 + (10 - len) / 2;
    if (kind == 'R') l = 28 - len;
    s.Line(l, y, l + len - (kind == 'F' && i == 0 ? 4 : 0), y);
  }
}

}  // namespace

std::string_view CursorResourceName(int32_t cursor) {
  // Out-of-range numbers, 0 included, give an empty view.
  return cursor >= 1 && cursor <= CursorCount ? Names[cursor - 1] : std::string_view();
}

TCursorShape MakeCursorShape(int32_t cursor) {
  // An out-of-range number gives a default-constructed shape.
  if (cursor < 1 || cursor > CursorCount) return {};
  TSketch s;
  TPoint hot{};
  // The tool variants repeat the plain caret, arrow and selection-bar cursors with a badge.
  auto variant = [&](int32_t first, TBadge badge, bool carets4) {
    // Within a group come the carets first (four with bold forms, otherwise normal and italic),
    // then the plain arrow, then the mirrored one. Example: cursor 12 in the Template group is
    // k=3, italic and bold; 13 is k=4, the arrow.
    const int32_t k = cursor - first;
    const int32_t carets = carets4 ? 4 : 2;
    if (k < carets) hot = Caret(s, k & 1, carets4 && (k & 2));
    else if (k == carets) hot = Arrow(s, 3, 2, false);
    else hot = Arrow(s, 16, 2, true);
    Badge(s, badge);
  };
  switch (cursor) {
    // (cursor - 1) & 2 is 0 or 2, and is taken as bold.
    case 1: case 2: case 3: case 4: hot = Caret(s, (cursor - 1) & 1, (cursor - 1) & 2); break;
    case 5: hot = Arrow(s, 16, 2, true); break;
    case 6:
    case 7:
      hot = Arrow(s, 3, 2, false);
      // A dotted rectangle from (12,20) to (26,29). Cursor 7 adds a plus inside it.
      for (int x = 12; x <= 26; x += 2) s.Dot(x, 20), s.Dot(x, 29);
      for (int y = 20; y <= 29; y += 2) s.Dot(12, y), s.Dot(26, y);
      if (cursor == 7) s.Line(16, 25, 22, 25), s.Line(19, 22, 19, 28);
      break;
    case 8:
      hot = Arrow(s, 3, 2, false);
      s.Frame(13, 18, 25, 28);
      // Small square handles on the frame's four corners.
      for (auto [x, y] : {std::pair{13, 18}, {25, 18}, {13, 28}, {25, 28}}) s.Box(x - 1, y - 1, x + 1, y + 1);
      break;
    case 9: case 10: case 11: case 12: case 13: case 14: variant(9, TBadge::Template, true); break;
    case 15: hot = Hand(s, 5, false); break;
    case 16: hot = Hand(s, 11, false); break;
    case 17:
      s.Ring(12, 12, 8, 2);
      s.Line(10, 12, 14, 12), s.Line(12, 10, 12, 14);  // the spot it enlarges
      // Three parallel lines make the handle.
      for (int k = 0; k < 3; ++k) s.Line(17 + k, 18, 27 + k, 28), s.Line(17, 18 + k, 27, 28 + k);
      hot = {12, 12};
      break;
    case 18: hot = Hand(s, 0, true); break;
    case 19: case 20: case 21: case 22: variant(19, TBadge::Highlight, false); break;
    case 23: case 24: case 25: case 26: variant(23, TBadge::FontColor, false); break;
    case 27: case 28: case 29: case 30:
      hot = Caret(s, false, false);
      // Cursors 27 to 30 index "LFCR": 27 is left, 28 'F', 29 centred and 30 right.
      AlignmentLines(s, "LFCR"[cursor - 27]);
      break;
    case 31:  // a dropper
      for (int k = 0; k < 2; ++k) s.Line(3 + k, 28, 19 + k, 12);
      s.Ring(23, 8, 5, 5);
      hot = {3, 28};
      break;
  }
  // The rim is added last, so it surrounds the badges as well.
  return {s.Finish(), hot};
}
