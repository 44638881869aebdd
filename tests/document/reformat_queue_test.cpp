// The deferred re-layout queue and the typing fast path, checked against a full layout: after any
// edits, flushes and repaginations the lines and pages are those laying out from scratch gives.
#include <random>

#include <gtest/gtest.h>

#include "document/line_breaking.h"
#include "tests/document/history_fixture.h"
#include "tests/document/layout_check.h"

namespace {

std::string Settled(HistoryFixture& f) {
  f.Queue().Flush();
  PaginateAll(*f.Doc);
  return LayoutOf(*f.Doc);
}

const char* const LongParagraph = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk{P}";

TEST(DeferredLayout, TypingInsideALineRepaintsItAndLeavesThePagesAlone) {
  HistoryFixture f;
  f.Fill({"one{P}", "two{P}", LongParagraph, "end{P}"});
  ASSERT_GE(f.Doc->GetPageCount(), 2);
  std::vector<const TPage*> pages;
  for (int32_t i = 0; i < f.Doc->GetPageCount(); ++i) pages.push_back(GetPage(*f.Doc, i));
  const TParLine* line1 = f.Par(2).GetLine(1);
  f.PlaceCaret(2, 12);  // inside "cccc" on the paragraph's second line
  const int paintsBefore = f.Host.Count("repaint");
  f.Type("x");
  EXPECT_EQ(f.Par(2).GetLine(1), line1);  // patched in place
  EXPECT_EQ(f.Queue().Pending(), std::vector<int32_t>{2});
  EXPECT_GT(f.Host.Count("repaint"), paintsBefore);
  EXPECT_EQ(f.History().GetCurrent(), 0);

  f.Queue().Flush();
  EXPECT_FALSE(f.Queue().HasPending());
  // Laid out again, the lines kept their heights: the same pages hold the new lines.
  ASSERT_EQ(f.Doc->GetPageCount(), int32_t(pages.size()));
  for (int32_t i = 0; i < f.Doc->GetPageCount(); ++i) EXPECT_EQ(GetPage(*f.Doc, i), pages[size_t(i)]);
  for (int32_t i = 0; i < f.Par(2).GetLineCount(); ++i) {
    const TParLine* l = f.Par(2).GetLine(i);
    ASSERT_NE(l->Page, nullptr);
    EXPECT_EQ(l->Page->GetLine(l->GetIndexOnPage()), l);
  }
  EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc));
}

// A text change the lines do not know of yet: characters [Pos, Pos + Deleted) of paragraph 2
// replaced by Inserted. The paragraph is laid out again only up to where the new breaks meet the
// old ones, yet ends as a full layout would leave it.
TEST(DeferredLayout, ATextChangeReLaysOutOnlyUpToWhereTheBreaksMeet) {
  struct Case {
    const char* Name;
    int32_t Pos, Deleted;
    const char* Inserted;
    const char* Repainted;  // lines queued for repaint; "" when the pages are made again
    bool LastLineKept;      // the paragraph's last line object survives
  } cases[] = {
      {"a word grows within its line", 12, 0, "xx", "1", true},
      {"a letter taken out", 5, 1, "", "0", true},
      {"a change in the first line", 0, 0, "zz ", "0", true},
      {"a change in the last line", 52, 0, "ll", "5", false},
      // Every line holds two words: one more moves a word down each of them.
      {"a word pushes the rest down", 12, 0, "xxx ", "1 2 3 4 5", false},
      {"a word taken out pulls the rest up", 5, 5, "", "", false},
      {"a line more", 12, 0, "xxxxxxx yyyyyyy ", "", false},
      {"a taller line", 12, 0, "{s30}x{s24}", "", true},
      // Nothing restores the format: every later line starts in it, so none is kept.
      {"a colour for the rest", 12, 0, "{c5}", "1 2 3 4 5", false},
  };
  for (const Case& c : cases) {
    HistoryFixture f;
    f.Fill({"one{P}", "two{P}", LongParagraph, "end{P}"});
    TParagraph& p = f.Par(2);
    const TParLine* last = p.GetLine(p.GetLineCount() - 1);
    const int32_t bytes = p.Text.GetLength(), chars = p.PlainText.GetLength();
    const int32_t start = p.CharToTextOffset(c.Pos), end = p.CharToTextOffset(c.Pos + c.Deleted);
    p.DeleteEncoded(start, end - start);
    p.InsertEncoded(start, test_text::Encode(c.Inserted));
    p.SetLaidOut(true);  // the old lines stand until the re-layout
    const TTextChange change{start, end, p.Text.GetLength() - bytes, p.PlainText.GetLength() - chars};
    TDocUpdateInfo u;
    f.Queue().ReformatParagraph(2, p.FindLine(c.Pos, 0, 0), u, &change);
    std::string repainted;
    for (const TParLineRepaintInfo& r : f.History().QueuedLineRepaints())
      repainted += (repainted.empty() ? "" : " ") + std::to_string(r.Line);
    EXPECT_EQ(repainted, c.Repainted) << c.Name;
    EXPECT_EQ(u.Repaginates(), std::string(c.Repainted).empty()) << c.Name;
    EXPECT_EQ(p.GetLine(p.GetLineCount() - 1) == last, c.LastLineKept) << c.Name;
    f.History().ApplyUpdate(u);
    PaginateAll(*f.Doc);
    EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << c.Name;
    // Each line starts in the format the text before it gives.
    for (int32_t i = 0; i < p.GetLineCount(); ++i) {
      TCharFormatAttrs at;
      p.GetLineStartFormat(at, p.GetLine(i)->StartFormatOffset);
      EXPECT_EQ(at[caColor], CharFormatAtChar(p, p.GetLine(i)->PlainOffset)[caColor]) << c.Name << " line " << i;
    }
  }
}

