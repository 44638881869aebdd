// The selection and the text around positions: normalisation and the anchor, the current formats
// kept incrementally, insertion formats, word, address and sentence boundaries, statistics and
// positions that come in outside the text.
#include "document/selection.h"

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/view_host_fake.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/pages.h"
#include "document/painting.h"
#include "document/view.h"
#include "tests/document/layout_fixture.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// P builds a position with only Par and Pos set; Text reads a span, or a range within one
// paragraph, back as plain document text so expectations can compare strings.
class SelectionFixture : public LayoutFixture {
 public:
  SelectionFixture() : LayoutFixture(1440, 1440) {}
  // One paragraph per notation, laid out.
  void Pars(const std::vector<std::string>& notations) {
    // Paragraph i receives notation i, so the indexes in the tests follow the order of the list.
    for (size_t i = 0; i < notations.size(); ++i) Layout(notations[i], int32_t(i));
  }
  std::string Text(const TTextSpan& s) const {
    std::string t;
    Doc->GetSpanText(s, t);
    return t;
  }
  std::string Text(const TTextRange& r) const {
    EXPECT_EQ(r.Start.Par, r.End.Par);
    // The range becomes a span of End.Pos - Start.Pos characters from its start; the expectation
    // above flags a range crossing paragraphs, where that length means nothing.
    return Text(TTextSpan{r.Start, r.End.Pos - r.Start.Pos});
  }
  static TTextPosition P(int32_t par, int32_t pos) {
    TTextPosition p;
    p.Par = par;
    p.Pos = pos;
    return p;
  }
};

// Options with addresses treated as words or not.
struct TUrlOption {
  // Holder is declared before Installed, so the override points at a holder that is already built;
  // the option is set in the body, once both exist.
  explicit TUrlOption(bool on) { Holder.Options.Edit.TreatURLsAsWords = on; }
  TOptionsHolder Holder;
  TScopedOverride<TOptionsHolder*> Installed{OptionsHolder, &Holder};
};

TEST(Selection, EndsAreOrderedClampedAndMovedOffParagraphMarks) {
  struct TCase {
    int32_t sp, spos, ep, epos;
    int32_t wantSp, wantSpos, wantEp, wantEpos;
  };
  // Paragraph lengths 4, 5 and 3 (the mark included).
  const TCase cases[] = {
      {2, 0, 1, 5, 2, 0, 2, 0},       // reversed across a mark: empty at the later start
      {1, 4, 2, 0, 1, 4, 1, 5},       // mark to the next start: exactly the mark
      {1, 2, 0, 1, 0, 1, 1, 2},       // reversed
      {0, 4, 1, 2, 1, 0, 1, 2},       // a start after a mark goes to the next paragraph
      {2, 3, 2, 3, 2, 3, 2, 3},       // after the last mark it stays
      {0, 0, 2, 3, 0, 0, 2, 3},       // everything
      {-5, 7, 9, 99, 0, 0, 2, 3},     // outside the document
      {0, 99, 1, 1, 1, 0, 1, 1},      // past a paragraph's end
      {1, -4, 1, 2, 1, 0, 1, 2},      // before a paragraph's start
  };
  // Paragraph 0 is 4 long, so (0,4) lies after its mark and moves to (1,0); (1,4)-(2,0) runs from
  // just before paragraph 1's mark to the next start and is cut back to (1,5), the mark alone.
  for (const TCase& c : cases) {
    // A new fixture for each case, so no selection or anchor carries over from the case before.
    SelectionFixture f;
    f.Pars({"abc{P}", "defg{P}", "hi{P}"});
    f.Doc->SetSelection(c.sp, c.spos, c.ep, c.epos);
    const TTextRange& s = f.Doc->Selection;
    SCOPED_TRACE(std::to_string(c.sp) + "," + std::to_string(c.spos) + " " + std::to_string(c.ep) + "," +
                 std::to_string(c.epos));
    EXPECT_EQ(s.Start.Par, c.wantSp);
    EXPECT_EQ(s.Start.Pos, c.wantSpos);
    EXPECT_EQ(s.End.Par, c.wantEp);
    EXPECT_EQ(s.End.Pos, c.wantEpos);
    // Line hints are checked only on a non-empty selection: the start's set to INT32_MAX, the
    // end's left unset.
    if (f.Doc->HasSelection()) {
      EXPECT_EQ(s.Start.LineHint, INT32_MAX);
      EXPECT_EQ(s.End.LineHint, ValueNotSet);
    }
  }
}

