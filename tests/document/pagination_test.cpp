// Pagination on the fixed-width fake face: every line 16 pixels high, ten lines to a page.
#include <climits>
#include <random>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/pages.h"
#include "tests/document/layout_fixture.h"

namespace {

constexpr int32_t TenLines = 10 * 240;  // twips of printable height

struct TParSpec {
  int32_t Lines = 1;
  bool WidowControl = true;
  bool KeepWithNext = false;
  bool KeepIntact = false;
  bool PageBreakBefore = false;
  int32_t SpaceBefore = 0;
  std::string Text{};  // replaces the generated lines when set
};

std::string LinesText(int32_t n) {
  std::string s;
  for (int32_t i = 1; i < n; ++i) s += "a{L}";
  return s + "a{P}";
}

void Fill(LayoutFixture& f, const std::vector<TParSpec>& specs) {
  for (size_t i = 0; i < specs.size(); ++i) {
    const TParSpec& s = specs[i];
    while (f.Doc->GetParagraphCount() <= int32_t(i)) f.Doc->AddParagraph(f.Doc->GetParagraph(f.Doc->GetParagraphCount() - 1));
    TParagraph& p = f.Par(int32_t(i));
    p.Format[paWidowControl] = s.WidowControl;
    p.Format[paKeepWithNext] = s.KeepWithNext;
    p.Format[paKeepIntact] = s.KeepIntact;
    p.Format[paPageBreakBefore] = s.PageBreakBefore;
    p.Format[paSpaceBefore] = s.SpaceBefore;
    p.SetEncodedText(test_text::Encode(s.Text.empty() ? LinesText(s.Lines) : s.Text));
  }
}

// "par:first-last" per slice, pages apart by "|".
std::string Pages(const TDocument& doc) {
  std::string out;
  for (int32_t i = 0; i < doc.GetPageCount(); ++i) {
    const TPage& page = *GetPage(doc, i);
    if (i) out += " | ";
    for (int32_t k = 0; k < page.GetSliceCount(); ++k) {
      const TPageSlice& s = page.GetSlice(k);
      if (k) out += " ";
      out += std::to_string(s.Paragraph->Index) + ":" + std::to_string(s.FirstLine) + "-" + std::to_string(s.LastLine);
    }
  }
  return out;
}

std::string PaginateWhole(const std::vector<TParSpec>& specs) {
  LayoutFixture f(1440, TenLines);
  Fill(f, specs);
  PaginateAll(*f.Doc);
  return Pages(*f.Doc);
}

TEST(Pagination, WidowAndOrphanControl) {
  struct Case {
    const char* name;
    std::vector<TParSpec> pars;
    const char* pages;
  } cases[] = {
      {"three lines with room for two move whole", {{8}, {3}}, "0:0-7 | 1:0-2"},
      {"ten lines with room for nine leave two", {{1}, {10}}, "0:0-0 1:0-7 | 1:8-9"},
      {"room for one line moves the paragraph", {{9}, {3}}, "0:0-8 | 1:0-2"},
      {"room for one line of a long paragraph", {{9}, {6}}, "0:0-8 | 1:0-5"},
      {"without widow control anything splits", {{8}, {3, false}}, "0:0-7 1:0-1 | 1:2-2"},
      {"a paragraph longer than a page", {{25}}, "0:0-9 | 0:10-19 | 0:20-24"},
      {"two lines left over from a long paragraph", {{21}}, "0:0-9 | 0:10-18 | 0:19-20"},
  };
  for (const Case& c : cases) EXPECT_EQ(PaginateWhole(c.pars), c.pages) << c.name;
}

TEST(Pagination, KeepRulesAndPageBreaks) {
  TParSpec heading{1};
  heading.KeepWithNext = true;
  TParSpec intact{8};
  intact.KeepIntact = true;
  TParSpec longIntact{15};
  longIntact.KeepIntact = true;
  TParSpec breakBefore{1};
  breakBefore.PageBreakBefore = true;
  TParSpec pageBreakOnly;
  pageBreakOnly.Text = "{G}a{P}";
  TParSpec tall;
  tall.Text = "{s400}a{P}";
  struct Case {
    const char* name;
    std::vector<TParSpec> pars;
    const char* pages;
  } cases[] = {
      {"a heading at the bottom moves with its paragraph", {{8}, heading, {5}}, "0:0-7 | 1:0-0 2:0-4"},
      {"the same chain at the top of a page stays", {{10}, heading, {20}},
       "0:0-9 | 1:0-0 2:0-8 | 2:9-17 | 2:18-19"},
      {"two headings move together", {{7}, heading, heading, {5}}, "0:0-6 | 1:0-0 2:0-0 3:0-4"},
      {"keep together moves the paragraph whole", {{5}, intact}, "0:0-4 | 1:0-7"},
      {"keep together at the top of a page splits", {longIntact}, "0:0-9 | 0:10-14"},
      {"page break before starts a page", {{2}, breakBefore}, "0:0-1 | 1:0-0"},
      {"page break before at the top of a page", {breakBefore, {2}}, "0:0-0 1:0-1"},
      {"a page-break-only line still goes onto a full page", {{10}, pageBreakOnly}, "0:0-9 1:0-0 | 1:1-1"},
      {"a line taller than the page stands alone", {{3}, tall, {1}}, "0:0-2 | 1:0-0 | 2:0-0"},
  };
  for (const Case& c : cases) EXPECT_EQ(PaginateWhole(c.pars), c.pages) << c.name;
}

TEST(Pagination, SpaceBeforeIsDroppedAtThePageTopButTheFirst) {
  TParSpec spaced{1};
  spaced.SpaceBefore = 150;  // 10 pixels
  for (bool breakBefore : {false, true}) {
    LayoutFixture f(1440, TenLines);
    TParSpec p = spaced;
    p.PageBreakBefore = breakBefore;
    Fill(f, {spaced, {8}, p});
    PaginateAll(*f.Doc);
    ASSERT_EQ(f.Doc->GetPageCount(), 2);
    EXPECT_EQ(GetPage(*f.Doc, 0)->GetLine(0)->Top, 48 + 0);  // the first page keeps it inside the line
    EXPECT_EQ(GetPage(*f.Doc, 0)->UsedHeight, 26 + 8 * 16);
    EXPECT_EQ(GetPage(*f.Doc, 1)->UsedHeight, breakBefore ? 26 : 16) << breakBefore;
    EXPECT_EQ(GetPage(*f.Doc, 1)->GetLine(0)->Top, breakBefore ? 48 : 48 - 10);
  }
}

TEST(Pagination, AParagraphWithoutLinesIsPlacedWhole) {
  LayoutFixture f(1440, TenLines);  // the document's first paragraph has no text at all
  Fill(f, {{3}});
  f.Doc->AddParagraph(&f.Par(0));   // and neither has this one
  Fill(f, {{3}, {2}});
  f.Doc->AddParagraph(&f.Par(1));
  PaginateAll(*f.Doc);
  EXPECT_EQ(Pages(*f.Doc), "0:0-2 1:0-1");
  EXPECT_TRUE(f.Doc->HasState(dsPaginatedToEnd));
  LayoutFixture g(1440, TenLines);
  PaginateAll(*g.Doc);
  EXPECT_EQ(g.Doc->GetPageCount(), 1);
}

TEST(Pagination, SuspendedAfterTheEndAndProgressOnlyForFourPages) {
  int shown = 0;
  TScopedOverride progress(PaginationHooks().ShowProgress, [&](TDocument&, int32_t) { ++shown; });
  {
    LayoutFixture f(1440, TenLines);
    Fill(f, {{95}});
    PaginateAll(*f.Doc);
    EXPECT_EQ(f.Doc->GetPageCount(), 10);
    EXPECT_TRUE(f.Doc->HasState(dsPaginationSuspended));
    EXPECT_FALSE(f.Doc->HasState(dsPaginating));
    EXPECT_GT(shown, 0);
    TPage* first = GetPage(*f.Doc, 0);
    PaginateAll(*f.Doc);  // nothing to do until the layout changes
    EXPECT_EQ(GetPage(*f.Doc, 0), first);
    shown = 0;
    Paginate(*f.Doc, 0, 2, 0);  // three pages to make: no progress
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(f.Doc->GetPageCount(), 3);
    EXPECT_FALSE(f.Doc->HasState(dsPaginationSuspended));
  }
  {
    LayoutFixture f(1440, TenLines);
    Fill(f, {{95}});
    f.Doc->SetState(dsNoProgress, true);
    shown = 0;
    PaginateAll(*f.Doc);
    EXPECT_EQ(shown, 0);
  }
}

std::vector<TParSpec> RandomSpecs(std::mt19937& rng) {
  std::vector<TParSpec> specs(size_t(3 + rng() % 20));
  for (TParSpec& s : specs) {
    s.Lines = 1 + int32_t(rng() % 14);
    s.WidowControl = rng() % 3 != 0;
    s.KeepWithNext = rng() % 4 == 0;
    s.KeepIntact = rng() % 6 == 0;
    s.PageBreakBefore = rng() % 9 == 0;
    s.SpaceBefore = rng() % 4 == 0 ? 150 : 0;
    if (rng() % 10 == 0) s.Text = "a{L}a{G}a{P}";
  }
  return specs;
}

// An edit re-lays out one paragraph; paginating again from the page that held it gives what a
// pagination from scratch gives.
TEST(Pagination, PartialPaginationEqualsAFreshOne) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<TParSpec> specs = RandomSpecs(rng);
    LayoutFixture f(1440, TenLines);
    Fill(f, specs);
    if (rng() % 2) {
      PaginateAll(*f.Doc);
    } else {
      while (PaginateInBackground(*f.Doc, 1 + int32_t(rng() % 3))) {
      }
    }
    const size_t k = rng() % specs.size();
    TParagraph& p = f.Par(int32_t(k));
    ASSERT_TRUE(p.IsLaidOut());
    const int32_t fromPage = p.GetLine(0)->Page ? p.GetLine(0)->Page->Index : f.Doc->GetPageCount();
    specs[k].Lines = 1 + int32_t(rng() % 14);
    specs[k].Text.clear();
    if (rng() % 3 == 0) specs[k].KeepWithNext = !specs[k].KeepWithNext;
    Fill(f, specs);  // sets the changed text (and every format again, unchanged but for K)
    for (size_t i = 0; i < specs.size(); ++i)
      if (i != k) f.Par(int32_t(i)).SetLaidOut(true);  // only paragraph K changed
    p.Reformat(TReformatMode::DropLines);
    Paginate(*f.Doc, fromPage, INT_MAX, fromPage);
    ASSERT_EQ(Pages(*f.Doc), PaginateWhole(specs)) << "trial " << trial << " paragraph " << k;
  }
}

