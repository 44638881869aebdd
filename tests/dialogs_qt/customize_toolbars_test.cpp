/*
 * Tests the toolbar customization model and its Qt form against FakeToolbars, a host that records
 * every apply, command-set switch and saved file. Each test builds a TCustomizeToolbarsModel over
 * the fixture's host. Editing changes only the model's working copy. The host's Apply is reached
 * through Apply, Ok, Cancel after an apply, reset, load and image-set changes. TScriptedDialogs
 * supplies canned message-box answers and file choices and records each box shown, so its numbers
 * and arguments can be checked. The last two tests drive the real form offscreen, through its
 * widgets and buttons.
 */
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include "dialogs/customize_toolbars.h"
#include "dialogs/qt/customize_toolbars_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Short name for the separator marker, so that expected lists read like the panel itself.
constexpr int32_t Sep = CustomizeSeparator;

// The live toolbars as a record: what was applied, the command set, and the files there are.
class FakeToolbars : public ICustomizeToolbarsHost {
 public:
  // Lists is indexed by panel, then by command set, as the tests show. Panel 0 holds {100, 120,
  // Sep, 140} in set 0 and {160} in set 1. Panel 3, the preview panel, holds {290}. Two image sets
  // are installed.
  FakeToolbars() {
    Live.Lists[0][0] = {100, 120, Sep, 140};
    Live.Lists[0][1] = {160};
    Live.Lists[3][0] = {290};
    Live.ImageSets = {"/sets/a.qti", "/sets/b.qti"};
  }
  TToolbarChoice Current() override { return Live; }
  // Counts each apply and takes the choice as live. With DropOnReload set, any unreadable set
  // vanishes, so a test can check that the model reads the list back from the host.
  void Apply(const TToolbarChoice& c) override {
    ++Applies;
    Live = c;
    // The reload drops the sets it cannot read.
    std::erase_if(Live.ImageSets, [this](const std::string& s) { return Unreadable.count(s) && DropOnReload; });
  }
  // Keeps the image sets it is given and resets only panel 0, set 0, to {100}. The reset test
  // relies on the sets surviving.
  TToolbarChoice Defaults(const TToolbarChoice& from) override {
    TToolbarChoice d;
    d.ImageSets = from.ImageSets;
    d.Lists[0][0] = {100};
    return d;
  }
  // A path that is not in Files counts as unreadable. It still scribbles {999} into the target, so
  // the load test proves the model discards a half-filled choice.
  bool LoadFromFile(const std::string& f, TToolbarChoice& into) override {
    auto it = Files.find(f);
    if (it == Files.end()) {
      into.Lists[0][0] = {999};  // what a half-read file leaves
      return false;
    }
    into = it->second;
    return true;
  }
  bool SaveToFile(const std::string& f, const TToolbarChoice& c) override {
    Files[f] = c;
    return true;
  }
  int CommandSet() override { return Set; }
  // Toggles between sets 0 and 1; Switches counts the real switches so repeated page selections
  // can be checked.
  void SwitchCommandSet() override {
    Set = 1 - Set;
    ++Switches;
  }
  std::vector<int32_t> CategoryCommands(int category) override {
    // Panel 0, set 0 already holds 100, 120 and 140 of category 0. Its available list is therefore
    // Sep followed by {160, 180, 6263}. 6263 appears in both categories.
    return category == 0 ? std::vector<int32_t>{100, 120, 140, 160, 180, 6263} : std::vector<int32_t>{3840, 6263};
  }
  std::string CommandText(int32_t id) override { return "cmd" + std::to_string(id); }
  // nullopt marks a damaged set. The model then asks with message 7460 whether to keep it.
  std::optional<std::string> ImageSetDescription(const std::string& f) override {
    if (Unreadable.count(f)) return std::nullopt;
    return "about " + f;
  }
  void MarkModified() override { Modified = true; }
  bool PreviewActive() override { return Preview; }
  std::string ProgramFolder() override { return "/opt/quillmar/"; }