// A long paragraph of words, tabs and two fonts at two sizes, edited at its start, in its middle
// and near its end, so that line ends move, stay or a tab changes what follows it: laid out again
// from the changed line only (the step's re-layout, and typing flushed later), it has exactly the
// lines a layout from scratch gives.
TEST(DeferredLayout, APartialReLayoutOfALongParagraphGivesTheLinesOfAFullOne) {
  struct Edit {
    const char* Name;
    int32_t Pos;  // negative: from the paragraph's end
    int32_t Deleted;
    const char* Inserted;
  };
  const Edit edits[] = {
      {"a letter at the start", 0, 0, "x"},
      {"a word at the start that moves the line end", 0, 0, "longword "},
      {"a tab at the start", 2, 0, "{T}"},
      {"a word taken out in the middle", 200, 6, ""},
      {"a letter in the middle", 203, 0, "y"},
      {"a tab in the middle", 205, 0, "{T}"},
      {"text in the other font in the middle", 210, 0, "{f#}wide words{f=} "},
      {"a larger size in the middle, then back", 190, 0, "{s30}big{s24}"},
      {"a space that breaks a word near the end", -9, 0, " "},
      {"letters taken out near the end", -12, 3, ""},
  };
  for (const Edit& e : edits) {
    for (const bool typed : {false, true}) {
      HistoryFixture f;
      const int32_t wide = f.Fonts->RegisterFont("Arial", 0, 0, false);
      auto withFont = [&](std::string s) {
        for (size_t at; (at = s.find("{f#}")) != std::string::npos;) s.replace(at, 4, "{f" + std::to_string(wide) + "}");
        for (size_t at; (at = s.find("{f=}")) != std::string::npos;) s.replace(at, 4, "{f" + std::to_string(f.FixedFont) + "}");
        return s;
      };
      std::string text;
      for (int i = 0; i < 12; ++i)
        text += "one{T}two three {f#}four five{f=} six seven{s30}eight{s24} nine-ten eleven ";
      f.Fill({"top{P}", withFont(text + "end{P}"), "bottom{P}"});
      TParagraph& p = f.Par(1);
      ASSERT_GT(p.GetLineCount(), 30);
      const int32_t pos = e.Pos < 0 ? p.PlainText.GetLength() + e.Pos : e.Pos;
      const std::string name = std::string(e.Name) + (typed ? ", typed" : "");
      if (typed) {
        // Through the typing path one character at a time, the deferred re-layout flushed after.
        f.PlaceCaret(1, pos);
        if (e.Deleted) f.Delete(1, pos, 1, pos + e.Deleted);
        const std::string inserted = withFont(e.Inserted);
        if (inserted.find('{') == std::string::npos) f.TypeEach(inserted);
        else f.Type(inserted);
        f.Queue().Flush();
      } else {
        const int32_t bytes = p.Text.GetLength(), chars = p.PlainText.GetLength();
        const int32_t start = p.CharToTextOffset(pos), end = p.CharToTextOffset(pos + e.Deleted);
        p.DeleteEncoded(start, end - start);
        p.InsertEncoded(start, test_text::Encode(withFont(e.Inserted)));
        p.SetLaidOut(true);  // the old lines stand until the re-layout
        const TTextChange change{start, end, p.Text.GetLength() - bytes, p.PlainText.GetLength() - chars};
        TDocUpdateInfo u;
        f.Queue().ReformatParagraph(1, p.FindLine(pos, 0, 0), u, &change);
        f.History().ApplyUpdate(u);
      }
      PaginateAll(*f.Doc);
      EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << name;
    }
  }
}

