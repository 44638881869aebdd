// Copying a rectangular block to the clipboard and pasting it back, and duplicating text, through
// the program's own RTF writer and reader.
#include <gtest/gtest.h>

#include "document/block_ops.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/paste_source.h"
#include "formats/insert_services.h"
#include "tests/document/format_fixture.h"
#include "tests/support/fake_paste_source.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Each test gets a fake clipboard and a copy hook that records the document it is handed, then
// writes it as RTF through the program's own writer. Saved and SavedEdit are initialised from
// copies of the services before the constructor body changes them.
class BlockCopy : public FormatFixture, public ::testing::Test {
 public:
  BlockCopy() {
    InstallInsertServices();
    TInsertServices& s = InsertServices();
    s.WiseCutPaste = [] { return false; };
    s.Clipboard = [this] { return &Clipboard; };
    // The clipboard takes the holder's range as RTF, as the clipboard manager writes it.
    EditEnvironment().CopyRangeToClipboard = [this](TDocument& doc, const TTextRange& range, uint8_t markers) {
      Holder.clear();
      for (int32_t p = 0; p < doc.GetParagraphCount(); ++p) {
        const TParagraph& par = *doc.GetParagraph(p);
        // The last character of each PlainText is left out, so a paragraph shows only its text; an
        // empty last paragraph gives "".
        Holder.emplace_back(reinterpret_cast<const char*>(par.PlainText.Bytes()), size_t(par.PlainText.GetLength() - 1));
      }
      HolderUnderline = UnderlineOfHolder(doc);
      Clipboard.Texts.clear();
      // Recorded before Accepts is checked, so even a refused copy shows whether it was
      // rectangular.
      Clipboard.Rectangular = markers & cmRectangular;
      std::string rtf;
      if (!Accepts || !InsertServices().WriteRtfRange(doc, range, rtf)) return false;
      Clipboard.Texts[FakePasteSource::Rtf] = rtf;
      return true;
    };
  }
  // The underline of each character of the holder, paragraphs apart by '/'.
  static std::string UnderlineOfHolder(TDocument& doc) {
    std::string s;
    for (int32_t p = 0; p < doc.GetParagraphCount(); ++p) {
      if (p) s += '/';
      // Formats are read at i + 1 for character i. For "bcd" with c and d underlined this gives
      // "011"; the empty last paragraph adds only its '/'.
      for (int32_t i = 0; i + 1 < doc.GetParagraph(p)->PlainText.GetLength(); ++i) {
        TCharFormatAttrs f;
        doc.GetParagraphCharFormatAt(*doc.GetParagraph(p), i + 1, f);
        s += char('0' + f[caUnderline]);
      }
    }
    return s;
  }
  // One column is 64 units of x: left 1 and right 4 give AnchorX 64 and CurrentX 256, taking
  // columns 1 to 3, "bcd" of "abcdef".
  static TBlockSelection Block(int32_t topPar, int32_t topLine, int32_t bottomPar, int32_t bottomLine, int32_t left,
                               int32_t right) {
    TBlockSelection b;
    b.Top.Par = b.Anchor.Par = topPar;
    b.Top.Line = topLine;
    b.Bottom.Par = b.Current.Par = bottomPar;
    b.Bottom.Line = bottomLine;
    b.AnchorX = left * 64;
    b.CurrentX = right * 64;
    return b;
  }

  TScopedOverride<TInsertServices> Saved{InsertServices(), TInsertServices(InsertServices())};
  TScopedOverride<TEditEnvironment> SavedEdit{EditEnvironment(), TEditEnvironment(EditEnvironment())};
  FakePasteSource Clipboard;
  TScriptedDialogs Dialogs;
  std::vector<std::string> Holder;
  std::string HolderUnderline;
  bool Accepts = true;
};