  TToolbarChoice Live;
  int Set = 0;
  int Applies = 0;
  int Switches = 0;
  bool Modified = false;
  bool Preview = false;
  bool DropOnReload = false;
  std::map<std::string, int> Unreadable;
  std::map<std::string, TToolbarChoice> Files;
};

class CustomizeToolbars : public ::testing::Test {
 protected:
  FakeToolbars Host;
  TScriptedDialogs Dialogs;
};

TEST_F(CustomizeToolbars, TheAvailableListStartsWithTheSeparatorAndLeavesOutWhatThePanelHolds) {
  TCustomizeToolbarsModel m(Host);
  EXPECT_EQ(m.Panel(), 0);
  EXPECT_EQ(m.Available(), (std::vector<int32_t>{Sep, 160, 180, 6263}));
  EXPECT_EQ(m.ItemText(Sep), "Separator");
  EXPECT_EQ(m.ItemText(160), "cmd160");
  // The other command set has its own list.
  m.SetCommandSetPage(1);
  EXPECT_EQ(Host.Switches, 1);
  EXPECT_EQ(m.PanelCommands(), (std::vector<int32_t>{160}));
  EXPECT_EQ(m.Available(), (std::vector<int32_t>{Sep, 100, 120, 140, 180, 6263}));
  // Choosing the page already shown does not switch the host's command set again.
  m.SetCommandSetPage(1);
  EXPECT_EQ(Host.Switches, 1);
  // Category 1 offers {3840, 6263}, and the panel holds neither, so both remain after the
  // separator.
  m.SetCategory(1);
  EXPECT_EQ(m.Available(), (std::vector<int32_t>{Sep, 3840, 6263}));
}

TEST_F(CustomizeToolbars, APreviewDocumentOpensTheDialogOnThePreviewPanel) {
  Host.Preview = true;
  TCustomizeToolbarsModel m(Host);
  EXPECT_EQ(m.Panel(), 3);
  EXPECT_EQ(m.PanelCommands(), (std::vector<int32_t>{290}));
}

TEST_F(CustomizeToolbars, AddingRemovingAndMovingEditTheWorkingCopyOnly) {
  TCustomizeToolbarsModel m(Host);
  // Index 2 of {Sep, 160, 180, 6263} is 180. After the add it leaves the available list and
  // selection falls back to 160.
  m.SelectAvailable(2);  // 180
  m.Add();
  EXPECT_EQ(m.PanelCommands(), (std::vector<int32_t>{100, 120, Sep, 140, 180}));
  EXPECT_EQ(m.PanelSelected(), 4);
  EXPECT_EQ(m.Available()[size_t(m.AvailableSelected())], 160);  // the one before the chosen
  EXPECT_TRUE(m.Dirty());
  EXPECT_EQ(Host.Applies, 0);

  // Two separators never end a list one after the other.
  m.SelectAvailable(0);
  // The first add appends a separator. The second is refused because the list already ends in one.
  m.Add();
  m.Add();
  EXPECT_EQ(m.PanelCommands(), (std::vector<int32_t>{100, 120, Sep, 140, 180, Sep}));

  m.SelectPanelCommand(0);
  // At row 0 MoveUp leaves the order alone; MoveDown then swaps rows 0 and 1 and the selection
  // follows.
  m.MoveUp();
  EXPECT_EQ(m.PanelCommands().front(), 100);
  m.MoveDown();
  EXPECT_EQ(m.PanelCommands()[1], 100);
  EXPECT_EQ(m.PanelSelected(), 1);
  m.SelectPanelCommand(5);
  // Row 5 is the last row, so MoveDown changes nothing.
  m.MoveDown();
  EXPECT_EQ(m.PanelSelected(), 5);

  m.SelectPanelCommand(1);
  // The removed command goes back to the available list and becomes its selection. The panel
  // selection drops to row 0, and the host still holds the original list.
  m.Remove();
  EXPECT_EQ(m.PanelCommands(), (std::vector<int32_t>{120, Sep, 140, 180, Sep}));
  EXPECT_EQ(m.Available()[size_t(m.AvailableSelected())], 100);
  EXPECT_EQ(m.PanelSelected(), 0);
  EXPECT_EQ(Host.Live.Lists[0][0], (std::vector<int32_t>{100, 120, Sep, 140}));
}

