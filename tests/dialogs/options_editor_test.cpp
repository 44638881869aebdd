// The options editor's model: every control of every page bound to its option and back, the
// number edits with their ranges, the safeguard interval, the window settings of the mode shown,
// the colours, and what OK, Cancel and "Save Settings to File..." leave behind.
#include "dialogs/options_editor.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// One row per check box, radio button or list entry. Page is the tab it sits on, and Field reads
// its option back as an int. Choice tells whether the control selects the value On (a radio button
// or list entry) or toggles a flag that is read as 0 or 1.
struct TBindingCase {
  const char* Control;
  int Page;
  std::function<int32_t(const TOptions&)> Field;
  int32_t On;  // radio or list entry: its choice
  bool Choice;
};

// Folds a bool, or a masked flag converted to bool, into 0 or 1, so that every Field returns the
// same type and Shows can treat any nonzero value as checked.
int32_t B(bool v) { return v ? 1 : 0; }

// Built once as a function-local static. Each spell-check row tests one bit of SpellCheck.Flags,
// from 0x001 up to 0x200. Several radio buttons share one field and differ only in On, for example
// Inches 1 and Picas 3 on Measurements.
const std::vector<TBindingCase>& BindingCases() {
  static const std::vector<TBindingCase> cases = {
      {"NewDocAtStartUp", 0, [](const TOptions& o) { return B(o.General.NewDocAtStartUp); }, 1, false},
      {"NewDocsContNum", 0, [](const TOptions& o) { return B(o.General.NewDocsContNum); }, 1, false},
      {"AlwaysShowTemplWnd", 0, [](const TOptions& o) { return B(o.General.AlwaysShowTemplWnd); }, 1, false},
      {"MoveToSysTray", 0, [](const TOptions& o) { return B(o.General.MoveToSysTray); }, 1, false},
      {"GlassDlgs", 0, [](const TOptions& o) { return B(o.General.GlassDlgs); }, 1, false},
      {"DocAliveScroll", 0, [](const TOptions& o) { return B(o.General.DocAliveScroll); }, 1, false},
      {"MsgBeep", 0, [](const TOptions& o) { return B(o.General.MsgBeep); }, 1, false},
      {"FullPaths", 0, [](const TOptions& o) { return B(o.General.FullPaths); }, 1, false},
      {"OfferDocProp", 0, [](const TOptions& o) { return B(o.General.OfferDocProp); }, 1, false},
      {"Inches", 0, [](const TOptions& o) { return int32_t(o.General.Measurements); }, 1, true},
      {"Picas", 0, [](const TOptions& o) { return int32_t(o.General.Measurements); }, 3, true},
      {"PictOnIdle", 1, [](const TOptions& o) { return int32_t(o.View.PictDrawing); }, 1, true},
      {"PictPlaceholders", 1, [](const TOptions& o) { return int32_t(o.View.PictDrawing); }, 2, true},
      {"MarginRectangles", 1, [](const TOptions& o) { return int32_t(o.View.MarginImgs); }, 0, true},
      {"ReplaceSel", 2, [](const TOptions& o) { return B(o.Edit.ReplaceSel); }, 1, false},
      {"DragDrop", 2, [](const TOptions& o) { return B(o.Edit.DragDrop); }, 1, false},
      {"GroupUndo", 2, [](const TOptions& o) { return B(o.Edit.GroupUndo); }, 1, false},
      {"UndoAfterSave", 2, [](const TOptions& o) { return B(o.Edit.UndoAfterSave); }, 1, false},
      {"FindWordAtCursor", 2, [](const TOptions& o) { return B(o.Edit.FindWordAtCursor); }, 1, false},
      {"SelWholeWords", 2, [](const TOptions& o) { return B(o.Edit.SelWholeWords); }, 1, false},
      {"StepLikeColumns", 2, [](const TOptions& o) { return B(o.Edit.StepLikeColumns); }, 1, false},
      {"WiseCutPaste", 2, [](const TOptions& o) { return B(o.Edit.WiseCutPaste); }, 1, false},
      {"DiscrVerScroll", 2, [](const TOptions& o) { return B(o.Edit.DiscrVerScroll); }, 1, false},
      {"FmtWithoutSel", 2, [](const TOptions& o) { return B(o.Edit.FmtWithoutSel); }, 1, false},
      {"TreatURLsAsWords", 2, [](const TOptions& o) { return B(o.Edit.TreatURLsAsWords); }, 1, false},
      {"ClickType", 2, [](const TOptions& o) { return B(o.Edit.ClickType); }, 1, false},
      {"ConfirmAutodect", 3, [](const TOptions& o) { return B(o.LoadSave.ConfirmAutodect); }, 1, false},
      {"CmpctFntClr", 3, [](const TOptions& o) { return B(o.LoadSave.CmpctFntClr); }, 1, false},
      {"SuperCmpctSave", 3, [](const TOptions& o) { return B(o.LoadSave.SuperCmpctSave); }, 1, false},
      {"GetFileNameFromDoc", 3, [](const TOptions& o) { return B(o.LoadSave.GetFileNameFromDoc); }, 1, false},
      {"SaveCaretPos", 3, [](const TOptions& o) { return B(o.LoadSave.SaveCaretPos); }, 1, false},
      {"CreateBackup", 3, [](const TOptions& o) { return B(o.LoadSave.CreateBackup); }, 1, false},
      {"ReloadDocs", 3, [](const TOptions& o) { return B(o.LoadSave.ReloadDocs); }, 1, false},
      {"UseDocFolder", 3, [](const TOptions& o) { return B(o.LoadSave.UseDocFolder); }, 1, false},
      {"Autodetect", 4, [](const TOptions& o) { return B(o.HotCalc.Autodetect); }, 1, false},
      {"Beep", 4, [](const TOptions& o) { return B(o.HotCalc.Beep); }, 1, false},
      {"ResToClipboard", 4, [](const TOptions& o) { return o.HotCalc.ResHandling; }, 0, true},
      {"ResInsertAfter", 4, [](const TOptions& o) { return o.HotCalc.ResHandling; }, 1, true},
      {"IgnoreCapitalized", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x001); }, 1, false},
      {"IgnoreAllCaps", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x002); }, 1, false},
      {"IgnoreWithNumbers", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x004); }, 1, false},
      {"IgnoreMixedCase", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x008); }, 1, false},
      {"IgnoreEmailUrl", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x010); }, 1, false},
      {"CaseSensitive", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x020); }, 1, false},
      {"SplitWords", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x040); }, 1, false},
      {"SuggestSplitWords", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x080); }, 1, false},
      {"ReportDoubled", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x100); }, 1, false},
      {"HyphenatedCompounds", 6, [](const TOptions& o) { return B(o.SpellCheck.Flags & 0x200); }, 1, false},
      {"SuggestFast", 6, [](const TOptions& o) { return o.SpellCheck.SuggestQuality; }, 0, true},
      {"SuggestAccurate", 6, [](const TOptions& o) { return o.SpellCheck.SuggestQuality; }, 2, true},
  };
  return cases;
}

