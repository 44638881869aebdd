// The document style list and Edit Style dialogs as models: the index bookkeeping the style-list
// operation relies on, and the checks Edit Style makes before it closes.
#include "dialogs/style_list.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/styles.h"
#include "dialogs/edit_style.h"
#include "dialogs/style_dialog_views.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// One row of a test style list: the style's name, the index of its base (-1 for none) and its hot
// key (0 for none).
struct StyleRow {
  const char* name;
  int32_t basedOn = -1;
  uint16_t hotKey = 0;
};

// Builds a real TStyleList from rows in order, so each style's index is its row's position; Name
// and DisplayName get the same text, so the case checks below compare against both.
std::unique_ptr<TStyleList> MakeList(std::initializer_list<StyleRow> rows) {
  auto list = std::make_unique<TStyleList>(nullptr, nullptr);
  for (const StyleRow& r : rows) {
    auto* s = new TStyle(list.get());
    s->Name = s->DisplayName = r.name;
    s->BasedOn = r.basedOn;
    // GetCount() is read before AddStyle, so it is the index this style is about to take: every
    // style made here is its own next style.
    s->NextStyle = list->GetCount();
    s->HotKey = r.hotKey;
    list->AddStyle(s);
  }
  return list;
}

// The internal names of the list's styles in index order; the case table compares the edited list
// against these.
std::vector<std::string> Names(const TStyleList& list) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < list.GetCount(); ++i) v.push_back(list.GetStyle(i)->Name);
  return v;
}

// For each style in the model's working list, the index it had in the document's list; the cases
// expect -1 for styles made with New.
std::vector<int32_t> StartIndices(const TStyleListModel& m) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < m.Work().GetCount(); ++i) v.push_back(m.StartIndex(i));
  return v;
}

// Edit Style scripted: the edit applied to the model, then OK (true) or Cancel.
using EditScript = std::function<bool(TEditStyleModel&)>;

// Normal, Body (on Normal), Quote (on Body), Note (on Quote), Aside (a root of its own).
std::unique_ptr<TStyleList> Family() {
  // Indices 0 to 4, with the chain Normal(0) <- Body(1) <- Quote(2) <- Note(3), so Body's
  // descendants are 2 and 3, and Aside(4) has none.
  return MakeList({{"Normal"}, {"Body", 0}, {"Quote", 1}, {"Note", 2}, {"Aside"}});
}

