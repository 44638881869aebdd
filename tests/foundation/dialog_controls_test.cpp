// The number edits with units, the up-down steps, the live scroll bar and the form manager.
#include "foundation/dialog_controls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/key_input.h"
#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// The value is in units of 10^-digits and trailing fractional zeros are dropped: 254 with 2 digits
// is "2,54 cm", 100 is "1 cm", -30 is "-0,3 cm". With 0 digits there is no separator.
TEST(FixedValues, FormatWithSeparatorAndTail) {
  const struct {
    int64_t v;
    int digits;
    const char* text;
  } cases[] = {
      {254, 2, "2,54 cm"}, {100, 2, "1 cm"}, {5, 2, "0,05 cm"}, {-30, 2, "-0,3 cm"}, {0, 2, "0 cm"},
      {-5, 2, "-0,05 cm"}, {120, 0, "120 cm"}, {-7, 1, "-0,7 cm"}, {2147483647, 2, "21474836,47 cm"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixedValue(c.v, c.digits, ',', " cm"), c.text) << c.v;
}

// The text is shifted digits places to the right, padding with zeros or cutting off extra digits:
// "2,5" gives "250", "1,257" gives "125". Either '.' or ',' is taken as the separator, while empty
// text, "abc" or a lone "-" give "". With 0 digits the text is returned unchanged.
TEST(FixedValues, ScaleDecimalText) {
  const struct {
    const char* s;
    int digits;
    char locale;
    const char* scaled;
  } cases[] = {
      {"2,5", 2, ',', "250"},   {"-,5", 2, ',', "-050"}, {"7", 2, ',', "700"},     {"", 2, ',', ""},
      {"abc", 2, ',', ""},      {"-", 2, ',', ""},       {"1.25", 2, ',', "125"},  {"1,257", 2, '.', "125"},
      {"3.5", 0, '.', "3.5"},   {",5", 1, ',', "05"},    {"1.2,3", 2, '.', "12,"}, {"1,2.3", 2, ',', "12."},
      {"4,x", 2, ',', "4x0"},
  };
  // A second separator or a letter is left in the result, which then is no number.
  for (const auto& c : cases) EXPECT_EQ(ScaleDecimalText(c.s, c.digits, c.locale), c.scaled) << c.s;
}

// With two digits after the separator, the limits -200 and 1000 are -2 cm and 10 cm; Changed and
// Focused count the edit's callbacks.
class NumberEditTest : public ::testing::Test {
 protected:
  NumberEditTest() {
    Edit.DecimalSeparator = ',';
    Edit.EditedObjectName = "Left indent";
    Edit.Min = -200;
    Edit.Max = 1000;
    Edit.SetTailString(" cm");
    Edit.OnValueChanged = [this] { ++Changed; };
    Edit.TakeFocus = [this] { ++Focused; };
  }

  TScriptedDialogs Dialogs;  // the warnings the edits show
  TUpDownValue Edit;
  int Changed = 0, Focused = 0;
};

// 10 cm is exactly Max and passes, while 10,01 cm is past it. The unit and trailing spaces are
// optional, and the eleven-digit number does not fit. Invalid text leaves Value at 0, and even ""
// does not make the edit Empty.
TEST_F(NumberEditTest, TypedTextAtAndBeyondTheBounds) {
  const struct {
    const char* text;
    bool valid;
    int32_t value;  // Value after the text, when valid
  } cases[] = {
      {"10 cm", true, 1000}, {"10,01 cm", false, 0}, {"-2", true, -200}, {"-2,01", false, 0},
      {"2,5cm", true, 250},  {"2,5 cm ", true, 250}, {"cm", false, 0},   {"", false, 0},
      {"1 1", false, 0},     {"99999999999", false, 0},
  };
  for (const auto& c : cases) {
    Edit.SetValue(0);
    Edit.Change(c.text);
    EXPECT_EQ(Edit.IsValueValid(), c.valid) << c.text;
    EXPECT_EQ(Edit.Value(), c.valid ? c.value : 0) << c.text;
    EXPECT_FALSE(Edit.Empty());
  }
}

// A range error names the edit and both limits with their unit; an invalid value names only the
// edit. Each shown error focuses the edit unless FocusOnError is off.
TEST_F(NumberEditTest, ErrorsNameTheEditAndTheLimitsWithTheirUnit) {
  Edit.Change("12");
  EXPECT_EQ(Edit.ValueError().MessageId, MsgValueRange);
  Edit.ShowValueError();
  Edit.Change("twelve");
  Edit.ShowValueError();
  ASSERT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{MsgValueRange, MsgInvalidValue}));
  EXPECT_EQ(Dialogs.Boxes[0].Args, (std::vector<std::string>{"Left indent", "-2 cm", "10 cm"}));
  EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(Dialogs.Boxes[1].Args, std::vector<std::string>{"Left indent"});
  EXPECT_EQ(Focused, 2);
  Edit.FocusOnError = false;
  Edit.ShowValueError();
  EXPECT_EQ(Focused, 2);
}