TEST(Selection, ExtendingFromTheAnchorKeepsItAndAnythingElseMovesIt) {
  SelectionFixture f;
  f.Pars({"abc{P}", "defg{P}", "hi{P}"});
  struct TStep {
    int32_t sp, spos, ep, epos;
    int32_t anchorPar, anchorPos;
  };
  const TStep steps[] = {
      {1, 2, 1, 4, 1, 2},  // a new selection: its first end
      {1, 2, 0, 1, 1, 2},  // extended backwards from the anchor
      {0, 0, 1, 2, 1, 2},  // the anchor given second also counts
      {0, 1, 2, 1, 0, 1},  // neither end is the anchor
  };
  // The steps share one document, so each anchor is judged against the one the step before left;
  // step two keeps (1,2) because one of its ends is that anchor.
  for (const TStep& s : steps) {
    f.Doc->SetSelection(s.sp, s.spos, s.ep, s.epos);
    EXPECT_EQ(f.Doc->SelectionAnchor.Par, s.anchorPar);
    EXPECT_EQ(f.Doc->SelectionAnchor.Pos, s.anchorPos);
  }
  f.Doc->ClearSelection();
  EXPECT_FALSE(f.Doc->HasSelection());
  f.Doc->SelectAll();
  EXPECT_TRUE(TDocument::RangesEqual(f.Doc->Selection, {f.P(0, 0), f.P(2, 3)}));
}

// The common format of the characters a range covers, character by character: the one before the
// start (or the first) up to the one before the end.
TCharFormatAttrs BruteCommonCharFormat(TDocument& doc, const TTextRange& r) {
  TCharFormatAttrs out{};
  bool first = true;
  // From the range's first character, the character before an empty range.
  const bool holdsCharacters = r.Start.Par < r.End.Par || r.Start.Pos < r.End.Pos;
  for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
    const int32_t len = doc.GetParagraph(i)->PlainText.GetLength();
    // Example: an empty range at (0,3) gives from = 2, the character before the caret; at position
    // 0 the max keeps it at 0.
    const int32_t from = i == r.Start.Par ? (holdsCharacters ? r.Start.Pos : std::max(0, r.Start.Pos - 1)) : 0;
    const int32_t to = i == r.End.Par ? std::max(0, r.End.Pos - 1) : len - 1;
    // The min stops at the paragraph's last character, its mark, when an end position lies past
    // it.
    for (int32_t k = from; k <= std::min(to, len - 1); ++k) {
      TCharFormatAttrs f;
      // A position's format is that of the character before it, so k + 1 reads character k.
      doc.GetCharFormatAt(SelectionFixture::P(i, k + 1), f);
      // The first character read seeds the result and later ones narrow it; if none is read, the
      // value-initialised out is returned.
      if (first)
        out = f;
      else
        TDocument::IntersectCharFormat(out, f);
      first = false;
    }
  }
  return out;
}