// Each case starts from a fresh Family and model, runs one edit with scripted answers to the
// delete question, then checks the working list, the start indices and the records Result(Ok)
// hands on.
TEST(StyleListModel, EditsKeepTheIndexBookkeeping) {
  struct Case {
    const char* what;
    int32_t styleToApply;
    std::function<void(TStyleListModel&, TScriptedDialogs&)> edit;
    std::vector<std::string> names;       // the edited list afterwards
    std::vector<int32_t> starts;          // each style's index in the document's list
    // Indices in the document's list: a style that is deleted is dropped from the changed list
    // even if an earlier edit recorded it.
    std::vector<int32_t> deleted, changed;
    // The expected StyleToApply and Selected after the edit.
    int32_t apply, selected;
  };
  const Case cases[] = {
      {"delete with derivatives: all go, the style to apply above them shifts down", 4,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         // Answering Yes deletes Body together with Quote and Note, giving {1, 2, 3}; the style to
         // apply, Aside at 4, has three deleted styles before it, so it becomes 4 - 3 = 1.
         m.Select(1);
         d.Answers = {TMsgAnswer::Yes};
         EXPECT_TRUE(m.Delete());
       },
       {"Normal", "Aside"}, {0, 4}, {1, 2, 3}, {}, 1, 0},
      {"delete alone: the children are re-based and changed, the deleted style to apply is cleared", 2,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         // Answering No deletes only Quote; Note keeps its place but gets a new base, so it is
         // recorded as changed under its start index 3.
         m.Select(2);
         d.Answers = {TMsgAnswer::No};
         EXPECT_TRUE(m.Delete());
       },
       {"Normal", "Body", "Note", "Aside"}, {0, 1, 3, 4}, {2}, {3}, -1, 1},
      {"a changed style that is deleted later is only deleted", -1,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         // Dropping Note (3) onto Aside (4) records Note as changed; deleting it afterwards leaves
         // only the delete record.
         EXPECT_TRUE(m.Drop(3, 4));
         m.Select(3);
         d.Answers = {TMsgAnswer::No};
         EXPECT_TRUE(m.Delete());
       },
       {"Normal", "Body", "Quote", "Aside"}, {0, 1, 2, 4}, {3}, {}, -1, 3},
      {"drop: the dragged style and its descendants are changed", -1,
       [](TStyleListModel& m, TScriptedDialogs&) { EXPECT_TRUE(m.Drop(2, 4)); },
       {"Normal", "Body", "Quote", "Note", "Aside"}, {0, 1, 2, 3, 4}, {}, {2, 3}, -1, 2},
      {"a new style has no start index and is not recorded as changed", -1,
       [](TStyleListModel& m, TScriptedDialogs&) {
         // New appends "Style 1" after the last style and selects it, at index 5; Result still
         // returns records because the list grew.
         m.Select(4);
         EXPECT_TRUE(m.New());
       },
       {"Normal", "Body", "Quote", "Note", "Aside", "Style 1"}, {0, 1, 2, 3, 4, -1}, {}, {}, -1, 5},
      {"a new style deleted again leaves nothing recorded", -1,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         EXPECT_TRUE(m.New());
         d.Answers = {TMsgAnswer::Yes};
         EXPECT_TRUE(m.Delete());
       },
       {"Normal", "Body", "Quote", "Note", "Aside"}, {0, 1, 2, 3, 4}, {}, {}, -1, 0},
      {"deleting before a new style: new styles keep no start index, the kept ones theirs", 4,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         m.Select(4);
         EXPECT_TRUE(m.New());
         m.Select(3);
         d.Answers = {TMsgAnswer::Yes};
         EXPECT_TRUE(m.Delete());
       },
       {"Normal", "Body", "Quote", "Aside", "Style 1"}, {0, 1, 2, 4, -1}, {3}, {}, 3, 2},
      {"modify records the style and its descendants", -1,
       [](TStyleListModel& m, TScriptedDialogs&) {
         m.Select(1);
         EXPECT_TRUE(m.Modify());
       },
       {"Normal", "Body", "Quote", "Note", "Aside"}, {0, 1, 2, 3, 4}, {}, {1, 2, 3}, -1, 1},
      {"Normal cannot be deleted", 0,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         m.Select(0);
         EXPECT_FALSE(m.Delete());
         EXPECT_EQ(d.Numbers(), std::vector<int32_t>{2240});
       },
       {"Normal", "Body", "Quote", "Note", "Aside"}, {0, 1, 2, 3, 4}, {}, {}, 0, 0},
      {"Cancel in the delete question deletes nothing", -1,
       [](TStyleListModel& m, TScriptedDialogs& d) {
         m.Select(1);
         d.Answers = {TMsgAnswer::Cancel};
         EXPECT_FALSE(m.Delete());
       },
       {"Normal", "Body", "Quote", "Note", "Aside"}, {0, 1, 2, 3, 4}, {}, {}, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptedDialogs dialogs;
    // Edit Style always reports OK here, so New and Modify go through without a dialog.
    TScopedOverride edit(StyleDialogViews().EditStyle, [](TEditStyleModel&) { return true; });
    auto list = Family();
    TStyleListModel model(*list, c.styleToApply);
    c.edit(model, dialogs);
    EXPECT_EQ(Names(model.Work()), c.names);
    EXPECT_EQ(StartIndices(model), c.starts);
    EXPECT_EQ(model.StyleToApply(), c.apply);
    EXPECT_EQ(model.Selected(), c.selected);
    // Result(Ok) is null exactly when nothing was deleted or changed and the list kept its five
    // styles; the new-then-deleted case lands here too.
    auto info = model.Result(TStyleListClose::Ok);
    if (c.deleted.empty() && c.changed.empty() && c.names.size() == 5) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->NewStyleList, nullptr);
    EXPECT_EQ(info->DeletedStyles, c.deleted);
    EXPECT_EQ(info->ChangedStyles, c.changed);
    // Even in the cases where the model still has a style to apply (1 or 3), the OK result carries
    // -1.
    EXPECT_EQ(info->StyleToApply, -1);
    // The style list operation maps the document's styles by these records: every kept style
    // must sit at its start index less the deleted styles before it.
    for (int32_t i = 0; i < info->NewStyleList->GetCount(); ++i) {
      // Worked example from the "deleting before a new style" case: Aside has start 4, one deleted
      // index (3) is below it, so 4 - 1 = 3 is its new position; "Style 1" has start -1 and is
      // skipped.
      const int32_t start = c.starts[size_t(i)];
      if (start < 0) continue;
      int32_t before = 0;
      for (int32_t d : c.deleted) before += d < start;
      EXPECT_EQ(start - before, i);
      // Each style in the handed-on list carries its own position as its paStyle paragraph value.
      EXPECT_EQ(info->NewStyleList->GetStyle(i)->ParFormat[paStyle], i);
    }
  }
}