TEST_F(CustomizeToolbars, OkAppliesPendingChangesAndCancelRestoresWhatWasApplied) {
  {
    TCustomizeToolbarsModel m(Host);
    // With nothing applied, Cancel must not trigger a rebuild through Apply.
    m.Cancel();  // nothing applied: nothing rebuilt
    EXPECT_EQ(Host.Applies, 0);
  }
  const TToolbarChoice before = Host.Live;
  {
    TCustomizeToolbarsModel m(Host);
    m.SelectAvailable(1);
    m.Add();
    m.Apply();
    EXPECT_EQ(Host.Live.Lists[0][0].back(), 160);
    EXPECT_FALSE(m.Dirty());
    // Cancel after Apply puts back the live state from before the dialog and does not mark the
    // document modified.
    m.Cancel();
    EXPECT_EQ(Host.Live, before);
    EXPECT_FALSE(Host.Modified);
  }
  {
    TCustomizeToolbarsModel m(Host);
    m.SelectAvailable(1);
    m.Add();
    // Ok applies the pending add and marks the document modified.
    m.Ok();
    EXPECT_EQ(Host.Live.Lists[0][0].back(), 160);
    EXPECT_TRUE(Host.Modified);
  }
}

TEST_F(CustomizeToolbars, TheCommandSetSwitchStaysWhenTheDialogIsCancelled) {
  TCustomizeToolbarsModel m(Host);
  m.SetCommandSetPage(1);
  // The command-set switch happens on the host at once, and Cancel does not undo it.
  m.Cancel();
  EXPECT_EQ(Host.Set, 1);
}

TEST_F(CustomizeToolbars, ImageSetsAreDescribedAddedOnceAndDeletedAtOnce) {
  TCustomizeToolbarsModel m(Host);
  EXPECT_EQ(m.Description(), "about /sets/a.qti");
  m.SelectImageSet(1);
  EXPECT_EQ(m.Description(), "about /sets/b.qti");
  // The same set by another path is only selected.
  m.AddImageSet("/sets/../sets/a.qti");
  EXPECT_EQ(m.ImageSetIndex(), 0);
  EXPECT_EQ(Host.Applies, 0);
  // A new set goes live at once and becomes the selection. Deleting it applies again and moves the
  // selection to index 1, for two applies in all.
  m.AddImageSet("/sets/c.qti");
  EXPECT_EQ(Host.Live.ImageSets.size(), 3u);
  EXPECT_EQ(m.ImageSetIndex(), 2);
  m.DeleteImageSet();
  EXPECT_EQ(Host.Live.ImageSets, (std::vector<std::string>{"/sets/a.qti", "/sets/b.qti"}));
  EXPECT_EQ(m.ImageSetIndex(), 1);
  EXPECT_EQ(Host.Applies, 2);
}

TEST_F(CustomizeToolbars, ADamagedImageSetIsKeptOnYesAndDroppedOnNo) {
  Host.Unreadable = {{"/sets/a.qti", 1}};
  // One scripted answer per model. Yes keeps the damaged set, shows the error text as its
  // description and leaves the model clean. No drops the set, selects b.qti and makes the model
  // dirty. Each construction asks once, so 7460 appears twice with the file as argument.
  Dialogs.Answers = {TMsgAnswer::Yes};
  {
    TCustomizeToolbarsModel m(Host);
    EXPECT_EQ(m.Description(), "File \"/sets/a.qti\" is not a valid data plugin");
    EXPECT_EQ(m.ImageSets().size(), 2u);
    EXPECT_FALSE(m.Dirty());
  }
  Dialogs.Answers = {TMsgAnswer::No};
  TCustomizeToolbarsModel m(Host);
  EXPECT_EQ(m.ImageSets(), (std::vector<std::string>{"/sets/b.qti"}));
  EXPECT_EQ(m.Description(), "about /sets/b.qti");
  EXPECT_TRUE(m.Dirty());
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{7460, 7460}));
  EXPECT_EQ(Dialogs.Boxes[0].Args, (std::vector<std::string>{"/sets/a.qti"}));
}