TEST(Selection, IncrementalCurrentFormatsEqualAFullRecomputationAfterRandomMoves) {
  SelectionFixture f;
  // A fixed seed gives the same paragraphs and moves on every run.
  std::mt19937 rng(7);
  const char kinds[] = {'b', 'i', 'u', 'h', 's'};
  std::vector<std::string> pars;
  for (int i = 0; i < 8; ++i) {
    std::string t;
    const int n = 3 + int(rng() % 14);
    for (int k = 0; k < n; ++k) {
      if (rng() % 3 == 0) {
        const char kind = kinds[rng() % 5];
        // Sizes are 20, 24 or 28 and the other kinds 0 or 1, so neighbouring characters often
        // share a slot and often differ.
        const int value = kind == 's' ? 20 + 4 * int(rng() % 3) : int(rng() % 2);
        t += std::string("{") + kind + std::to_string(value) + "}";
      }
      t += char('a' + rng() % 26);
      if (rng() % 5 == 0) t += ' ';
    }
    pars.push_back(t + "{P}");
  }
  f.Pars(pars);
  // Random alignments make the common paragraph format vary with the selection as well.
  for (int i = 0; i < 8; ++i) f.Par(i).Format[paAlignment] = int32_t(rng() % 2);
  const int32_t count = f.Doc->GetParagraphCount();
  auto randomPos = [&] {
    const int32_t par = int32_t(rng() % count);
    // Pos runs from 0 to the paragraph length inclusive, so the place after the mark can be drawn
    // too.
    return f.P(par, int32_t(rng() % (f.Par(par).PlainText.GetLength() + 1)));
  };
  // Moves one character on, crossing paragraphs.
  auto step = [&](TTextPosition p, int delta) {
    for (int k = 0; k < std::abs(delta); ++k) {
      if (delta > 0) {
        if (p.Pos < f.Par(p.Par).PlainText.GetLength()) ++p.Pos;
        else if (p.Par + 1 < count) p = f.P(p.Par + 1, 0);
      } else {
        if (p.Pos > 0) --p.Pos;
        else if (p.Par > 0) p = f.P(p.Par - 1, f.Par(p.Par - 1).PlainText.GetLength());
      }
    }
    return p;
  };
  TTextPosition anchor = randomPos(), moving = anchor;
  // One move in twenty draws both ends anew and one in twenty only the moving end; the rest step
  // the moving end by -3 to +3, so most selections grow or shrink from the same anchor.
  for (int move = 0; move < 3000; ++move) {
    const int r = int(rng() % 20);
    if (r == 0) {
      anchor = randomPos();
      moving = randomPos();
    } else if (r == 1) {
      moving = randomPos();
    } else {
      moving = step(moving, int(rng() % 7) - 3);
    }
    f.Doc->SetSelection(anchor.Par, anchor.Pos, moving.Par, moving.Pos);
    // The current formats of an empty selection follow the caret, which this loop never sets, so
    // only non-empty selections are checked.
    if (!f.Doc->HasSelection()) continue;
    SCOPED_TRACE("move " + std::to_string(move));
    const TTextRange& s = f.Doc->Selection;
    TCharFormatAttrs full;
    f.Doc->GetCommonCharFormat(s, full, false);
    // The incremental CurrentCharFormat must equal GetCommonCharFormat's full answer, and that
    // answer must equal the per-character intersection.
    ASSERT_TRUE(TDocument::CharFormatsEqual(full, BruteCommonCharFormat(*f.Doc, s)));
    ASSERT_TRUE(TDocument::CharFormatsEqual(f.Doc->CurrentCharFormat, full));
    TParFormatAttrs par;
    f.Doc->GetCommonParFormat(s, par, false);
    ASSERT_EQ(f.Doc->CurrentParFormat, par);
  }
}

TEST(SelectionFormats, FormatAtAPositionIsThatOfTheCharacterBeforeIt) {
  SelectionFixture f;
  f.Pars({"{b1}ab{b0}c{P}", "{i1}x{P}"});
  const struct {
    int32_t par, pos, bold, italic;
  } cases[] = {{0, 0, 1, 0}, {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 3, 0, 0}, {1, 0, 0, 1}, {1, 2, 0, 1}};
  for (const auto& c : cases) {
    TCharFormatAttrs fmt;
    f.Doc->GetCharFormatAt(f.P(c.par, c.pos), fmt);
    EXPECT_EQ(fmt[caBold], c.bold) << c.par << "," << c.pos;
    EXPECT_EQ(fmt[caItalic], c.italic) << c.par << "," << c.pos;
  }
  // Without a selection the current formats follow the caret.
  f.Par(1).Format[paAlignment] = 2;
  // The caret is in paragraph 1 and the selection in paragraph 0; the expected italic and
  // alignment 2 are those around the caret, not those of the cleared selection.
  f.Doc->Caret = f.P(1, 1);
  f.Doc->SetSelection(0, 0, 0, 2);
  f.Doc->ClearSelection();
  EXPECT_EQ(f.Doc->CurrentCharFormat[caItalic], 1);
  EXPECT_EQ(f.Doc->CurrentParFormat[paAlignment], 2);
  // A slot that differs across the selection is left open.
  f.Doc->SetSelection(0, 1, 0, 4);
  EXPECT_EQ(f.Doc->CurrentCharFormat[caBold], ValueNotSet);
  EXPECT_EQ(f.Doc->CurrentCharFormat[caItalic], 0);
}