TEST(StyleListModel, CancelInEditStyleTakesTheNewStyleBack) {
  TScriptedDialogs dialogs;
  // Edit Style is cancelled each time: New takes the added style back out, so the count stays 5,
  // Modify reports false, and with nothing recorded Result(Ok) is null.
  TScopedOverride edit(StyleDialogViews().EditStyle, [](TEditStyleModel&) { return false; });
  auto list = Family();
  TStyleListModel model(*list, -1);
  EXPECT_FALSE(model.New());
  EXPECT_EQ(model.Work().GetCount(), 5);
  EXPECT_FALSE(model.Modify());
  EXPECT_EQ(model.Result(TStyleListClose::Ok), nullptr);
}

// A list with no style at all (a damaged document): the buttons that need a selected style do
// nothing, and the styles made in it are never based on themselves.
TEST(StyleListModel, AnEmptyListSelectsNothingAndNewStylesHaveNoSelfBase) {
  // A style to apply of 0 is out of range in an empty list and comes back as -1; Modify and Delete
  // return false without showing any message box.
  TScriptedDialogs dialogs;
  TScopedOverride edit(StyleDialogViews().EditStyle, [](TEditStyleModel&) { return true; });
  auto list = MakeList({});
  TStyleListModel model(*list, 0);
  EXPECT_EQ(model.Selected(), -1);
  EXPECT_EQ(model.StyleToApply(), -1);
  EXPECT_EQ(model.Description(), "");
  EXPECT_FALSE(model.Modify());
  EXPECT_FALSE(model.Delete());
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_TRUE(model.New());
  EXPECT_TRUE(model.New());
  ASSERT_EQ(model.Work().GetCount(), 2);
  // The first new style has no base; the second is based on index 0, the new style that was
  // selected when it was made.
  EXPECT_EQ(model.Work().GetStyle(0)->BasedOn, -1);
  EXPECT_EQ(model.Work().GetStyle(1)->BasedOn, 0);
  for (int32_t i = 0; i < model.Work().GetCount(); ++i) EXPECT_NE(model.Work().GetStyle(i)->BasedOn, i);
  EXPECT_TRUE(model.Validate().Ok());
  auto info = model.Result(TStyleListClose::Ok);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->NewStyleList, nullptr);
  EXPECT_EQ(info->NewStyleList->GetCount(), 2);
}

// "Style 1" is taken by a name and "style 2" by a display name in another case, so the first free
// number is 3.
TEST(StyleListModel, ANewStyleTakesTheFirstNumberNoNameHas) {
  auto list = MakeList({{"Normal"}, {"Style 1"}, {"x"}});
  list->GetStyle(2)->DisplayName = "style 2";  // a display name in another case counts too
  TStyleListModel model(*list, -1);
  EXPECT_EQ(model.NewStyleName(), "Style 3");
}

// Normal cannot be dragged or be dropped elsewhere; a style cannot be dropped on itself, on its
// current base or on any descendant, and a refused Drop records no change.
TEST(StyleListModel, DropsAreRefusedOntoItselfItsBaseAndItsDescendants) {
  auto list = Family();
  TStyleListModel model(*list, -1);
  EXPECT_FALSE(model.CanDrag(0));
  EXPECT_FALSE(model.CanDrop(2, 2));
  EXPECT_FALSE(model.CanDrop(2, 1));  // its base
  EXPECT_FALSE(model.CanDrop(1, 3));  // a grandchild
  EXPECT_FALSE(model.CanDrop(0, 4));  // Normal stays where it is
  EXPECT_TRUE(model.CanDrop(3, 0));
  EXPECT_FALSE(model.Drop(1, 3));
  EXPECT_TRUE(model.Changed().empty());
}

