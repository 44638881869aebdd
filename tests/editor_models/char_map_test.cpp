// The character map's model: walking the grid with the keys, the hit test that clamps into the
// grid, pointing and dragging, what a new selection repaints, the fonts of a symbol face and of a
// language, and the order it paints in. The Qt control: tests/editor/char_map_test.cpp.
#include "editor/char_map.h"

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/key_input.h"
#include "platform/system_colors.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"

namespace {


// Codes by row and column, so that the cases below read as positions in the grid.
constexpr int32_t Code(int32_t row, int32_t column) { return 32 + row * 28 + column; }

struct TKeyCase {
  int32_t From;
  uint8_t Key;
  int32_t To;
  bool Moves;  // false: the key does nothing at all
};

TEST(CharMapKeys, EachKeyMovesWithinTheCodesOrDoesNothing) {
  const TKeyCase cases[] = {
      {40, vk::Left, 39, true},   {32, vk::Left, 32, false},   {255, vk::Right, 255, false},
      {59, vk::Right, 60, true},  // from the end of a row to the start of the next
      {40, vk::Up, 40, false},    // 12 lies below the grid
      {60, vk::Up, 32, true},     {40, vk::Down, 68, true},    {227, vk::Down, 255, true},
      {240, vk::Down, 240, false},  // the last row
      {228, vk::Down, 228, false}, {100, vk::Home, 32, true},  {100, vk::End, 255, true},
      {236, vk::Prior, 40, true}, {40, vk::Next, 236, true},   {Code(3, 27), vk::Next, 255, true},
      {Code(7, 0), vk::Prior, 32, true},
  };
  for (const TKeyCase& c : cases) {
    TCharMap map;
    map.SetSelected(c.From, false);
    TCharMapRepaint repaint;
    EXPECT_TRUE(map.KeyDown(c.Key, repaint)) << c.From << " key " << int(c.Key);
    EXPECT_EQ(map.Selected(), c.To) << c.From << " key " << int(c.Key);
    // A key selection is magnified; a key that goes nowhere leaves everything as it was.
    EXPECT_EQ(map.Magnified(), c.Moves) << c.From << " key " << int(c.Key);
    EXPECT_EQ(repaint.IsEmpty(), !c.Moves) << c.From << " key " << int(c.Key);
  }
  TCharMap map;
  TCharMapRepaint repaint;
  EXPECT_FALSE(map.KeyDown('A', repaint));
  EXPECT_FALSE(map.KeyDown(vk::Return, repaint));
}

TEST(CharMapHitTest, PointsOutsideTheGridAreClampedIntoIt) {
  TCharMap map;
  const TRect g = map.GridRect();
  ASSERT_EQ(g, (TRect{10, 10, 10 + 28 * 16 + 1, 10 + 8 * 19 + 1}));
  EXPECT_EQ(map.ControlWidth(), g.Right + 10);
  EXPECT_EQ(map.ControlHeight(), g.Bottom + 10);
  struct TCase {
    TPoint P;
    int32_t Code;
  };
  const TCase cases[] = {
      {{10, 10}, 32},
      {{0, 0}, 32},
      {{25, 28}, Code(0, 0)},         // the last pixel of the first cell
      {{26, 29}, Code(1, 1)},         // the next cell's frame line
      {{10 + 27 * 16 + 5, 15}, 59},
      {{1000, 15}, 59},               // right of the grid: the last column
      {{-5, 10 + 3 * 19 + 1}, Code(3, 0)},
      {{15, g.Bottom - 1}, Code(7, 0)},  // the closing line lies below the last row
      {{15, 1000}, Code(7, 0)},
      {{g.Right - 1, g.Bottom - 1}, 255},
      {{5000, 5000}, 255},
  };
  for (const TCase& c : cases) EXPECT_EQ(map.HitTest(c.P), c.Code) << c.P.X << "," << c.P.Y;
  EXPECT_TRUE(map.InGrid({10, 10}));
  EXPECT_FALSE(map.InGrid({9, 10}));
  EXPECT_FALSE(map.InGrid({g.Right, 20}));
  EXPECT_FALSE(map.InGrid({20, g.Bottom}));
}

TEST(CharMapHitTest, CellsScaleWithTheScreenButTheMarginDoesNot) {
  TCharMap map(192);
  EXPECT_EQ(map.CellWidth(), 32);
  EXPECT_EQ(map.CellHeight(), 38);
  EXPECT_EQ(map.MagnifiedWidth(), 64);
  EXPECT_EQ(map.GridRect(), (TRect{10, 10, 10 + 28 * 32 + 1, 10 + 8 * 38 + 1}));
  EXPECT_EQ(map.HitTest({10 + 32 * 3 + 31, 10 + 38 + 37}), Code(1, 3));
}

TEST(CharMapMouse, APressOutsideSelectsNothingAndADragBelowKeepsToTheLastRow) {
  TCharMap map;
  std::vector<int32_t> fired;
  map.OnSelectSymbol = [&](TCharMap&, int32_t code) { fired.push_back(code); };
  int doubleClicks = 0;
  map.OnDblClick = [&](TCharMap&) { ++doubleClicks; };

  TCharMapRepaint repaint;
  EXPECT_FALSE(map.MouseDown({3, 3}, repaint));
  EXPECT_FALSE(map.MouseCaptured());
  EXPECT_EQ(map.Selected(), 32);
  EXPECT_FALSE(map.Magnified());
  EXPECT_TRUE(map.MouseMove({100, 100}).IsEmpty());  // no button held

  const TRect cell = map.CellRect(Code(2, 5));
  ASSERT_TRUE(map.MouseDown({cell.Left + 3, cell.Top + 3}, repaint));
  EXPECT_TRUE(map.MouseCaptured());
  EXPECT_EQ(map.Selected(), Code(2, 5));
  EXPECT_TRUE(map.Magnified());
  map.MouseMove({cell.Left + 3, 1000});
  EXPECT_EQ(map.Selected(), Code(7, 5));
  map.MouseMove({-40, 1000});
  EXPECT_EQ(map.Selected(), Code(7, 0));
  map.MouseUp();
  EXPECT_FALSE(map.MouseCaptured());
  EXPECT_TRUE(map.Magnified());  // the cell stays magnified
  map.MouseMove({cell.Left + 3, cell.Top + 3});
  EXPECT_EQ(map.Selected(), Code(7, 0));
  EXPECT_EQ(fired, (std::vector<int32_t>{Code(2, 5), Code(7, 5), Code(7, 0)}));

  map.DoubleClick({cell.Left + 3, cell.Top + 3});
  EXPECT_EQ(map.Selected(), Code(2, 5));
  EXPECT_FALSE(map.Magnified());
  EXPECT_EQ(doubleClicks, 1);
  map.DoubleClick({2, 2});  // outside the grid
  EXPECT_EQ(doubleClicks, 1);

  map.SetSelected(70, true);
  map.FocusLost();
  EXPECT_EQ(map.Selected(), 70);
  EXPECT_FALSE(map.Magnified());
}

TEST(CharMapSelection, RepaintsTheOldRowsTheNewRowAndTheMagnifiedCell) {
  TCharMap map;
  int fired = 0;
  map.OnSelectSymbol = [&](TCharMap&, int32_t) { ++fired; };
  EXPECT_TRUE(map.SetSelected(32, false).IsEmpty());
  EXPECT_EQ(fired, 0);

  TCharMapRepaint r = map.SetSelected(Code(3, 4), true);
  EXPECT_EQ(r.Rows, (std::vector<int32_t>{0, 3}));
  ASSERT_TRUE(r.Magnified);
  const TRect cell = map.CellRect(Code(3, 4));
  EXPECT_EQ(*r.Magnified, (TRect{cell.Left - 8, cell.Top - 9, cell.Left - 8 + 33, cell.Top - 9 + 39}));
  EXPECT_EQ(fired, 1);

  // From a magnified cell the rows around it held part of it.
  r = map.SetSelected(Code(6, 0), false);
  EXPECT_EQ(r.Rows, (std::vector<int32_t>{3, 2, 4, 6}));
  EXPECT_FALSE(r.Magnified);
  EXPECT_EQ(fired, 2);
  // Magnifying the same cell repaints its row but is no new selection.
  r = map.SetSelected(Code(6, 0), true);
  EXPECT_EQ(r.Rows, (std::vector<int32_t>{6}));
  EXPECT_EQ(fired, 2);
  // The first row has nothing above it.
  map.SetSelected(33, true);
  EXPECT_EQ(map.SetSelected(34, true).Rows, (std::vector<int32_t>{0, 1}));
  // Codes outside the grid are brought into it.
  map.SetSelected(400, false);
  EXPECT_EQ(map.Selected(), 255);
  map.SetSelected(-3, false);
  EXPECT_EQ(map.Selected(), 32);
}

TEST(CharMapFonts, ASymbolFaceGetsTheSymbolSetOtherFacesTheLanguagesSet) {
  TFakeFontBackend backend;
  TFontManager fonts(backend, 0);
  TScopedOverride<TFontManager*> installed{FontManager, &fonts};
  struct TCase {
    const char* Face;
    uint32_t Language;
    int32_t Charset;
  };
  const TCase cases[] = {
      {"Symbol", 0x0419, 2},
      {"symbol", 0x0409, 2},
      {"Liberation Sans", 0x0419, 204},
      {"Liberation Sans", 0x0408, 161},
      {"Liberation Serif", 0x0409, 0},
      {"Not Installed", 0x0415, 238},
  };
  for (const TCase& c : cases) {
    TCharMap map;
    map.FontBackend = &backend;
    map.FontName = c.Face;
    map.Language = c.Language;
    map.RecreateFonts();
    EXPECT_EQ(map.Charset(), c.Charset) << c.Face;
    ASSERT_TRUE(map.HasFonts());
    EXPECT_EQ(map.GridFont()->Description().Charset, c.Charset) << c.Face;
    EXPECT_EQ(map.GridFont()->Description().Face, c.Face);
    // 9 and 20 points at 96 dots per inch, as character heights.
    EXPECT_EQ(map.GridFont()->Description().Height, -12);
    EXPECT_EQ(map.MagnifiedFont()->Description().Height, -27);
  }
  TCharMap map;
  map.FontBackend = &backend;
  map.FontHeight = [](int32_t halfPoints) { return -halfPoints; };
  map.RecreateFonts();
  EXPECT_EQ(map.GridFont()->Description().Height, -18);
  EXPECT_EQ(map.MagnifiedFont()->Description().Height, -40);
}

class CharMapPaint : public ::testing::Test {
 protected:
  CharMapPaint() {
    Map.FontBackend = &Backend;
    Map.FontName = "Liberation Sans";
    Map.RecreateFonts();
  }
  std::vector<const TCanvasOp*> Texts() const { return Canvas.OpsOf(TCanvasOpKind::TextRun); }