// Keys in a paragraph whose lines hold two words each, so that a word more or less on one line
// moves a word across every line after it: after each key, before any flush, the lines (their
// boundaries and metrics too) and the pages are those of a full layout. The line objects a
// re-break replaces are filled again by later ones, in this paragraph, in others and in other
// documents.
TEST(DeferredLayout, EveryKeyInAnEvenlyFilledParagraphLeavesTheFullLayout) {
  struct Case {
    const char* Name;
    int32_t Par, Pos;
    const char* Keys;  // characters typed; '<' Backspace, '~' Delete, '^' Undo, '>' Redo
  } cases[] = {
      {"letters that fit, then push a word down every line", 2, 12, "xxxxx"},
      {"a space that splits a word", 2, 22, " "},
      {"a line that shrinks and takes a word back", 2, 15, "<<<<<"},
      {"letters typed at a line's start", 2, 20, "xx"},
      {"a pushing run undone, redone and undone", 2, 12, "xxxx^>^"},
      {"a pushing run in one paragraph", 2, 12, "xxxx"},
      {"then keys in another, on the lines the earlier ones left", 4, 32, "yyyyy<<"},
      {"a key in the paragraph's last line", 2, -3, "zzzzzz"},
      {"deletes inside a line that keep its words", 2, 12, "~"},
      {"deletes that let a line take a word back", 2, 11, "~~~~~"},
      {"deletes at a line's start", 2, 20, "~~"},
      {"deletes undone and redone", 2, 11, "~~~~^>^"},
      {"backspaces and deletes around the caret", 2, 14, "<~<~<~"},
      {"deletes in the paragraph's last line", 2, -5, "~~~~"},
      {"a tall letter deleted from the last line", 5, -2, "~"},
      {"deletes over a run of tall letters", 6, 30, "~~~"},
  };
  std::string even;
  for (int i = 0; i < 24; ++i) even += "aaaa bbbb ";
  for (const Case& c : cases) {
    HistoryFixture f;
    // Paragraph 5 ends in a tall letter, paragraph 6 holds tall letters inside a line.
    f.Fill({"one{P}", "two{P}", even + "end{P}", "three{P}", even + "end{P}", even + "end{s60}W{P}",
            "aaaa bbbb aaaa bbbb aaaa bbbb {s60}WWW{s24} " + even + "end{P}"});
    const TParagraph& p = f.Par(c.Par);
    ASSERT_GT(p.GetLineCount(), 20) << c.Name;
    f.PlaceCaret(c.Par, c.Pos < 0 ? p.PlainText.GetLength() + c.Pos : c.Pos);
    for (const char* k = c.Keys; *k; ++k) {
      switch (*k) {
        case '<': f.Backspace(); break;
        case '~': f.Delete(f.Doc->Caret.Par, f.Doc->Caret.Pos, f.Doc->Caret.Par, f.Doc->Caret.Pos + 1); break;
        case '^': f.History().Undo(); break;
        case '>': f.History().Redo(); break;
        default: f.Type(std::string(1, *k));
      }
      const std::string where = std::string(c.Name) + ", key " + std::to_string(k - c.Keys + 1);
      PaginateAll(*f.Doc);
      ASSERT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc)) << where;
      ASSERT_EQ(LineDetailsOf(*f.Doc), FullLineDetailsOf(*f.Doc)) << where;
    }
    EXPECT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << c.Name;
  }
}

// Each partial re-break leaves the replaced lines' start groups behind; the buffer is packed again
// before it outgrows what the lines can use, and every line keeps its own start format.
TEST(DeferredLayout, RepeatedPartialReLayoutsKeepTheLineStartBufferBounded) {
  HistoryFixture f;
  f.Fill({"{c5}{b1}" + std::string(LongParagraph)});
  TParagraph& p = f.Par(0);
  size_t largest = 0;
  for (int i = 0; i < 400; ++i) {
    const int32_t bytes = p.Text.GetLength(), chars = p.PlainText.GetLength();
    const int32_t start = p.CharToTextOffset(12);
    if (i % 2) p.DeleteEncoded(start, 2); else p.InsertEncoded(start, "xx");
    p.SetLaidOut(true);
    const TTextChange change{start, start + (i % 2 ? 2 : 0), p.Text.GetLength() - bytes, p.PlainText.GetLength() - chars};
    TDocUpdateInfo u;
    f.Queue().ReformatParagraph(0, p.FindLine(12, 0, 0), u, &change);
    f.History().ApplyUpdate(u);
    largest = std::max(largest, p.LineStartFormats().size());
  }
  EXPECT_LE(largest, size_t(2 * (5 * CharAttrCount + 1) * (p.GetLineCount() + 8)));
  for (int32_t i = 1; i < p.GetLineCount(); ++i) {  // the first line starts before the tags
    TCharFormatAttrs at;
    p.GetLineStartFormat(at, p.GetLine(i)->StartFormatOffset);
    EXPECT_EQ(at[caColor], 5) << "line " << i;
    EXPECT_EQ(at[caBold], 1) << "line " << i;
  }
  EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc));
}

