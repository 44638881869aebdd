// Case, keyboard-layout and code-page conversions of a range and calculating an expression in the
// text, through the operation dispatcher.
#include "document/convert_ops.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/keyboard_fake.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/edit_ops.h"
#include "document/hot_calculator.h"
#include "document/operations.h"
#include "tests/document/history_fixture.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Each test gets a fresh convert environment through Installed, and dialogs are scripted, so
// message boxes are recorded in Dialogs instead of shown; the history from HistoryFixture lets
// every test undo and redo the operation it ran.
class ConvertOpsTest : public ::testing::Test, public HistoryFixture {
 public:
  ~ConvertOpsTest() {
    // Objects are deleted from the back one at a time, and the list is read again on each pass, so
    // the loop ends only when the manager holds none; this removes the picture that one test adds
    // before the rest of the fixture goes.
    TObjectManager& objects = Doc->GetObjectManager();
    while (!objects.Objects().empty()) objects.DeleteObject(objects.Objects().back().get());
  }

  // No ordering is checked, so start equal to end gives the empty range that the selection-prompt
  // and autodetect tests rely on.
  static TTextRange Range(int32_t sp, int32_t spos, int32_t ep, int32_t epos) {
    TTextRange r;
    r.Start.Par = sp;
    r.Start.Pos = spos;
    r.End.Par = ep;
    r.End.Pos = epos;
    return r;
  }
  // The whole request goes through the operation dispatcher as one okConvertText step, so a single
  // Undo takes it all back; leaving params empty makes the operation choose for itself, as the
  // keyboard-layout test shows when it falls back to the active layout and the one before it.
  void Convert(TConversionMode mode, const TTextRange& range, std::optional<TConversionParams> params = std::nullopt,
               TConvertTextFlags flags = TConvertTextFlags::None) {
    TConvertTextParams p;
    p.Mode = mode;
    p.Range = range;
    p.Flags = flags;
    p.Conversion = params;
    Doc->ExecuteOperation(okConvertText, p);
  }
  // The whole first paragraph, without its mark.
  TTextRange FirstParagraph() { return Range(0, 0, 0, Par(0).PlainText.GetLength() - 1); }
  // Only the range is passed; where the result goes, beeping and autodetection come from the
  // options that CalculateTest installs.
  void Calculate(const TTextRange& range) { Doc->ExecuteOperation(okCalculateExpression, TRangeParams{range}); }
  // Each character of the selection is narrowed to char, so comparisons only work for single-byte
  // text; a selection over several paragraphs returns a marker string, so such a test fails
  // visibly instead of comparing part of a paragraph.
  std::string Selected() const {
    std::string s;
    const TTextRange& sel = Doc->Selection;
    if (sel.Start.Par != sel.End.Par) return "(several paragraphs)";
    for (int32_t i = sel.Start.Pos; i < sel.End.Pos; ++i) s += char(Doc->GetParagraph(sel.Start.Par)->PlainText[i]);
    return s;
  }
  int32_t LanguageAt(int32_t par, int32_t pos) const {
    TTextPosition at;
    at.Par = par;
    at.Pos = pos;
    TCharFormatAttrs f;
    // The attributes are read at the position, as the tests elsewhere do, so the value is that of
    // the character just before pos.
    Doc->GetCharFormatAt(at, f);
    return f[caLanguage];
  }

  // The global convert environment is swapped for a default one while the fixture lives and put
  // back when it dies; Env refers to that same global, so hooks set through it act on the
  // installed default.
  TScopedOverride<TConvertEnvironment> Installed{ConvertEnvironment(), TConvertEnvironment()};
  TConvertEnvironment& Env = ConvertEnvironment();
  TScriptedDialogs Dialogs;
};