  TFakeFontBackend Backend;
  TCharMap Map;
  TRecordingCanvas Canvas{600, 300};
};

TEST_F(CharMapPaint, EveryCellOnceTheSelectedRowLastCentredInItsCell) {
  Map.SetSelected(100, false);
  Map.Paint(Canvas, true);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 224u);
  std::vector<int> seen(256);
  for (const TCanvasOp* t : texts) ++seen[uint8_t(t->Bytes.at(0))];
  for (int code = 32; code < 256; ++code) EXPECT_EQ(seen[size_t(code)], 1) << code;
  // Row 2 (codes 88..115) comes last.
  EXPECT_EQ(uint8_t(texts[196]->Bytes[0]), 88);
  EXPECT_EQ(uint8_t(texts.back()->Bytes[0]), 115);
  for (const TCanvasOp* t : texts) EXPECT_EQ(t->Font, Map.GridFont());
  // The selected cell in the highlight colours, the rest in the window's.
  for (const TCanvasOp* t : texts)
    EXPECT_EQ(t->Color, GetSysColor(uint8_t(t->Bytes[0]) == 100 ? 14 : 8)) << int(uint8_t(t->Bytes[0]));
  // Centred by the character's width and the font's height.
  const TCanvasOp* a = texts[size_t(std::find_if(texts.begin(), texts.end(), [](const TCanvasOp* t) {
                                      return t->Bytes == "A";
                                    }) - texts.begin())];
  int32_t widths[256];
  Map.GridFont()->Widths(widths);
  const TRect cell = Map.CellRect('A');
  EXPECT_EQ(a->From.X, cell.Left + 1 + (15 - widths['A']) / 2);
  EXPECT_EQ(a->From.Y, cell.Top + 1 + (18 - Map.GridFont()->Metrics().Height) / 2);
  // A focus rectangle inside the selected cell, of four dotted sides.
  const auto dots = Canvas.OpsOf(TCanvasOpKind::DottedLine);
  ASSERT_EQ(dots.size(), 4u);
  const TRect sel = Map.CellRect(100);
  EXPECT_EQ(dots[0]->From, (TPoint{sel.Left + 2, sel.Top + 2}));
}

