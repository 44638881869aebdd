// Line breaking on the fixed-width fake face: twelve characters of 64 eighths to a 768-eighth line.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/eighths.h"
#include "tests/document/layout_fixture.h"

namespace {

using test_text::Encode;
using test_text::Tag;

std::vector<int32_t> RawX(const TParLine& l) {
  std::vector<int32_t> x;
  for (int32_t i = 0; i <= l.CharCount; ++i) x.push_back(l.GetRawCharX(i));
  return x;
}

TEST(LineBreaking, BreaksWhereTheTableSays) {
  struct Case {
    const char* name;
    const char* text;
    const char* lines;
  } cases[] = {
      {"at a space", "aaaa bbbb cccc dddd{P}", "aaaa bbbb |cccc dddd#"},
      {"after a hyphen", "aaaa-bbbbbbbbbb{P}", "aaaa-|bbbbbbbbbb#"},
      {"after an en dash", "aaaaaaaa{-}bbbbbbbb{P}", "aaaaaaaa-|bbbbbbbb#"},
      {"inside a word longer than the line", "aaaaaaaaaaaaaaaa{P}", "aaaaaaaaaaaa|aaaa#"},
      {"never at a no-break space", "aaaa{N}bbbbbbbb cc{P}", "aaaa_bbbbbbb|b cc#"},
      {"after an optional hyphen", "aaaaaa{H}bbbbbbbb{P}", "aaaaaa~|bbbbbbbb#"},
      {"two overflowing spaces stay", "aaaaaaaaaaaa  b{P}", "aaaaaaaaaaaa  |b#"},
      {"a third space moves on", "aaaaaaaaaaaa   b{P}", "aaaaaaaaaaaa  | b#"},
      {"a line of only spaces", "              x{P}", "              |x#"},
      {"a line break ends the line", "ab{L}cd{P}", "ab/|cd#"},
      {"a page break alone", "{G}ab{P}", "!|ab#"},
      {"a tab past the edge hangs", "aaaaaaaaaaaa{T}b{P}", "aaaaaaaaaaaa>|b#"},
      {"a tab after overflowing space moves on", "aaaaaaaaaaaa {T}b{P}", "aaaaaaaaaaaa |>b#"},
      {"an empty paragraph", "{P}", "#"},
  };
  for (const Case& c : cases) {
    LayoutFixture f;
    EXPECT_EQ(LayoutFixture::Lines(f.Layout(c.text)), c.lines) << c.name;
  }
}

// Kerning on (with no pair in the text) makes the breaker measure one character at a time; without
// it runs of plain characters go in at once. Both must give the same lines.
TEST(LineBreaking, PlainRunsBreakAsTheyDoCharacterByCharacter) {
  const char* texts[] = {
      "aaaa bbbb cccc dddd{P}",
      "aaaa-bbbbbbbbbb cc-dd ee{P}",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa{P}",
      "aaaaaaaaaaaa   b  cccccccccccc     d{P}",
      "aa{H}aaa{H}aaaaaaaa{c1}bb{c0}b ccc{N}dddddddd{P}",
      "ab{T}cd{L}aaaaaaaaaaaaa{T}b{P}",
      "aaaa {i1}bbbb cccc{i0} dddd{s48}ee ff{s24} gggggg{P}",
  };
  for (const char* text : texts) {
    for (const int32_t firstIndent : {0, -720, 360}) {
      LayoutFixture f;
      f.LayoutEncoded(Encode("{P}"), 1);
      for (int32_t k : {0, 1}) f.Par(k).Format[paFirstIndent] = firstIndent;
      const TParagraph& runs = f.LayoutEncoded(Encode(text), 0);
      const TParagraph& single = f.LayoutEncoded(Tag(tagKerning, 1) + Encode(text), 1);
      ASSERT_EQ(runs.GetLineCount(), single.GetLineCount()) << text << " indent " << firstIndent;
      for (int32_t i = 0; i < runs.GetLineCount(); ++i) {
        const TParLine &a = *runs.GetLine(i), &b = *single.GetLine(i);
        EXPECT_EQ(RawX(a), RawX(b)) << text << " indent " << firstIndent << " line " << i;
        EXPECT_EQ(a.PlainOffset, b.PlainOffset) << text << " line " << i;
        EXPECT_EQ(a.Height, b.Height) << text << " line " << i;
        EXPECT_EQ(a.Ascent, b.Ascent) << text << " line " << i;
        EXPECT_EQ(a.Descent, b.Descent) << text << " line " << i;
      }
    }
  }
}

TEST(LineBreaking, BoundariesAreExactEighths) {
  LayoutFixture f;
  // The optional hyphen is invisible inside a line and hyphen-wide where the line breaks.
  TParagraph& p = f.Layout("aa{H}aaa{H}aaaaaaaa{P}");
  ASSERT_EQ(p.GetLineCount(), 2);
  EXPECT_EQ(RawX(*p.GetLine(0)), (std::vector<int32_t>{0, 64, 128, 128, 192, 256, 320, 384}));
  EXPECT_EQ(p.GetLine(0)->GetCharX(7), 48);
  // A word cut at the edge continues at the left margin of the next line.
  TParagraph& q = f.Layout("aaaaaaaaaaaaaa{P}");
  EXPECT_EQ(RawX(*q.GetLine(1)), (std::vector<int32_t>{0, 64, 128, 128 + 64}));
}

TEST(LineBreaking, KerningFromTheThresholdAndNeverOnALinesFirstCharacter) {
  LayoutFixture f;
  EXPECT_EQ(RawX(*f.LayoutEncoded(Tag(tagKerning, 1) + "AV" + Encode("{P}")).GetLine(0)),
            (std::vector<int32_t>{0, 32, 96, 160}));  // the A's right edge moves by the pair's amount
  // Below the threshold (12 points is 24 half-points) nothing is kerned.
  EXPECT_EQ(RawX(*f.LayoutEncoded(Tag(tagKerning, 30) + "AV" + Encode("{P}")).GetLine(0)),
            (std::vector<int32_t>{0, 64, 128, 192}));
  // Twelve A fill the line; the V that follows would fit only with the pair's amount, which a
  // line's first character never gets.
  TParagraph& p = f.LayoutEncoded(Tag(tagKerning, 1) + "AAAAAAAAAAAAV" + Encode("{P}"));
  EXPECT_EQ(LayoutFixture::Lines(p), "AAAAAAAAAAAA|V#");
  EXPECT_EQ(p.GetLine(1)->GetRawCharX(1), 64);
}

TEST(LineBreaking, TabsOfEachKind) {
  LayoutFixture f;
  auto withStop = [&](TTabStop stop) {
    TTabTable t;
    t.AddStop(stop);
    f.Par().Format[paTabTable] = f.Doc->GetTabManager().InternTable(t);
  };
  // Default stops every 720 twips (48 pixels): a left tab reaches the next one.
  EXPECT_EQ(RawX(*f.Layout("a{T}b{P}").GetLine(0)), (std::vector<int32_t>{0, 64, 384, 448, 512}));
  struct Case {
    const char* name;
    TTabStop stop;
    const char* text;
    int32_t at;        // boundary checked
    int32_t expected;  // its eighths
    uint8_t aux;
  } cases[] = {
      {"right at 1200 twips", MakeTabStop(1200, tabRight, tldDot), "{T}abc{P}", 4, 640, 2 + 16},
      {"centre at 720", MakeTabStop(720, tabCenter, tldNone), "{T}ab{P}", 1, 320, 1},
      {"decimal 12.50", MakeTabStop(960, tabDecimal, tldHyphen), "{T}12.50{P}", 3, 512, 3 + 32},
      {"decimal 3.5", MakeTabStop(960, tabDecimal, tldNone), "{T}3.5{P}", 2, 512, 3},
      {"decimal without a point as right", MakeTabStop(960, tabDecimal, tldNone), "{T}35{P}", 3, 512, 3},
  };
  for (const Case& c : cases) {
    withStop(c.stop);
    TParagraph& p = f.Layout(c.text);
    EXPECT_EQ(p.GetLine(0)->GetRawCharX(c.at), c.expected) << c.name;
    EXPECT_EQ(p.Text[2], c.aux) << c.name;  // the tab's stop kind and leader, for painting
  }
  // A bar stop is never a stop: the default stop at 720 takes the tab.
  withStop(MakeTabStop(300, tabBar, tldNone));
  EXPECT_EQ(f.Layout("{T}a{P}").GetLine(0)->GetRawCharX(1), 384);
  // Past the last stop (fifty default stops of 15 twips end at 750) a tab has no width, moves
  // nothing and paints no leader.
  f.Par().Format[paTabTable] = -1;
  f.Doc->GetTabManager().SetDefaultTabInterval(15);
  TParagraph& p = f.Layout("aaaaaaa{T}b{P}");
  EXPECT_EQ(RawX(*p.GetLine(0)), (std::vector<int32_t>{0, 64, 128, 192, 256, 320, 384, 448, 448, 512, 576}));
  EXPECT_EQ(p.Text[7 + 2], 127);
}

// A centre, right or decimal tab with nothing after it before a paragraph end or a break still
// reaches its stop, so a fill-in line shows its leader up to the stop; one that a wrapped line
// ends on moves nothing.
TEST(LineBreaking, APendingTabBeforeTheEndReachesItsStop) {
  LayoutFixture f;
  struct Case {
    const char* name;
    TTabStop stop;
    const char* text;
    int32_t at;        // the tab's right boundary
    int32_t expected;  // its eighths
  } cases[] = {
      {"right before the paragraph end", MakeTabStop(1200, tabRight, tldDot), "Name:{T}{P}", 6, 640},
      {"right before a line break", MakeTabStop(1200, tabRight, tldDot), "Name:{T}{L}x{P}", 6, 640},
      {"right before a page break", MakeTabStop(1200, tabRight, tldUnderline), "Name:{T}{G}x{P}", 6, 640},
      {"centre before the paragraph end", MakeTabStop(720, tabCenter, tldNone), "ab{T}{P}", 3, 384},
      {"decimal before the paragraph end", MakeTabStop(960, tabDecimal, tldHyphen), "ab{T}{P}", 3, 512},
      {"right on a wrapped line's end", MakeTabStop(1200, tabRight, tldDot), "aaaa{T}bbbbbbbbbbbbbb{P}", 5, 256},
  };
  for (const Case& c : cases) {
    TTabTable t;
    t.AddStop(c.stop);
    f.Par().Format[paTabTable] = f.Doc->GetTabManager().InternTable(t);
    TParagraph& p = f.Layout(c.text);
    EXPECT_EQ(p.GetLine(0)->GetRawCharX(c.at), c.expected) << c.name;
  }
}

// Breaks a paragraph one line per call with a breaker of its own, as BreakParagraphIntoLines does.
class StepwiseLayout {
 public:
  explicit StepwiseLayout(TParagraph& par)
      : Par_(par), Breaker_(par, StartFormat()), Cursor_{par.Text.Bytes(), par.Text.GetLength()} {}
  bool Step() {
    if (Cursor_.Remaining <= 0) return false;
    auto line = std::make_unique<TParLine>(&Par_);
    if (!Lines.empty()) {
      line->TextOffset = Lines.back()->TextOffset + Lines.back()->TextLength;
      line->PlainOffset = Lines.back()->PlainOffset + Lines.back()->CharCount;
    }
    line->BreakLine(Breaker_, Cursor_);
    Lines.push_back(std::move(line));
    if (Cursor_.Remaining <= 0)
      for (auto& l : Lines) l->FinishLayout();
    return true;
  }
  std::vector<std::unique_ptr<TParLine>> Lines;