TEST_F(ConvertOpsTest, CaseConversionsAndTheirUndo) {
  struct TCase {
    TConversionMode Mode;
    const char* Before;
    const char* After;
  };
  // The sentence-case rows pin the rules by example: in "hello WORLD." the capitals of WORLD and
  // NASA stay, but an all-capital "HELLO WORLD." is recased, mixed words such as "tWo" are
  // lowered, and the period inside "3.5" does not start a new sentence; the escaped bytes above
  // 0x7F must change case too.
  const TCase cases[] = {
      {TConversionMode::UpperCase, "abc D\xE9j\xE0 vu 12", "ABC D\xC9J\xC0 VU 12"},
      {TConversionMode::LowerCase, "ABC D\xC9J\xC0 Vu", "abc d\xE9j\xE0 vu"},
      {TConversionMode::InvertCase, "aBc \xE9\xC9", "AbC \xC9\xE9"},
      {TConversionMode::SentenceCase, "hello WORLD. NASA is big.", "Hello WORLD. NASA is big."},
      {TConversionMode::SentenceCase, "HELLO WORLD.", "Hello World."},
      {TConversionMode::SentenceCase, "one tWo. three? 3.5 fOUR", "One two. Three? 3.5 four"},
      {TConversionMode::SentenceCase, "don'T stop", "Don't stop"},
      {TConversionMode::HeadingCase, "the quick FBI fox", "The Quick FBI Fox"},
      {TConversionMode::HeadingCase, "THE QUICK FOX. the end", "The Quick Fox. The End"},
      {TConversionMode::HeadingCase, "\xE9t\xC9 fran\xC7" "ais", "\xC9t\xE9 Fran\xE7" "ais"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Before);
    // Fill replaces the whole document on each pass, so the cases do not affect one another, and
    // the bytes are compared exactly after Undo.
    Fill({std::string(c.Before) + "{P}"});
    const std::string before = Bytes();
    Convert(c.Mode, FirstParagraph());
    EXPECT_EQ(Text(), c.After);
    History().Undo();
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(ConvertOpsTest, FormatsParagraphsAndPicturesSurviveAndUndoRestoresTheBytes) {
  auto picture = std::make_unique<TDocPicture>(Doc.get());
  picture->Width = 200;
  picture->Height = 200;
  picture->Image->Kind = TStoredKind::Bitmap;
  const int32_t id = Doc->GetObjectManager().AddObject(std::move(picture));
  // The picture's object code sits inside the bold run, so the conversion has to step over it
  // while it keeps the run's format and the object itself.
  Fill({"xa{b1}b{X" + std::to_string(id) + "}c{b0}d{P}", "ef{i1}g{P}", "hij{P}"});
  Par(1).Format[paAlignment] = 2;
  const std::string before = Bytes();
  // The range starts after 'x' and ends before 'j', so those two letters stay lower case in the
  // expected text, while the object's character and the paragraph breaks pass through unchanged.
  Convert(TConversionMode::UpperCase, Range(0, 1, 2, 2), std::nullopt, TConvertTextFlags::KeepSelected);
  EXPECT_EQ(Text(), "xAB\x06" "CD/EFG/HIj");
  EXPECT_EQ(Par(1).Format[paAlignment], 2);
  TTextPosition at;
  at.Par = 0;
  at.Pos = 3;  // after the bold B
  TCharFormatAttrs f;
  Doc->GetCharFormatAt(at, f);
  EXPECT_EQ(f[caBold], 1);
  at.Par = 1;
  at.Pos = 3;
  Doc->GetCharFormatAt(at, f);
  EXPECT_EQ(f[caItalic], 1);
  EXPECT_NE(Doc->GetObjectManager().Find(id), nullptr);
  // KeepSelected keeps the converted range selected.
  EXPECT_EQ(Doc->Selection.Start.Par, 0);
  EXPECT_EQ(Doc->Selection.Start.Pos, 1);
  EXPECT_EQ(Doc->Selection.End.Par, 2);
  EXPECT_EQ(Doc->Selection.End.Pos, 2);
  // Undo must give back the exact bytes and keep the picture object alive, and Redo then has to
  // reapply the same text without losing the picture.
  History().Undo();
  EXPECT_EQ(Bytes(), before);
  EXPECT_NE(Doc->GetObjectManager().Find(id), nullptr);
  History().Redo();
  EXPECT_EQ(Text(), "xAB\x06" "CD/EFG/HIj");
  EXPECT_NE(Doc->GetObjectManager().Find(id), nullptr);
}

TEST_F(ConvertOpsTest, RangeThroughTheLastParagraphMarkStopsBeforeIt) {
  Fill({"ab{P}", "cd{P}"});
  // Paragraph 1's plain text is "cd" plus its mark, so End.Pos 3 lies past the mark; the
  // conversion stops before the mark, and the paragraph count shows that nothing was merged or
  // removed.
  Convert(TConversionMode::UpperCase, Range(0, 1, 1, 3));
  EXPECT_EQ(Text(), "aB/CD");
  EXPECT_EQ(Doc->GetParagraphCount(), 2);
}

TEST_F(ConvertOpsTest, KeyboardLayoutsUsToRussianAndBack) {
  TFakeKeyboardLayouts layouts;
  // The fake layouts are installed globally, and the test resets them to nullptr at its end
  // because the local object dies with the test.
  SetKeyboardLayouts(&layouts);
  TLayoutManager manager;
  TScopedOverride<TLayoutManager*> installedManager{LayoutManager, &manager};
  int activated = -1;
  // The hook records which layout index the conversion activates, so each step can check that the
  // active layout follows the conversion.
  Env.ActivateKeyboardLayout = [&](int layout) { activated = layout; };

  Fill({"ghbdtn, Vbh!{P}"});
  const std::string before = Bytes();
  TConversionParams explicitPair;
  explicitPair.Choice = TLayoutPairChoice::Explicit;
  explicitPair.SourceLayout = 0;
  explicitPair.DestinationLayout = 1;
  // The explicit pair converts from layout 0 to layout 1 no matter which layout is active.
  Convert(TConversionMode::KeyboardLayouts, FirstParagraph(), explicitPair);
  EXPECT_EQ(Text(), "\xEF\xF0\xE8\xE2\xE5\xF2\xE1 \xCC\xE8\xF0!");  // "привет, Мир!" in code page 1251
  EXPECT_EQ(LanguageAt(0, 3), 0x0419);
  EXPECT_EQ(activated, 1);
  History().Undo();
  EXPECT_EQ(Bytes(), before);
  // Redo leaves the converted text in place, so the next step converts it back.
  History().Redo();

  // From the current layout (Russian now) to the one before it in the list.
  layouts.SetActive(1);
  // No params were given: the source is the active layout 1 and the destination is layout 0, which
  // also becomes the activated one.
  Convert(TConversionMode::KeyboardLayouts, FirstParagraph());
  EXPECT_EQ(Text(), "ghbdtn, Vbh!");
  EXPECT_EQ(LanguageAt(0, 3), 0x0409);
  EXPECT_EQ(activated, 0);

  // Fewer than two layouts: a warning, nothing changes.
  layouts.SetInstalled({{"us", ""}});
  layouts.SetActive(0);
  const std::string now = Bytes();
  Convert(TConversionMode::KeyboardLayouts, FirstParagraph());
  EXPECT_EQ(Bytes(), now);
  // ASSERT stops the test before Boxes[0] is read if no box was shown.
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2720});
  EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"convert between keyboard layouts"});
  SetKeyboardLayouts(nullptr);
}