// Pagination stopped before a paragraph that did not fit; it changed while it had no lines on a
// page, so nothing asked for pages again. Going on must try the last page first.
TEST(Pagination, GoingOnAfterTheParagraphThatDidNotFitChanged) {
  struct Case {
    std::vector<TParSpec> before, after;
  } cases[] = {
      {{{8}, {3}}, {{8}, {2}}},          // now fits below the first one
      {{{8}, {3}, {1}}, {{8}, {1}, {1}}},  // and the next one fits after it
  };
  for (const Case& c : cases) {
    LayoutFixture f(1440, TenLines);
    Fill(f, c.before);
    Paginate(*f.Doc, 0, 0, 0);
    ASSERT_EQ(Pages(*f.Doc), "0:0-7");
    std::vector<bool> laidOut;
    for (size_t i = 0; i < c.after.size(); ++i) laidOut.push_back(f.Par(int32_t(i)).IsLaidOut());
    Fill(f, c.after);
    for (size_t i = 0; i < c.after.size(); ++i)
      if (i != 1) f.Par(int32_t(i)).SetLaidOut(laidOut[i]);  // only the second paragraph changed
    f.Par(1).Reformat(TReformatMode::DropLines);
    PaginateAll(*f.Doc);
    EXPECT_EQ(Pages(*f.Doc), PaginateWhole(c.after));
  }
}