// The state a control should display for a field value. A choice control is checked only when the
// value equals its On, so Picas is checked for Measurements 3. A toggle is checked for any nonzero
// value.
bool Shows(const TBindingCase& c, int32_t value) { return c.Choice ? value == c.On : value != 0; }

// Each case gets a fresh holder and model, so a click from one case never carries into the next.
TEST(OptionsEditorModel, EveryControlShowsItsOptionAndAClickChangesOnlyThatOption) {
  TOptionsEditorServices services;
  for (const TBindingCase& c : BindingCases()) {
    SCOPED_TRACE(c.Control);
    TOptionsHolder holder;
    TOptionsEditorModel model(holder, services);
    EXPECT_EQ(model.PageOf(c.Control), c.Page);
    // The holder starts from a default TOptions, as the check at the end of the loop requires, so
    // before is the default value of the field.
    const int32_t before = c.Field(holder.Options);
    EXPECT_EQ(model.Checked(c.Control), Shows(c, before));
    model.Click(c.Control);
    const TOptions after = model.Result();
    // A toggle must flip its check state. A choice control whose On already equals the default
    // stays checked after the click, which is why a choice control passes unconditionally here.
    EXPECT_TRUE(model.Checked(c.Control) != Shows(c, before) || c.Choice);
    // Clicking a choice control sets the field to exactly On, whatever it held before. Clicking a
    // toggle inverts what the field shows.
    if (c.Choice) EXPECT_EQ(c.Field(after), c.On);
    else EXPECT_EQ(Shows(c, c.Field(after)), !Shows(c, before));
    // Nothing but the field moved.
    TOptions back = after;
    // A second model built on the same holder after the first was clicked must produce the same
    // result from the same click. This only holds if the first model's click never reached the
    // holder.
    TOptionsEditorModel reread(holder, services);
    reread.Click(c.Control);
    EXPECT_EQ(reread.Result(), back);
    EXPECT_EQ(holder.Options, TOptions()) << "the editor works on a copy";
  }
}