TEST_F(ConvertOpsTest, CodePagesGoThroughBothPairs) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // The hook records every (from, to) pair it receives and maps 'a' to 'b' and 'b' to 'c'. With
  // the second pair, each 'a' goes 'a' to 'b' under (1,0), then 'b' to 'c' under (0,2). The tab
  // never reaches the hook, so two letters give four pairs.
  Env.ConvertCodingChar = [&](uint8_t ch, int32_t from, int32_t to) {
    pairs.emplace_back(from, to);
    return uint8_t(ch == 'a' ? 'b' : ch == 'b' ? 'c' : ch);
  };
  Fill({"a{T}a{P}"});
  const std::string before = Bytes();
  TConversionParams p;
  p.SourceCoding = 1;
  p.DestinationCoding = 0;
  p.UseSecondPair = true;
  p.SecondSourceCoding = 0;
  p.SecondDestinationCoding = 2;
  Convert(TConversionMode::CodePages, FirstParagraph(), p);
  EXPECT_EQ(Text(), "c\x05" "c");  // the tab stays a tab
  EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {0, 2}, {1, 0}, {0, 2}}));
  History().Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ConvertOpsTest, FontCharacterSetRepointsFontsOnly) {
  // A copy of the current edit environment is installed, so only FontForLanguage changes and the
  // original comes back when the test ends.
  TScopedOverride<TEditEnvironment> edit{EditEnvironment(), TEditEnvironment(EditEnvironment())};
  EditEnvironment().FontForLanguage = [](int32_t font, int32_t language) { return font + (language == 0x0419); };
  Env.ChooseLanguage = [](int32_t& language) {
    language = 0x0419;
    return true;
  };
  Fill({"{f3}ab{f5}c{P}"});
  const std::string before = Bytes();
  Convert(TConversionMode::FontCharset, FirstParagraph());
  EXPECT_EQ(Text(), "abc");
  TTextPosition at;
  at.Par = 0;
  at.Pos = 1;
  TCharFormatAttrs f;
  Doc->GetCharFormatAt(at, f);
  EXPECT_EQ(f[caFont], 4);
  // Position 1 reads 'a' from the first font run and position 3 reads 'c' from the second, so both
  // runs are checked while the text stays "abc".
  at.Pos = 3;
  Doc->GetCharFormatAt(at, f);
  EXPECT_EQ(f[caFont], 6);
  History().Undo();
  EXPECT_EQ(Bytes(), before);

  // Cancelling the language dialog changes nothing.
  Env.ChooseLanguage = [](int32_t&) { return false; };
  Convert(TConversionMode::FontCharset, FirstParagraph());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ConvertOpsTest, EmptyRangeAsksForASelection) {
  Fill({"abc{P}"});
  // Start and end are the same, so the range is empty: the text is left alone and an information
  // box names the operation.
  Convert(TConversionMode::UpperCase, Range(0, 1, 0, 1));
  EXPECT_EQ(Text(), "abc");
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2660});
  EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Information);
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"upper case"});
}

