/*
 * Exercises the core of TDocument with headless documents. It covers the rounding rules of the
 * unit helpers and the conversions that follow the zoom. It checks the page parameters derived
 * from them and the state log that Include, Exclude and the guard keep. It also tests zoom
 * clamping for screen and printer, the default and suggested file names, the states of a new
 * document, the wiping of the safe copy when a document is destroyed, and font selection at
 * layout, screen and script sizes.
 */
#include "document/document.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/view_host.h"
#include "foundation/services.h"
#include "document/paragraph.h"
#include "document/unit_conversions.h"
#include "formats/codings.h"  // the format codes only
#include "tests/support/test_env.h"

namespace {

// View host stub whose client size the tests change between calls; it counts InvalidateAll calls
// and ignores every caret and scroll request.
struct FakeHost : IViewHost {
  int32_t W = 800, H = 600;
  int invalidations = 0;
  int32_t ClientWidth() const override { return W; }
  int32_t ClientHeight() const override { return H; }
  bool HasFocus() const override { return false; }
  void SetScrollRange(int32_t, int32_t, int32_t, int32_t) override {}
  void SetScrollPosition(TViewPoint) override {}
  void InvalidateAll() override { ++invalidations; }
  void CreateCaret(int32_t, int32_t) override {}
  void SetCaretPosition(int32_t, int32_t) override {}
  void ShowCaret(bool) override {}
  void DestroyCaret() override {}
};

// Each case pairs a computed value with the expected one. For example, 7 twips at 96 dpi is
// 672/1440, below the half of 720, so it gives 0, while 8 twips is 768/1440 and gives 1. The font
// cases fit half-points times dpi over 144, rounded half up and negated: 24 × 96 / 144 = 16 gives
// -16. Negative twips truncate, unlike MulDiv, which rounds half away from zero. 2000000000 × 3
// exceeds int32, so MulDiv must use a wider intermediate.
TEST(UnitConversions, RoundingEdges) {
  struct Case {
    const char* what;
    int32_t got, want;
  };
  const Case cases[] = {
      {"1440 twips at 96", units::TwipsToPixels(1440, 96), 96},
      {"7 twips: remainder below half", units::TwipsToPixels(7, 96), 0},
      {"8 twips: remainder past half", units::TwipsToPixels(8, 96), 1},
      {"7.5 twips exactly half rounds up", units::TwipsToPixels(15, 48), 1},
      {"negative truncates toward zero", units::TwipsToPixels(-8, 96), 0},
      {"negative whole", units::TwipsToPixels(-1440, 96), -96},
      {"scaled: remainder 71999 stays", units::ScaledTwipsToPixels(71999, 1, 1), 0},
      {"scaled: remainder 72000 rounds up", units::ScaledTwipsToPixels(72000, 1, 1), 1},
      {"zoom 100 unchanged", units::Zoom(-7, 100), -7},
      {"zoom half up", units::Zoom(1, 150), 2},
      {"zoom below half", units::Zoom(1, 149), 1},
      {"font 24 half-points at 96", units::FontHeight(24, 96), -16},
      {"font in eighths", units::FontHeight(192, 96), -128},
      {"font remainder 71 stays", units::FontHeight(1, 71), 0},
      {"font remainder 72 rounds up", units::FontHeight(1, 72), -1},
      {"MulDiv half away from zero", units::MulDiv(3, 1, 2), 2},
      {"MulDiv negative half", units::MulDiv(-3, 1, 2), -2},
      {"MulDiv no overflow", units::MulDiv(2000000000, 3, 4), 1500000000},
  };
  // The case label is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// At 150 % the zoomed dpi is 96 × 150 / 100 = 144, so screen conversions scale. Layout conversions
// stay at 96 dpi whatever the zoom.
TEST(DocumentCore, ConversionsFollowTheZoom) {
  TDocument doc(TDocumentKind::Headless);
  EXPECT_EQ(doc.GetLayoutDpi(), 96);
  EXPECT_EQ(doc.TwipsToLayout(1440), 96);
  doc.ApplyZoom(150);
  EXPECT_EQ(doc.GetZoomedDpiY(), 144);
  EXPECT_EQ(doc.TwipsToScreenY(1440), 144);
  EXPECT_EQ(doc.TwipsToLayout(1440), 96);
  EXPECT_EQ(doc.ScreenToTwips(144), 1440);
  EXPECT_EQ(doc.LayoutToTwips(96), 1440);
  EXPECT_EQ(doc.ScreenFontHeight(1), -3);  // never less than 3 pixels
  // The layout paper width of 816 pixels times 1.5 gives 1224.
  EXPECT_EQ(doc.GetPageParams().ZoomedPaperWidth, 1224);
  // 1584 is 15840 twips at 144 dpi; the pitch adds 15 pixels on top of it.
  EXPECT_EQ(doc.GetPageParams().PagePitch, 1584 + 15);
  // 180 pixels at 144 dpi corresponds to 1800 twips of left margin.
  EXPECT_EQ(doc.GetPageParams().ZoomedMarginLeft, 180);
}

// Each Include or Exclude logs one entry, and RestoreStates(n) pops n of them. Including the same
// bit twice and restoring both entries clears it, so entries record prior values rather than a
// count.
TEST(DocumentCore, StateLogNestsAndRestores) {
  TDocument doc(TDocumentKind::Headless);
  EXPECT_FALSE(doc.HasState(dsFreezeScroll));
  doc.IncludeState(dsFreezeScroll);
  doc.IncludeState(dsFreezeScroll);
  doc.RestoreStates(2);
  EXPECT_FALSE(doc.HasState(dsFreezeScroll));

  // SetState is not logged: the log is empty again after the four restores below.
  doc.SetState(dsNoView, true);
  const TDocStates before = doc.GetStates();
  // Three states included plus one excluded make four log entries, which matches the
  // RestoreStates(4) that follows.
  doc.IncludeStates({dsFreezeScroll, dsDeferViewRepaint, dsPaginating});
  doc.ExcludeStates({dsNoView});
  EXPECT_TRUE(doc.HasState(dsPaginating));
  EXPECT_FALSE(doc.HasState(dsNoView));
  doc.RestoreStates(4);
  EXPECT_EQ(doc.GetStates(), before);
  EXPECT_EQ(doc.StateLogCount(), 0);

  // A bit beyond the state set is logged but inert.
  doc.IncludeState(60);
  EXPECT_EQ(doc.StateLogCount(), 1);
  doc.RestoreStates(1);
  EXPECT_EQ(doc.GetStates(), before);

  // The guard restores on the way out of an exception.
  try {
    // The guard's Include and Exclude chain, and its destructor undoes whatever it logged when the
    // throw unwinds the scope.
    TStateGuard g(doc);
    g.Include(dsPrinting).Exclude(dsNoView);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(doc.GetStates(), before);
  EXPECT_EQ(doc.StateLogCount(), 0);
}

// Every zoom kind must give 10..500 %, even for a zero-sized, tiny, huge or very flat window.
TEST(DocumentCore, ZoomStaysInRangeForEveryKindAndWindow) {
  TDocument doc(TDocumentKind::Headless);
  FakeHost host;
  doc.AttachView(&host);
  for (TZoomKind k : {zkPercent, zkWholePage, zkPageWidth, zkTextWidth, zkTwoPages, zkOnePage}) {
    for (auto [w, h] : {std::pair{0, 0}, {5, 5}, {19, 19}, {800, 600}, {100000, 100000}, {100000, 10}}) {
      host.W = w;
      host.H = h;
      doc.SetZoomKind(k);
      const int32_t z = doc.ComputeZoom();
      EXPECT_GE(z, 10) << int(k) << " " << w << "x" << h;
      EXPECT_LE(z, 500) << int(k) << " " << w << "x" << h;
    }
  }
  host.W = 836;
  // Page width fit: (836 - 20) × 100 / 816 = 100 %.
  doc.SetZoomKind(zkPageWidth);  // (836 - 20) x 100 / 816
  EXPECT_EQ(doc.GetZoomPercent(), 100);
}

// On screen the zoom is clamped to 10..500 %. With dsPrinting set it is kept as given, and the
// margin zoom and zoomed dpi follow it: 96 × 625 / 100 = 600 dpi, and 96 × 75 / 100 = 72 dpi.
TEST(DocumentCore, PrintingKeepsTheZoomItIsGiven) {
  struct Case {
    const char* name;
    bool printing;
    int32_t asked, kept;
  };
  const Case cases[] = {
      {"screen above the range", false, 625, 500},
      {"screen below the range", false, 3, 10},
      {"a 600-dpi printer", true, 625, 625},
      {"a 72-dpi printer", true, 75, 75},
  };
  for (const Case& c : cases) {
    TDocument doc(TDocumentKind::Headless);
    TStateGuard g(doc);
    if (c.printing) g.Include(dsPrinting);
    doc.ApplyZoom(c.asked);
    EXPECT_EQ(doc.GetZoomPercent(), c.kept) << c.name;
    EXPECT_EQ(doc.GetMarginZoom(), c.kept) << c.name;
    EXPECT_EQ(doc.GetZoomedDpiY(), units::MulDiv(96, c.kept, 100)) << c.name;
  }
}

// Paper width is raised to at least 1440 twips and height capped at 31680. A left margin of 5000
// is cut to 4896, and a negative top margin becomes 0.
TEST(DocumentCore, PageParamsAreClamped) {
  TPageParams p;
  p.PaperWidth = 1000;
  p.PaperHeight = 40000;
  TDocument::ClampPageParams(p);
  EXPECT_EQ(p.PaperWidth, 1440);
  EXPECT_EQ(p.PaperHeight, 31680);
  TPageParams q;
  q.MarginLeft = 5000;
  q.MarginTop = -3;
  TDocument::ClampPageParams(q);
  EXPECT_EQ(q.MarginLeft, 4896);
  EXPECT_EQ(q.MarginTop, 0);

  // SetPageParams clamps as well, so a zero paper never reaches a division.
  TDocument doc(TDocumentKind::Headless);
  // A zero paper size passed through SetPageParams comes back clamped, and the derived layout
  // width and text width are computed from the clamped value.
  TPageParams zero{};
  zero.PaperWidth = 0;
  zero.PaperHeight = 0;
  doc.SetPageParams(zero, TPageLinesMode::DropLines);
  EXPECT_EQ(doc.GetPageParams().PaperWidth, 1440);
  EXPECT_GT(doc.GetPageParams().LayoutPaperWidth, 0);
  EXPECT_EQ(doc.GetPageParams().TextWidth, 1440 - doc.GetPageParams().MarginLeft - doc.GetPageParams().MarginRight);
}

// The environment hooks are replaced for this test with a counter at 99 and Doc01 already open.
// The first name uses 99, and the counter wraps to 1. The next name skips the taken Doc01, uses
// Doc02 and leaves the counter at 3.
TEST(DocumentCore, DefaultNamesWrapAndSkipOpenDocuments) {
  int32_t counter = 99;
  std::set<std::string> open = {"/docs/Doc01.rtf"};
  TDocumentEnvironment& env = DocumentEnvironment();
  TScopedOverride getCounter(env.GetDocumentCounter, [&] { return counter; });
  TScopedOverride setCounter(env.SetDocumentCounter, [&](int32_t v) { counter = v; });
  TScopedOverride folder(env.DocumentsFolder, [] { return std::string("/docs"); });
  TScopedOverride taken(env.IsNameTaken, [&](const std::string& n) { return open.count(n) > 0; });
  TDocument doc(TDocumentKind::Headless);
  EXPECT_EQ(doc.MakeDefaultName("rtf"), "/docs/Doc99.rtf");
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(doc.MakeDefaultName("rtf"), "/docs/Doc02.rtf");
  EXPECT_EQ(counter, 3);
}

// Names come from the first paragraph's text, where \x02 ends the paragraph. Leading blanks go,
// and characters such as / and * become blanks. Text after \x03 is dropped, and any extension is
// replaced by .rtf. Blank text falls back to the default name, and long text is cut to 100
// characters. With full set, the text comes back unsanitized and without an extension.
TEST(DocumentCore, SuggestedFileNames) {
  struct Case {
    std::string text;
    bool full;
    std::string want;
  };
  const Case cases[] = {
      {"  Report: 2026?\x02", false, "Report.rtf"},
      {"A/B*C\x02", false, "A B C.rtf"},
      {"Title\x03more\x02", false, "Title.rtf"},
      {"Notes.txt\x02", false, "Notes.rtf"},
      {"A/B\x02", true, "A/B"},
      {"   \x02", false, "Doc01.rtf"},
      {std::string(150, 'x') + "\x02", false, std::string(100, 'x') + ".rtf"},
  };
  for (const Case& c : cases) {
    TDocument doc(TDocumentKind::Headless);
    TParagraph* p = doc.GetParagraph(0);
    p->Text.SetText(c.text);
    // The plain text is derived again from the new encoded Text before the name is suggested from
    // it.
    p->UpdatePlainText();
    EXPECT_EQ(doc.SuggestFileName("Doc01.rtf", c.full), c.want) << c.text;
  }
}

// A headless document starts with one paragraph, dsHeadless set and dsCreating clear.
// InitNewDocument then marks it new, turns on caret tracking, clears dsNoView and leaves paragraph
// 0 non-empty.
TEST(DocumentCore, NewDocumentStartsWithOneParagraphAndNormal) {
  TDocument doc(TDocumentKind::Headless);
  ASSERT_EQ(doc.GetParagraphCount(), 1);
  EXPECT_TRUE(doc.HasState(dsHeadless));
  EXPECT_FALSE(doc.HasState(dsCreating));
  doc.InitNewDocument();
  EXPECT_TRUE(doc.HasState(dsNewDocument));
  EXPECT_TRUE(doc.HasState(dsCaretTracking));
  EXPECT_FALSE(doc.HasState(dsNoView));
  EXPECT_GT(doc.GetParagraph(0)->Text.GetLength(), 0);
}

// Destroying the document deletes the safe-copy file in every case. Its bytes are zeroed first
// only when the document is encrypted but the copy is not. The hard link lets the test read the
// bytes after the unlink.
TEST(DocumentCore, ClosingWipesOnlyThePlainSafeCopyOfAnEncryptedDocument) {
  struct Case {
    const char* name;
    int32_t format;
    bool copyEncrypted;
    bool wiped;
  };
  const Case cases[] = {
      {"encrypted document, plain copy", dfEncrypted, false, true},
      {"encrypted document, encrypted copy", dfEncrypted, true, false},
      {"RTF document", dfRTF, false, false},
  };
  const std::string dir = qmtest::MakeTempSubdir("safecopy");
  for (const Case& c : cases) {
    const std::string name = dir + "/copy.qad";
    // 40000 bytes of 'S', so a wipe shows up as a file of the same size that is all zeros.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << std::string(40000, 'S');
    // A second link keeps the content readable after the unlink.
    const std::string keep = dir + "/keep";
    std::filesystem::remove(keep);
    std::filesystem::create_hard_link(name, keep);
    {
      TDocument doc(TDocumentKind::Headless);
      doc.SafeCopyFileName = name;
      doc.Format = c.format;
      doc.SetState(dsAutosaveExists, true);
      doc.SetState(dsAutosaveEncrypted, c.copyEncrypted);
    }
    EXPECT_FALSE(std::filesystem::exists(name)) << c.name;
    std::ifstream in(keep, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content.size(), 40000u) << c.name;
    // The content is all zeros exactly when the case expects a wipe.
    EXPECT_EQ(content.find_first_not_of('\0') == std::string::npos, c.wiped) << c.name;
  }
}

}  // namespace

#include "foundation/font_manager.h"
#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"

namespace {

// At 200 % zoom the layout-height font comes from the shared font of the installed manager. The
// screen-height ascent is about twice the layout ascent. With caScript set, the ScriptSize flag
// gives a smaller ascent. Without a manager, no font is returned.
TEST(DocumentCore, SelectFormatFontUsesTheLayoutOrScreenHeight) {
  TFakeFontBackend backend;
  TFontManager manager(backend, charsets::ANSI_CHARSET);
  TScopedOverride fonts(FontManager, &manager);
  TDocument doc(TDocumentKind::Headless);
  doc.ApplyZoom(200);
  TCharFormatAttrs f = DefaultCharFormat;
  f[caFont] = manager.FindFont("Times New Roman");
  f[caSize] = 24;
  const TFormatFont layout = doc.SelectFormatFont(f, TFormatFontFlags::None);
  ASSERT_NE(layout.Font, nullptr);
  EXPECT_EQ(layout.Font, manager.GetCurrentSharedFont());
  EXPECT_EQ(layout.Ascent, layout.Font->Ascent);
  EXPECT_GT(layout.Ascent, 0);
  // Screen height at 200 %: twice as high.
  EXPECT_NEAR(doc.SelectFormatFont(f, TFormatFontFlags::ScreenHeight).Ascent, 2 * layout.Ascent, 1);
  f[caScript] = 1;
  EXPECT_LT(doc.SelectFormatFont(f, TFormatFontFlags::ScriptSize).Ascent, layout.Ascent);  // at the reduced size
  // Without a font manager nothing is selected.
  TScopedOverride none(FontManager, nullptr);
  EXPECT_EQ(doc.SelectFormatFont(f, TFormatFontFlags::None).Font, nullptr);
}

}  // namespace
