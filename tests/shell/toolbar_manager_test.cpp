// The toolbar manager over a bare main window: which toolbars show, the states the buttons and
// boxes take from the commands without reporting changes, the colour menus and the command sets.
#include "shell/toolbars/toolbar_manager.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/dialog_controls.h"
#include "editor/command_ids.h"
#include "shell/commands/command_manager.h"
#include "tests/shell/command_test_host.h"
#include "tests/shell/enabling_fake_context.h"
#include "tests/support/qt_app.h"

namespace {

// Records what the manager reports, so the tests can check events, warnings and UI updates without
// a real window.
class TFakeToolbarHost : public IToolbarHost {
 public:
  bool Hidden = false;
  std::vector<int32_t> Events;
  std::vector<std::pair<int32_t, std::vector<std::string>>> Warnings;
  int UIUpdates = 0;
  bool HideAll() override { return Hidden; }
  void UpdateUI() override { ++UIUpdates; }
  void FireEvent(int32_t event) override { Events.push_back(event); }
  void ShowWarning(int32_t message, const std::vector<std::string>& args) override {
    Warnings.emplace_back(message, args);
  }
};

// The application comes before the window the fixture holds.
struct TQtAppFirst {
  // Base classes are built before members, so the Qt application exists before the fixture's
  // `QMainWindow`.
  TQtAppFirst() { qmtest::EnsureQtApp(); }
};

class ToolbarManagerTest : public ::testing::Test, private TQtAppFirst {
 protected:
  ToolbarManagerTest() {
    Ctx.Doc = true;
    // The lambda calls `Enabled` at each query, so a test can swap `Enabled` later and the manager
    // sees the new rule.
    Cm.IsEnabled = [this](int32_t id) { return Enabled(id); };
    Manager = std::make_unique<TToolbarManager>(Window, Cm, Ctx, Host);
  }
  // The manager is destroyed first, while the window, command manager, context and host it was
  // built on still exist.
  ~ToolbarManagerTest() override { Manager.reset(); }
  std::function<bool(int32_t)> Enabled = [](int32_t) { return true; };
  QMainWindow Window;
  TTestCommandHost CmHost;
  TCommandManager Cm{CmHost};
  TFakeCommandContext Ctx;
  TFakeToolbarHost Host;
  std::unique_ptr<TToolbarManager> Manager;
};

TEST_F(ToolbarManagerTest, ShownByViewModeHideAllAndTheCurrentList) {
  TToolbarSettings& s = Manager->Settings;
  struct TCase {
    const char* Name;
    bool Visible, VisiblePreview;
    TToolbarView ViewMode;
    bool HideAll, EmptyList, Alternative;
    bool Shown;
  };
  // In normal view a toolbar follows `Visible`, and in preview it follows `Visible_Preview`. Hide
  // All hides it either way. An empty main list hides it unless the alternative set, which still
  // has commands, is current.
  const TCase cases[] = {
      {"visible, normal view", true, false, TToolbarView::Normal, false, false, false, true},
      {"hidden, normal view", false, true, TToolbarView::Normal, false, false, false, false},
      {"preview uses its own flag", false, true, TToolbarView::Preview, false, false, false, true},
      {"not in the preview", true, false, TToolbarView::Preview, false, false, false, false},
      {"Hide All", true, true, TToolbarView::Normal, true, false, false, false},
      {"empty main list", true, true, TToolbarView::Normal, false, true, false, false},
      {"empty main list, alternative set has some", true, true, TToolbarView::Normal, false, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the defaults, so earlier cases leave nothing behind.
    s.SetDefaults();
    TSingleToolbarSettings& t = s.Toolbars[tbFormatting];
    t.Visible = c.Visible;
    t.Visible_Preview = c.VisiblePreview;
    if (c.EmptyList) t.Commands.clear();
    Manager->ViewMode = c.ViewMode;
    Manager->CommandSet = c.Alternative ? TCommandSet::cstAlternative : TCommandSet::cstMain;
    Host.Hidden = c.HideAll;
    EXPECT_EQ(Manager->IsToolbarShown(tbFormatting), c.Shown);
    Manager->BuildToolbars();
    // `BuildToolbars` creates a toolbar only when `IsToolbarShown` allows it.
    EXPECT_EQ(Manager->Toolbar(tbFormatting) != nullptr, c.Shown);
  }
}

TEST_F(ToolbarManagerTest, TheDefaultToolbarsHoldButtonsBoxesAndDropDowns) {
  Manager->BuildToolbars();
  ASSERT_NE(Manager->Toolbar(tbStandard), nullptr);
  ASSERT_NE(Manager->Toolbar(tbFormatting), nullptr);
  ASSERT_NE(Manager->Toolbar(tbExtended), nullptr);
  EXPECT_EQ(Manager->Toolbar(tbPreview), nullptr);
  EXPECT_NE(Manager->BoxOf(cmd::ZoomPreset), nullptr);
  ASSERT_NE(Manager->BoxOf(cmd::FontSize), nullptr);
  // The size box is filled with 18 preset sizes.
  EXPECT_EQ(Manager->BoxOf(cmd::FontSize)->count(), 18);
  QToolButton* bold = Manager->ButtonOf(cmd::Bold);
  ASSERT_NE(bold, nullptr);
  // Each button carries its command id in the "tag" property.
  EXPECT_EQ(bold->property("tag").toInt(), cmd::Bold);
  EXPECT_FALSE(bold->toolTip().isEmpty());
  ASSERT_NE(Manager->ButtonOf(cmd::Highlight), nullptr);
  EXPECT_NE(Manager->ButtonOf(cmd::Highlight)->menu(), nullptr);
  EXPECT_EQ(Manager->ButtonOf(cmd::Bold)->menu(), nullptr);
  // The setting only takes effect when the toolbars are built again.
  Manager->Settings.DropDownMenus = false;
  Manager->BuildToolbars();
  EXPECT_EQ(Manager->ButtonOf(cmd::Highlight)->menu(), nullptr);
}

// A settings file of a newer version may name commands this one lacks: they stay in the lists
// and show nothing, and a toolbar of nothing else does not show.
TEST_F(ToolbarManagerTest, CommandsThisVersionLacksShowNoButton) {
  constexpr int32_t newer = 123456;
  // The unknown id and the separator stay in the list untouched. Only buttons and separators for
  // known entries reach the toolbar.
  Manager->Settings.Toolbars[tbStandard].Commands = {cmd::NewDoc, newer, ToolbarSeparator, cmd::OpenDoc};
  Manager->Settings.Toolbars[tbFormatting].Commands = {newer, 0};
  Manager->BuildToolbars();
  ASSERT_NE(Manager->Toolbar(tbStandard), nullptr);
  EXPECT_NE(Manager->ButtonOf(cmd::NewDoc), nullptr);
  EXPECT_NE(Manager->ButtonOf(cmd::OpenDoc), nullptr);
  EXPECT_EQ(Manager->ButtonOf(newer), nullptr);
  EXPECT_EQ(Manager->Toolbar(tbStandard)->actions().size(), 3);  // two buttons and the separator
  EXPECT_EQ(Manager->Toolbar(tbFormatting), nullptr);
  EXPECT_EQ(Manager->Settings.Toolbars[tbStandard].Commands.size(), 4u);
}

TEST_F(ToolbarManagerTest, UpdateShowsTheStatesWithoutReportingChanges) {
  Manager->Settings.Toolbars[tbExtended].Commands.push_back(cmd::FontColorIndex);
  Manager->BuildToolbars();
  QComboBox* size = Manager->BoxOf(cmd::FontSize);
  QComboBox* color = Manager->BoxOf(cmd::FontColorIndex);
  QToolButton* bold = Manager->ButtonOf(cmd::Bold);
  QToolButton* italic = Manager->ButtonOf(cmd::Italic);
  ASSERT_TRUE(size && color && bold && italic);
  int changes = 0;
  for (QComboBox* box : {size, color, Manager->BoxOf(cmd::ZoomPreset), Manager->BoxOf(cmd::FontName)}) {
    // Every change signal of the boxes and buttons is counted, so any update that emits one is
    // caught.
    QObject::connect(box, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    QObject::connect(box, &QComboBox::editTextChanged, [&changes] { ++changes; });
    QObject::connect(box, &QComboBox::activated, [&changes] { ++changes; });
  }
  for (QToolButton* b : {bold, italic}) QObject::connect(b, &QToolButton::toggled, [&changes] { ++changes; });

  Ctx.DocChar[caBold] = 1;
  Ctx.DocChar[caItalic] = ValueNotSet;  // mixed across the selection
  Ctx.DocChar[caSize] = 21;
  Ctx.DocChar[caColor] = 4;
  // Italic is disabled as well as mixed, so both the indeterminate state and the disabled state
  // are checked on one button.
  Enabled = [](int32_t id) { return id != cmd::Italic; };
  Manager->UpdateToolbars();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(Manager->Ready());
  EXPECT_TRUE(bold->isChecked());
  EXPECT_FALSE(italic->isChecked());
  EXPECT_TRUE(Manager->ButtonIndeterminate(cmd::Italic));
  EXPECT_FALSE(Manager->ButtonIndeterminate(cmd::Bold));
  EXPECT_FALSE(italic->isEnabled());
  EXPECT_TRUE(bold->isEnabled());
  // 21 half points shown with the locale's separator.
  EXPECT_EQ(size->currentText().toStdString(), SizeBoxText(21, LocaleDecimalSeparator()));
  EXPECT_EQ(color->currentIndex(), 4);

  Ctx.DocChar[caBold] = 0;
  Ctx.DocChar[caSize] = ValueNotSet;
  Manager->CustomizeMode = true;
  // `CustomizeMode` makes every button enabled, whatever `Enabled` says.
  Manager->UpdateToolbars();
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(bold->isChecked());
  // A size that is not set shows as empty text.
  EXPECT_TRUE(size->currentText().isEmpty());
  EXPECT_TRUE(italic->isEnabled());  // everything is enabled while the toolbars are customised
}

TEST_F(ToolbarManagerTest, BrushBoxesShowWhetherTheyHoldAValue) {
  Manager->BuildToolbars();
  // Both the command manager and the context must name the brush tool for the boxes to show the
  // brush's format.
  Cm.MouseTool = mtFormatByTemplate;
  Ctx.Tool = mtFormatByTemplate;
  ClearCharFormatAttrs(Cm.Brush.CharFormat);
  // Only the size is set, 24 half points or "12". The font name stays cleared, so it shows as
  // empty.
  Cm.Brush.CharFormat[caSize] = 24;
  Manager->UpdateToolbars();
  EXPECT_EQ(Manager->BoxLook(cmd::FontSize), TBoxLook::BrushValue);
  EXPECT_EQ(Manager->BoxLook(cmd::FontName), TBoxLook::BrushEmpty);
  EXPECT_EQ(Manager->BoxLook(cmd::ZoomPreset), TBoxLook::Window);  // not a brush control
  EXPECT_EQ(Manager->BoxOf(cmd::FontSize)->currentText(), "12");
  Cm.MouseTool = mtNone;
  Ctx.Tool = mtNone;
  Manager->UpdateToolbars();
  EXPECT_EQ(Manager->BoxLook(cmd::FontSize), TBoxLook::Window);
}

TEST_F(ToolbarManagerTest, ColourMenusAndTheBrushsFontColour) {
  Manager->BuildToolbars();
  QMenu* highlight = Manager->PrepareDropDownMenu(cmd::Highlight);
  // Each colour menu has 17 actions. Opening the highlight menu also fires event 400 at the host.
  ASSERT_EQ(highlight->actions().size(), 17);
  EXPECT_EQ(highlight->actions()[0]->text(), "(None)");
  EXPECT_EQ(Host.Events.back(), 400);
  QMenu* font = Manager->PrepareDropDownMenu(cmd::FontColor);
  ASSERT_EQ(font->actions().size(), 17);
  EXPECT_EQ(font->actions()[0]->text(), "Auto");
  EXPECT_EQ(font->actions()[1]->text(), "Black");

  // With the brush as the tool, a colour from the 705 menu goes to the brush and nowhere else.
  Cm.MouseTool = mtFormatByTemplate;
  ClearCharFormatAttrs(Cm.Brush.CharFormat);
  const int32_t optionColour = Cm.Options().Internal.Font_Color;
  // Action 5 is chosen while the brush is the tool.
  font->actions()[5]->trigger();
  EXPECT_EQ(Cm.Brush.CharFormat[caColor], 5);
  EXPECT_EQ(Cm.Options().Internal.Font_Color, optionColour);
  EXPECT_EQ(Cm.MouseTool, mtFormatByTemplate);
  // The menu marks the brush's colour when it opens again.
  font = Manager->PrepareDropDownMenu(cmd::FontColor);
  // Reopening the menu reads the brush's colour 5 again and checks that item.
  EXPECT_TRUE(font->actions()[5]->isChecked());
}

TEST_F(ToolbarManagerTest, TypedZoomAndSizeWarnByNumber) {
  Manager->BuildToolbars();
  // Typed text passes through the same checks as `ZoomBoxInput` and `SizeBoxInput`, and each
  // warning goes to the host.
  Manager->BoxEntered(cmd::ZoomPreset, "5");
  Manager->BoxEntered(cmd::FontSize, "zz");
  ASSERT_EQ(Host.Warnings.size(), 2u);
  EXPECT_EQ(Host.Warnings[0].first, 6100);
  EXPECT_EQ(Host.Warnings[0].second, (std::vector<std::string>{"Zoom", "10%", "500%"}));
  EXPECT_EQ(Host.Warnings[1].first, 6080);
  // After a warning the manager is ready again.
  EXPECT_TRUE(Manager->Ready());
}

TEST_F(ToolbarManagerTest, SwitchingTheCommandSetRebuildsWithTheOtherLists) {
  Manager->BuildToolbars();
  EXPECT_EQ(Manager->ButtonOf(cmd::UndoAll), nullptr);
  // `UndoAll` appears only in the alternative set's lists, so its button shows that the toolbars
  // were rebuilt.
  EXPECT_TRUE(Manager->RunViewCommand(cmd::SwitchToolbarCommandSet));
  EXPECT_EQ(Manager->CommandSet, TCommandSet::cstAlternative);
  EXPECT_NE(Manager->ButtonOf(cmd::UndoAll), nullptr);
  EXPECT_EQ(Host.Events.back(), 300);
  // The switch fires event 300 and asks the host for one UI update.
  EXPECT_EQ(Host.UIUpdates, 1);
  // Choosing the set that is already current does nothing.
  EXPECT_TRUE(Manager->RunViewCommand(cmd::AlternativeCommandSet));
  // The count stays at 1, so choosing the current set made no update.
  EXPECT_EQ(Host.UIUpdates, 1);
  EXPECT_TRUE(Manager->RunViewCommand(cmd::MainCommandSet));
  EXPECT_EQ(Manager->CommandSet, TCommandSet::cstMain);
}

TEST_F(ToolbarManagerTest, ViewCommandsChangeTheSettings) {
  Manager->BuildToolbars();
  // A toolbar's view command is `ToolbarFirst` plus its index. It toggles that toolbar's
  // visibility and marks the settings modified.
  EXPECT_TRUE(Manager->RunViewCommand(cmd::ToolbarFirst + tbFormatting));
  EXPECT_FALSE(Manager->Settings.Toolbars[tbFormatting].Visible);
  EXPECT_EQ(Manager->Toolbar(tbFormatting), nullptr);
  EXPECT_TRUE(Manager->Settings.Modified);
  Manager->ViewMode = TToolbarView::Preview;
  // In preview, hiding clears only `Visible_Preview`.
  EXPECT_TRUE(Manager->RunViewCommand(cmd::HideToolbars));
  for (const TSingleToolbarSettings& t : Manager->Settings.Toolbars) EXPECT_FALSE(t.Visible_Preview);
  EXPECT_TRUE(Manager->Settings.Toolbars[tbStandard].Visible);  // the normal view keeps its own
  EXPECT_TRUE(Manager->RunViewCommand(cmd::LargeButtons));
  EXPECT_TRUE(Manager->Settings.LargeButtons);
  // Bold is not a view command, so `RunViewCommand` returns false.
  EXPECT_FALSE(Manager->RunViewCommand(cmd::Bold));
}

}  // namespace