TEST(SelectionFormats, InsertionFormatsForTypingAtTheCaret) {
  struct TCase {
    const char* text;
    int32_t caret;
    int32_t typedHighlight;
  };
  // Typing keeps a highlight only inside it, never past its end or at the paragraph mark.
  const TCase cases[] = {{"x{h3}ab{h0}cd{P}", 3, 0}, {"x{h3}ab{h0}cd{P}", 2, 3}, {"{h3}ab{P}", 2, 0}};
  for (const TCase& c : cases) {
    SelectionFixture f;
    f.Pars({c.text});
    f.Doc->Caret = f.P(0, c.caret);
    f.Doc->GetCharFormatAt(f.Doc->Caret, f.Doc->CurrentCharFormat);
    f.Doc->PrepareInsertionFormats(f.Doc->Caret, true);
    EXPECT_EQ(f.Doc->InsertionFormats[2][caHighlight], c.typedHighlight) << c.text << " at " << c.caret;
    EXPECT_EQ(f.Doc->InsertionFormats[0][caHighlight], 3);
  }
  // The pending typing format goes to the typed text; before and after are what the text has.
  SelectionFixture f;
  f.Pars({"ab{P}"});
  f.Doc->Caret = f.P(0, 1);
  f.Doc->CurrentCharFormat[caBold] = 1;
  // With the pending flag set, the bold put on CurrentCharFormat goes to the typed slot only; once
  // the flag is cleared, the before slot shows it while the after slot keeps the text's format.
  f.Doc->SetState(dsTypingFormatPending, true);
  f.Doc->PrepareInsertionFormats(f.Doc->Caret, true);
  EXPECT_EQ(f.Doc->InsertionFormats[2][caBold], 1);
  EXPECT_EQ(f.Doc->InsertionFormats[0][caBold], 0);
  EXPECT_EQ(f.Doc->InsertionFormats[1][caBold], 0);
  f.Doc->SetState(dsTypingFormatPending, false);
  f.Doc->PrepareInsertionFormats(f.Doc->Caret, true);
  EXPECT_EQ(f.Doc->InsertionFormats[0][caBold], 1);
  EXPECT_EQ(f.Doc->InsertionFormats[1][caBold], 0);
}

TEST(SelectionFormats, InsertionFormatsOverASelectionAndForDeletion) {
  SelectionFixture f;
  // Plain text "abcdef": a and b are highlighted, c and d are bold; the selection 1-3 covers b and
  // c.
  f.Pars({"{h2}ab{h0}{b1}cd{b0}ef{P}"});
  f.Doc->SetSelection(0, 1, 0, 3);
  f.Doc->PrepareInsertionFormats(f.Doc->Caret, true);
  const TCharFormatAttrs* in = f.Doc->InsertionFormats;
  EXPECT_EQ(in[0][caHighlight], 2);  // before: as the text at the start
  EXPECT_EQ(in[1][caBold], 1);       // after: the first character after the selection
  EXPECT_EQ(in[2][caHighlight], 0);  // typed text takes the highlight of what follows
  // A selection from the paragraph's start has no character before it, so the before slot gets the
  // default format.
  f.Doc->SetSelection(0, 0, 0, 3);
  f.Doc->PrepareInsertionFormats(f.Doc->Caret, true);
  EXPECT_EQ(in[0], DefaultCharFormat);
  // Not typing: all three the format at the position, also one past the last paragraph.
  f.Doc->PrepareInsertionFormats(f.P(0, 4), false);
  EXPECT_EQ(in[0][caBold], 1);
  EXPECT_EQ(in[0], in[1]);
  EXPECT_EQ(in[1], in[2]);
  // Paragraph 9 lies past the last one; the format read there is not bold.
  f.Doc->PrepareInsertionFormats(f.P(9, 0), false);
  EXPECT_EQ(in[0][caBold], 0);
  // Deleting c and d: slot 3 gets their bold, and slot 4 gets a format without it.
  f.Doc->SaveDeletionFormats({f.P(0, 2), f.P(0, 4)});
  EXPECT_EQ(in[3][caBold], 1);
  EXPECT_EQ(in[4][caBold], 0);
}

TEST(SelectionFormats, FontsOfOneNameUnderTwoCharsetsCountAsOne) {
  SelectionFixture f;
  // The same name under another charset is registered as a separate font id.
  const int32_t greek = f.Fonts->RegisterFont("Fixed", 161, 0, false);
  ASSERT_NE(greek, f.FixedFont);
  f.Pars({"{f" + std::to_string(f.FixedFont) + "}ab{f" + std::to_string(greek) + "}cd{P}"});
  f.Doc->SetSelection(0, 0, 0, 4);
  EXPECT_EQ(f.Doc->CurrentCharFormat[caFont], f.FixedFont);
  TCharFormatAttrs delta = f.Doc->CurrentCharFormat;
  delta[caFont] = greek;
  delta[caBold] = 1;
  // The new font id differs from the current one only in its charset, so it is cleared as
  // unchanged, while the new bold stays.
  TDocument::RemoveUnchangedCharAttrs(delta, f.Doc->CurrentCharFormat);
  EXPECT_EQ(delta[caFont], ValueNotSet);
  EXPECT_EQ(delta[caBold], 1);
}