// With range checking on, an out-of-range SetValue is ignored without a change event; with it off,
// "-123456" scales by 100 to -12345600.
TEST_F(NumberEditTest, RangeCheckOffTakesAnyWholeNumber) {
  Edit.SetValue(5000);
  EXPECT_EQ(Edit.Value(), 0);
  EXPECT_EQ(Changed, 0);
  Edit.RangeCheck = false;
  Edit.SetValue(5000);
  EXPECT_EQ(Edit.Value(), 5000);
  EXPECT_EQ(Edit.Text(), "50 cm");
  EXPECT_EQ(Changed, 1);
  Edit.Change("-123456");
  EXPECT_TRUE(Edit.IsValueValid());
  EXPECT_EQ(Edit.Value(), -12345600);
}

// TextChanged fires only when the text differs. SetEmpty hides the text but keeps the value, and
// changing the digits reformats it: 254 with one digit is "25,4 cm".
TEST_F(NumberEditTest, SetValueRewritesOnlyWhatChanged) {
  std::vector<std::string> shown;
  Edit.TextChanged = [&](const std::string& t) { shown.push_back(t); };
  Edit.SetValue(254);
  Edit.SetValue(254);  // already shown
  EXPECT_EQ(shown, (std::vector<std::string>{"2,54 cm"}));
  EXPECT_EQ(Changed, 1);
  Edit.SetEmpty(true);
  EXPECT_EQ(Edit.Text(), "");
  EXPECT_EQ(Edit.Value(), 254);
  Edit.SetEmpty(false);
  EXPECT_EQ(Edit.Text(), "2,54 cm");
  Edit.SetNrOfDigitsAfterSeparator(1);
  EXPECT_EQ(Edit.Text(), "25,4 cm");
}

// With 0 digits the values are plain units. A step goes to the next multiple of the delta in its
// direction (23 + 10 gives 30, 20 + 10 gives 30), is clamped to Min and Max, and a delta of 0 does
// not move.
TEST_F(NumberEditTest, StepsToTheNextMultipleOfTheIncrement) {
  Edit.SetNrOfDigitsAfterSeparator(0);
  const struct {
    int32_t from, delta, to;
  } cases[] = {
      {23, 10, 30}, {23, -10, 20}, {20, 10, 30}, {20, -10, 10}, {-23, 10, -20}, {-23, -10, -30}, {-20, -10, -30},
      {995, 10, 1000}, {-195, -10, -200}, {1000, 10, 1000}, {7, 0, 7},
  };
  for (const auto& c : cases) {
    Edit.SetValue(c.from);
    Edit.Step(c.delta);
    EXPECT_EQ(Edit.Value(), c.to) << c.from << " " << c.delta;
  }
}