class CalculateTest : public ConvertOpsTest {
 public:
  // The copy hook collects results in Clipboard and the beep hook counts calls, so tests can check
  // both without the platform.
  CalculateTest() {
    Edit.CopyResultText = [this](const std::string& text) {
      Clipboard.push_back(text);
      return true;
    };
    Edit.MessageBeep = [this] { ++Beeps; };
  }
  // Holder is declared before InstalledOptions, so the pointer that is installed already refers to
  // a built object.
  TOptionsHolder Holder;
  TScopedOverride<TOptionsHolder*> InstalledOptions{OptionsHolder, &Holder};
  TScopedOverride<TEditEnvironment> InstalledEdit{EditEnvironment(), TEditEnvironment(EditEnvironment())};
  TEditEnvironment& Edit = EditEnvironment();
  std::vector<std::string> Clipboard;
  int Beeps = 0;
};

TEST_F(CalculateTest, ResultGoesWhereTheOptionSays) {
  struct TCase {
    int ResHandling;
    const char* Text;
    const char* Clipboard;
  };
  // With ResHandling 0 the text is kept and "14" goes to the clipboard; with 1 "=14" is appended;
  // with 2 the expression is replaced. 3*4 binding first gives 14 rather than 20.
  const TCase cases[] = {
      {0, "2+3*4", "14"},
      {1, "2+3*4=14", nullptr},
      {2, "14", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ResHandling);
    Holder.Options.HotCalc.ResHandling = c.ResHandling;
    Clipboard.clear();
    Fill({"2+3*4{P}"});
    const std::string before = Bytes();
    Calculate(FirstParagraph());
    EXPECT_EQ(Text(), c.Text);
    if (c.Clipboard) {
      EXPECT_EQ(Clipboard, std::vector<std::string>{c.Clipboard});
    } else {
      EXPECT_TRUE(Clipboard.empty());
      // Undo is checked only in the cases that changed the text.
      History().Undo();
      EXPECT_EQ(Bytes(), before);
    }
  }
  // One beep for each of the three calculations, since the beep option is on by default in these
  // options.
  EXPECT_EQ(Beeps, 3);
  // A text result is used as it is; without the beep option nothing sounds.
  Holder.Options.HotCalc.Beep = false;
  Holder.Options.HotCalc.ResHandling = 2;
  Fill({"DecToHex(255) and more{P}"});
  // Positions 0 to 13 cover exactly "DecToHex(255)", so "FF" takes its place and " and more" stays
  // behind it.
  Calculate(Range(0, 0, 0, 13));
  EXPECT_EQ(Text(), "FF and more");
  EXPECT_EQ(Beeps, 3);
}