TEST(SelectionObjects, OneObjectCharacterAndWholeWords) {
  SelectionFixture f;
  f.Pars({"a{X7}b word end{P}"});
  // Plain text is "a", the object, then "b word end"; only the range holding exactly the object at
  // 1 counts as a single object.
  EXPECT_TRUE(f.Doc->IsSingleObjectRange({f.P(0, 1), f.P(0, 2)}));
  EXPECT_FALSE(f.Doc->IsSingleObjectRange({f.P(0, 0), f.P(0, 2)}));
  EXPECT_FALSE(f.Doc->IsSingleObjectRange({f.P(0, 2), f.P(0, 3)}));
  EXPECT_EQ(f.Doc->GetObjectAt(0, 1), nullptr);  // no object of that id
  EXPECT_EQ(f.Doc->GetObjectAt(5, 99), nullptr);
  const struct {
    int32_t from, to;
    bool whole;
  } words[] = {{4, 8, true}, {5, 8, false}, {4, 7, false}, {4, 4, false}, {1, 2, false}, {0, 13, true}};
  for (const auto& w : words)
    EXPECT_EQ(f.Doc->IsWholeWordRange({f.P(0, w.from), f.P(0, w.to)}), w.whole) << w.from << "-" << w.to;
  TTextRange out;
  // The overlap of 1-5 and 3-9 is 3-5; ranges that do not meet give false.
  EXPECT_TRUE(TDocument::IntersectRanges(out, {f.P(0, 1), f.P(0, 5)}, {f.P(0, 3), f.P(0, 9)}));
  EXPECT_TRUE(TDocument::RangesEqual(out, {f.P(0, 3), f.P(0, 5)}));
  EXPECT_FALSE(TDocument::IntersectRanges(out, {f.P(0, 1), f.P(0, 2)}, {f.P(0, 3), f.P(0, 9)}));
}

TEST(SelectionWords, CtrlRightAndCtrlLeftStopAtWordStarts) {
  TUrlOption urls(true);
  SelectionFixture f;
  f.Pars({"Hello, world  foo.bar{P}"});
  // Plain text "Hello, world  foo.bar" with its mark at 21: the moves stop at the comma (5), at
  // the next word (7), at foo.bar taken as one address word (14), at the mark (21) and after it
  // (22), where they stay.
  const int32_t forward[] = {0, 5, 7, 14, 21, 22, 22};
  for (size_t i = 0; i + 1 < std::size(forward); ++i) {
    TTextPosition r;
    f.Doc->FindNextWordStart(f.P(0, forward[i]), r);
    EXPECT_EQ(r.Pos, forward[i + 1]) << "from " << forward[i];
  }
  const int32_t backward[] = {22, 21, 14, 7, 5, 0, 0};
  for (size_t i = 0; i + 1 < std::size(backward); ++i) {
    TTextPosition r;
    f.Doc->FindPrevWordStart(f.P(0, backward[i]), r);
    EXPECT_EQ(r.Pos, backward[i + 1]) << "from " << backward[i];
  }
  // Without addresses as words the dot ends a word.
  TUrlOption plain(false);
  TTextPosition r;
  f.Doc->FindNextWordStart(f.P(0, 14), r);
  EXPECT_EQ(r.Pos, 17);
  f.Doc->FindPrevWordStart(f.P(0, 21), r);
  EXPECT_EQ(r.Pos, 18);
}

TEST(SelectionWords, WordMovesCrossParagraphs) {
  SelectionFixture f;
  f.Pars({"ab cd{P}", "ef{P}"});
  TTextPosition r;
  // Plain text "ab cd" has its mark at 5, and "ef" has its mark at 2.
  f.Doc->FindNextWordStart(f.P(0, 5), r);  // on the mark
  EXPECT_EQ(r.Par, 1);
  EXPECT_EQ(r.Pos, 0);
  f.Doc->FindPrevWordStart(f.P(1, 0), r);  // the last word of the paragraph before
  EXPECT_EQ(r.Par, 0);
  EXPECT_EQ(r.Pos, 3);
  f.Doc->FindNextWordStart(f.P(1, 2), r);  // the last mark: after it, and there it stays
  EXPECT_EQ(r.Pos, 3);
  f.Doc->FindNextWordStart(r, r);
  EXPECT_EQ(r.Par, 1);
  EXPECT_EQ(r.Pos, 3);
}

TEST(SelectionWords, WordAtAPosition) {
  TUrlOption urls(true);
  SelectionFixture f;
  f.Pars({"it's a (word) see www.example.com now{P}"});
  const struct {
    int32_t pos;
    const char* word;
  } cases[] = {{0, "it's"}, {3, "it's"}, {4, ""}, {5, "a"}, {7, ""}, {10, "word"}, {25, "www.example.com"}, {35, "now"}};
  for (const auto& c : cases) {
    TTextSpan w;
    f.Doc->GetWordAt(f.P(0, c.pos), w);
    EXPECT_EQ(f.Text(w), c.word) << "at " << c.pos;
  }
}