TEST_F(CharMapPaint, TheMagnifiedCellComesLastInTheLargeFontWithTheRestClippedAroundIt) {
  Map.SetSelected(Code(4, 10), true);
  Map.Paint(Canvas, true);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 225u);  // the selected code also drawn small beneath
  EXPECT_EQ(uint8_t(texts.back()->Bytes[0]), Code(4, 10));
  EXPECT_EQ(texts.back()->Font, Map.MagnifiedFont());
  EXPECT_EQ(Canvas.Count(TCanvasOpKind::DottedLine), 0);
  // The first clip leaves the magnified rectangle out; the big cell is drawn with it lifted.
  const auto clips = Canvas.OpsOf(TCanvasOpKind::SetClip);
  ASSERT_FALSE(clips.empty());
  const TRect mag = Map.MagnifiedRect(Code(4, 10));
  EXPECT_FALSE(clips.front()->Region.Intersects(mag));
  EXPECT_TRUE(clips.front()->Region.Contains({0, 0}));
  EXPECT_TRUE(clips.front()->Region.Contains({mag.Right, mag.Top}));
  const auto frames = Canvas.OpsOf(TCanvasOpKind::FrameRect);
  EXPECT_EQ(frames.back()->Rect, mag);
}

TEST_F(CharMapPaint, WithoutFocusThereIsNoFocusRectangle) {
  Map.Paint(Canvas, false);
  EXPECT_EQ(Canvas.Count(TCanvasOpKind::DottedLine), 0);
}

}  // namespace