TEST_F(BlockCopy, ABlockOfTwoLinesPastesBackIntoTwoLinesAtTheCaretsColumn) {
  FillPars({"ab{u1}cd{u0}ef{P}", "ghijkl{P}", "mnopqr{P}", "stuvwx{P}"});
  const std::string before = Bytes();
  CopyRectBlockToClipboard(*Doc, Block(0, 0, 1, 0, 1, 4));
  EXPECT_EQ(Holder, (std::vector<std::string>{"bcd", "hij", ""}));
  EXPECT_EQ(HolderUnderline, "011/000/");
  EXPECT_TRUE(Clipboard.Rectangular);
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_EQ(Bytes(), before) << "copying leaves the text alone";
  // Copying must add no undo step.
  EXPECT_EQ(History().GetCount(), 0);

  PlaceCaret(2, 2);
  Doc->ExecuteOperation(okPaste, TPasteParams{});
  // Each copied line goes into the next paragraph down at the caret's column 2: "mn" + "bcd" +
  // "opqr", "st" + "hij" + "uvwx".
  EXPECT_EQ(Text(), "abcdef/ghijkl/mnbcdopqr/sthijuvwx");
  // 'c' at index 3 of "mnbcdopqr" keeps its underline, while 'b' beside it stays plain.
  EXPECT_EQ(FormatAt(2, 3)[caUnderline], 1);
  EXPECT_EQ(FormatAt(2, 2)[caUnderline], 0);
  EXPECT_EQ(FormatAt(3, 2)[caUnderline], 0);
  // One Undo takes back the whole two-paragraph paste.
  History().Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(BlockCopy, AClipboardThatRefusesTheBlockIsReported) {
  FillPars({"abcdef{P}"});
  Accepts = false;
  CopyRectBlockToClipboard(*Doc, Block(0, 0, 0, 0, 1, 4));
  // With Accepts false the hook returns false without storing RTF, and the user sees message 460.
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{460});
}

TEST_F(BlockCopy, DuplicatedTextKeepsItsFormatsAndUndoes) {
  struct Case {
    const char* Name;
    TParPoint Start, End, Target;
    std::string After;
  };
  const Case cases[] = {
      {"part of a paragraph to its end", {0, 0}, {0, 3}, {0, 7}, "one twoone/six"},
      {"a whole paragraph before the next", {0, 0}, {1, 0}, {1, 0}, "one two/one two/six"},
      {"onto its own start", {0, 0}, {0, 3}, {0, 0}, "oneone two/six"},
  };
  for (const Case& c : cases) {
    Renew();
    FillPars({"{b1}one{b0} two{P}", "six{P}"});
    const std::string before = Bytes();
    // For example, "one" (0,0 to 0,3) copied to 0,7, the end of "one two", gives "one twoone";
    // copied onto its own start it gives "oneone two".
    Doc->ExecuteOperation(okDuplicateText, TMoveTextParams{c.Start, c.End, c.Target, TEditFlags::SelectAfter});
    EXPECT_EQ(Text(), c.After) << c.Name;
    // The copy is selected and as bold as the original.
    const TTextRange sel = Doc->Selection;
    EXPECT_EQ(sel.Start.Par, c.Target.Par) << c.Name;
    EXPECT_EQ(sel.Start.Pos, c.Target.Pos) << c.Name;
    // The selection starts where the copy was placed, and the copy's first character must be bold
    // like the source's.
    EXPECT_EQ(FormatAt(sel.Start.Par, sel.Start.Pos)[caBold], 1) << c.Name;
    History().Undo();
    EXPECT_EQ(Bytes(), before) << c.Name;
  }
}

TEST_F(BlockCopy, DuplicatingFailsWholeWhenTheTextCannotBeWritten) {
  FillPars({"one two{P}"});
  // Writing the range always fails here, so duplicating must throw and leave neither text nor an
  // undo step.
  InsertServices().WriteRtfRange = [](TDocument&, const TTextRange&, std::string&) { return false; };
  EXPECT_THROW(Doc->ExecuteOperation(okDuplicateText, TMoveTextParams{{0, 0}, {0, 3}, {0, 7}}),
               std::runtime_error);
  EXPECT_EQ(Text(), "one two");
  EXPECT_EQ(History().GetCount(), 0);
}

}  // namespace