TEST_F(CustomizeToolbars, ApplyTakesBackTheSetsTheReloadDropped) {
  TCustomizeToolbarsModel m(Host);
  m.SelectImageSet(1);
  Host.Unreadable = {{"/sets/b.qti", 1}};
  Host.DropOnReload = true;
  // The host drops b.qti during the apply. The model takes the shortened list back and clamps the
  // selection from 1 to 0.
  m.Apply();
  EXPECT_EQ(m.ImageSets(), (std::vector<std::string>{"/sets/a.qti"}));
  EXPECT_EQ(m.ImageSetIndex(), 0);
}

TEST_F(CustomizeToolbars, ResetSaveAndLoadGoLiveAndAnUnreadableFileChangesNothing) {
  TCustomizeToolbarsModel m(Host);
  // Save proposes "My Settings.qts" and writes the working copy as it is.
  m.SelectAvailable(1);
  m.Add();
  Dialogs.Files = {std::string("/home/u/mine.qts")};
  // Saving shows the file chooser with a proposed name and filter, then writes the unapplied
  // working copy, which still ends in the added 160.
  m.SaveToFile();
  ASSERT_EQ(Dialogs.FileChoices.size(), 1u);
  EXPECT_EQ(Dialogs.FileChoices[0].FileName, "My Settings.qts");
  EXPECT_EQ(Dialogs.FileChoices[0].Filter, "Toolbar Settings (*.qts)|*.qts");
  EXPECT_EQ(Host.Files["/home/u/mine.qts"].Lists[0][0].back(), 160);
  EXPECT_EQ(Host.Applies, 0);

  // Reset goes live at once; the defaults replace only the command lists, so both image sets stay.
  m.ResetToDefault();
  EXPECT_EQ(Host.Live.Lists[0][0], (std::vector<int32_t>{100}));
  EXPECT_EQ(Host.Live.ImageSets.size(), 2u);

  const TToolbarChoice working = m.Working();
  Dialogs.Files = {std::string("/home/u/broken.qts")};
  // broken.qts is missing from the fake, so the load fails with message 210. Working copy and live
  // state both stay as the reset left them.
  m.LoadFromFile();
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{210}));
  EXPECT_EQ(m.Working(), working);
  EXPECT_EQ(Host.Live, working);

  // Loading by path goes live and leaves the model marked as applied.
  m.LoadFromFile("/home/u/mine.qts");
  EXPECT_EQ(Host.Live.Lists[0][0].back(), 160);
  EXPECT_TRUE(m.Applied());
}

