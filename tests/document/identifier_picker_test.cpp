// The calculator's function list: its order, the prefix search and the insertion of a function.
#include "document/identifier_picker.h"

#include <gtest/gtest.h>

#include "document/operations.h"
#include "tests/document/history_fixture.h"

namespace {

std::string SelectedName(const TIdentifierPickerModel& m) {
  return m.Selected() < 0 ? std::string("(none)") : m.Items()[size_t(m.Selected())].Name;
}

TEST(IdentifierPicker, TypedPrefixFindsNamesInCaseInsensitiveOrder) {
  TIdentifierPickerModel m(0);
  ASSERT_EQ(m.Items().size(), 93u);
  EXPECT_EQ(SelectedName(m), "abs");
  struct TStep {
    char Typed;
    const char* Selected;
  };
  const TStep steps[] = {{'a', "abs"}, {'r', "ArabicToRoman"}, {'c', "arccos"}, {'t', "arctan"}, {'g', "arctg"},
                         {'h', "arctgh"}, {'x', "(none)"}, {'h', "HectToAcre"}, {'M', "MetreToCm"}, {'i', "MileToKm"}};
  for (const TStep& s : steps) {
    m.TypeChar(s.Typed);
    EXPECT_EQ(SelectedName(m), s.Selected) << "after " << s.Typed << ", prefix " << m.TypedPrefix();
  }
  // The list opens on the function chosen last time.
  TIdentifierPickerModel again(23);
  EXPECT_EQ(SelectedName(again), "sqrt");
  EXPECT_EQ(again.SelectedCode(), 23);
}

class InsertFunctionTest : public ::testing::Test, public HistoryFixture {};

TEST_F(InsertFunctionTest, BracketsGoAroundTheSelectionOrHoldTheCaret) {
  Fill({"x 16{P}", "ab{P}"});
  PlaceCaret(0, 2);
  InsertCalculatorFunction(*Doc, 23);
  EXPECT_EQ(Text(), "x sqrt()16/ab");
  EXPECT_EQ(Doc->Caret.Pos, 7);
  History().Undo();
  EXPECT_EQ(Text(), "x 16/ab");

  // The selection takes the paragraph end along; the bracket closes before the mark.
  Doc->SetSelection(0, 2, 0, 5, selNoRefresh);
  InsertCalculatorFunction(*Doc, 23);
  EXPECT_EQ(Text(), "x sqrt(16)/ab");
  History().Undo();
  EXPECT_EQ(Text(), "x 16/ab");

  Doc->SetSelection(0, 2, 1, 1, selNoRefresh);
  InsertCalculatorFunction(*Doc, 24);
  EXPECT_EQ(Text(), "x abs(16/a)b");
  History().Undo();
  EXPECT_EQ(Text(), "x 16/ab");
}

}  // namespace