 private:
  static TCharFormatAttrs StartFormat() {
    TCharFormatAttrs f = DefaultCharFormat;
    f[caSize] = ToEighths(f[caSize]);  // layout holds the size in eighths
    return f;
  }
  TParagraph& Par_;
  TLineBreaker Breaker_;
  TLineCursor Cursor_;
};

std::string Describe(const TParagraph& p, const TParLine& l) {
  std::string s = LayoutFixture::Shown(p, l) + " @" + std::to_string(l.TextOffset) + "+" + std::to_string(l.TextLength) +
                  " h" + std::to_string(l.Height) + " a" + std::to_string(l.Ascent) + " d" + std::to_string(l.Descent) + " x";
  for (int32_t x : RawX(l)) s += " " + std::to_string(x);
  return s;
}

// Two documents with their own fonts, sizes, kerning, tab stops, bullets and page widths, laid out
// line by line in turn, give the lines each gives laid out alone.
TEST(LineBreaking, TwoDocumentsLaidOutInterleavedGiveTheLinesOfEachAlone) {
  LayoutFixture f;
  auto other = std::make_unique<TDocument>(TDocumentKind::Headless);
  TPageParams pp = other->GetPageParams();
  pp.MarginLeft = pp.MarginRight = 1440;
  pp.PaperWidth = 2160 + 2880;
  other->SetPageParams(pp, TPageLinesMode::KeepLines);
  TParagraph& b = *other->GetParagraph(0);

  std::mt19937 rng(5);
  auto randomText = [&](int32_t font, bool kerning) {
    std::string t;
    for (int w = 0; w < 60; ++w) {
      switch (rng() % 9) {
        case 0: t += Tag(tagSize, int32_t(16 + rng() % 20)); break;
        case 1: t += Tag(tagBold, int32_t(rng() % 2)); break;
        case 2: t += Tag(tagFont, font); break;
        case 3: t += Encode("{T}"); break;
        case 4: if (kerning) t += Tag(tagKerning, int32_t(1 + rng() % 30)); break;
        default: break;
      }
      for (unsigned n = 1 + rng() % 8; n > 0; --n) t += "AVTaoe"[rng() % 6];
      t += rng() % 5 == 0 ? "-" : " ";
    }
    return t + Encode("{P}");
  };
  const std::string textA = randomText(f.FixedFont, true);
  const std::string textB = randomText(f.Fonts->DefaultSansFont, false);
  TTabTable stopsA, stopsB;
  stopsA.AddStop(MakeTabStop(600, tabRight, tldDot));
  stopsA.AddStop(MakeTabStop(1100, tabDecimal, tldNone));
  stopsB.AddStop(MakeTabStop(900, tabCenter, tldHyphen));
  f.Par().Format[paTabTable] = f.Doc->GetTabManager().InternTable(stopsA);
  f.Par().Format[paAlignment] = 3;
  b.Format[paTabTable] = other->GetTabManager().InternTable(stopsB);
  b.Format[paBullet] = 1;
  b.Format[paAlignment] = 1;

  auto describeAll = [](const TParagraph& p, const auto& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(Describe(p, *l));
    return out;
  };
  TParagraph& a = f.LayoutEncoded(textA);
  const std::vector<std::string> aloneA = describeAll(a, a.Lines());
  b.SetEncodedText(textB);
  b.Reformat(TReformatMode::LayOut);
  const std::vector<std::string> aloneB = describeAll(b, b.Lines());
  ASSERT_GT(aloneA.size(), 3u);
  ASSERT_GT(aloneB.size(), 3u);

  StepwiseLayout stepA(a), stepB(b);
  while (stepA.Step() | stepB.Step()) {
  }
  EXPECT_EQ(describeAll(a, stepA.Lines), aloneA);
  EXPECT_EQ(describeAll(b, stepB.Lines), aloneB);
  FreePages(*other);
}

TEST(LineBreaking, AlignmentAndJustification) {
  LayoutFixture f;
  f.Par().Format[paAlignment] = 2;
  // The paragraph mark stands past the margin.
  EXPECT_EQ(f.Layout("abc{P}").GetLine(0)->GetRawCharX(0), 768 - 3 * 64);
  f.Par().Format[paAlignment] = 1;
  EXPECT_EQ(f.Layout("abc{P}").GetLine(0)->GetRawCharX(0), (768 - 3 * 64) / 2);

  f.Par().Format[paAlignment] = 3;
  struct Case {
    const char* name;
    const char* text;
    int32_t visibleEnd;  // boundary after the line's last visible character
  } cases[] = {
      {"one trailing space", "aa bb cc dd ee ff{P}", 11},
      {"two trailing spaces", "aa bb cc dd  ee ff{P}", 11},
  };
  for (const Case& c : cases) {
    TParagraph& p = f.Layout(c.text);
    ASSERT_EQ(p.GetLineCount(), 2) << c.name;
    const TParLine& l = *p.GetLine(0);
    EXPECT_EQ(l.GetRawCharX(c.visibleEnd), 768) << c.name;
    EXPECT_EQ(l.GetRawCharX(0), 0) << c.name;
    // The last line stays left-aligned.
    EXPECT_EQ(p.GetLine(1)->GetRawCharX(1), 64) << c.name;
  }
  // A line ending in a line break is not justified; justification starts after the last tab.
  EXPECT_EQ(f.Layout("a b{L}cc{P}").GetLine(0)->GetRawCharX(2), 128);
  TParagraph& t = f.Layout("a b{T}c d e ffff{P}");
  const TParLine& l = *t.GetLine(0);
  EXPECT_EQ(l.GetRawCharX(2), 128);  // the space before the tab keeps its width
  EXPECT_EQ(l.GetRawCharX(l.CharCount - 1), 768);
}

TEST(LineBreaking, LineHeightsAndSpacing) {
  LayoutFixture f;
  TParagraph& p = f.Layout("{P}");
  EXPECT_EQ(p.GetLine(0)->Height, 16);
  EXPECT_EQ(p.GetLine(0)->Ascent, 13);
  p.Format[paSpaceBefore] = 150;  // 10 pixels
  p.Format[paSpaceAfter] = 240;   // 16 pixels
  p.Reformat(TReformatMode::LayOut);
  EXPECT_EQ(p.GetLine(0)->Height, 16 + 10 + 16);
  EXPECT_EQ(p.GetLine(0)->GetFullHeight(), 16 + 10);
  TParagraph& q = f.Layout("aaaaaaaaaaaa bbb{P}", 1);
  q.Format[paLineSpacing] = 480;
  q.Reformat(TReformatMode::LayOut);
  EXPECT_EQ(q.GetLine(0)->Height, 32);
  // Raised text adds its extent unless the spacing is exact.
  TParagraph& r = f.LayoutEncoded("a" + Tag(tagOffset, 3) + "b" + Encode("{P}"), 2);
  EXPECT_EQ(r.GetLine(0)->Height, 16 + 4);
  r.Format[paLineSpacingMultiple] = 0;
  r.Format[paLineSpacing] = -300;
  r.Reformat(TReformatMode::LayOut);
  EXPECT_EQ(r.GetLine(0)->Height, 20);
}

TEST(LineBreaking, IndentsAndNegativePositions) {
  LayoutFixture f;
  f.Par().Format[paLeftIndent] = 360;    // 24 pixels
  f.Par().Format[paFirstIndent] = -720;  // the first line hangs 48 pixels left of it
  TParagraph& p = f.Layout("aaaa bbbb cccc dddd eeee{P}");
  EXPECT_LT(p.GetLine(0)->GetRawCharX(0), 0);
  EXPECT_NEAR(p.GetLine(0)->GetCharX(0), -24, 1);
  EXPECT_EQ(p.GetLine(1)->GetRawCharX(0), 24 * 8);
  // A bullet moves the first line's text right by at least 270 twips (18 pixels).
  TParagraph& b = f.Layout("aaaa bbbb cccc dddd eeee{P}", 1);
  b.Format[paBullet] = 1;
  b.Reformat(TReformatMode::LayOut);
  EXPECT_EQ(b.GetLine(0)->GetRawCharX(0), 18 * 8);
  EXPECT_EQ(b.GetLine(1)->GetRawCharX(0), 0);
  EXPECT_EQ(DecodeCharX(EncodeCharX(-1000, true)), -1000);
  EXPECT_TRUE(EncodeCharX(-1000, true) & 0x80000000u);
}

TEST(LineBreaking, CharAtXPicksTheNearerBoundary) {
  LayoutFixture f;
  const TParLine& l = *f.Layout("abc{P}").GetLine(0);
  EXPECT_EQ(l.CharAtX(0), 0);
  EXPECT_EQ(l.CharAtX(3), 0);
  EXPECT_EQ(l.CharAtX(5), 1);
  EXPECT_EQ(l.CharAtX(17), 2);
  EXPECT_EQ(l.CharAtX(500), 3);  // never after the paragraph end
}

TEST(ScaleCharAdvances, TenEighthsAtFullSize) {
  std::vector<uint32_t> x;
  for (int i = 0; i <= 10; ++i) x.push_back(EncodeCharX(i, false));
  int32_t adv[10];
  ScaleCharAdvances(x.data(), adv, 10, 100);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(adv[i], i == 7 ? 1 : 0) << i;
}

TEST(ScaleCharAdvances, PaintedLineStaysWithinAPixelOfTheExactWidth) {
  std::mt19937 rng(7);
  const int32_t factors[] = {10, 33, 75, 100, 125, 150, 200, 333, 500, 625};
  for (int trial = 0; trial < 2000; ++trial) {
    const int32_t n = 1 + int32_t(rng() % 200);
    std::vector<uint32_t> x;
    int32_t pos = int32_t(rng() % 400) - 200;
    x.push_back(EncodeCharX(pos, false));
    for (int32_t i = 0; i < n; ++i) {
      pos += int32_t(rng() % 160) - (rng() % 8 == 0 ? 40 : 0);  // now and then a kerned step back
      x.push_back(EncodeCharX(pos, rng() % 2 == 0));
    }
    const int32_t factor = factors[rng() % std::size(factors)];
    std::vector<int32_t> adv(size_t(n) + 1);
    ScaleCharAdvances(x.data(), adv.data(), n, factor);
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += adv[size_t(i)];
    const double exact = double(DecodeCharX(x.back()) - DecodeCharX(x.front())) * factor / 800.0;
    ASSERT_LT(std::abs(double(sum) - exact), 1.0) << "trial " << trial;
  }
}

// The typing fast path: a character typed into a line, then that line re-broken alone, must give
// the lines a full re-break gives whenever it says it succeeded and the height stayed.
TEST(RebreakInPlace, SameLinesAsAFullRebreak) {
  std::mt19937 rng(11);
  int succeeded = 0;
  for (int trial = 0; trial < 400; ++trial) {
    LayoutFixture f;
    std::string text;
    const int words = 5 + int(rng() % 25);
    for (int w = 0; w < words; ++w) {
      text += std::string(1 + rng() % 9, char('a' + rng() % 3));
      const unsigned sep = rng() % 8;
      text += sep == 0 ? "-" : sep == 1 ? Encode("{T}") : " ";
    }
    f.Par().Format[paAlignment] = int32_t(rng() % 4);
    TParagraph& p = f.LayoutEncoded(text + Encode("{P}"));
    const int32_t li = int32_t(rng() % uint32_t(p.GetLineCount()));
    TParLine& line = *p.GetLine(li);
    const int32_t pos = line.PlainOffset + int32_t(rng() % uint32_t(line.CharCount));
    const int32_t at = p.CharToTextOffset(pos);
    const char typed = "ab -"[rng() % 4];
    p.InsertEncoded(at, std::string(1, typed));
    line.TextLength += 1;
    for (int32_t k = li + 1; k < p.GetLineCount(); ++k) {
      p.GetLine(k)->TextOffset += 1;
      p.GetLine(k)->PlainOffset += 1;
    }
    const int32_t oldHeight = line.Height;
    if (!line.RebreakInPlace(pos) || line.Height != oldHeight) continue;
    ++succeeded;
    LayoutFixture g;
    g.Par().Format = p.Format;
    TParagraph& full = g.LayoutEncoded(std::string(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength())));
    ASSERT_EQ(LayoutFixture::Lines(full), LayoutFixture::Lines(p)) << "trial " << trial;
    for (int32_t k = 0; k < full.GetLineCount(); ++k) {
      ASSERT_EQ(RawX(*full.GetLine(k)), RawX(*p.GetLine(k))) << "trial " << trial << " line " << k;
      ASSERT_EQ(full.GetLine(k)->TextOffset, p.GetLine(k)->TextOffset);
      ASSERT_EQ(full.GetLine(k)->TextLength, p.GetLine(k)->TextLength);
    }
    // The tabs' stop kinds, written for painting, agree too.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(full.Text.Bytes()), size_t(full.Text.GetLength())),
              std::string(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength())));
  }
  EXPECT_GT(succeeded, 100);
}

