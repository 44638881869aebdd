// Converting selected text between codings: the conversion offered first, the coding lists that
// never show one coding on both sides of a step, and the preview that changes the document while
// the dialog is open and leaves it as it was after Cancel.
#include <QCheckBox>
#include <QListWidget>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "foundation/services.h"
#include "document/convert_ops.h"
#include "formats/codings.h"
#include "dialogs/convert_coding.h"
#include "dialogs/qt/convert_coding_form.h"
#include "tests/document/history_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/samples.h"
#include "tests/support/scripted_dialogs.h"

namespace {

using samples::CodingNamed;

class ConvertCodingTest : public ::testing::Test, public HistoryFixture {
 public:
  ConvertCodingTest() {
    Codings.LoadCodingsFromText(samples::ShippedCodingsText());
    // Routes each character conversion through this fixture's codings. The destructor clears the
    // hook, because the lambda captures this.
    ConvertEnvironment().ConvertCodingChar = [this](uint8_t ch, int32_t from, int32_t to) {
      return Codings.ConvertChar(ch, from, to);
    };
  }
  ~ConvertCodingTest() override { ConvertEnvironment().ConvertCodingChar = nullptr; }

  // The first paragraph's characters, without its mark.
  std::string Text() const {
    const TFlexibleString& t = Doc->GetParagraph(0)->PlainText;
    std::string s;
    // Stops one short of the length so the paragraph mark is left out.
    for (int32_t i = 0; i + 1 < t.GetLength(); ++i) s += char(t[i]);
    return s;
  }
  // Selects from the start up to, but not including, the paragraph mark.
  void SelectFirstParagraph() { Doc->SetSelection(0, 0, 0, Doc->GetParagraph(0)->PlainText.GetLength() - 1); }