TEST(StyleListModel, TreeNestsByBaseAndMarksTheStyleToApply) {
  // Roots and children are both ordered by display name without regard to case: "Loose" before
  // "Normal", "Alpha" before "beta"; the style to apply (1) is wrapped in ">>> <<<" markers.
  auto list = MakeList({{"Normal"}, {"beta", 0}, {"Alpha", 0}, {"Loose"}});
  TStyleListModel model(*list, 1);
  const auto tree = model.Nodes(true);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Text, "Loose");
  EXPECT_EQ(tree[1].Text, "Normal");
  ASSERT_EQ(tree[1].Children.size(), 2u);
  EXPECT_EQ(tree[1].Children[0].Text, "Alpha");
  EXPECT_EQ(tree[1].Children[1].Text, ">>> beta <<<");
  // The flat form keeps the same order, four nodes with no children, so the first node is Alpha at
  // index 2.
  const auto flat = model.Nodes(false);
  ASSERT_EQ(flat.size(), 4u);
  EXPECT_EQ(flat[0].Style, 2);
  EXPECT_TRUE(flat[0].Children.empty());
}

// Every argument is read as a string; std::get throws std::bad_variant_access if an argument holds
// another alternative.
std::vector<std::string> ArgTexts(const TDlgError& error) {
  std::vector<std::string> v;
  for (const TDlgError::TArg& a : error.Args) v.push_back(std::get<std::string>(a));
  return v;
}

// Validate only tells what is wrong; the OK path (Confirm) shows it and takes the step that goes
// with it: the duplicate is opened for renaming, the hot keys are asked about.
TEST(StyleListModel, OkAndApplyValidateNamesAndHotKeys) {
  // The Ctrl flag combined with the letter key; both styles in the second block share this key.
  constexpr uint16_t ctrlQ = scCtrl | 'Q';
  {
    // Names differing only in case block OK; the second is opened, renaming allowed even for a
    // standard style.
    TScriptedDialogs dialogs;
    // NameEnabled as seen on each opening of Edit Style, to show that renaming is offered even for
    // a standard style.
    std::vector<bool> renameAllowed;
    std::string newName = "Other";
    TScopedOverride edit(StyleDialogViews().EditStyle, [&](TEditStyleModel& m) {
      renameAllowed.push_back(m.NameEnabled());
      // An empty newName plays the Cancel button.
      if (newName.empty()) return false;
      m.SetName(newName);
      return true;
    });
    auto list = MakeList({{"Normal"}, {"Quote"}, {"QUOTE"}});
    // QUOTE is made standard so that the duplicate being opened is one whose name is normally
    // locked.
    list->GetStyle(2)->Standard = 1;
    TStyleListModel model(*list, -1);
    // Validate only reports: message 2460 naming the second of the clashing pair, with no box
    // shown, no Edit Style opened and the selection left at 0.
    const TDlgError error = model.Validate();
    EXPECT_EQ(error.MessageId, 2460);
    EXPECT_EQ(ArgTexts(error), std::vector<std::string>{"QUOTE"});
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(renameAllowed.empty());
    EXPECT_EQ(model.Selected(), 0);

    // Edit Style cancelled: the duplicate stays selected and OK stays blocked.
    newName.clear();
    // Confirm shows 2460, selects the duplicate at 2 and opens it; the cancel keeps the error, and
    // Asked tells the caller the message was already shown.
    const TDlgError kept = model.Confirm();
    EXPECT_EQ(kept.MessageId, 2460);
    EXPECT_TRUE(kept.Asked);
    EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{2460});
    EXPECT_EQ(model.Selected(), 2);
    EXPECT_TRUE(model.Changed().empty());

    newName = "Other";
    // The second Confirm shows 2460 again and the rename to "Other" succeeds, yet it still reports
    // Asked; only the third Confirm, finding nothing wrong, is Ok and shows no box.
    EXPECT_TRUE(model.Confirm().Asked);
    EXPECT_EQ(renameAllowed, (std::vector<bool>{true, true}));
    EXPECT_EQ(model.Work().GetStyle(2)->DisplayName, "Other");
    EXPECT_TRUE(model.Validate().Ok());
    EXPECT_TRUE(model.Confirm().Ok());
    EXPECT_EQ(dialogs.Numbers(), (std::vector<int32_t>{2460, 2460}));
    auto info = model.Result(TStyleListClose::Ok);
    ASSERT_NE(info, nullptr);
    // The renamed duplicate is recorded as changed under its index 2.
    EXPECT_EQ(info->ChangedStyles, std::vector<int32_t>{2});
  }
  {
    TScriptedDialogs dialogs;
    auto list = MakeList({{"Normal", -1, ctrlQ}, {"Quote", 0, ctrlQ}});
    TStyleListModel model(*list, -1);
    // The hot-key message names both styles and the key's display text, in that order.
    const std::vector<std::string> args{"Normal", "Quote", ShortCutToDisplayText(ctrlQ)};
    const TDlgError error = model.Validate();
    EXPECT_EQ(error.MessageId, 2480);
    EXPECT_EQ(ArgTexts(error), args);
    EXPECT_TRUE(dialogs.Boxes.empty());
    // The first Confirm gets Cancel and stays blocked; the second gets Ignore and lets OK through,
    // so exactly two boxes are shown.
    dialogs.Answers = {TMsgAnswer::Cancel, TMsgAnswer::Ignore};
    const TDlgError cancelled = model.Confirm();
    EXPECT_EQ(cancelled.MessageId, 2480);
    EXPECT_TRUE(cancelled.Asked);
    EXPECT_TRUE(model.Confirm().Ok());
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[0].Message, 2480);
    EXPECT_EQ(dialogs.Boxes[0].Args, args);
    EXPECT_EQ(dialogs.Boxes[0].Buttons, TMsgButtons::IgnoreCancel);
  }
}

