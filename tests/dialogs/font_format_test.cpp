// The font format dialog's model over a fixed font catalogue: what it shows, what the user's
// changes make of the format, resolving the name on OK and the copied format.
#include "dialogs/font_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/value_not_set.h"
#include "tests/dialogs/dialogs_env.h"

namespace {

using C = TFontControl;
// Short name for the unset value, which stands for a mixed selection.
constexpr int32_t NS = ValueNotSet;

// Two installed families; the font table starts with them and grows by registering.
struct TFakeFonts {
  // Table positions are font numbers: 0 and 1 are installed families, while 2, "Old Face", is in
  // the table but not installed.
  std::vector<std::string> Table{"Liberation Sans", "Liberation Serif", "Old Face"};
  // Table is declared before Installed, so it is already built when Catalog() hands out lambdas
  // that read it through this.
  TScopedOverride<TFontCatalog> Installed{FontCatalog(), Catalog()};

  TFontCatalog Catalog() {
    TFontCatalog c;
    c.FamilyNames = [] { return std::vector<std::string>{"Liberation Sans", "Liberation Serif"}; };
    // A font number outside the table gives an empty name.
    c.FontName = [this](int32_t font) { return font >= 0 && size_t(font) < Table.size() ? Table[size_t(font)] : ""; };
    // Only the two families count as installed, so "Old Face" and any typed name are absent.
    c.IsInstalled = [](const std::string& n) { return n == "Liberation Sans" || n == "Liberation Serif"; };
    // Looks up an existing name and returns its number; an unknown name is appended, which grows
    // Table as the check at the end of the OK test shows.
    c.Register = [this](const std::string& n, int32_t) {
      for (size_t i = 0; i < Table.size(); ++i)
        if (Table[i] == n) return int32_t(i);
      Table.push_back(n);
      return int32_t(Table.size() - 1);
    };
    return c;
  }
};

// Defaults with font 0 and a size of 24 half-points (12 pt), then the given slots override them.
TCharFormatAttrs Format(std::initializer_list<std::pair<int, int32_t>> slots) {
  TCharFormatAttrs f = DefaultCharFormat;
  f[caFont] = 0;
  f[caSize] = 24;
  for (auto [slot, v] : slots) f[slot] = v;
  return f;
}

struct FontFormatModel : ::testing::Test {
  // Pins inches, the comma separator and scripted boxes.
  TFormatDialogsEnv Env;
  TFakeFonts Fonts;
};

TEST_F(FontFormatModel, ShowsTheFormat) {
  TFontFormatModel m(Format({{caFont, 1}, {caSize, 23}, {caBold, 1}, {caItalic, NS}, {caScript, 2}, {caColor, 6},
                             {caSpacing, -30}, {caOffset, 4}, {caKerning, 24}}),
                     false);
  EXPECT_EQ(m.Name(), "Liberation Serif");
  EXPECT_EQ(m.FamilyIndex(), 1);
  // 23 half-points is shown as "11,5", which matches no list entry, so SizeIndex is -1.
  EXPECT_EQ(m.Edit(C::Size).Edit.Text(), "11,5");
  EXPECT_EQ(m.SizeIndex(), -1);
  EXPECT_EQ(m.Check(C::Bold), TCheckState::Checked);
  // An unset italic shows grey; grey is allowed only where the value was unset.
  EXPECT_EQ(m.Check(C::Italic), TCheckState::Grey);
  EXPECT_TRUE(m.GreyAllowed(C::Italic));
  EXPECT_FALSE(m.GreyAllowed(C::Bold));
  EXPECT_EQ(m.Check(C::Superscript), TCheckState::Clear);
  // caScript 2 is subscript.
  EXPECT_EQ(m.Check(C::Subscript), TCheckState::Checked);
  EXPECT_EQ(m.ItemIndex(C::Color), 6);
  EXPECT_EQ(m.ItemIndex(C::SpacingKind), skCompressed);
  // Spacing is in twentieths of a point: -30 is "-1,5 pt", and a negative value selects
  // Compressed.
  EXPECT_EQ(m.Edit(C::SpacingValue).Edit.Text(), "-1,5 pt");
  EXPECT_EQ(m.ItemIndex(C::LocationKind), skExpanded);
  // The offset is in whole points: 4 is "4 pt", and a positive value selects the Expanded item.
  EXPECT_EQ(m.Edit(C::LocationValue).Edit.Text(), "4 pt");
  EXPECT_EQ(m.Check(C::Kerning), TCheckState::Checked);
  // Kerning is stored in half-points: 24 shows as "12".
  EXPECT_EQ(m.Edit(C::KerningValue).Edit.Text(), "12");

  TFontFormatModel mixed(Format({{caFont, NS}, {caSize, NS}, {caSpacing, NS}}), false);
  EXPECT_EQ(mixed.Name(), "");
  EXPECT_EQ(mixed.Edit(C::Size).Edit.Text(), "");
  // An unset spacing selects no kind.
  EXPECT_EQ(mixed.ItemIndex(C::SpacingKind), -1);
  // 20 half-points is 10 pt, index 4 in the size list.
  EXPECT_EQ(TFontFormatModel(Format({{caSize, 20}}), false).SizeIndex(), 4);
}

TEST_F(FontFormatModel, ChangesGiveTheFormat) {
  struct TCase {
    const char* name;
    TCharFormatAttrs format;
    bool allowUndefined;
    void (*act)(TFontFormatModel&);
    std::vector<std::pair<int, int32_t>> expected;
  } cases[] = {
      {"mixed sizes stay mixed when the size is not touched", Format({{caSize, NS}}), false,
       [](TFontFormatModel& m) { m.SetCheck(C::Bold, TCheckState::Checked); }, {{caSize, NS}, {caBold, 1}}},
      {"11,5 points are 23 half-points", Format({}), false, [](TFontFormatModel& m) { m.SetEditText(C::Size, "11,5"); },
       {{caSize, 23}}},
      {"a standard size from the list", Format({}), false, [](TFontFormatModel& m) { m.ChooseSize(7); }, {{caSize, 28}}},
      {"a family from the list keeps nothing but its name", Format({}), false,
       [](TFontFormatModel& m) { m.ChooseFamily(1); }, {{caFont, 1}}},
      {"Expanded from nothing is one point, Compressed then minus one", Format({{caSpacing, 0}}), false,
       [](TFontFormatModel& m) {
         // Expanded from 0 gives 20, one point in twentieths; Compressed then flips the sign to
         // -20.
         m.SelectItem(C::SpacingKind, skExpanded);
         EXPECT_EQ(m.Format()[caSpacing], 20);
         m.SelectItem(C::SpacingKind, skCompressed);
       },
       {{caSpacing, -20}}},
      {"Upper from nothing is three points, Lower keeps the size", Format({{caOffset, 0}}), false,
       [](TFontFormatModel& m) {
         // For the offset, Expanded from 0 gives 3 points, and Compressed negates it.
         m.SelectItem(C::LocationKind, skExpanded);
         EXPECT_EQ(m.Format()[caOffset], 3);
         m.SelectItem(C::LocationKind, skCompressed);
       },
       {{caOffset, -3}}},
      {"spacing typed in points", Format({}), false, [](TFontFormatModel& m) { m.SetEditText(C::SpacingValue, "0,75"); },
       {{caSpacing, 15}}},
      {"subscript clears superscript", Format({{caScript, 1}}), false,
       [](TFontFormatModel& m) {
         // Both boxes write caScript, so ticking one clears the other.
         m.SetCheck(C::Subscript, TCheckState::Checked);
         EXPECT_EQ(m.Check(C::Superscript), TCheckState::Clear);
       },
       {{caScript, 2}}},
      {"clearing superscript", Format({{caScript, 1}}), false,
       [](TFontFormatModel& m) { m.SetCheck(C::Superscript, TCheckState::Clear); }, {{caScript, 0}}},
      {"kerning takes the font size", Format({{caSize, 28}, {caKerning, 0}}), false,
       [](TFontFormatModel& m) { m.SetCheck(C::Kerning, TCheckState::Checked); }, {{caKerning, 28}}},
      {"kerning with the size open takes ten points", Format({{caSize, NS}, {caKerning, 0}}), false,
       [](TFontFormatModel& m) { m.SetCheck(C::Kerning, TCheckState::Checked); }, {{caKerning, 20}}},
      {"grey is refused where the value was set", Format({{caBold, 1}}), false,
       [](TFontFormatModel& m) { m.SetCheck(C::Bold, TCheckState::Grey); }, {{caBold, 0}}},
      {"undefined values with undefined allowed", Format({{caColor, 3}, {caSize, 24}}), true,
       [](TFontFormatModel& m) {
         // With undefined allowed, each of these turns its slot into NS.
         m.SetUndefined(C::Color);
         m.SetEditText(C::Size, "");
         m.SetNameText("");
         m.SetCheck(C::Bold, TCheckState::Grey);
       },
       {{caColor, NS}, {caSize, NS}, {caFont, NS}, {caBold, NS}}},
      {"the name typed is resolved on OK", Format({}), false,
       [](TFontFormatModel& m) { m.SetNameText("Liberation Serif"); }, {{caFont, 1}}},
      {"an absent font the format already has is kept without asking", Format({{caFont, 2}}), false,
       [](TFontFormatModel&) {}, {{caFont, 2}}},
      {"the language is never changed", Format({{caLanguage, 0x0419}}), false, [](TFontFormatModel&) {},
       {{caLanguage, NS}}},
  };
  for (const TCase& c : cases) {
    TFontFormatModel m(c.format, c.allowUndefined);
    c.act(m);
    // Every case must pass OK without a box, including the absent "Old Face" the format already
    // had.
    ASSERT_TRUE(m.Confirm()) << c.name;
    // Only the listed slots are checked; caLanguage comes back NS even when the format held a
    // language.
    for (auto [slot, v] : c.expected) EXPECT_EQ(m.Result()[slot], v) << c.name << " slot " << slot;
  }
  EXPECT_TRUE(Env.Boxes.Boxes.empty());
}

// While the user types, the controls that depend on an edit follow it; an edit whose text is not
// finished keeps it (and OK then stops on it), unless a control that sets that very edit's value is
// used; an edit nobody typed in gives back exactly the value it was opened with.
TEST_F(FontFormatModel, UnfinishedTextsStayWhileTheOtherControlsFollow) {
  struct TCase {
    const char* name;
    TCharFormatAttrs format;
    void (*act)(TFontFormatModel&);
    // Expected edit texts after the action.
    std::vector<std::pair<C, std::string>> texts;
    // Expected size list selection: 7 is 14 pt, 4 is 10 pt, 3 is 9 pt, and 6 is the default 12 pt.
    int sizeIndex;
    // Expected live values from Format() before any OK.
    std::vector<std::pair<int, int32_t>> slots;
    int failing;  // the control OK stops on; -1: OK passes
  } cases[] = {
      {"a typed size moves the list, an unfinished one leaves both", Format({}),
       [](TFontFormatModel& m) {
         // "14" moves the list to 14 pt (28); "14x" is unfinished, so the list and the size keep
         // their last values.
         m.SetEditText(C::Size, "14");
         m.SetEditText(C::Size, "14x");
       },
       {{C::Size, "14x"}}, 7, {{caSize, 28}}, int(C::Size)},
      {"an unfinished spacing survives a size typed and a box ticked", Format({{caSpacing, 40}}),
       [](TFontFormatModel& m) {
         // The unfinished spacing keeps its text and Format() keeps 40, while the size and Bold
         // still update.
         m.SetEditText(C::SpacingValue, "-x");
         m.SetEditText(C::Size, "10");
         m.SetCheck(C::Bold, TCheckState::Checked);
       },
       {{C::SpacingValue, "-x"}, {C::Size, "10"}}, 4, {{caSpacing, 40}, {caSize, 20}, {caBold, 1}},
       int(C::SpacingValue)},
      {"the size list rewrites the size edit", Format({}),
       [](TFontFormatModel& m) {
         m.SetEditText(C::Size, "abc");
         // Choosing a list size overwrites the unfinished size text.
         m.ChooseSize(4);
       },
       {{C::Size, "10"}}, 4, {{caSize, 20}}, -1},
      {"Expanded and the kerning box rewrite their edits", Format({{caSpacing, 0}, {caKerning, 0}}),
       [](TFontFormatModel& m) {
         m.SetEditText(C::SpacingValue, "w");
         m.SetEditText(C::KerningValue, "k");
         // Expanded writes "1 pt" into the spacing edit; ticking kerning copies the font size of
         // 24 half-points, shown as "12".
         m.SelectItem(C::SpacingKind, skExpanded);
         m.SetCheck(C::Kerning, TCheckState::Checked);
       },
       {{C::SpacingValue, "1 pt"}, {C::KerningValue, "12"}}, 6, {{caSpacing, 20}, {caKerning, 24}}, -1},
      {"Set Undefined State empties an edit whatever it held", Format({{caOffset, 4}}),
       [](TFontFormatModel& m) {
         m.SetEditText(C::LocationValue, "up");
         // Emptying the edit makes the offset NS, so Validate passes.
         m.SetUndefined(C::LocationValue);
       },
       {{C::LocationValue, ""}}, 6, {{caOffset, NS}}, -1},
      {"untouched edits give back values beyond their ranges", Format({{caSpacing, 25000}, {caOffset, -1200}}),
       [](TFontFormatModel& m) {
         // 25000 twentieths is 1250 pt and -1200 pt is beyond the ±1000 pt range, but edits nobody
         // typed in still give them back and pass Validate.
         m.SetEditText(C::Size, "9");
         m.SelectItem(C::Color, 2);
         m.ChooseFamily(1);
       },
       {{C::SpacingValue, "1250 pt"}, {C::LocationValue, "-1200 pt"}}, 3,
       {{caSpacing, 25000}, {caOffset, -1200}, {caSize, 18}, {caColor, 2}, {caFont, 1}}, -1},
  };
  for (const TCase& c : cases) {
    // Undefined is allowed in every case here.
    TFontFormatModel m(c.format, true);
    c.act(m);
    for (const auto& [control, text] : c.texts) EXPECT_EQ(m.Edit(control).Edit.Text(), text) << c.name;
    EXPECT_EQ(m.SizeIndex(), c.sizeIndex) << c.name;
    for (auto [slot, v] : c.slots) EXPECT_EQ(m.Format()[slot], v) << c.name << " slot " << slot;
    // Validate reports the failing control and message without showing a box, as the empty Boxes
    // check below confirms.
    const TDlgError error = m.Validate();
    EXPECT_EQ(error.Control, c.failing) << c.name;
    if (c.failing >= 0) {
      EXPECT_EQ(error.MessageId, MsgInvalidValue) << c.name;
    }
  }
  EXPECT_TRUE(Env.Boxes.Boxes.empty());
}

TEST_F(FontFormatModel, OkResolvesTheNameAndChecksTheTypedValues) {
  struct TCase {
    const char* name;
    void (*act)(TFontFormatModel&);
    TMsgAnswer answer;
    bool ok;
    std::vector<int32_t> messages;
    std::vector<std::string> args;
    // The page holding the control that OK stops on.
    int page;
  } cases[] = {
      {"a blank name", [](TFontFormatModel& m) { m.SetNameText(" "); }, TMsgAnswer::None, false, {MsgFontNameBlank},
       {}, 0},
      {"an absent font, cancelled", [](TFontFormatModel& m) { m.SetNameText("Nowhere Sans"); }, TMsgAnswer::Cancel,
       false, {MsgFontAbsent}, {"Nowhere Sans"}, 0},
      {"an absent font, ignored", [](TFontFormatModel& m) { m.SetNameText("Nowhere Sans"); }, TMsgAnswer::Ignore,
       true, {MsgFontAbsent}, {"Nowhere Sans"}, 0},
      {"a size below one point", [](TFontFormatModel& m) { m.SetEditText(C::Size, "0,5"); }, TMsgAnswer::None, false,
       {MsgValueRange}, {"Font Size", "1", "1000"}, 0},
      {"a spacing that is no number", [](TFontFormatModel& m) { m.SetEditText(C::SpacingValue, "wide"); },
       TMsgAnswer::None, false, {MsgInvalidValue}, {"Intercharacter spacing"}, 1},
      {"an offset too high", [](TFontFormatModel& m) { m.SetEditText(C::LocationValue, "1001"); }, TMsgAnswer::None,
       false, {MsgValueRange}, {"Vertical Offset", "-1000 pt", "1000 pt"}, 1},
  };
  for (const TCase& c : cases) {
    Env.Boxes.Boxes.clear();
    // One scripted answer for the box, if one appears.
    Env.Boxes.Answers = {c.answer};
    TFontFormatModel m(Format({}), false);
    // The model starts on the other page, so a failing OK must switch it.
    m.ActivePage = 1 - c.page;
    c.act(m);
    EXPECT_EQ(m.Confirm(), c.ok) << c.name;
    EXPECT_EQ(Env.Boxes.Numbers(), c.messages) << c.name;
    if (!Env.Boxes.Boxes.empty()) {
      EXPECT_EQ(Env.Boxes.Boxes[0].Args, c.args) << c.name;
      if (Env.Boxes.Boxes[0].Message == MsgFontAbsent) {
        EXPECT_EQ(Env.Boxes.Boxes[0].Kind, TMsgKind::Warning) << c.name;
        EXPECT_EQ(Env.Boxes.Boxes[0].Buttons, TMsgButtons::IgnoreCancel) << c.name;
      }
    }
    if (!c.ok) {
      // A refused OK switches to the page of the offending control.
      EXPECT_EQ(m.ActivePage, c.page) << c.name;
    }
  }
  // Answering Ignore for "Nowhere Sans" registers it through the catalog, appending it to Table.
  EXPECT_EQ(Fonts.Table.back(), "Nowhere Sans") << "the font used anyway is registered";
}

TEST_F(FontFormatModel, TheCopiedFormatIsSharedByEveryUse) {
  // Resets the shared copied format to empty for this test.
  TScopedOverride<TCopiedFontFormat> copied(CopiedFontFormat(), TCopiedFontFormat{});
  TFontFormatModel first(Format({{caFont, 1}, {caSize, 40}, {caItalic, 1}}), false);
  // Nothing has been copied yet.
  EXPECT_FALSE(first.PasteEnabled());
  ASSERT_TRUE(first.Copy());
  TFontFormatModel second(Format({}), false);
  ASSERT_TRUE(second.PasteEnabled());
  second.Paste();
  EXPECT_EQ(second.Name(), "Liberation Serif");
  // 40 half-points shows as "20".
  EXPECT_EQ(second.Edit(C::Size).Edit.Text(), "20");
  EXPECT_EQ(second.Format()[caItalic], 1);
  // Paste shows every value again, an unfinished text too.
  second.SetEditText(C::Size, "2x");
  // Paste rewrites every edit, so the unfinished "2x" is replaced and Validate passes.
  second.Paste();
  EXPECT_EQ(second.Edit(C::Size).Edit.Text(), "20");
  EXPECT_TRUE(second.Validate().Ok());
}

TEST_F(FontFormatModel, TheFormatIsWrittenOnlyOnOk) {
  for (bool ok : {false, true}) {
    // The view receives the help number passed to ShowFontFormatDialog.
    TScopedOverride<TFontFormatView> view(FontFormatDialogServices().Show, [ok](TFontFormatModel& m, int32_t help) {
      EXPECT_EQ(help, 14000);
      m.SetCheck(C::Underline, TCheckState::Checked);
      // With ok false the view returns without Confirm, as a cancel.
      return ok && m.Confirm();
    });
    TCharFormatAttrs f = Format({{caUnderline, 0}});
    EXPECT_EQ(ShowFontFormatDialog(f, true, 14000), ok);
    // The caller's format changes only when the view reports OK.
    EXPECT_EQ(f[caUnderline], ok ? 1 : 0);
  }
}

}  // namespace