// Page keys step by one unit, which is 100 at two digits, and arrow keys step by 10, each to the
// next multiple: Next from 90 goes to 0. Left is not handled and returns false.
TEST_F(NumberEditTest, KeysStepByOneUnitOrTheIncrement) {
  Edit.SetValue(0);
  const struct {
    uint16_t key;
    int32_t value;
  } keys[] = {{vk::Prior, 100}, {vk::Up, 110}, {vk::Next, 100}, {vk::Down, 90}, {vk::Next, 0}};
  for (const auto& k : keys) {
    EXPECT_TRUE(Edit.HandleKey(k.key));
    EXPECT_EQ(Edit.Value(), k.value);
  }
  EXPECT_EQ(Changed, 5);  // each step; the edit showed 0 already
  EXPECT_FALSE(Edit.HandleKey(vk::Left));
}

// Moves go by 3 or 20 and are clamped to 0 and Max: PageDown from 43 gives 50, not 63, and a thumb
// track to 99 stops at 50.
TEST(ScrollBarModel, ActionsMoveAndClamp) {
  TScrollBarModel bar;
  bar.Max = 50;
  bar.SmallChange = 3;
  bar.LargeChange = 20;
  const struct {
    TScrollCode code;
    int32_t track, position;
  } steps[] = {
      {TScrollCode::LineDown, 0, 3},  {TScrollCode::PageDown, 0, 23}, {TScrollCode::PageDown, 0, 43},
      {TScrollCode::PageDown, 0, 50}, {TScrollCode::LineUp, 0, 47},   {TScrollCode::Top, 0, 0},
      {TScrollCode::LineUp, 0, 0},    {TScrollCode::Bottom, 0, 50},   {TScrollCode::ThumbPosition, 12, 12},
      {TScrollCode::ThumbTrack, 99, 50},
  };
  for (const auto& s : steps) {
    bar.DoScroll(s.code, s.track);
    EXPECT_EQ(bar.Position, s.position) << int(s.code);
  }
}

// Without live scrolling, dragging only reports each track position; the bar moves when
// ThumbPosition arrives on release.
TEST(ScrollBarModel, DragWithoutLiveScrollWaitsForTheRelease) {
  TScrollBarModel bar;
  bar.AliveScroll = false;
  std::vector<int32_t> drags;
  bar.OnTrackBarDragEvent = [&](int32_t p) { drags.push_back(p); };
  bar.DoScroll(TScrollCode::ThumbTrack, 10);
  bar.DoScroll(TScrollCode::ThumbTrack, 20);
  EXPECT_EQ(bar.Position, 0);
  bar.DoScroll(TScrollCode::ThumbPosition, 20);
  EXPECT_EQ(bar.Position, 20);
  EXPECT_EQ(drags, (std::vector<int32_t>{10, 20}));
}

// A dialog of two edits, where the second shows the first doubled.
class FormManagerTest : public NumberEditTest {
 protected:
  // Second shows Data doubled and has no range check. Edit's changes go to ControlChanged, which
  // reads the data and refreshes every control that CanSetControl allows.
  FormManagerTest() {
    Second.DecimalSeparator = ',';
    Second.EditedObjectName = "Right indent";
    Second.RangeCheck = false;
    Manager.AddEdit(&Edit);
    Manager.AddEdit(&Second);
    Manager.OnGetDataFromControls = [this] {
      Manager.LockInvalidEdits();
      if (Edit.IsValueValid()) Data = Edit.Value();
    };
    Manager.OnSetDataToControls = [this] {
      ++Refreshes;
      if (Manager.CanSetControl(&Edit)) Edit.SetValue(Data);
      if (Manager.CanSetControl(&Second)) Second.SetValue(2 * Data);
    };
    Edit.OnValueChanged = [this] { Manager.ControlChanged(&Edit); };
    Manager.Active = true;
  }

  TUpDownValue Second;
  TDlgFormManager Manager;
  int32_t Data = 0;
  int Refreshes = 0;
};