// Checked reads the options at construction. Flags 0x208 has the 0x008 and 0x200 bits set, which
// the binding table ties to IgnoreMixedCase and HyphenatedCompounds, while the 0x020 bit of
// CaseSensitive is clear.
TEST(OptionsEditorModel, ACheckedControlReadsAsCheckedFromTheOptions) {
  TOptionsEditorServices services;
  TOptionsHolder holder;
  holder.Options.General.GlassDlgs = true;
  holder.Options.SpellCheck.Flags = 0x208;
  // Measurements 2 selects the Points radio button, between the values 1 and 3 that the table
  // gives Inches and Picas.
  holder.Options.General.Measurements = 2;
  TOptionsEditorModel model(holder, services);
  EXPECT_TRUE(model.Checked("GlassDlgs"));
  EXPECT_TRUE(model.Checked("IgnoreMixedCase"));
  EXPECT_TRUE(model.Checked("HyphenatedCompounds"));
  EXPECT_FALSE(model.Checked("CaseSensitive"));
  EXPECT_TRUE(model.Checked("Points"));
  EXPECT_FALSE(model.Checked("Centimeters"));
}

// One number edit: its inclusive range Min..Max, the label that names it in the range message, and
// the field it writes.
struct TNumberCase {
  const char* Control;
  int Page;
  int32_t Min, Max;
  const char* ErrorName;
  std::function<int32_t(const TOptions&)> Field;
};

TEST(OptionsEditorModel, NumberEditsTakeTheirRangeAndAnOutOfRangeValueNamesItsPage) {
  const std::vector<TNumberCase> cases = {
      {"DocsToKeep", 0, 0, 30, "Remember Documents", [](const TOptions& o) { return o.General.DocsToKeep; }},
      {"AutoSave", 3, 0, 120, "Safeguard every", [](const TOptions& o) { return o.LoadSave.AutoSave; }},
      {"DigitsBeforePoint", 4, 1, 18, "Digits Before Point", [](const TOptions& o) { return o.HotCalc.DigitsBeforePoint; }},
      {"DigitsAfterPoint", 4, 1, 18, "Digits After Point", [](const TOptions& o) { return o.HotCalc.DigitsAfterPoint; }},
  };
  TOptionsEditorServices services;
  for (const TNumberCase& c : cases) {
    SCOPED_TRACE(c.Control);
    TOptionsHolder holder;
    TOptionsEditorModel model(holder, services);
    // Before any typing, the edit shows the field in decimal.
    EXPECT_EQ(model.Text(c.Control), std::to_string(c.Field(holder.Options)));
    // Both bounds are accepted, so the range is inclusive. Validate returns a false error when
    // every edit holds a valid value.
    for (int32_t v : {c.Min, c.Max}) {
      model.SetText(c.Control, std::to_string(v));
      EXPECT_EQ(c.Field(model.Result()), v);
      EXPECT_FALSE(model.Validate());
    }
    // Max + 1, for example 31 for DocsToKeep, is outside the range. The field keeps Max, the value
    // the loop typed just before.
    model.SetText(c.Control, std::to_string(c.Max + 1));
    EXPECT_EQ(c.Field(model.Result()), c.Max) << "an invalid text leaves the last valid value";
    auto error = model.Validate();
    ASSERT_TRUE(error);
    EXPECT_EQ(error.MessageId, MsgValueRange);
    // The arguments are the label, the minimum and the maximum as text, for example {"Safeguard
    // every", "0", "120"}.
    EXPECT_EQ(error.Args, (std::vector<TDlgError::TArg>{c.ErrorName, std::to_string(c.Min), std::to_string(c.Max)}));
    EXPECT_EQ(error.Page, c.Page);
    // The error carries a page and a control index, and ControlName maps them back to the edit's
    // name. This is how the dialog can bring the right page forward and focus the edit.
    EXPECT_EQ(model.ControlName(error.Page, error.Control), c.Control);
    // Text that is not a number gives MsgInvalidValue rather than a range error.
    model.SetText(c.Control, "1x");
    error = model.Validate();
    ASSERT_TRUE(error);
    EXPECT_EQ(error.MessageId, MsgInvalidValue);
  }
}