TEST(Pagination, FromAPageThatNoLongerExists) {
  LayoutFixture f(1440, TenLines);
  Fill(f, {{25}, {4}});
  PaginateAll(*f.Doc);
  const std::string whole = Pages(*f.Doc);
  Paginate(*f.Doc, 50, INT_MAX, 50);
  EXPECT_EQ(Pages(*f.Doc), whole);
}

}  // namespace

// A long file makes a page of every few dozen lines: a page that is done keeps its tables of
// lines and slices at their size, without the room their growth left.
TEST(Pagination, AFinishedPageKeepsNoSpareRoomInItsTables) {
  LayoutFixture f(1440, TenLines);
  Fill(f, std::vector<TParSpec>(25, TParSpec{}));
  PaginateAll(*f.Doc);
  ASSERT_EQ(f.Doc->GetPageCount(), 3);
  for (int32_t i = 0; i < 2; ++i) {
    const TPage& page = *GetPage(*f.Doc, i);
    ASSERT_EQ(page.GetLineCount(), 10);
    EXPECT_EQ(page.Lines.capacity(), page.Lines.size()) << "page " << i;
    EXPECT_EQ(page.Slices.capacity(), page.Slices.size()) << "page " << i;
  }
}

TEST(Pagination, PagesAreFreedWithThePageSetupAndTheDocument) {
  LayoutFixture f(1440, TenLines);
  Fill(f, {{3}, {12}});
  PaginateAll(*f.Doc);
  ASSERT_GT(f.Doc->GetPageCount(), 1);
  f.Doc->SetPageParams(f.Doc->GetPageParams(), TPageLinesMode::KeepLines);
  EXPECT_EQ(f.Doc->GetPageCount(), 0);
  PaginateAll(*f.Doc);
  ASSERT_GT(f.Doc->GetPageCount(), 1);
  // Destroyed with its pages still there: the leak checker sees any page left behind.
  f.Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
}