TEST(SelectionAddresses, AddressesFoundInText) {
  const struct {
    const char* text;
    int32_t pos;
    const char* found;
  } cases[] = {
      {"Visit www.example.com. Now", 8, "www.example.com"},  // not the sentence's full stop
      {"www.abc.de..fg", 1, "www.abc.de"},                   // a doubled full stop ends it
      {"ab.c", 0, ""},                                       // one letter after the dot
      {"a.bc", 0, "a.bc"},
      {"(http://x.org/a?b=1)", 5, "http://x.org/a?b=1"},
      {"mail me@host.com!", 6, "me@host.com"},
      {"x www.a.com", 1, ""},  // on the space
      {"see /home/me/notes.txt", 6, "/home/me/notes.txt"},
      {"www.example.com", 15, ""},  // at the paragraph mark
  };
  for (const auto& c : cases) {
    SelectionFixture f;
    f.Pars({std::string(c.text) + "{P}"});
    TTextSpan url;
    f.Doc->FindUrlAt(f.P(0, c.pos), url);
    EXPECT_EQ(f.Text(url), c.found) << c.text << " at " << c.pos;
  }
}

TEST(SelectionAddresses, OnlyWebAndMailAddressesAreOpened) {
  const struct {
    const char* found;
    const char* open;
  } cases[] = {
      {"http://x.org/a", "http://x.org/a"},
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"ftp://files.example.org", "ftp://files.example.org"},
      {"www.example.com", "http://www.example.com"},
      {"ftp.example.org", "ftp://ftp.example.org"},
      {"me@host.com", "mailto:me@host.com"},
      {"mailto:me@host.com", "mailto:me@host.com"},
      {"/home/me/notes.txt", ""},
      {"~/notes.txt", ""},
      {"C:\\dir\\a.txt", ""},
      {"..\\a.txt", ""},
      {"file:///etc/x.conf", ""},
      {"--output=file.txt", ""},
      {"-rf.txt", ""},
      {"javascript:alert.xx", ""},
      {"http://", ""},
      {"example.com", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlToOpen(c.found), c.open) << c.found;
}

TEST(SelectionSentences, SentenceAtAPosition) {
  SelectionFixture f;
  f.Pars({"One. Two!  Three? x{P}", "3.14 is pi. Next{P}"});
  const struct {
    int32_t par, pos;
    const char* sentence;
  } cases[] = {{0, 1, "One."}, {0, 4, "One."}, {0, 6, "Two!"}, {0, 12, "Three?"}, {0, 18, "x"}, {0, 20, ""},
               {1, 2, "3.14 is pi."}, {1, 13, "Next"}};
  for (const auto& c : cases) {
    TTextRange s;
    f.Doc->GetSentenceAt(f.P(c.par, c.pos), s);
    EXPECT_EQ(f.Text(s), c.sentence) << c.par << "," << c.pos;
  }
}

TEST(SelectionStatistics, EmptyDocument) {
  SelectionFixture f;
  f.Pars({"{P}"});
  TDocStatistics st;
  f.Doc->GetStatistics(st);
  // A paragraph holding only its mark still counts as one page, one paragraph and one line, with
  // no words or characters.
  EXPECT_EQ(st.PageCount, 1);
  EXPECT_EQ(st.ParagraphCount, 1);
  EXPECT_EQ(st.LineCount, 1);
  EXPECT_EQ(st.WordCount, 0);
  EXPECT_EQ(st.SentenceCount, 0);
  EXPECT_EQ(st.CharsWithSpaces, 0);
  EXPECT_EQ(st.CharsWithoutSpaces, 0);
  EXPECT_EQ(st.PictureCount, 0);
}