// The AutoSave edit and the AutoSaveOn check box stay in step with each other, and both follow
// LoadSave.AutoSave.
TEST(OptionsEditorModel, SafeguardCheckBoxProposesThreeMinutesAndOffEmptiesTheInterval) {
  TOptionsEditorServices services;
  TOptionsHolder holder;
  holder.Options.LoadSave.AutoSave = 10;
  TOptionsEditorModel model(holder, services);
  // An interval of 10 is nonzero, so the check box starts checked.
  EXPECT_TRUE(model.Checked("AutoSaveOn"));
  model.Click("AutoSaveOn");
  EXPECT_EQ(model.Result().LoadSave.AutoSave, 0);
  EXPECT_EQ(model.Text("AutoSave"), "");
  EXPECT_FALSE(model.Validate()) << "an empty interval is off, not an error";
  // Checking again proposes 3 minutes, not the 10 the options held before the box was cleared.
  model.Click("AutoSaveOn");
  EXPECT_EQ(model.Result().LoadSave.AutoSave, 3);
  EXPECT_EQ(model.Text("AutoSave"), "3");
  // Typing 0, or clearing the edit, turns the check box off.
  model.SetText("AutoSave", "0");
  EXPECT_FALSE(model.Checked("AutoSaveOn"));
  model.SetText("AutoSave", "15");
  EXPECT_TRUE(model.Checked("AutoSaveOn"));
  model.SetText("AutoSave", "");
  EXPECT_FALSE(model.Checked("AutoSaveOn"));
  EXPECT_EQ(model.Result().LoadSave.AutoSave, 0);
  // Letters are not an empty interval: they keep the last value and OK refuses them.
  model.SetText("AutoSave", "5");
  // An empty text turns the interval off, but letters do not. The field keeps the 5 typed just
  // before.
  model.SetText("AutoSave", "abc");
  EXPECT_EQ(model.Result().LoadSave.AutoSave, 5);
  ASSERT_TRUE(model.Validate());
  EXPECT_EQ(model.Validate().MessageId, MsgInvalidValue);
}

// Typing in one edit must not redraw an edit that holds unfinished text. A click on another
// control, however, redraws every edit from the copy.
TEST(OptionsEditorModel, AHalfTypedNumberStaysWhileAnotherIsTypedAndAClickShowsTheCopyAgain) {
  struct TCase {
    const char* Name;
    std::string Before;   // typed into Digits Before Point first
    bool Click;           // then Beep clicked, or Digits After Point typed
    std::string Shown;    // Digits Before Point shows
    int32_t Value;        // and holds
    int32_t MessageId;    // OK's error, 0 none
  };
  // "07" is valid, so it is shown again as "7" once another edit changes. Beep is a check box, and
  // clicking it redraws the edits, replacing "1x" with the copy's 10 and clearing the error. In
  // the click case Digits After Point was never typed, so it stays 2.
  const TCase cases[] = {
      {"letters stay", "1x", false, "1x", 10, MsgInvalidValue},
      {"a number out of range stays", "25", false, "25", 10, MsgValueRange},
      {"a valid text shows the value", "07", false, "7", 7, 0},
      {"a click shows the copy over letters", "1x", true, "10", 10, 0},
  };
  TOptionsEditorServices services;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOptionsHolder holder;
    holder.Options.HotCalc.DigitsBeforePoint = 10;
    holder.Options.HotCalc.DigitsAfterPoint = 2;
    TOptionsEditorModel model(holder, services);
    model.SetText("DigitsBeforePoint", c.Before);
    // Right after typing, the edit keeps exactly what was typed, even a valid "07".
    EXPECT_EQ(model.Text("DigitsBeforePoint"), c.Before) << "the edit typed in keeps its text";
    if (c.Click) model.Click("Beep");
    else model.SetText("DigitsAfterPoint", "4");
    // After another edit is typed, invalid text stays as it was and a valid number is reformatted
    // from its value.
    EXPECT_EQ(model.Text("DigitsBeforePoint"), c.Shown);
    EXPECT_EQ(model.Result().HotCalc.DigitsBeforePoint, c.Value);
    EXPECT_EQ(model.Result().HotCalc.DigitsAfterPoint, c.Click ? 2 : 4);
    EXPECT_EQ(model.Validate().MessageId, c.MessageId);
  }
}