TEST_F(CalculateTest, FailureSelectsTheErroneousPart) {
  Fill({"sum: 1+foo(2) end{P}"});
  // Positions 5 to 13 cover "1+foo(2)". The unknown name starts two characters into it, at 7,
  // where the caret ends up, and the failing part is selected.
  Calculate(Range(0, 5, 0, 13));
  EXPECT_EQ(Text(), "sum: 1+foo(2) end");
  EXPECT_EQ(Selected(), "foo");
  EXPECT_EQ(Doc->Caret.Pos, 7);
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{6900});
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"unknown function \"foo\""});
  EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Error);
}

TEST_F(CalculateTest, BlockModeOnlyReturnsTheValue) {
  Fill({"1,5{T}pi{P}"});
  TDocUpdateInfo u;
  // The operation is built here only so the test can show afterwards that block mode recorded
  // nothing in it.
  TOperation op(*Doc, 460);
  // The leading :: reaches the free function, which the fixture's Calculate member otherwise
  // hides; true asks for block mode, which returns the value without touching the text, the
  // clipboard or the beep.
  const TCalculationResult r = ::Calculate(*Doc, FirstParagraph(), true, u, &op);
  EXPECT_TRUE(r.Success);
  // "1,5" is read with a decimal comma as 1.5, and the tab between it and pi acts as a blank, so
  // the two values are multiplied.
  EXPECT_DOUBLE_EQ(double(r.Value), 1.5 * 3.14159265358979323846);  // the tab reads as a blank
  EXPECT_TRUE(op.IsEmpty());
  EXPECT_TRUE(Clipboard.empty());
  EXPECT_EQ(Beeps, 0);
}

TEST_F(CalculateTest, AutodetectSelectsTheExpressionAroundTheCaret) {
  Fill({"price 12*3 is fair{P}"});
  // Position 11 is the start of "is", just after "12*3 ", so autodetection has to look back across
  // the blank.
  PlaceCaret(0, 11);
  Calculate(Range(0, 11, 0, 11));
  EXPECT_EQ(Selected(), "12*3");
  EXPECT_EQ(Text(), "price 12*3 is fair");
  // The next calculation evaluates it.
  Holder.Options.HotCalc.ResHandling = 1;
  // The detected expression is now the selection, so calculating it with ResHandling 1 appends
  // "=36".
  Calculate(Doc->Selection);
  EXPECT_EQ(Text(), "price 12*3=36 is fair");

  Fill({"no numbers here{P}"});
  PlaceCaret(0, 3);
  Calculate(Range(0, 3, 0, 3));
  // Dialogs build up through the test, so the later check lists both box numbers in order.
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{7260});
  EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Warning);
  EXPECT_TRUE(Dialogs.Boxes[0].Args.empty());

  Holder.Options.HotCalc.Autodetect = false;
  // With autodetection off, an empty range gets the same information box as an empty conversion,
  // naming the operation.
  Calculate(Range(0, 3, 0, 3));
  ASSERT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{7260, 2660}));
  EXPECT_EQ(Dialogs.Boxes[1].Kind, TMsgKind::Information);
  EXPECT_EQ(Dialogs.Boxes[1].Args, std::vector<std::string>{"calculate expression"});
}

}  // namespace