// A paragraph changed behind the fast path's back (as later steps do) gets a full treatment.
struct FlushCase {
  const char* Name;
  const char* Before;
  const char* After;
};

TEST(DeferredLayout, FlushGivesTheFullLayout) {
  const FlushCase cases[] = {
      {"same lines", LongParagraph, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkk{P}"},
      {"a line more", "aaaa bbbb{P}", "aaaa bbbb cccc dddd eeee{P}"},
      {"a line less", LongParagraph, "aaaa{P}"},
      {"taller line", "aaaa bbbb{P}", "aaaa {s30}bbbb{P}"},
      {"a line break after the edit", "aaaa{L}bbbb cccc{P}", "aaaa bbbb cccc dddd{L}bbbb cccc{P}"},
      {"a page break after the edit", "aaaa{G}bbbb cccc{P}", "aaaaaaa bbb ccc ddd{G}bbbb cccc{P}"},
  };
  for (const FlushCase& c : cases) {
    HistoryFixture f;
    f.Fill({"one{P}", "two{P}", "three{P}", "four{P}", "five{P}", c.Before, "after{P}", "last{P}"});
    TParagraph& p = f.Par(5);
    p.SetEncodedText(test_text::Encode(c.After));
    p.SetLaidOut(true);  // the old lines stay until the flush
    f.Queue().Queue(5);
    f.Queue().Queue(5);
    EXPECT_EQ(f.Queue().Pending().size(), 1u) << c.Name;
    EXPECT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << c.Name;
  }
}

TEST(DeferredLayout, FlushKeepsTheCaretAndAPendingTypingFormat) {
  HistoryFixture f;
  f.Fill({"one{P}", LongParagraph});
  f.PlaceCaret(1, 7);
  f.Doc->CurrentCharFormat[caBold] = 1;
  f.Doc->SetState(dsTypingFormatPending, true);
  f.Queue().Queue(1);
  f.Queue().Flush();
  EXPECT_EQ(f.Doc->Caret.Par, 1);
  EXPECT_EQ(f.Doc->Caret.Pos, 7);
  EXPECT_EQ(f.Doc->CurrentCharFormat[caBold], 1);
  EXPECT_FALSE(f.Doc->HasState(dsKeepCaretFormat));
}

TEST(DeferredLayout, StaleEntriesAreSkippedAndTrackingDefersTheFlush) {
  HistoryFixture f;
  f.Fill({"one{P}", "two{P}", "three{P}"});
  f.Queue().Queue(7);
  f.Queue().Queue(-1);
  f.Queue().Queue(1);
  bool tracking = true;
  f.Queue().IsMouseTracking = [&] { return tracking; };
  f.Queue().Flush();
  EXPECT_EQ(f.Queue().Pending().size(), 3u);
  tracking = false;
  f.Queue().Flush();
  EXPECT_FALSE(f.Queue().HasPending());
  EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc));
  // A whole-document change empties the queue; what was queued is laid out by its pagination.
  f.Par(2).SetEncodedText(test_text::Encode("three and more words than a line holds{P}"));
  f.Par(2).SetLaidOut(true);
  f.Queue().Queue(2);
  TDocUpdateInfo full;
  full.FullRepaint = 1;
  f.History().ApplyUpdate(full);
  EXPECT_FALSE(f.Queue().HasPending());
  PaginateAll(*f.Doc);
  EXPECT_EQ(LayoutOf(*f.Doc), FullLayoutOf(*f.Doc));
}

