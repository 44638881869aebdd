// The language dialogs' models: the layout pair that never holds one layout twice, the default
// language coding with languages the list does not know, the language chooser's list and its
// answer. Their Qt views: tests/dialogs_qt/language_dialogs_test.cpp.
#include "dialogs/language_dialogs.h"

#include <gtest/gtest.h>

#include "platform/fake/keyboard_fake.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/messages.h"
#include "foundation/services.h"

namespace {

// Shared list of three languages for the model tests.
const std::vector<TLanguageItem> kLanguages = {{"English (United States)", 0x0409}, {"German (Germany)", 0x0407},
                                               {"Russian (Russia)", 0x0419}};

TEST(ChooseKeyLayoutModel, ClickingTheOtherListsLayoutMovesTheOtherList) {
  struct TCase {
    const char* Name;
    int Layouts, Source, Target;
    bool InSource;  // the click is in the source list, else in the destination list
    int Clicked;
    int WantSource, WantTarget;
  };
  // A click in one list on the layout the other list holds moves the other list to the first
  // different layout, in the manager's order. For example, with three layouts, source 1 and target
  // 0, clicking source 0 moves the target to 1. With a single layout the target stays -1, and a
  // click past the list's end changes nothing.
  const TCase cases[] = {
      {"two layouts: the target taken as source moves the target", 2, 0, 1, true, 1, 1, 0},
      {"two layouts: the source taken as target moves the source", 2, 0, 1, false, 0, 1, 0},
      {"three layouts: the first other one in the manager's order", 3, 1, 0, true, 0, 0, 1},
      {"three layouts: a different layout leaves the other list", 3, 0, 1, true, 2, 2, 1},
      {"destination with three layouts", 3, 0, 2, false, 0, 1, 0},
      {"one layout: no other to move to", 1, 0, -1, false, 0, -1, 0},
      {"a click outside the list changes nothing", 2, 0, 1, true, 5, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every name is "x", because only the number of layouts matters here.
    TChooseKeyLayoutModel model(std::vector<std::string>(size_t(c.Layouts), "x"), c.Source, c.Target);
    if (c.InSource)
      model.ClickSource(c.Clicked);
    else
      model.ClickTarget(c.Clicked);
    EXPECT_EQ(model.Source(), c.WantSource);
    EXPECT_EQ(model.Target(), c.WantTarget);
  }
}

class ChooseKeyboardLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake keyboard must be installed before Refresh so the manager reads its layouts.
    // TearDown uninstalls it.
    SetKeyboardLayouts(&Keyboard);
    Manager.Refresh();
  }
  void TearDown() override { SetKeyboardLayouts(nullptr); }

  TFakeKeyboardLayouts Keyboard;
  TLayoutManager Manager;
  TScopedOverride<TLayoutManager*> Installed{LayoutManager, &Manager};
  // Both overrides undo themselves when the fixture is destroyed. The services start empty, so a
  // test sets only the hook it needs.
  TScopedOverride<TLanguageDialogServices> Services{LanguageDialogServices(), TLanguageDialogServices{}};
};

TEST_F(ChooseKeyboardLayoutsTest, OkGivesTheChosenPairAndCancelLeavesTheCallersPair) {
  std::vector<std::string> shown;
  bool answer = false;
  LanguageDialogServices().ShowKeyLayoutDialog = [&](TChooseKeyLayoutModel& model) {
    shown = model.Names();
    EXPECT_EQ(model.Source(), 0);
    EXPECT_EQ(model.Target(), 1);
    model.ClickSource(1);  // the target's layout: the target moves to the first layout
    return answer;
  };
  int source = 0, target = 1;
  // Cancel returns false and leaves the caller's pair, even though the model changed inside the
  // dialog.
  EXPECT_FALSE(ChooseKeyboardLayouts(source, target));
  EXPECT_EQ(source, 0);
  EXPECT_EQ(target, 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], Manager.GetLayout(0).LanguageName);

  answer = true;
  // OK copies the model's pair back: source 1, and the target moved to the first layout.
  EXPECT_TRUE(ChooseKeyboardLayouts(source, target));
  EXPECT_EQ(source, 1);
  EXPECT_EQ(target, 0);
}

