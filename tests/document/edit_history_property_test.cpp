// Random edits through the insert, delete and sort steps, committed as the dispatcher commits them:
// at every step the incremental layout and pagination equal a layout from scratch, Undo All gives
// back the document it started from and Redo All the one it ended with.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "document/doc_objects.h"
#include "document/move_step.h"
#include "document/text_steps.h"
#include "tests/document/canonical_text.h"
#include "tests/document/history_fixture.h"
#include "tests/document/layout_check.h"

namespace {

constexpr int32_t PictureSize = 300;  // twips, both ways

class EditModel {
 public:
  explicit EditModel(uint32_t seed) : Rng_(seed) {}

  int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(Rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }

  // Words with format tags between some characters.
  std::string Words(int32_t maxWords) {
    static const char* const tags[] = {"{b1}", "{b0}", "{i1}", "{i0}", "{s30}", "{s24}", "{s20}", "{u1}", "{u0}"};
    std::string s;
    const int32_t words = Pick(1, maxWords);
    for (int32_t w = 0; w < words; ++w) {
      if (w) s += ' ';
      for (int32_t k = Pick(1, 7); k > 0; --k) {
        if (Chance(12)) s += tags[Pick(0, 8)];
        s += char('a' + Pick(0, 25));
      }
    }
    return s;
  }

  // A random place in notation that does not split a tag.
  size_t OutsideTags(const std::string& notation) {
    std::vector<size_t> places;
    bool inTag = false;
    for (size_t i = 0; i <= notation.size(); ++i) {
      if (!inTag) places.push_back(i);
      if (i < notation.size()) inTag = notation[i] == '{' || (inTag && notation[i] != '}');
    }
    return places[size_t(Pick(0, int32_t(places.size()) - 1))];
  }

  TParFormatAttrs ParFormat() {
    TParFormatAttrs f = DefaultParFormat;
    f[paLeftIndent] = 100 * Pick(0, 3);
    f[paAlignment] = Pick(0, 3);
    f[paSpaceBefore] = 60 * Pick(0, 1);
    return f;
  }

  std::string FormatRecord() {
    std::string r(1 + ParFormatBytes, '\0');
    r[0] = char(UndoParFormat);
    StoreParFormat(ParFormat(), reinterpret_cast<uint8_t*>(r.data()) + 1);
    return r;
  }

  // Text to insert: words, sometimes across one or two paragraph boundaries (with a paragraph
  // format or without).
  std::string InsertText() {
    std::string s = test_text::Encode(Words(3));
    for (int32_t n = Chance(30) ? Pick(1, 2) : 0; n > 0; --n) {
      s += test_text::Encode("{P}|");
      if (Chance(50)) s += FormatRecord();
      s += test_text::Encode(Words(2));
    }
    return s;
  }

 private:
  std::mt19937 Rng_;
};

class EditHistoryProperty : public HistoryFixture {
 public:
  // One Undo takes back one step: every step here leaves the caret at the start.
  EditHistoryProperty() { Group = false; }

  void Build(EditModel& m) {
    auto pic = std::make_unique<TDocPicture>(Doc.get());
    pic->Width = pic->Height = PictureSize;
    pic->Image->Kind = TStoredKind::Bitmap;
    pic->Image->StoredData.assign(64, 1);
    PictureId = Doc->GetObjectManager().AddObject(std::move(pic));
    const int32_t count = m.Pick(2, 6);
    const int32_t withPicture = m.Pick(0, count - 1);
    for (int32_t i = 0; i < count; ++i) {
      TParagraph* p = i == 0 ? Doc->GetParagraph(0) : Doc->AddParagraph(Doc->GetParagraph(i - 1));
      std::string text = m.Words(9);
      if (i == withPicture) text.insert(m.OutsideTags(text), "{X" + std::to_string(PictureId) + "}");
      p->SetEncodedText(test_text::Encode(text + "{P}"));
      p->Format = m.ParFormat();
    }
    InvalidateParagraphLayouts(*Doc);
    FreePages(*Doc);
    PaginateAll(*Doc);
    PlaceCaret(0, 0);
  }

  int32_t Length(int32_t par) { return Par(par).PlainText.GetLength(); }