// The typed "1,5" is not reformatted to "1,5 cm"; Second gets 2 × 150 = 300, shown as "3". After
// "1," Data is 100, so a forced update rewrites the locked "oops" as 200, shown as "2".
TEST_F(FormManagerTest, TheEditBeingTypedInKeepsItsText) {
  Edit.Change("1,5");
  EXPECT_EQ(Edit.Text(), "1,5");
  EXPECT_EQ(Second.Text(), "3");
  EXPECT_EQ(Second.Value(), 300);
  // Unfinished text stays while the other edit is refreshed again.
  Edit.Change("1,");
  EXPECT_EQ(Edit.Text(), "1,");
  Second.Change("oops");
  Manager.ControlChanged(&Second);
  EXPECT_EQ(Second.Text(), "oops");
  EXPECT_TRUE(Manager.LockedControls().size() == 1 && Manager.LockedControls()[0] == &Second);
  Manager.ForceUpdate = true;
  Manager.ControlChanged(&Edit);
  EXPECT_EQ(Second.Text(), "2");
  // While the dialog fills its controls, changes are not followed.
  Manager.Active = false;
  const int before = Refreshes;
  Edit.Change("4");
  EXPECT_EQ(Refreshes, before);
}

// Edits are checked in AddEdit order, so Edit's range error is the only box even though Second is
// also wrong. An empty edit passes but has no value.
TEST_F(FormManagerTest, ValidationReportsTheFirstBadEditInOrder) {
  Second.Change("x");
  Edit.Change("20");
  EXPECT_FALSE(Manager.ValidateEdits());
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgValueRange});
  EXPECT_EQ(Dialogs.Boxes[0].Args, (std::vector<std::string>{"Left indent", "-2 cm", "10 cm"}));
  EXPECT_EQ(Focused, 1);
  Edit.Change("2");
  EXPECT_FALSE(Manager.ValidateEdits());
  EXPECT_EQ(Dialogs.Boxes.back().Message, MsgInvalidValue);
  EXPECT_EQ(Dialogs.Boxes.back().Args, std::vector<std::string>{"Right indent"});
  Second.SetEmpty(true);
  EXPECT_TRUE(Manager.ValidateEdits());
  EXPECT_FALSE(Manager.HasValue(&Second));
  EXPECT_TRUE(Manager.HasValue(&Edit));
}

// OK's check without a box: the first wrong edit in registration order, on the control and page
// it was registered with; a dialog with rules of its own passes them instead.
TEST_F(FormManagerTest, CheckEditsPutsTheErrorOnTheRegisteredControl) {
  // Each edit is registered with a control number and page. CheckEdits returns the first error
  // instead of showing it, with -1 for both when all pass; a custom checker is called for each
  // edit with its control number.
  TDlgFormManager manager;
  manager.AddEdit(&Edit, 7, 1);
  manager.AddEdit(&Second, 9, 2);
  const struct {
    const char *first, *second;
    int32_t message;
    int control, page;
  } cases[] = {
      {"20", "x", MsgValueRange, 7, 1},
      {"2", "x", MsgInvalidValue, 9, 2},
      {"2", "", 0, -1, -1},  // an empty edit is not checked
  };
  for (const auto& c : cases) {
    Edit.Change(c.first);
    if (*c.second) Second.Change(c.second);
    else Second.SetEmpty(true);
    const TDlgError error = manager.CheckEdits();
    EXPECT_EQ(error.MessageId, c.message) << c.first << " " << c.second;
    EXPECT_EQ(error.Control, c.control) << c.first << " " << c.second;
    EXPECT_EQ(error.Page, c.page) << c.first << " " << c.second;
  }
  const TDlgError own = manager.CheckEdits([](const TValidationValue& e, int control) {
    return control == 9 ? TDlgError{MsgInvalidValue, {e.EditedObjectName}} : TDlgError{};
  });
  EXPECT_EQ(own.Control, 9);
  EXPECT_EQ(own.Args, std::vector<TDlgError::TArg>{std::string("Right indent")});
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

}  // namespace