// A change the line alone cannot take: the re-break says so and leaves the line as it was, for the
// paragraph's re-layout to start from.
TEST(RebreakInPlace, FailsAndKeepsTheLineWhenItNoLongerFitsOrChangesHeight) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Lines;
    int32_t Byte, Pos;     // where the first line changes, in its bytes and its characters
    int32_t Removed;       // bytes taken out there
    const char* Inserted;  // and put in
  } cases[] = {
      {"text that no longer fits", "aaaa bbbbbbb cc{P}", "aaaa bbbbbbb |cc#", 2, 2, 0, "a"},
      {"the tall letter gone", "aa{s60}W{s24}aa bbbbbbbbbbb cc{P}", "aaWaa |bbbbbbbbbbb |cc#", 2 + FormatTagSize, 2, 1, ""},
  };
  for (const Case& c : cases) {
    LayoutFixture f;
    TParagraph& p = f.LayoutEncoded(Encode(c.Text));
    ASSERT_EQ(LayoutFixture::Lines(p), c.Lines) << c.Name;
    TParLine& line = *p.GetLine(0);
    const std::vector<int32_t> before = RawX(line);
    const int32_t height = line.Height, length = line.TextLength;
    p.DeleteEncoded(c.Byte, c.Removed);
    p.InsertEncoded(c.Byte, c.Inserted);
    const int32_t grown = int32_t(std::strlen(c.Inserted)) - c.Removed;
    line.TextLength += grown;
    for (int32_t k = 1; k < p.GetLineCount(); ++k) {
      p.GetLine(k)->TextOffset += grown;
      p.GetLine(k)->PlainOffset += grown;
    }
    EXPECT_FALSE(line.RebreakInPlace(c.Pos)) << c.Name;
    EXPECT_EQ(RawX(line), before) << c.Name;
    EXPECT_EQ(line.Height, height) << c.Name;
    EXPECT_EQ(line.TextLength, length + grown) << c.Name;
  }
}

}  // namespace

namespace {

// Layout measures with the cached width tables: laying out again asks the backend for nothing.
TEST(LineBreaking, MeasuresFromTheCachedFontsOnly) {
  LayoutFixture f;
  const std::string text = test_text::Tag(tagBold, 1) + "aaaa bbbb " + test_text::Tag(tagSize, 30) + "cccc dddd" +
                           test_text::Encode("{T}eeee ffff gggg{P}");
  f.LayoutEncoded(text);
  const int made = f.Backend.CreateCount();
  for (int i = 0; i < 20; ++i) f.LayoutEncoded(text);
  EXPECT_EQ(f.Backend.CreateCount(), made);
}

}  // namespace