  // One random step in an operation of its own; false when the document gave it nothing to do.
  bool Step(EditModel& m) {
    const int32_t count = Doc->GetParagraphCount();
    const int32_t p = m.Pick(0, count - 1);
    const int32_t len = Length(p);
    TDocUpdateInfo u;
    std::unique_ptr<TSubOperation> step;
    const int kind = m.Pick(0, 99);
    if (kind < 35) {  // typing
      step = InsertTextStep(*Doc, p, m.Pick(0, len - 1), m.Chance(20) ? " " : std::string(1, char('a' + m.Pick(0, 25))), u);
    } else if (kind < 55) {  // one character deleted
      if (len < 2) return false;
      const int32_t k = m.Pick(0, len - 2);
      step = DeleteTextStep(*Doc, p, k, p, k + 1, u);
    } else if (kind < 70) {
      // As the edit routines write it: ending with tags for every slot of the format of the
      // character after the insertion point, which the inserted text must not change.
      const int32_t pos = m.Pick(0, len - 1);
      TTextPosition at;
      at.Par = p;
      at.Pos = pos;
      Doc->SaveDeletionFormats({at, at});
      std::string text = m.InsertText();
      for (int slot = 0; slot < CharAttrCount; ++slot) text += test_text::Tag(slot, Doc->InsertionFormats[3][slot]);
      step = InsertTextStep(*Doc, p, pos, text, u);
    } else if (kind < 88) {  // a range, within a paragraph or across
      const int32_t p2 = std::min(count - 1, p + (m.Chance(50) ? 0 : m.Pick(1, 3)));
      const int32_t s = m.Pick(0, len - 1);
      if (p2 == p) {
        if (s >= len - 1) return false;
        step = DeleteTextStep(*Doc, p, s, p, m.Pick(s + 1, len - 1), u);
      } else {
        step = DeleteTextStep(*Doc, p, s, p2, m.Pick(0, Length(p2) - 1), u);
      }
    } else if (kind < 93) {  // whole paragraphs to the end
      if (count < 2) return false;
      step = DeleteTextStep(*Doc, m.Pick(1, count - 1), 0, count, 0, u);
    } else if (kind < 96) {  // text dragged elsewhere
      const int32_t p2 = std::min(count - 1, p + (m.Chance(60) ? 0 : 1));
      const int32_t s = m.Pick(0, len - 1);
      const int32_t e = p2 == p ? (s >= len - 1 ? -1 : m.Pick(s + 1, len - 1)) : m.Pick(0, Length(p2) - 1);
      if (e < 0) return false;
      const int32_t tp = m.Pick(0, count - 1);
      auto move = MoveTextStep(*Doc, {p, s}, {p2, e}, {tp, m.Pick(0, Length(tp) - 1)}, u);
      if (!move) return false;
      step = std::move(move);
    } else {
      if (count < 2) return false;
      const int32_t first = m.Pick(0, count - 2);
      auto sort = std::make_unique<TSortParsOperation>(*Doc, first, m.Pick(first + 1, count - 1), m.Chance(50));
      u = EmptyDocUpdateInfo;
      sort->Redo(u);
      step = std::move(sort);
    }
    auto op = std::make_unique<TOperation>(*Doc, 220);
    Last = Describe(*step);
    Commit(std::move(step), u, 0, 0, op.get());
    History().AddOperation(std::move(op));
    return true;
  }