TEST(DefLangModel, ShownEntryAndStoredValue) {
  struct TCase {
    const char* Name;
    int32_t Value;
    void (*Act)(TDefLangModel&);
    std::string WantShown;
    bool WantListEnabled;
    int32_t WantValue;
    int32_t System = 0x04070407;  // only the low word names the language
  };
  // These are the texts for a language the list does not hold, built from its code.
  const std::string another = FormatMsg(2780, {0x0C0A}), unlisted = FormatMsg(2780, {0x0439});
  // With value 0 the shown entry is the system language, taken from the low word (0x0407, German),
  // and 0 is stored. ChooseKeyboard stores 0 but keeps the shown entry. ChooseLanguage stores
  // whatever is shown. Picking entry 0 stores 1024.
  const TCase cases[] = {
      {"0 shows the system language in the disabled list", 0, [](TDefLangModel&) {}, "German (Germany)", false, 0},
      {"a listed language", 0x0419, [](TDefLangModel&) {}, "Russian (Russia)", true, 0x0419},
      {"an unknown language is listed as another and kept", 0x0C0A, [](TDefLangModel&) {}, another, true, 0x0C0A},
      {"the first button stores 0 with a language shown", 0x0419, [](TDefLangModel& m) { m.ChooseKeyboard(); },
       "Russian (Russia)", false, 0},
      {"the second button takes the shown language", 0, [](TDefLangModel& m) { m.ChooseLanguage(); },
       "German (Germany)", true, 0x0407},
      {"picking another language", 0x0419, [](TDefLangModel& m) { m.SelectLanguage(0); }, "<none>", true, 1024},
      {"a system language the list lacks is listed as another", 0, [](TDefLangModel&) {}, unlisted, false, 0, 0x0439},
      {"and the second button takes it", 0, [](TDefLangModel& m) { m.ChooseLanguage(); }, unlisted, true, 0x0439,
       0x0439},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Entry 0 stands for no language and carries 1024, ahead of the three known languages.
    std::vector<TLanguageItem> items{{LoadMsg(2760), 1024}};
    items.insert(items.end(), kLanguages.begin(), kLanguages.end());
    TDefLangModel model(items, c.Value, c.System);
    c.Act(model);
    // Every case must end with some entry selected, including languages the list had to add.
    ASSERT_GE(model.SelectedIndex(), 0);
    EXPECT_EQ(model.Items()[size_t(model.SelectedIndex())].Name, c.WantShown);
    EXPECT_EQ(model.ListEnabled(), c.WantListEnabled);
    EXPECT_EQ(model.Value(), c.WantValue);
  }
}

TEST(DefLangModel, StandardListStartsWithNone) {
  const std::vector<TLanguageItem> items = TDefLangModel::StandardItems();
  ASSERT_GT(items.size(), 1u);
  EXPECT_EQ(items[0], (TLanguageItem{"<none>", 1024}));
}

TEST(ChooseLangModel, ListSelectionAndAnswer) {
  struct TCase {
    const char* Name;
    uint32_t Given;
    uint8_t Flags;
    int Pick;  // -2: keep the selection as given
    std::vector<std::string> WantList;
    int WantSelected;
    uint32_t WantLanguage;
    bool WantAccepted;
  };
  const std::string e = "English (United States)", g = "German (Germany)", r = "Russian (Russia)";
  const std::string another = FormatMsg(2780, {0x0C0A});
  const TCase cases[] = {
      {"an unknown language is listed last and stays selected", 0x0C0A, 0, -2, {e, g, r, another}, 3, 0x0C0A, false},
      {"the same language with bit 1 counts", 0x0C0A, clfOkAlwaysCounts, -2, {e, g, r, another}, 3, 0x0C0A, true},
      {"bit 0 offers <none> first", 0x0407, clfOfferNone, 0, {"<none>", e, g, r}, 0, 1024, true},
      {"another language counts", 0x0407, 0, 2, {e, g, r}, 2, 0x0419, true},
      {"no language given selects nothing", LanguageNone, 0, -2, {e, g, r}, -1, LanguageNone, false},
      {"nothing selected gives none", 0x0409, 0, -1, {e, g, r}, -1, LanguageNone, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The model starts from the shared three languages, the given language and the flags.
    TChooseLangModel model(kLanguages, c.Given, c.Flags);
    std::vector<std::string> names;
    for (const TLanguageItem& item : model.Items()) names.push_back(item.Name);
    EXPECT_EQ(names, c.WantList);
    if (c.Pick != -2) model.Select(c.Pick);
    EXPECT_EQ(model.SelectedIndex(), c.WantSelected);
    EXPECT_EQ(model.SelectedLanguage(), c.WantLanguage);
    EXPECT_EQ(model.Accepts(), c.WantAccepted);
  }
}

TEST(ChooseLanguage, TheVariableChangesOnlyWhenTheAnswerCounts) {
  TScopedOverride<TLanguageDialogServices> services{LanguageDialogServices(), TLanguageDialogServices{}};
  std::string caption;
  int32_t help = 0;
  int pick = -1;
  bool ok = true;
  LanguageDialogServices().ShowChooseLangDialog = [&](TChooseLangModel& model, const std::string& c, int32_t h) {
    caption = c;
    help = h;
    if (pick >= 0) model.Select(pick);
    return ok;
  };
  uint32_t language = 0x0C0A;
  // OK with the language unchanged returns false and keeps the variable.
  EXPECT_FALSE(ChooseLanguage(language, 0, "Language Coding", 16000));  // OK without a change
  EXPECT_EQ(caption, "Language Coding");
  EXPECT_EQ(help, 16000);
  EXPECT_EQ(language, 0x0C0Au);
  // With the flag, the unchanged answer still counts.
  EXPECT_TRUE(ChooseLanguage(language, clfOkAlwaysCounts, "x", 18000));
  EXPECT_EQ(language, 0x0C0Au);

  pick = 0;
  ok = false;
  // A cancel never changes the variable, whatever was picked.
  EXPECT_FALSE(ChooseLanguage(language, clfOfferNone, "x", 0));  // cancelled
  EXPECT_EQ(language, 0x0C0Au);
  ok = true;
  EXPECT_TRUE(ChooseLanguage(language, clfOfferNone, "x", 0));
  EXPECT_EQ(language, 1024u);
}

}  // namespace