// With nothing edited, Apply still returns a result: no new list, but the selected style 3 to
// apply; Cancel returns null.
TEST(StyleListModel, ApplyGivesTheSelectedStyleEvenWithoutChanges) {
  auto list = Family();
  TStyleListModel model(*list, 0);
  model.Select(3);
  auto info = model.Result(TStyleListClose::Apply);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->NewStyleList, nullptr);
  EXPECT_EQ(info->StyleToApply, 3);
  EXPECT_EQ(model.Result(TStyleListClose::Cancel), nullptr);
}

// Edit Style.

TEST(EditStyleModel, OkChecksInOrder) {
  // Normal's hot key in the list below, used to test a key taken by another style.
  constexpr uint16_t ctrlShiftN = scCtrl | scShift | 'N';
  struct Case {
    const char* what;
    int32_t index;
    std::function<void(TEditStyleModel&)> edit;
    // 0 means no error; for every other case Control names the field to focus, and it is -1 when
    // there is no error.
    int32_t message;  // 0: OK closes
    TEditStyleControl focus;
  };
  // Empty name (2060) is checked before a taken key (2440); names of 255 characters are refused
  // (2080) while 254 pass.
  const Case cases[] = {
      {"an empty name", 2, [](TEditStyleModel& m) { m.SetName(""); }, 2060, TEditStyleControl::Name},
      {"an empty name is reported before a taken key",
       2, [&](TEditStyleModel& m) { m.SetName(""); m.SetHotKey(ctrlShiftN); }, 2060, TEditStyleControl::Name},
      {"255 characters", 2, [](TEditStyleModel& m) { m.SetName(std::string(255, 'a')); }, 2080, TEditStyleControl::Name},
      {"254 characters", 2, [](TEditStyleModel& m) { m.SetName(std::string(254, 'a')); }, 0, TEditStyleControl::None},
      {"another style's display name in another case",
       2, [](TEditStyleModel& m) { m.SetName("bODY"); }, 2300, TEditStyleControl::Name},
      {"the own name in another case", 2, [](TEditStyleModel& m) { m.SetName("QUOTE"); }, 0, TEditStyleControl::None},
      {"a key without modifiers", 2, [](TEditStyleModel& m) { m.SetHotKey('Q'); }, 2420, TEditStyleControl::HotKey},
      {"Normal's key on another style",
       2, [&](TEditStyleModel& m) { m.SetHotKey(ctrlShiftN); }, 2440, TEditStyleControl::HotKey},
      {"Normal keeps its own key", 0, [](TEditStyleModel&) {}, 0, TEditStyleControl::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptedDialogs dialogs;
    auto list = MakeList({{"Normal", -1, ctrlShiftN}, {"Body", 0}, {"Quote", 1}});
    // Edit Style works on a copy of the list's style, so each case leaves the list itself
    // untouched.
    TStyle copy(list.get(), *list->GetStyle(c.index));
    TEditStyleModel model(copy, c.index, TEditStyleFlags::None);
    c.edit(model);
    const TDlgError error = model.Validate();
    EXPECT_EQ(error.MessageId, c.message);
    EXPECT_EQ(error.Control, c.message ? int(c.focus) : -1);
    EXPECT_TRUE(dialogs.Numbers().empty()) << "the view shows the error";
  }
}

// Body's display name differs from its name, so the clash is reported as the name followed by the
// display name in parentheses.
TEST(EditStyleModel, TheOtherStylesNameIsNamedWhenOnlyTheNamesClash) {
  TScriptedDialogs dialogs;
  auto list = MakeList({{"Normal"}, {"Body", 0}, {"Quote", 1}});
  list->GetStyle(1)->DisplayName = "Text Body";
  TStyle copy(list.get(), *list->GetStyle(2));
  TEditStyleModel model(copy, 2, TEditStyleFlags::None);
  model.SetName("Body");
  const TDlgError error = model.Validate();
  EXPECT_EQ(error.Control, int(TEditStyleControl::Name));
  EXPECT_EQ(error.Args, std::vector<TDlgError::TArg>{std::string("Body (Text Body)")});
}

TEST(EditStyleModel, BasesAndNamesFollowTheStylesPlace) {
  TScriptedDialogs dialogs;
  auto list = Family();
  // Normal is made standard so that renaming it depends on the RenameStandard flag.
  list->GetStyle(0)->Standard = 1;
  {
    TStyle copy(list.get(), *list->GetStyle(1));
    TEditStyleModel model(copy, 1, TEditStyleFlags::None);
    // Body cannot be based on its grandchild Note: message 2280 is shown with Note, Body, Body,
    // and BasedOn stays at 0.
    EXPECT_FALSE(model.ChooseBase(3));  // its grandchild
    EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{2280});
    EXPECT_EQ(dialogs.Boxes[0].Args, (std::vector<std::string>{"Note", "Body", "Body"}));
    EXPECT_EQ(copy.BasedOn, 0);
    EXPECT_TRUE(model.ChooseBase(4));
    EXPECT_EQ(copy.BasedOn, 4);
    // -1 clears the base and is accepted.
    EXPECT_TRUE(model.ChooseBase(-1));
    model.SetName("Zed");
    // The style's own entry in the next-style choices carries the edited name "Zed" and its index
    // 1, and comes last in the five entries.
    const auto next = model.NextChoices();
    ASSERT_EQ(next.size(), 5u);
    EXPECT_EQ(next.back(), (TEditStyleModel::TChoice{"Zed", 1}));
    // Base choices start with "(None)" at -1 and list the four other styles, never the style
    // itself.
    const auto base = model.BaseChoices();
    EXPECT_EQ(base.front(), (TEditStyleModel::TChoice{"(None)", -1}));
    EXPECT_EQ(base.size(), 5u);  // not itself
  }
  // Under both flags Normal's base stays disabled and fixed; its name changes only with
  // RenameStandard.
  for (TEditStyleFlags flags : {TEditStyleFlags::None, TEditStyleFlags::RenameStandard}) {
    TStyle normal(list.get(), *list->GetStyle(0));
    TEditStyleModel model(normal, 0, flags);
    EXPECT_FALSE(model.BaseEnabled());
    EXPECT_FALSE(model.ChooseBase(4));
    model.SetName("Renamed");
    EXPECT_EQ(normal.Name, flags == TEditStyleFlags::None ? "Normal" : "Renamed");
  }
}

TEST(EditStyleModel, TabsGoBetweenTheStylesOpenSlotAndTheDialogsNone) {
  auto list = Family();
  TStyle copy(list.get(), *list->GetStyle(1));
  TEditStyleModel model(copy, 1, TEditStyleFlags::None);
  std::vector<int32_t> given;
  // The tabs dialog is handed the table index and writes back the new one: 3 on the first call, -1
  // on the second.
  TScopedOverride tabs(StyleFormatDialogs().EditTabs, [&](int32_t& table, TTabManager*) {
    given.push_back(table);
    table = given.size() == 1 ? 3 : -1;
    return true;
  });
  EXPECT_TRUE(model.EditTabs());
  // The first call received -1 for "no table" and stored 3.
  EXPECT_EQ(copy.ParFormat[paTabTable], 3);
  EXPECT_TRUE(model.EditTabs());
  // -1 coming back from the dialog is stored as ValueNotSet, and a stored ValueNotSet would be
  // passed in as -1.
  EXPECT_EQ(copy.ParFormat[paTabTable], ValueNotSet);
  EXPECT_EQ(given, (std::vector<int32_t>{-1, 3}));
}

}  // namespace