TEST(SelectionStatistics, WholeDocumentAndASelectionEndingInAWord) {
  SelectionFixture f;
  f.Pars({"One two three. Four{P}", "a{X7}b{N}c{P}"});
  TDocStatistics st;
  f.Doc->GetStatistics(st);
  EXPECT_EQ(st.WordCount, 7);  // a picture and a no-break space separate words
  EXPECT_EQ(st.SentenceCount, 3);
  EXPECT_EQ(st.ParagraphCount, 2);
  EXPECT_EQ(st.LineCount, 3);  // twelve characters to a line
  EXPECT_EQ(st.PictureCount, 1);
  // "One two three. Four" is 19 characters, 3 of them spaces; "a", the picture, "b", the no-break
  // space and "c" count 4 with spaces and 3 without.
  EXPECT_EQ(st.CharsWithSpaces, 19 + 4);    // the picture is no text, the no-break space is
  EXPECT_EQ(st.CharsWithoutSpaces, 16 + 3);
  f.Doc->SetSelection(0, 0, 0, 6);  // "One tw"
  f.Doc->GetStatistics(st);
  // The selection cuts "tw" off, so only One counts as a word.
  EXPECT_EQ(st.WordCount, 1);
  EXPECT_EQ(st.SentenceCount, 1);
  EXPECT_EQ(st.CharsWithSpaces, 6);
  EXPECT_EQ(st.CharsWithoutSpaces, 5);
  EXPECT_EQ(st.ParagraphCount, 1);
  EXPECT_EQ(st.LineCount, 1);
  EXPECT_EQ(st.PageCount, 1);
  // A word selected whole is a word, also the last before the paragraph mark.
  for (auto [from, to] : {std::pair{4, 7}, {15, 19}}) {
    f.Doc->SetSelection(0, from, 0, to);
    f.Doc->GetStatistics(st);
    EXPECT_EQ(st.WordCount, 1) << from;
  }
}

TEST(SelectionStatistics, TheBoxTextShowsGroupedNumbers) {
  TDocStatistics st;
  st.PageCount = 1234;
  st.WordCount = 1234567;
  st.FileSize = 2048;
  st.Format = 1;
  st.WordVersion = 1;
  const std::string text = FormatStatistics(st, "MS Word");
  // Digits are grouped by threes, separated by a space.
  EXPECT_NE(text.find("Page count: 1 234\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Word count: 1 234 567"), std::string::npos);
  EXPECT_NE(text.find("File size: 2 048 bytes"), std::string::npos);
  EXPECT_NE(text.find("Format: MS Word (97/2000)"), std::string::npos);
}

TEST(SelectionMouse, PlainDragSelectionIsTrackingButNotOtherTracking) {
  SelectionFixture f;
  uint32_t tracking = mtrNone;
  // The hook reads the local tracking by reference, so each assignment below changes what the
  // document sees.
  TScopedOverride hook(SelectionEnvironment().MouseTracking, [&](const TDocument&) { return tracking; });
  EXPECT_FALSE(f.Doc->IsMouseTracking());
  tracking = mtrDragSelect;
  EXPECT_TRUE(f.Doc->IsMouseTracking());
  // A drag that only selects counts as tracking but not as tracking while not selecting; adding
  // the ruler bit makes it so.
  EXPECT_FALSE(f.Doc->IsMouseTrackingNotSelecting());
  tracking = mtrDragSelect | mtrRuler;
  EXPECT_TRUE(f.Doc->IsMouseTrackingNotSelecting());
}

TEST(SelectionInput, PositionsOutsideTheTextAreClampedWhereTheyEnter) {
  SelectionFixture f;
  f.Pars({"ab cd{P}", "ef{P}"});
  // Negative, past-the-end and extreme positions, the int32 limits included.
  const TTextPosition bad[] = {f.P(-3, -3), f.P(0, -1), f.P(0, 99), f.P(7, 0), f.P(INT32_MAX, INT32_MAX),
                               f.P(INT32_MIN, 5)};
  for (const TTextPosition& p : bad) {
    TTextPosition r;
    TTextSpan span;
    TTextRange range;
    TCharFormatAttrs fmt;
    f.Doc->FindPrevWordStart(p, r);
    f.Doc->FindNextWordStart(p, r);
    // Only the word move's result is checked; the other calls are checked only by returning.
    EXPECT_GE(r.Par, 0);
    EXPECT_LT(r.Par, 2);
    f.Doc->GetWordAt(p, span);
    f.Doc->FindUrlAt(p, span);
    f.Doc->GetSentenceAt(p, range);
    f.Doc->GetCharFormatAt(p, fmt);
    f.Doc->PrepareInsertionFormats(p, false);
    f.Doc->SaveDeletionFormats({p, p});
    f.Doc->GetCommonCharFormat({p, f.P(9, 9)}, fmt, false);
    f.Doc->SetSelection(p.Par, p.Pos, 1, 1);
    f.Doc->RepaintRange({p, f.P(99, 99)});
    std::string text;
    f.Doc->GetSpanText({p, 5}, text);
  }
  f.Doc->Caret = f.P(50, 50);  // left behind by a deletion
  // ClearSelection takes the current formats from this caret, which lies outside the text.
  f.Doc->ClearSelection();
  EXPECT_FALSE(f.Doc->HasSelection());
}