// The real dialog offscreen: the lists follow the model and the buttons edit through it.
TEST_F(CustomizeToolbars, TheFormShowsTheListsAndItsButtonsEditThePanel) {
  qmtest::EnsureQtApp();
  const TToolbarChoice before = Host.Live;
  TCustomizeToolbarsModel m(Host);
  std::vector<int32_t> imagesAsked;
  // The image callback records each command id it is asked for, so the test can confirm the
  // panel's icons come from it.
  TCustomizeToolbarForm form(m, [&](int32_t id) {
    imagesAsked.push_back(id);
    QImage i(16, 16, QImage::Format_ARGB32);
    i.fill(Qt::red);
    return i;
  });
  form.show();
  // Four available rows: Sep, 160, 180 and 6263. Four panel rows, each 24 pixels high.
  ASSERT_EQ(form.AvailableCommandListBox()->count(), 4);
  EXPECT_EQ(form.AvailableCommandListBox()->item(0)->text(), "Separator");
  EXPECT_EQ(form.PanelCommandListBox()->count(), 4);
  EXPECT_EQ(form.PanelCommandListBox()->item(0)->sizeHint().height(), 24);
  EXPECT_FALSE(form.PanelCommandListBox()->item(0)->icon().isNull());
  EXPECT_NE(std::find(imagesAsked.begin(), imagesAsked.end(), 100), imagesAsked.end());
  EXPECT_EQ(form.CommandCategoryComboBox()->itemText(6), "Window and Help");
  EXPECT_EQ(form.PanelComboBox()->itemText(3), "Preview");
  EXPECT_EQ(form.ImageSetListBox()->count(), 2);
  EXPECT_EQ(form.ImageSetDescriptionMemo()->toPlainText(), "about /sets/a.qti");

  // Row 1 is 160. It is appended at row 4, moved up to row 3, then applied.
  form.AvailableCommandListBox()->setCurrentRow(1);
  form.Button("AddCommandBtn")->click();
  EXPECT_EQ(form.PanelCommandListBox()->count(), 5);
  EXPECT_EQ(form.PanelCommandListBox()->currentRow(), 4);
  form.Button("moveUp")->click();
  EXPECT_EQ(m.PanelCommands()[3], 160);
  form.Button("apply")->click();
  EXPECT_EQ(Host.Live.Lists[0][0], (std::vector<int32_t>{100, 120, Sep, 160, 140}));

  // Panel 3 is the preview panel with its single command. Tab 1 switches the host's command set.
  form.PanelComboBox()->setCurrentIndex(3);
  EXPECT_EQ(form.PanelCommandListBox()->count(), 1);
  form.CommandSetPageControl()->setCurrentIndex(1);
  EXPECT_EQ(Host.Set, 1);
  // Cancel returns the live toolbars to their state before the dialog, undoing the earlier Apply.
  // It keeps the command-set switch.
  form.Button("cancel")->click();
  EXPECT_NE(form.result(), int(TModalResult::Ok));
  EXPECT_EQ(Host.Live, before);  // what Apply put live went back
  EXPECT_EQ(Host.Set, 1);
}

// On a 1440 x 900 screen with the desktop scaled by 1.5 (144 dpi), the form and its title bar fit
// the height: the lists give up rows and scroll, and every control stays. With room to spare the
// lists keep their full height.
TEST_F(CustomizeToolbars, TheFormFitsAShortScreenAtOneAndAHalfTimesTheSize) {
  qmtest::EnsureQtApp();
  constexpr int ScreenHeight = 900, TitleBar = 40;
  constexpr double Scale = 1.5;
  TCustomizeToolbarsModel m(Host);
  TCustomizeToolbarForm form(m, nullptr);
  // Scaled by 1.5, the minimum height plus a 40-pixel title bar must fit 900 pixels, so the
  // minimum is at most 573 pixels.
  EXPECT_LE(int(form.minimumSizeHint().height() * Scale) + TitleBar, ScreenHeight);
  form.resize(form.minimumSizeHint());
  form.show();
  // Even at minimum size each list keeps room for three 24-pixel rows.
  EXPECT_GE(form.AvailableCommandListBox()->viewport()->height(), 3 * 24);
  EXPECT_GE(form.PanelCommandListBox()->viewport()->height(), 3 * 24);
  for (const char* b : {"apply", "ok", "cancel", "moveUp", "moveDown", "addImageSet", "deleteImageSet"})
    EXPECT_TRUE(form.Button(b)->isVisible() && form.Button(b)->height() > 0) << b;

  // At the preferred size the lists regain full height. processEvents lets the layout settle
  // before sizes are read.
  form.resize(form.sizeHint());
  QApplication::processEvents();
  EXPECT_GE(form.AvailableCommandListBox()->height(), 280);
  EXPECT_GE(form.PanelCommandListBox()->height(), 280);
}

}  // namespace