TEST(DeferredLayout, QueuedIndicesFollowInsertedAndRemovedParagraphs) {
  HistoryFixture f;
  TParReformatingManager& q = f.Queue();
  for (int32_t i : {3, 5, 8}) q.Queue(i);
  q.ParagraphsInserted(4, 2);
  EXPECT_EQ(q.Pending(), (std::vector<int32_t>{3, 7, 10}));
  q.ParagraphsRemoved(6, 3);
  EXPECT_EQ(q.Pending(), (std::vector<int32_t>{3, 7}));
  // Through the steps: a split before a queued paragraph moves it, a join over it drops it.
  f.Fill({"aaaa{P}", "bbbb{P}", LongParagraph, "dddd{P}"});
  q.Clear();
  f.PlaceCaret(2, 12);
  f.Type("x");
  ASSERT_EQ(q.Pending(), std::vector<int32_t>{2});
  f.PlaceCaret(0, 2);
  f.Type("|");
  EXPECT_EQ(q.Pending(), std::vector<int32_t>{3});
  f.Delete(1, 0, 3, 4);
  EXPECT_TRUE(q.Pending().empty());
  EXPECT_EQ(f.Text(), "aa/ bbbb ccxcc dddd eeee ffff gggg hhhh iiii jjjj kkkk/dddd");
}

// The safety net: random edits through the steps, with the fast path, the deferred re-layout and
// partial repagination, always settle to the full layout; UndoAll and RedoAll give back the
// documents byte for byte and settle the same way.
TEST(DeferredLayout, RandomEditsSettleToTheFullLayoutAndUndoAllRestores) {
  std::mt19937 rng(23);
  const char* words[] = {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggggggggg"};
  for (int trial = 0; trial < 12; ++trial) {
    HistoryFixture f;
    f.Group = trial % 2 == 0;
    std::vector<std::string> pars;
    for (int i = 0, n = 3 + int(rng() % 8); i < n; ++i) {
      std::string t;
      for (int w = 0, m = int(rng() % 12); w < m; ++w) t += std::string(words[rng() % 7]) + (rng() % 9 ? " " : "{T}");
      if (rng() % 6 == 0) t += "{L}x";
      pars.push_back(t + "{P}");
    }
    for (size_t i = 0; i < pars.size(); ++i) {
      while (f.Doc->GetParagraphCount() <= int32_t(i)) f.Doc->AddParagraph(f.Doc->GetParagraph(f.Doc->GetParagraphCount() - 1));
      f.Par(int32_t(i)).SetEncodedText(test_text::Encode(pars[i]));
      f.Par(int32_t(i)).Format[paSpaceBefore] = int32_t(rng() % 3) * 60;
      f.Par(int32_t(i)).Format[paKeepWithNext] = rng() % 5 == 0;
    }
    PaginateAll(*f.Doc);
    const std::string original = f.Bytes();
    for (int step = 0; step < 60; ++step) {
      const int32_t par = int32_t(rng() % uint32_t(f.Doc->GetParagraphCount()));
      const int32_t len = f.Par(par).PlainText.GetLength();  // with the mark
      const int32_t pos = int32_t(rng() % uint32_t(len));
      switch (rng() % 6) {
        case 0: case 1: case 2:
          f.PlaceCaret(par, pos);
          f.TypeEach(std::string(1 + rng() % 4, "ab -"[rng() % 4]));
          break;
        case 3:
          f.PlaceCaret(par, pos);
          f.Type(rng() % 2 ? "|" : "xy|z");
          break;
        case 4:
          if (pos < len - 1) f.Delete(par, pos, par, pos + 1 + int32_t(rng() % uint32_t(len - 1 - pos)));
          break;
        case 5:
          if (par + 1 < f.Doc->GetParagraphCount())
            f.Delete(par, pos, par + 1, int32_t(rng() % uint32_t(f.Par(par + 1).PlainText.GetLength())));
          break;
      }
      if (rng() % 4 == 0) f.Queue().Flush();
      if (rng() % 8 == 0) {
        ASSERT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << "trial " << trial << " step " << step;
      }
      ASSERT_EQ(f.History().GetMemoryUsed(), [&] {
        int64_t sum = 0;
        for (int32_t i = 0; i < f.History().GetCount(); ++i) sum += f.History().GetOperation(i)->GetMemorySize();
        return sum;
      }()) << "trial " << trial << " step " << step;
    }
    ASSERT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << "trial " << trial;
    const std::string final = f.Bytes();
    f.History().UndoAll();
    EXPECT_EQ(f.Bytes(), original) << "trial " << trial;
    ASSERT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << "trial " << trial;
    f.History().RedoAll();
    EXPECT_EQ(f.Bytes(), final) << "trial " << trial;
    ASSERT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << "trial " << trial;
    // Undo and Redo one group at a time, with the queue flushed only now and then.
    while (f.History().CanUndo()) {
      f.History().Undo();
      if (rng() % 3 == 0) {
        ASSERT_EQ(Settled(f), FullLayoutOf(*f.Doc)) << "trial " << trial;
      }
    }
    EXPECT_EQ(f.Bytes(), original) << "trial " << trial;
  }
}

}  // namespace