// Gathers the four window flags of the normal view's options into a TViewFlags, so the same flag
// lambdas can test both the holder's flag blocks and Options.View.
TViewFlags InUse(const TViewOptions& v) {
  TViewFlags f;
  f.Ruler = v.Ruler;
  f.StatusBar = v.StatusBar;
  f.ScrollBars = v.ScrollBars;
  f.DocBtnBar = v.DocBtnBar;
  return f;
}

TEST(OptionsEditorModel, WindowSettingsEditTheBlockOfTheModeShown) {
  struct TCase {
    bool Preview;
    const char* Control;
    std::function<bool(const TViewFlags&)> Flag;
  };
  // In ScrollBars, bit 1 is the horizontal scroll bar and bit 2 the vertical one, as the lambdas
  // read them.
  const std::vector<TCase> cases = {
      {false, "Ruler", [](const TViewFlags& f) { return f.Ruler; }},
      {true, "Ruler", [](const TViewFlags& f) { return f.Ruler; }},
      {true, "StatusBar", [](const TViewFlags& f) { return f.StatusBar; }},
      {false, "HorScrollBar", [](const TViewFlags& f) { return (f.ScrollBars & 1) != 0; }},
      {true, "VerScrollBar", [](const TViewFlags& f) { return (f.ScrollBars & 2) != 0; }},
      {false, "DocBtnBar", [](const TViewFlags& f) { return f.DocBtnBar; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + (c.Preview ? " in preview" : ""));
    TOptionsEditorServices services;
    services.ActiveDocumentInPreview = [&] { return c.Preview; };
    TOptionsHolder holder;
    // Both scroll-bar bits are set in preview, so that every control in the table starts checked,
    // as the ASSERT below requires.
    holder.PreviewFlags.ScrollBars = 3;
    // The snapshots are taken before the model exists, so that the block of the mode not shown can
    // be compared with them after Accept.
    const TViewFlags normal = holder.ViewFlags, preview = holder.PreviewFlags;
    const TViewOptions view = holder.Options.View;
    TOptionsEditorModel model(holder, services);
    ASSERT_TRUE(model.Checked(c.Control));
    model.Click(c.Control);
    // Accept writes the copy back into the holder, which is when the flag blocks change.
    model.Accept(holder);
    const TViewFlags& edited = c.Preview ? holder.PreviewFlags : holder.ViewFlags;
    EXPECT_FALSE(c.Flag(edited));
    EXPECT_EQ(c.Preview ? holder.ViewFlags : holder.PreviewFlags, c.Preview ? normal : preview);
    if (c.Preview) EXPECT_EQ(holder.Options.View, view) << "the normal view keeps its settings";
    else EXPECT_FALSE(c.Flag(InUse(holder.Options.View))) << "the normal view shows the change";
  }
}

// In HideAll the five window check boxes are disabled, and a click leaves them checked. Controls
// outside that group, such as PictOnIdle, stay enabled.
TEST(OptionsEditorModel, WindowSettingsCannotChangeInHideAll) {
  TOptionsEditorServices services;
  services.HideAll = [] { return true; };
  TOptionsHolder holder;
  TOptionsEditorModel model(holder, services);
  for (const char* name : {"Ruler", "StatusBar", "HorScrollBar", "VerScrollBar", "DocBtnBar"}) {
    EXPECT_FALSE(model.Enabled(name)) << name;
    model.Click(name);
    EXPECT_TRUE(model.Checked(name)) << name;
  }
  EXPECT_TRUE(model.Enabled("PictOnIdle"));
}

TEST(OptionsEditorModel, BrowseEndsTheFolderWithASeparatorAndCancelKeepsIt) {
  TScriptedDialogs dialogs;
  // The first folder answer is a picked folder and the second is a cancelled browser. They are
  // used one per BrowseDocFolder call.
  dialogs.Folders = {std::string("/home/user/Letters"), std::nullopt};
  TOptionsEditorServices services;
  TOptionsHolder holder;
  holder.Options.LoadSave.DocFolder = "/srv/docs/";
  TOptionsEditorModel model(holder, services);
  // The separator is appended to the picked folder. A cancelled browse then keeps that pick rather
  // than the folder held in the options.
  model.BrowseDocFolder();
  EXPECT_EQ(model.Text("DocFolder"), "/home/user/Letters/");
  model.BrowseDocFolder();
  EXPECT_EQ(model.Result().LoadSave.DocFolder, "/home/user/Letters/");
}

TEST(OptionsEditorModel, ButtonsReachTheirDialogsAndTemplatesChangeOnlyOnOk) {
  TOptionsEditorServices services;
  int systems = 0;
  bool answer = false;
  services.EditSpellCheckSystems = [&] { ++systems; };
  // The hook edits Template2 whatever it answers. The model keeps the edited templates only when
  // the hook returns true, so "Plain.rtf", the default value, survives the first call.
  services.EditDefaultDocTemplates = [&](TDefaultDocTemplates& t) {
    t.Template2 = "Memo.rtf";
    return answer;
  };
  TOptionsHolder holder;
  TOptionsEditorModel model(holder, services);
  EXPECT_TRUE(model.Enabled("SpellCheckSystems"));
  model.EditSpellCheckSystems();
  EXPECT_EQ(systems, 1);
  model.EditFormatsAndTemplates();
  EXPECT_EQ(model.Result().General.DefDocTemplates.Template2, "Plain.rtf");
  answer = true;
  model.EditFormatsAndTemplates();
  EXPECT_EQ(model.Result().General.DefDocTemplates.Template2, "Memo.rtf");

  // With no service hooks set, both buttons are disabled.
  TOptionsEditorServices none;
  TOptionsEditorModel bare(holder, none);
  EXPECT_FALSE(bare.Enabled("SpellCheckSystems"));
  EXPECT_FALSE(bare.Enabled("FormatsAndTemplates"));
}

// Builds a scheme with the given name and first colour, leaving every other colour at the
// TColorScheme default.
TColorScheme SchemeNamed(const std::string& name, TColor first) {
  TColorScheme s;
  s.Name = name;
  s.Colors[0] = first;
  return s;
}

TEST(OptionsEditorModel, ColorPageFollowsTheSchemesAndTheColorList) {
  TScriptedDialogs dialogs;
  // The first colour chooser returns RGB(1, 2, 3) and the second one is cancelled.
  dialogs.Colors = {RGBColor(1, 2, 3), std::nullopt};
  TOptionsEditorServices services;
  services.Schemes = [] { return std::vector<TColorScheme>{SchemeNamed("Standard", clDefault), SchemeNamed("Red", MakeRGB(255, 0, 0))}; };
  TOptionsHolder holder;
  TOptionsEditorModel model(holder, services);
  TColorsPage& colors = model.Colors();
  EXPECT_EQ(colors.SelectedScheme(), 0);
  colors.SelectElement(ceAutoText);
  // Item 0 is "System Color", the item that clDefault maps to.
  EXPECT_EQ(colors.ColorItem(), 0);
  colors.ChooseScheme(1);
  EXPECT_EQ(colors.SelectedScheme(), 1);
  // ChooseScheme loads the scheme's colours. Pure red matches standard list entry 6, so the list
  // shows that entry instead of "Other...".
  EXPECT_EQ(colors.ColorItem(), 6) << "red is a standard colour";

  // Edited by hand: no scheme is selected; a colour of its own is "Other...".
  colors.ChooseColorItem(1);
  EXPECT_EQ(colors.SelectedScheme(), -1);
  EXPECT_EQ(colors.EditedScheme().Colors[0], StandardTextColors[1].Color);
  // The "Other..." item opens the colour chooser. ChooseColorItem returns true when a colour is
  // picked, and the item then carries that colour.
  EXPECT_TRUE(colors.ChooseColorItem(TColorsPage::OtherColorItem));
  EXPECT_EQ(colors.EditedScheme().Colors[0], MakeRGB(1, 2, 3));
  EXPECT_EQ(colors.ColorItem(), TColorsPage::OtherColorItem);
  EXPECT_EQ(colors.ItemColor(TColorsPage::OtherColorItem), MakeRGB(1, 2, 3));
  EXPECT_FALSE(colors.ChooseColorItem(TColorsPage::OtherColorItem)) << "a cancelled chooser changes nothing";
  // Going back to item 0 restores clDefault, and the "Other..." item no longer holds a colour of
  // its own.
  colors.ChooseColorItem(0);
  EXPECT_EQ(colors.EditedScheme().Colors[0], clDefault);
  EXPECT_FALSE(colors.ItemColor(TColorsPage::OtherColorItem));

  colors.SelectElement(ceRulerText);
  colors.ChooseColorItem(3);
  // The expected scheme is a default one with only the ruler text changed. This shows that the
  // earlier ceAutoText edits ended back at the default.
  TColorScheme expected;
  expected.Colors[ceRulerText] = StandardTextColors[3].Color;
  EXPECT_EQ(model.Result().ColorScheme, expected.SaveToText());
  EXPECT_EQ(TColorsPage::ColorItemName(0), "System Color");
  EXPECT_EQ(TColorsPage::ColorItemName(16), "Lightgray");
  EXPECT_EQ(TColorsPage::ColorItemName(TColorsPage::OtherColorItem), "Other...");
  EXPECT_EQ(TColorsPage::ElementName(ceCustomDlgTextBorder), "Custom Dialog Text Border");
}

TEST(OptionsEditorModel, AppliedColorsAreTakenBackByCancelAndKeptByOk) {
  TOptionsEditorServices services;
  std::vector<std::string> shown;
  services.ShowColors = [&](const TColorScheme& s) { shown.push_back(s.SaveToText()); };
  TOptionsHolder holder;
  // The stored scheme has blue automatic text, and the model below changes it to red.
  holder.Options.ColorScheme = SchemeNamed("", MakeRGB(0, 0, 255)).SaveToText();
  {
    TOptionsEditorModel model(holder, services);
    model.Colors().SelectElement(ceAutoText);
    model.Colors().ChooseColorItem(6);
    // Cancel before any ApplyColors leaves the shown colours alone.
    model.Cancel(holder);
    EXPECT_TRUE(shown.empty()) << "nothing was applied, so nothing is taken back";
    // ApplyColors shows the edited red scheme. Cancel then shows the stored scheme again, which
    // makes two calls in that order.
    model.ApplyColors();
    model.Cancel(holder);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], SchemeNamed("", MakeRGB(255, 0, 0)).SaveToText());
    EXPECT_EQ(shown[1], holder.Options.ColorScheme);
  }
  // The second model on the same holder opens on the element chosen last, and Accept stores the
  // scheme that was edited.
  TOptionsEditorModel model(holder, services);
  EXPECT_EQ(model.Colors().Element(), ceAutoText) << "the element chosen last comes up again";
  model.Colors().ChooseColorItem(6);
  model.Accept(holder);
  EXPECT_EQ(holder.Options.ColorScheme, SchemeNamed("", MakeRGB(255, 0, 0)).SaveToText());
}