  TCodingManager Codings{1252, 437};
};

TEST_F(ConvertCodingTest, WithoutWeightsTheFirstPairIsOffered) {
  TCodingManager builtIn(1252, 437);
  builtIn.LoadBuiltInOnly();
  const std::vector<uint8_t> text = {'a', 'b', 0xE0};
  // With only the built-in codings the guess is the first pair, source 0 to destination 1, whether
  // the text has high bytes or is empty.
  EXPECT_EQ(GuessConversion(builtIn, text), (TConversionChoice{0, 1, 0, 0, 1}));
  EXPECT_EQ(GuessConversion(builtIn, {}), (TConversionChoice{0, 1, 0, 0, 1}));
}

TEST_F(ConvertCodingTest, WindowsCyrillicAndDosCyrillicConvertBothWaysWithoutLoss) {
  // The machine's ANSI page has no Cyrillic letters: the two codings still meet in their own page.
  const int windows = CodingNamed(Codings, "1251"), dos = CodingNamed(Codings, "866");
  ASSERT_GT(windows, 0);
  ASSERT_GT(dos, 0);
  // A pangram, so that every letter of the alphabet is converted there and back.
  const std::string letters = codepage::FromUtf8("Съешь же ещё этих мягких булок", 1251);
  for (unsigned char b : letters) {
    const uint8_t there = Codings.ConvertChar(b, windows, dos);
    EXPECT_EQ(Codings.ConvertChar(there, dos, windows), b) << int(b);
  }
  // The byte 0xC0 of coding 1251 comes out as the letter А in 866.
  EXPECT_EQ(codepage::ToUtf8(std::string(1, char(Codings.ConvertChar(0xC0, windows, dos))), 866), "А");
}

TEST_F(ConvertCodingTest, TheSameCodingOnBothSidesMovesTheOtherSide) {
  Fill({"abc{P}"});
  SelectFirstParagraph();
  TConvertCodingModel model(*Doc, Codings, false);
  const int last = Codings.CodingCount() - 1;
  struct TCase {
    int Step;
    bool Destination;
    int Coding;
    TConversionChoice Start, Expected;
  } cases[] = {
      {1, false, 1, {0, 1, 0, 0, 1}, {1, 2, 0, 0, 1}},
      {1, true, 0, {0, 1, 0, 0, 1}, {1, 0, 0, 0, 1}},
      // The last coding pushes the other side back instead.
      {1, false, last, {0, last, 0, 0, 1}, {last, last - 1, 0, 0, 1}},
      {2, true, 0, {0, 1, 1, 0, 1}, {0, 1, 1, 1, 0}},
      {2, false, 3, {0, 1, 1, 0, 1}, {0, 1, 1, 3, 1}},
      // Outside the list nothing changes.
      {1, false, last + 1, {0, 1, 0, 0, 1}, {0, 1, 0, 0, 1}},
  };
  for (const TCase& c : cases) {
    // A fresh model for each case, so no earlier choice carries over. The destination is set
    // before its source so that the start is reached without the two colliding.
    TConvertCodingModel m(*Doc, Codings, false);
    // Reach the start through the lists themselves: the destination, then a source unlike it.
    m.SetComplex(c.Start.Complex != 0);
    m.ChooseCoding(1, true, c.Start.Destination1);
    m.ChooseCoding(1, false, c.Start.Source1);
    m.ChooseCoding(2, true, c.Start.Destination2);
    m.ChooseCoding(2, false, c.Start.Source2);
    ASSERT_EQ(m.Choice(), c.Start);
    m.ChooseCoding(c.Step, c.Destination, c.Coding);
    EXPECT_EQ(m.Choice(), c.Expected) << c.Step << c.Destination << c.Coding;
  }
  // The outer model, made without preview, never applied anything.
  EXPECT_FALSE(model.IsApplied());
}

TEST_F(ConvertCodingTest, PreviewAppliesEachChoiceAsTheOnlyStepAndCancelLeavesNothingToRedo) {
  const int windows = CodingNamed(Codings, "1251"), dos = CodingNamed(Codings, "866"),
            koi = CodingNamed(Codings, "KOI8-R");
  Fill({"abc{P}"});
  // Puts "мир" in coding 1251 into the paragraph, then lays out and paginates again so the
  // document matches its new text.
  Par(0).SetEncodedText(test_text::Encode(codepage::FromUtf8("мир{P}", 1251)));
  InvalidateParagraphLayouts(*Doc);
  PaginateAll(*Doc);
  const std::string before = Text();
  SelectFirstParagraph();
  const int32_t steps = History().GetCount();
  {
    TConvertCodingModel model(*Doc, Codings, true);
    // With preview on, the model applies its guess as soon as it is made.
    EXPECT_TRUE(model.IsApplied());  // the guess shows at once
    model.SetComplex(false);
    model.ChooseCoding(1, false, windows);
    model.ChooseCoding(1, true, dos);
    EXPECT_EQ(Text(), codepage::FromUtf8("мир", 866));
    EXPECT_EQ(History().GetCount(), steps + 1);
    model.ChooseCoding(1, true, koi);
    EXPECT_EQ(Text(), codepage::FromUtf8("мир", codepage::CP_KOI8_R));
    // Changing the destination replaces the preview step rather than adding one, and leaves
    // nothing to redo.
    EXPECT_EQ(History().GetCount(), steps + 1);  // the choice left was taken back
    EXPECT_FALSE(History().CanRedo());
    model.SetPreview(false);
    // Turning preview off takes the converted text back to the original.
    EXPECT_EQ(Text(), before);
    model.SetPreview(true);
    model.Cancel();
  }
  // Cancel with preview on restores the text and the history count, with nothing to redo.
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(History().GetCount(), steps);
  EXPECT_FALSE(History().CanRedo());

  // Without the preview OK applies the choice once.
  TConvertCodingModel model(*Doc, Codings, false);
  EXPECT_EQ(Text(), before);
  model.SetComplex(false);
  model.ChooseCoding(1, false, windows);
  model.ChooseCoding(1, true, dos);
  model.Accept();
  // A second Accept does nothing: history grows by one only.
  model.Accept();
  EXPECT_EQ(Text(), codepage::FromUtf8("мир", 866));
  EXPECT_EQ(History().GetCount(), steps + 1);
  History().Undo();
  EXPECT_EQ(Text(), before);
}

TEST_F(ConvertCodingTest, WithoutASelectionTheCommandAsksForOne) {
  TScriptedDialogs dialogs;
  Fill({"abc{P}"});
  bool shown = false;
  TScopedOverride view(ConvertCodingServices().Show, [&](TConvertCodingModel&) { return shown = true; });
  EXPECT_FALSE(ExecuteConvertCoding(*Doc, Codings));
  EXPECT_FALSE(shown);
  // With no selection, box 2660 names the command and the dialog is never shown.
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{2660});
  ASSERT_EQ(dialogs.Boxes[0].Args.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Args[0], "convert between code pages");
}

TEST_F(ConvertCodingTest, FormShowsTheSecondStepOnlyForComplexConverting) {
  qmtest::EnsureQtApp();
  Fill({"abc{P}"});
  SelectFirstParagraph();
  TConvertCodingModel model(*Doc, Codings, false);
  TConvertCodingForm form(model);
  form.show();
  EXPECT_EQ(form.List(1, false)->count(), Codings.CodingCount());
  // The second step's lists stay hidden until complex converting is checked, and the form then
  // grows taller.
  EXPECT_FALSE(form.List(2, false)->isVisible());
  const int oneStep = form.height();
  form.ComplexBox()->setChecked(true);
  EXPECT_TRUE(form.List(2, true)->isVisible());
  EXPECT_GT(form.height(), oneStep);
  EXPECT_EQ(model.Choice().Complex, 1);
  // Picking the destination's coding as source moves the destination on.
  const int destination = form.List(1, true)->currentRow();
  // Choosing the destination's coding as the source moves the destination on, and the form shows
  // the model's new destination.
  form.List(1, false)->setCurrentRow(destination);
  EXPECT_EQ(model.Choice().Source1, destination);
  EXPECT_NE(form.List(1, true)->currentRow(), destination);
  EXPECT_EQ(form.List(1, true)->currentRow(), model.Choice().Destination1);
}

}  // namespace