TEST(SelectionInput, ATenMegabyteParagraphStaysLinear) {
  SelectionFixture f;
  std::string text(10 << 20, 'a');
  // A dot every 100000 characters from 1000 on, each one between letters.
  for (size_t i = 1000; i < text.size(); i += 100000) text[i] = '.';
  f.Par(0).SetEncodedText(test_text::Encode("{b1}") + text + test_text::Encode("{b0}z{P}"));
  const int32_t len = f.Par(0).PlainText.GetLength();
  // len is the 10 MiB of text plus z and the mark; the four selections shrink the end and then
  // move the start, so the current formats are updated over and over on one huge paragraph.
  f.Doc->SetSelection(0, 0, 0, len);
  f.Doc->SetSelection(0, 0, 0, len - 1);
  f.Doc->SetSelection(0, 0, 0, len - 3);
  f.Doc->SetSelection(0, 1, 0, len - 3);
  // 1 to len - 3 ends before the final a, so every selected character is bold.
  EXPECT_EQ(f.Doc->CurrentCharFormat[caBold], 1);
  TTextSpan span;
  f.Doc->GetWordAt(f.P(0, len / 2), span);
  // The dots between letters break neither the word nor the address nor the sentence, so each of
  // these spans more than 1 MiB.
  EXPECT_GT(span.Length, 1 << 20);
  f.Doc->FindUrlAt(f.P(0, len / 2), span);
  EXPECT_GT(span.Length, 1 << 20);
  TTextPosition r;
  f.Doc->FindPrevWordStart(f.P(0, len - 2), r);
  f.Doc->FindNextWordStart(f.P(0, 0), r);
  TTextRange s;
  f.Doc->GetSentenceAt(f.P(0, len / 2), s);
  EXPECT_GT(s.End.Pos - s.Start.Pos, 1 << 20);
}

// Repainting through a view: only the lines whose highlight changed.
class RepaintFixture : public SelectionFixture {
 public:
  // The hook overrides are members declared after View, so they are in place before the body
  // paginates.
  RepaintFixture() : Host(800, 600), View(*Doc, &Host) {
    for (int32_t i = 0; i < 6; ++i) Layout("line " + std::to_string(i) + "{P}", i);
    PaginateAll(*Doc);
    View.UpdateViewExtent();
  }
  // The paragraphs whose line was repainted since the last call.
  std::vector<int32_t> Repainted() {
    std::vector<int32_t> pars;
    for (const std::string& entry : Host.Log) {
      if (entry.rfind("repaint ", 0) != 0) continue;
      int32_t l, t, r, b;
      sscanf(entry.c_str(), "repaint %d %d %d %d", &l, &t, &r, &b);
      for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
        const TParLine& line = *Par(i).GetLine(0);
        // A repaint is matched to the paragraph whose first line's top, zoomed and placed within
        // its page in the window, equals the rectangle's top.
        if (View.PageRectInWindow(*line.Page).Top + Doc->ZoomY(line.Top) == t) pars.push_back(i);
      }
    }
    // The log is cleared, so the next call reports only newer repaints.
    Host.Log.clear();
    return pars;
  }
  TFakeViewHost Host;
  TDocumentView View;

 private:
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place_{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size_{PaginationHooks().AfterPagination, SizeViewAfterPagination};
};

TEST(SelectionRepaint, OnlyTheLinesWhoseHighlightChangedAreRepainted) {
  RepaintFixture f;
  // Drops the repaints left over from construction.
  f.Repainted();
  f.Doc->SetSelection(1, 1, 1, 3);
  EXPECT_EQ(f.Repainted(), (std::vector<int32_t>{1}));
  f.Doc->SetSelection(1, 1, 3, 2);  // extended over two more lines
  EXPECT_EQ(f.Repainted(), (std::vector<int32_t>{1, 2, 3}));
  f.Doc->SetSelection(1, 1, 2, 2);  // shrunk by one line
  EXPECT_EQ(f.Repainted(), (std::vector<int32_t>{2, 3}));
  f.Doc->SetSelection(4, 1, 4, 2);  // somewhere else: the old and the new
  EXPECT_EQ(f.Repainted(), (std::vector<int32_t>{1, 2, 4}));
  {
    TStateGuard guard(*f.Doc);
    guard.Include(dsNoObjectSelect);
    f.Doc->SetSelection(5, 0, 5, 3);
    // With dsNoObjectSelect set through the guard, the selection change repaints no line.
    EXPECT_TRUE(f.Repainted().empty());
  }
  // Whole-window invalidation is never used here; every change goes through line repaints.
  EXPECT_EQ(f.Host.Count("invalidate"), 0);
}

}  // namespace