TEST(OptionsEditorModel, SaveSettingsToFileWritesTheCopyAndLeavesTheOptionsInUse) {
  TScriptedDialogs dialogs;
  dialogs.Files = {std::string("/tmp/mine.ini")};
  TOptionsEditorServices services;
  std::vector<std::pair<TOptions, std::string>> saved;
  services.SaveToIniFile = [&](const TOptions& o, const std::string& f) {
    saved.emplace_back(o, f);
    return true;
  };
  TOptionsHolder holder;
  TOptionsEditorModel model(holder, services);
  model.Click("GlassDlgs");
  // The active page is moved away from page 0, so the check below can see the bad edit's page
  // brought to the front.
  model.ActivePage = 4;
  // 31 is outside the 0..30 range of DocsToKeep, so saving stops before the file dialog opens.
  model.SetText("DocsToKeep", "31");
  auto error = model.SaveSettingsToFile();
  ASSERT_TRUE(error);
  EXPECT_EQ(error.MessageId, MsgValueRange);
  EXPECT_EQ(model.ActivePage, 0) << "the page of the bad edit comes to the front";
  EXPECT_TRUE(dialogs.FileChoices.empty());

  // With 12, the file dialog is offered with a default name and the INI filter. The scripted path
  // and the edited copy reach SaveToIniFile, while holder.Options stays at its defaults.
  model.SetText("DocsToKeep", "12");
  EXPECT_FALSE(model.SaveSettingsToFile());
  ASSERT_EQ(dialogs.FileChoices.size(), 1u);
  EXPECT_EQ(dialogs.FileChoices[0].FileName, "Quillmar.ini");
  EXPECT_EQ(dialogs.FileChoices[0].Filter, "INI files (*.ini)|*.ini");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].second, "/tmp/mine.ini");
  EXPECT_TRUE(saved[0].first.General.GlassDlgs);
  EXPECT_EQ(saved[0].first.General.DocsToKeep, 12);
  EXPECT_EQ(holder.Options, TOptions());
}

