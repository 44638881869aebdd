// The paragraph format dialog's model: what it shows for a record, what the user's changes make of
// the record, and which message a wrong value gives.
#include "dialogs/par_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/value_not_set.h"
#include "tests/dialogs/dialogs_env.h"

namespace {

using PC = TParControl;

// Builds a record from the defaults with only the listed slots changed. A later pair for the same
// slot overwrites an earlier one, and an empty list gives the defaults unchanged.
TParFormatAttrs ParFormat(std::initializer_list<std::pair<int, int32_t>> slots) {
  TParFormatAttrs f = DefaultParFormat;
  for (auto [slot, v] : slots) f[slot] = v;
  return f;
}

// Builds a record from the defaults whose listed slots hold ValueNotSet, the state the "mixed"
// cases use for values that differ across the selection.
TParFormatAttrs Mixed(std::initializer_list<int> unset) {
  TParFormatAttrs f = DefaultParFormat;
  for (int slot : unset) f[slot] = ValueNotSet;
  return f;
}

// One thing the user does.
struct TStep {
  // Kind selects which model call Play makes. Each kind reads only its own field: Text for Typed,
  // Index for Item, State for Check. Undefined and Stepped read nothing but Control.
  enum { Typed, Item, Check, Undefined, Stepped } Kind;
  PC Control;
  std::string Text = {};
  int Index = 0;
  TCheckState State = TCheckState::Clear;
};
// The builders fill the fields in declaration order, so every field after the one a kind uses
// keeps its default.
TStep Type(PC c, std::string text) { return {TStep::Typed, c, std::move(text)}; }
TStep Pick(PC c, int index) { return {TStep::Item, c, {}, index}; }
TStep Tick(PC c, TCheckState s) { return {TStep::Check, c, {}, 0, s}; }
TStep Unset(PC c) { return {TStep::Undefined, c}; }
TStep StepUp(PC c) { return {TStep::Stepped, c}; }

// Replays the steps in order against one model. Order matters because a later step sees the edits
// and lists that earlier steps rewrote. Stepped always steps up, with the same flags each time.
void Play(TParFormatModel& m, const std::vector<TStep>& steps) {
  for (const TStep& s : steps) {
    switch (s.Kind) {
      case TStep::Typed: m.SetEditText(s.Control, s.Text); break;
      case TStep::Item: m.SelectItem(s.Control, s.Index); break;
      case TStep::Check: m.SetCheck(s.Control, s.State); break;
      case TStep::Undefined: m.SetUndefined(s.Control); break;
      case TStep::Stepped: m.StepEdit(s.Control, true, false); break;
    }
  }
}

TEST(ParFormatDialog, ShowsTheRecordInTheUsersUnit) {
  // The unit is inches and the expected texts use a decimal comma. From the cases, 1440 stored
  // units make an inch and 20 make a point: 20160 shows as "14''" and 130 as "6,5 pt".
  TFormatDialogsEnv env(msInches);
  struct TCase {
    const char* name;
    TParFormatAttrs format;
    bool partial;
    std::vector<std::pair<PC, std::string>> texts;
    std::vector<std::pair<PC, int>> items;
  } cases[] = {
      {"hanging first line: the first line's place, Outdent and its size",
       ParFormat({{paLeftIndent, 1080}, {paFirstIndent, -360}}), false,
       {{PC::LeftIndent, "0,5''"}, {PC::FirstLineValue, "0,25''"}},
       {{PC::FirstLineKind, flOutdent}}},
      {"indented first line", ParFormat({{paLeftIndent, 720}, {paFirstIndent, 360}}), false,
       {{PC::LeftIndent, "0,5''"}, {PC::FirstLineValue, "0,25''"}}, {{PC::FirstLineKind, flIndent}}},
      {"no first-line indent shows no value", ParFormat({{paFirstIndent, 0}}), false, {{PC::FirstLineValue, ""}},
       {{PC::FirstLineKind, flNone}}},
      {"spacing in points, double spacing without a value",
       ParFormat({{paSpaceBefore, 240}, {paSpaceAfter, 130}, {paLineSpacing, 480}, {paLineSpacingMultiple, 1}}), false,
       {{PC::SpaceBefore, "12 pt"}, {PC::SpaceAfter, "6,5 pt"}, {PC::LineSpacingValue, ""}},
       {{PC::LineSpacingKind, lsDouble}}},
      {"another multiple in lines", ParFormat({{paLineSpacing, 600}, {paLineSpacingMultiple, 1}}), false,
       {{PC::LineSpacingValue, "2,5"}}, {{PC::LineSpacingKind, lsMultiple}}},
      {"exactly shows the points", ParFormat({{paLineSpacing, -300}, {paLineSpacingMultiple, 0}}), false,
       {{PC::LineSpacingValue, "15 pt"}}, {{PC::LineSpacingKind, lsExactly}}},
      {"mixed values show nothing", Mixed({paLeftIndent, paFirstIndent, paAlignment, paLineSpacing}), false,
       {{PC::LeftIndent, ""}, {PC::FirstLineValue, ""}, {PC::LineSpacingValue, ""}},
       {{PC::Alignment, -1}, {PC::FirstLineKind, -1}, {PC::LineSpacingKind, -1}}},
      {"a stored value beyond the page is shown as it is", ParFormat({{paRightIndent, 20160}}), false,
       {{PC::RightIndent, "14''"}}, {}},
  };
  // For a hanging first line the left edit shows where the first line starts: 1080 + (-360) = 720
  // gives "0,5''", and the outdent's size 360 gives "0,25''". Line spacing with multiple 1 counts
  // 240 per line, so 600 shows "2,5", while 480 picks Double and leaves the value empty. A
  // negative spacing with multiple 0 is Exactly, so -300 shows "15 pt". An item index of -1 means
  // the list shows no item.
  for (const TCase& c : cases) {
    TParFormatModel m(c.format, TPageParams{}, c.partial);
    // Each case gets a fresh model, and only the listed controls are compared.
    for (const auto& [control, text] : c.texts) EXPECT_EQ(m.Edit(control).Edit.Text(), text) << c.name;
    for (const auto& [control, index] : c.items) EXPECT_EQ(m.ItemIndex(control), index) << c.name;
  }
}

TEST(ParFormatDialog, ChangesGiveTheRecord) {
  TFormatDialogsEnv env(msInches);
  struct TCase {
    const char* name;
    TParFormatAttrs format;
    bool partial;
    std::vector<TStep> steps;
    std::vector<std::pair<int, int32_t>> expected;  // slots of the result
  } cases[] = {
      {"untouched hanging indent comes back as it was", ParFormat({{paLeftIndent, 1080}, {paFirstIndent, -360}}), false,
       {}, {{paLeftIndent, 1080}, {paFirstIndent, -360}}},
      {"a wider outdent keeps the first line in place", ParFormat({{paLeftIndent, 1080}, {paFirstIndent, -360}}), false,
       {Type(PC::FirstLineValue, "0,5")}, {{paLeftIndent, 1440}, {paFirstIndent, -720}}},
      {"the left edit of a hanging paragraph places the first line",
       ParFormat({{paLeftIndent, 1080}, {paFirstIndent, -360}}), false, {Type(PC::LeftIndent, "1")},
       {{paLeftIndent, 1800}, {paFirstIndent, -360}}},
      {"Outdent without a value hangs by half an inch and widens the left indent", ParFormat({{paLeftIndent, 720}}),
       false, {Pick(PC::FirstLineKind, flOutdent)}, {{paLeftIndent, 1440}, {paFirstIndent, -720}}},
      {"(none) gives the outdent back to the left indent", ParFormat({{paLeftIndent, 1440}, {paFirstIndent, -720}}),
       false, {Pick(PC::FirstLineKind, flNone)}, {{paLeftIndent, 720}, {paFirstIndent, 0}}},
      {"Indent keeps the size shown", ParFormat({{paLeftIndent, 1440}, {paFirstIndent, -360}}), false,
       {Pick(PC::FirstLineKind, flIndent)}, {{paLeftIndent, 1080}, {paFirstIndent, 360}}},
      {"Multiple starts at three lines, 1,5 stores 360", ParFormat({}), false,
       {Pick(PC::LineSpacingKind, lsMultiple)}, {{paLineSpacing, 720}, {paLineSpacingMultiple, 1}}},
      {"1,5 lines typed", ParFormat({}), false, {Pick(PC::LineSpacingKind, lsMultiple), Type(PC::LineSpacingValue, "1,5")},
       {{paLineSpacing, 360}, {paLineSpacingMultiple, 1}}},
      {"exactly 12 points", ParFormat({}), false, {Pick(PC::LineSpacingKind, lsExactly), Type(PC::LineSpacingValue, "12")},
       {{paLineSpacing, -240}, {paLineSpacingMultiple, 0}}},
      {"at least 18 points", ParFormat({}), false, {Pick(PC::LineSpacingKind, lsAtLeast), Type(PC::LineSpacingValue, "18")},
       {{paLineSpacing, 360}, {paLineSpacingMultiple, 0}}},
      {"spacing typed in points", ParFormat({}), false, {Type(PC::SpaceBefore, "6"), Type(PC::SpaceAfter, "1,5 pt")},
       {{paSpaceBefore, 120}, {paSpaceAfter, 30}}},
      {"mixed indents stay open when only the spacing is set", Mixed({paLeftIndent, paFirstIndent, paRightIndent}),
       false, {Type(PC::SpaceBefore, "12")},
       {{paLeftIndent, ValueNotSet}, {paFirstIndent, ValueNotSet}, {paRightIndent, ValueNotSet}, {paSpaceBefore, 240}}},
      {"check boxes: checked 1, clear 0", ParFormat({{paKeepIntact, 1}}), false,
       {Tick(PC::KeepIntact, TCheckState::Clear), Tick(PC::KeepWithNext, TCheckState::Checked)},
       {{paKeepIntact, 0}, {paKeepWithNext, 1}}},
      {"grey only where the value was open", Mixed({paWidowControl}), false,
       {Tick(PC::WidowControl, TCheckState::Grey), Tick(PC::KeepIntact, TCheckState::Grey)},
       {{paWidowControl, ValueNotSet}, {paKeepIntact, 0}}},
      {"partial: an untouched clear box imposes nothing", ParFormat({{paKeepWithNext, 0}, {paPageBreakBefore, 1}}), true,
       {}, {{paKeepWithNext, ValueNotSet}, {paPageBreakBefore, 1}}},
      {"partial: an emptied edit leaves the value open", ParFormat({{paRightIndent, 720}}), true,
       {Type(PC::RightIndent, "")}, {{paRightIndent, ValueNotSet}}},
      {"partial: undefined alignment and line spacing", ParFormat({{paAlignment, 2}}), true,
       {Unset(PC::Alignment), Unset(PC::LineSpacingKind)},
       {{paAlignment, ValueNotSet}, {paLineSpacing, ValueNotSet}, {paLineSpacingMultiple, ValueNotSet}}},
      {"partial: an undefined first line gives an outdent back first",
       ParFormat({{paLeftIndent, 1440}, {paFirstIndent, -720}}), true, {Unset(PC::FirstLineValue)},
       {{paLeftIndent, 720}, {paFirstIndent, ValueNotSet}}},
      {"without partial mode nothing becomes undefined", ParFormat({{paAlignment, 2}}), false, {Unset(PC::Alignment)},
       {{paAlignment, 2}}},
  };
  // The hanging cases keep the first line where it was. With left 1080 and first -360 the line
  // starts at 720, so typing an outdent of "0,5" (720) gives left 1440 and first -720. Typing "1"
  // in the left edit moves the line start to 1440, so left becomes 1440 + 360 = 1800. Changing the
  // kind moves the outdent into or out of the left indent: (none) on 1440/-720 gives 720/0, and
  // Indent on 1440/-360 gives 1080/360.
  for (const TCase& c : cases) {
    TParFormatModel m(c.format, TPageParams{}, c.partial);
    Play(m, c.steps);
    // ASSERT ends the whole test at the first case whose OK fails, so the cases after it are not
    // checked.
    ASSERT_TRUE(m.Confirm()) << c.name;
    // Only the listed slots are compared. In partial mode an untouched clear box or an emptied
    // edit yields ValueNotSet; outside it, SetUndefined leaves the value as it was.
    for (auto [slot, v] : c.expected) EXPECT_EQ(m.Format()[slot], v) << c.name << " slot " << slot;
  }
  // None of these cases may show a message box.
  EXPECT_TRUE(env.Boxes.Boxes.empty());
}

// While the user types, the controls that depend on an edit follow it; an edit whose text is not
// finished keeps it (and OK then stops on it), unless a list that sets that very edit's value is
// used; an edit nobody typed in gives back exactly the value it was opened with.
TEST(ParFormatDialog, UnfinishedTextsStayWhileTheOtherControlsFollow) {
  // With centimetres, 567 stored units make a centimetre: "1" typed stores 567, and 1000 shows as
  // "1,76 cm".
  TFormatDialogsEnv env(msCentimeters);
  struct TCase {
    const char* name;
    TParFormatAttrs format;
    bool partial;
    std::vector<TStep> steps;
    std::vector<std::pair<PC, std::string>> texts;
    std::vector<std::pair<PC, int>> items;
    std::vector<std::pair<int, int32_t>> slots;
    int failing;  // the control OK stops on; -1: OK passes
  } cases[] = {
      {"lines typed to a double: the list follows, the edit keeps the text", ParFormat({}), false,
       {Pick(PC::LineSpacingKind, lsMultiple), Type(PC::LineSpacingValue, "2")}, {{PC::LineSpacingValue, "2"}},
       {{PC::LineSpacingKind, lsDouble}}, {{paLineSpacing, 480}, {paLineSpacingMultiple, 1}}, -1},
      {"an unfinished line value keeps the kind and the value typed before", ParFormat({}), false,
       {Pick(PC::LineSpacingKind, lsMultiple), Type(PC::LineSpacingValue, "2,5"), Type(PC::LineSpacingValue, "2,5x")},
       {{PC::LineSpacingValue, "2,5x"}}, {{PC::LineSpacingKind, lsMultiple}}, {{paLineSpacing, 600}},
       int(PC::LineSpacingValue)},
      {"a first-line value makes an indent, an unfinished one changes nothing", ParFormat({{paFirstIndent, 0}}), false,
       {Type(PC::FirstLineValue, "1"), Type(PC::FirstLineValue, "1,x")}, {{PC::FirstLineValue, "1,x"}},
       {{PC::FirstLineKind, flIndent}}, {{paFirstIndent, 567}}, int(PC::FirstLineValue)},
      {"an unfinished indent survives typing in another edit and picking an item", ParFormat({{paLeftIndent, 1000}}),
       false, {Type(PC::LeftIndent, "2,x"), Type(PC::RightIndent, "1"), Pick(PC::Alignment, 2)},
       {{PC::LeftIndent, "2,x"}, {PC::RightIndent, "1 cm"}}, {{PC::Alignment, 2}},
       {{paLeftIndent, 1000}, {paRightIndent, 567}, {paAlignment, 2}}, int(PC::LeftIndent)},
      {"a kind list rewrites its own value edit, whatever it held", ParFormat({}), false,
       {Type(PC::LineSpacingValue, "x"), Type(PC::FirstLineValue, "?"), Pick(PC::LineSpacingKind, lsExactly),
        Pick(PC::FirstLineKind, flNone)},
       {{PC::LineSpacingValue, "12 pt"}, {PC::FirstLineValue, ""}}, {}, {{paLineSpacing, -240}, {paFirstIndent, 0}}, -1},
      {"Set Undefined State empties an edit whatever it held", ParFormat({{paRightIndent, 720}, {paSpaceAfter, 40}}),
       true, {Type(PC::SpaceAfter, "y"), Type(PC::RightIndent, "q"), Unset(PC::RightIndent)},
       {{PC::RightIndent, ""}, {PC::SpaceAfter, "y"}}, {}, {{paRightIndent, ValueNotSet}, {paSpaceAfter, 40}},
       int(PC::SpaceAfter)},
      {"untouched edits give back values the units cannot show exactly",
       ParFormat({{paLeftIndent, 1000}, {paRightIndent, 1001}, {paLineSpacing, 241}, {paLineSpacingMultiple, 1}}), false,
       {Type(PC::SpaceAfter, "3"), Pick(PC::Alignment, 1), Tick(PC::KeepIntact, TCheckState::Checked), StepUp(PC::SpaceAfter)},
       {{PC::LeftIndent, "1,76 cm"}, {PC::LineSpacingValue, "1"}, {PC::SpaceAfter, "4 pt"}},
       {{PC::LineSpacingKind, lsMultiple}},
       {{paLeftIndent, 1000}, {paRightIndent, 1001}, {paLineSpacing, 241}, {paSpaceAfter, 80}}, -1},
  };
  for (const TCase& c : cases) {
    TParFormatModel m(c.format, TPageParams{}, c.partial);
    Play(m, c.steps);
    // Texts, list indexes and slots are all read before Validate, so they show what the typing
    // left behind, not what OK would write.
    for (const auto& [control, text] : c.texts) EXPECT_EQ(m.Edit(control).Edit.Text(), text) << c.name;
    for (const auto& [control, index] : c.items) EXPECT_EQ(m.ItemIndex(control), index) << c.name;
    for (auto [slot, v] : c.slots) EXPECT_EQ(m.Format()[slot], v) << c.name << " slot " << slot;
    // Validate returns the control OK stops on, or -1 when every text is acceptable. A left indent
    // of 1000 reads "1,76 cm", which would parse back to about 998, yet its slot stays 1000
    // because nobody typed in it.
    const TDlgError error = m.Validate();
    EXPECT_EQ(error.Control, c.failing) << c.name;
    // Only a failing case has a message number to compare.
    if (c.failing >= 0) {
      EXPECT_EQ(error.MessageId, MsgInvalidValue) << c.name;
    }
  }
}

// Values are checked on OK, and only those the user typed: a stored value outside the range goes
// back untouched, and one the units cannot show exactly is not rounded.
TEST(ParFormatDialog, OkChecksOnlyWhatTheUserTyped) {
  TFormatDialogsEnv env(msCentimeters);
  struct TCase {
    const char* name;
    TParFormatAttrs format;
    std::vector<TStep> steps;
    int32_t message;  // 0: OK passes
    std::vector<std::string> args;
  } cases[] = {
      {"untouched values beyond the range or between units", ParFormat({{paRightIndent, 20000}, {paLeftIndent, 1000}}),
       {Type(PC::SpaceBefore, "6")}, 0, {}},
      {"a typed indent beyond the text width", ParFormat({}), {Type(PC::LeftIndent, "20")}, MsgValueRange,
       {"Left indent", "0 cm", "15,24 cm"}},
      {"a typed negative first line", ParFormat({}), {Pick(PC::FirstLineKind, flIndent), Type(PC::FirstLineValue, "-1")},
       MsgValueRange, {"First line indent", "0 cm", "15,24 cm"}},
      {"a space that is no number", ParFormat({}), {Type(PC::SpaceAfter, "abc")}, MsgInvalidValue,
       {"Space after paragraph"}},
      {"too many lines", ParFormat({}), {Pick(PC::LineSpacingKind, lsMultiple), Type(PC::LineSpacingValue, "25")},
       MsgValueRange, {"Line spacing", "0,1", "20"}},
      {"too few points", ParFormat({}), {Pick(PC::LineSpacingKind, lsExactly), Type(PC::LineSpacingValue, "0,5")},
       MsgValueRange, {"Line spacing", "1 pt", "792 pt"}},
  };
  for (const TCase& c : cases) {
    env.Boxes.Boxes.clear();
    // The model is not partial. ActivePage starts at 1 so the test can see a refused OK bring the
    // values' page, page 0, to the front.
    TParFormatModel m(c.format, TPageParams{}, false);
    m.ActivePage = 1;
    Play(m, c.steps);
    // Snapshot of the record as the steps left it; a refused OK must not change it.
    const TParFormatAttrs before = m.Format();
    // Confirm succeeds exactly when the case expects no message.
    EXPECT_EQ(m.Confirm(), c.message == 0) << c.name;
    if (c.message == 0) {
      // In the passing case the right indent 20000, which is beyond the range, and the left indent
      // 1000, which centimetres cannot show exactly, both come back unchanged.
      EXPECT_EQ(m.Format()[paRightIndent], c.format[paRightIndent]) << c.name;
      EXPECT_EQ(m.Format()[paLeftIndent], c.format[paLeftIndent]) << c.name;
      EXPECT_TRUE(env.Boxes.Boxes.empty()) << c.name;
      continue;
    }
    // Boxes were cleared at the top of the loop, so exactly one box with the expected number must
    // have been shown. Its arguments name the field and its range, e.g. "0 cm" to "15,24 cm" for
    // an indent with default page parameters.
    ASSERT_EQ(env.Boxes.Numbers(), std::vector<int32_t>{c.message}) << c.name;
    EXPECT_EQ(env.Boxes.Boxes[0].Args, c.args) << c.name;
    EXPECT_EQ(m.ActivePage, 0) << c.name << ": the values' page comes to the front";
    EXPECT_EQ(m.Format(), before) << c.name;
  }
}

TEST(ParFormatDialog, CopyAndPasteKeepTheDialogsStyleAndTabs) {
  TFormatDialogsEnv env;
  bool held = false;
  TParFormatAttrs clipboard{};
  // The access object takes three callbacks: whether a record is held, reading it, and writing it,
  // which also sets held.
  TParFormatClipboardAccess access{[&] { return held; }, [&] { return clipboard; },
                                   [&](const TParFormatAttrs& f) { clipboard = f, held = true; }};
  TParFormatModel source(ParFormat({{paAlignment, 3}, {paStyle, 4}, {paTabTable, 2}}), TPageParams{}, false);
  source.Clipboard = access;
  // Nothing is held yet, so paste stays disabled until the first copy succeeds.
  EXPECT_FALSE(source.PasteEnabled());
  ASSERT_TRUE(source.Copy());
  TParFormatModel target(ParFormat({{paStyle, 7}, {paTabTable, 5}}), TPageParams{}, false);
  target.Clipboard = access;
  ASSERT_TRUE(target.PasteEnabled());
  // Paste takes the source's alignment 3 but keeps the target's own style 7 and tab table 5, and
  // the alignment list follows the pasted value.
  target.Paste();
  EXPECT_EQ(target.Format()[paAlignment], 3);
  EXPECT_EQ(target.Format()[paStyle], 7);
  EXPECT_EQ(target.Format()[paTabTable], 5);
  EXPECT_EQ(target.ItemIndex(PC::Alignment), 3);
  // Paste shows every value again, an unfinished text too.
  target.SetEditText(PC::SpaceBefore, "5x");
  // Pasting again rewrites every edit from the clipboard record, so the unfinished "5x" is
  // replaced by the source's text and the model validates.
  target.Paste();
  EXPECT_EQ(target.Edit(PC::SpaceBefore).Edit.Text(), source.Edit(PC::SpaceBefore).Edit.Text());
  EXPECT_TRUE(target.Validate().Ok());

  // A wrong value keeps the clipboard as it was.
  held = false;
  TParFormatModel wrong(ParFormat({}), TPageParams{}, false);
  wrong.Clipboard = access;
  wrong.SetEditText(PC::SpaceBefore, "x");
  // Copy validates first: the unparsable space makes it fail with one invalid-value box and leaves
  // the clipboard untouched.
  EXPECT_FALSE(wrong.Copy());
  EXPECT_FALSE(held);
  EXPECT_EQ(env.Boxes.Numbers(), std::vector<int32_t>{MsgInvalidValue});
}

TEST(ParFormatDialog, TheRecordIsWrittenOnlyOnOk) {
  TFormatDialogsEnv env;
  const TParFormatAttrs start = ParFormat({{paAlignment, 0}});
  for (bool ok : {false, true}) {
    // For each pass, the view checks the help id and the partial flag that
    // ShowParagraphFormatDialog hands through, then changes the alignment and confirms only when
    // ok is true.
    TScopedOverride<TParFormatView> view(ParFormatDialogServices().Show, [ok](TParFormatModel& m, int32_t help) {
      EXPECT_EQ(help, 15000);
      EXPECT_TRUE(m.Partial());
      m.SelectItem(PC::Alignment, 2);
      return ok && m.Confirm();
    });
    // Each pass starts from its own copy, so the cancelled run can be seen to leave alignment 0
    // and the confirmed run to write 2.
    TParFormatAttrs f = start;
    EXPECT_EQ(ShowParagraphFormatDialog(f, TPageParams{}, true, 15000), ok);
    EXPECT_EQ(f[paAlignment], ok ? 2 : 0);
  }
  // With no view to show, the call returns false and the record stays as it was.
  TScopedOverride<TParFormatView> none(ParFormatDialogServices().Show, nullptr);
  TParFormatAttrs f = start;
  EXPECT_FALSE(ShowParagraphFormatDialog(f, TPageParams{}, false, 10000));
  EXPECT_EQ(f, start);
}

}  // namespace