  // The layout the steps, the deferred re-layout and the pagination left, against laying out the
  // same text (and a picture of the same size) from scratch.
  void ExpectFullLayout(const std::string& where) {
    // Before the deferred re-layout: lines patched in place still cover their paragraph's text
    // end to end, so painting and hit testing read the right characters meanwhile.
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      const TParagraph& p = Par(i);
      if (!p.IsLaidOut() || p.GetLineCount() == 0) continue;
      int32_t text = 0, chars = 0;
      for (int32_t k = 0; k < p.GetLineCount(); ++k) {
        const TParLine& l = *p.GetLine(k);
        ASSERT_EQ(l.TextOffset, text) << where << " paragraph " << i << " line " << k;
        ASSERT_EQ(l.PlainOffset, chars) << where << " paragraph " << i << " line " << k;
        text += l.TextLength;
        chars += l.CharCount;
      }
      ASSERT_EQ(text, p.Text.GetLength()) << where << " paragraph " << i;
      ASSERT_EQ(chars, p.PlainText.GetLength()) << where << " paragraph " << i;
    }
    Queue().Flush();
    PaginateAll(*Doc);
    TDocument ref(TDocumentKind::Headless);
    ref.SetPageParams(Doc->GetPageParams(), TPageLinesMode::KeepLines);
    auto pic = std::make_unique<TDocPicture>(&ref);
    pic->Width = pic->Height = PictureSize;
    ASSERT_EQ(ref.GetObjectManager().AddObject(std::move(pic)), PictureId);
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      TParagraph* p = i == 0 ? ref.GetParagraph(0) : ref.AddParagraph(ref.GetParagraph(i - 1));
      const TParagraph& src = Par(i);
      p->SetEncodedText({reinterpret_cast<const char*>(src.Text.Bytes()), size_t(src.Text.GetLength())});
      p->Format = src.Format;
    }
    PaginateAll(ref);
    const std::string expected = LayoutOf(ref);
    FreePages(ref);
    ASSERT_EQ(LayoutOf(*Doc), expected) << where;
  }

  static std::string Describe(const TSubOperation& s) {
    if (auto* d = dynamic_cast<const TInsertDeleteOperation*>(&s))
      return std::string(d->Flags & TInsertDeleteOperation::fInDocument ? "insert" : "delete") + " (" +
             std::to_string(d->StartPar) + "," + std::to_string(d->StartPos) + ")-(" + std::to_string(d->EndPar) + "," +
             std::to_string(d->EndPos) + ")";
    if (auto* m = dynamic_cast<const TMoveTextOperation*>(&s))
      return "move (" + std::to_string(m->Start.Par) + "," + std::to_string(m->Start.Pos) + ")-(" +
             std::to_string(m->End.Par) + "," + std::to_string(m->End.Pos) + ") to (" + std::to_string(m->Target.Par) +
             "," + std::to_string(m->Target.Pos) + ")";
    return "sort";
  }

  int32_t PictureId = 0;
  std::string Last;  // the step made last, for the messages
};

TEST(EditHistoryProperty, UndoAllAndRedoAllGiveBackBothEndsAndLayoutStaysExact) {
  // Among them the seeds whose documents once had the picture inside a tag's notation (1, 5, 7)
  // and one that redoes a deletion letting a paragraph back onto the last page made so far (8).
  for (uint32_t seed : {1u, 5u, 7u, 8u, 11u, 23u, 37u, 41u, 59u, 67u}) {
    EditHistoryProperty f;
    EditModel m(seed);
    f.Build(m);
    const std::string original = CanonicalText(*f.Doc);
    const std::string where = "seed " + std::to_string(seed);
    for (int32_t i = 0; i < 50; ++i) {
      const std::string before = CanonicalText(*f.Doc);
      if (!f.Step(m)) continue;
      const std::string step = where + " step " + std::to_string(i) + ": " + f.Last;
      f.ExpectFullLayout(step);
      // Each step undone and redone on its own, so that a fault shows where it is made.
      const std::string after = CanonicalText(*f.Doc);
      f.History().Undo();
      ASSERT_EQ(CanonicalText(*f.Doc), before) << step << " undone";
      f.History().Redo();
      ASSERT_EQ(CanonicalText(*f.Doc), after) << step << " redone";
      f.ExpectFullLayout(step + " redone");
      if (::testing::Test::HasFatalFailure()) return;
    }
    const std::string final = CanonicalText(*f.Doc);
    for (int round = 0; round < 2; ++round) {
      f.History().UndoAll();
      ASSERT_EQ(CanonicalText(*f.Doc), original) << where << " round " << round;
      f.ExpectFullLayout(where + " undone");
      f.History().RedoAll();
      ASSERT_EQ(CanonicalText(*f.Doc), final) << where << " round " << round;
      f.ExpectFullLayout(where + " redone");
    }
    ASSERT_NE(f.Doc->GetObjectManager().Find(f.PictureId), nullptr) << where;
  }
}

}  // namespace