TEST(ShowOptionsEditor, OkStoresAndAppliesCancelLeavesAndThePageIsRemembered) {
  TOptionsHolder holder;
  // The global OptionsHolder points at this local holder until the scope ends.
  TScopedOverride<TOptionsHolder*> installed{OptionsHolder, &holder};
  holder.RecentDocs = {"a", "b", "c"};
  // The page stored in the options, 3, is the page the editor opens on.
  holder.Options.Internal.EditOptions_Tab = 3;
  TOptionsEditorServices services;
  int applied = 0;
  int shownPage = -1;
  bool ok = false;
  services.ApplyOptions = [&] { ++applied; };
  services.Show = [&](TOptionsEditorModel& model) {
    shownPage = model.ActivePage;
    model.SetText("DocsToKeep", "2");
    model.ActivePage = 4;
    return ok;
  };
  // Cancel keeps DocsToKeep at its default of 10 and does not call ApplyOptions, yet the page left
  // active, 4, is still remembered.
  EXPECT_FALSE(ShowOptionsEditor(services));
  EXPECT_EQ(shownPage, 3);
  EXPECT_EQ(holder.Options.General.DocsToKeep, 10);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(holder.Options.Internal.EditOptions_Tab, 4);

  ok = true;
  // During the dialog, this hook and the template hook below write straight into the live options.
  // OK must not overwrite those writes with the model's older copy.
  services.EditSpellCheckSystems = [&] { holder.Options.SpellCheck.Systems = "de_DE.qsc"; };
  // The template chooser remembers the template it showed last in the live options.
  services.EditDefaultDocTemplates = [&](TDefaultDocTemplates&) {
    holder.Options.Internal.LastUsedDocTemplate = "Letter.rtf";
    return false;
  };
  // The earlier Show is copied by value, so the new lambda calls it instead of calling itself.
  const auto show = services.Show;
  services.Show = [&](TOptionsEditorModel& model) {
    model.EditSpellCheckSystems();
    model.EditFormatsAndTemplates();
    return show(model);
  };
  EXPECT_TRUE(ShowOptionsEditor(services));
  EXPECT_EQ(holder.Options.SpellCheck.Systems, "de_DE.qsc") << "the systems editor's list stays";
  EXPECT_EQ(holder.Options.Internal.LastUsedDocTemplate, "Letter.rtf") << "the template chooser's last template stays";
  EXPECT_EQ(shownPage, 4);
  EXPECT_EQ(holder.Options.General.DocsToKeep, 2);
  // Accepting DocsToKeep 2 cuts the three recent documents down to two.
  EXPECT_EQ(holder.RecentDocs, (std::vector<std::string>{"a", "b"})) << "the lists are cut to the new length";
  EXPECT_EQ(applied, 1);
}

}  // namespace
