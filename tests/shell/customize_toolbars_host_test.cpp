/*
 * Tests the toolbar customize host. The host copies the live toolbar settings into a choice that
 * the dialog edits, and writes an applied choice back. Each apply calls the target's Rebuild. The
 * fixture's target hands out the fixture's own settings object and counts rebuilds. The tests
 * cover reading and applying the lists, flat buttons and image sets, defaults, saving and loading
 * choice files, image sets that cannot be opened, and the customize mode the toolbars are in while
 * the dialog is shown.
 */
#include "shell/dialog_adapters/customize_toolbars_host.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "foundation/services.h"
#include "dialogs/customize_toolbars.h"
#include "shell/commands/command_manager.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_settings.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// Settings hands out the fixture's Live object, so every read and apply by Host goes to it. Target
// is declared before Host because Host is built from it.
class CustomizeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    Target.Settings = [this] { return &Live; };
    Target.Rebuild = [this] { ++Rebuilds; };
  }
  TToolbarSettings Live;
  int Rebuilds = 0;
  TCustomizeToolbarsTarget Target;
  TToolbarSettingsCustomizeHost Host{Target};
  TScriptedDialogs Dialogs;
};

// Lists is indexed by toolbar and then by list. List 0 matches the toolbar's Commands and list 1
// its AlternativeCommands. Applying calls Rebuild once, and the applied choice reads back
// unchanged.
TEST_F(CustomizeHost, TheChoiceCarriesTheListsLookAndSetsBothWays) {
  Live.Toolbars[2].AlternativeCommands = {100, ToolbarSeparator, 120};
  Live.ImagePlugins = {"/sets/a.qti"};
  Live.FlatButtons = false;
  TToolbarChoice c = Host.Current();
  EXPECT_EQ(c.Lists[2][1], Live.Toolbars[2].AlternativeCommands);
  EXPECT_EQ(c.Lists[0][0], Live.Toolbars[0].Commands);
  EXPECT_FALSE(c.FlatButtons);
  c.Lists[1][0] = {140};
  c.ImageSets.clear();
  Host.Apply(c);
  EXPECT_EQ(Rebuilds, 1);
  EXPECT_EQ(Live.Toolbars[1].Commands, (std::vector<int32_t>{140}));
  EXPECT_TRUE(Live.ImagePlugins.empty());
  EXPECT_EQ(Host.Current(), c);
  // Defaults keep the image sets of the copy they start from.
  c.ImageSets = {"/sets/b.qti"};
  const TToolbarChoice d = Host.Defaults(c);
  EXPECT_EQ(d.ImageSets, c.ImageSets);
  EXPECT_EQ(d.Lists[0][0], TToolbarSettings().Toolbars[0].Commands);
}

// A saved choice reads back with the same lists. A load from a missing file returns false and
// leaves its destination equal to what it held before.
TEST_F(CustomizeHost, FilesRoundTripAndAFileThatCannotBeReadLeavesTheCopyAlone) {
  const std::string dir = qmtest::MakeTempSubdir("customize-host");
  TToolbarChoice c = Host.Current();
  c.Lists[3][0] = {290, ToolbarSeparator, 100};
  ASSERT_TRUE(Host.SaveToFile(dir + "/mine.qts", c));
  TToolbarChoice read;
  ASSERT_TRUE(Host.LoadFromFile(dir + "/mine.qts", read));
  EXPECT_EQ(read.Lists[3][0], c.Lists[3][0]);
  TToolbarChoice kept = read;
  EXPECT_FALSE(Host.LoadFromFile(dir + "/missing.qts", kept));
  EXPECT_EQ(kept, read);
}

// Neither a file that is not a plugin nor a missing one yields a description, and no message box
// is raised.
TEST_F(CustomizeHost, AnImageSetThatCannotBeOpenedHasNoDescriptionAndAsksNothing) {
  const std::string dir = qmtest::MakeTempSubdir("customize-host-sets");
  std::ofstream(dir + "/junk.qti") << "not a plugin";
  for (const std::string& f : {dir + "/junk.qti", dir + "/missing.qti"}) EXPECT_FALSE(Host.ImageSetDescription(f)) << f;
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

// "Add..." applies at once, and the reload of the images asks about a damaged set: the dialog
// then describes the set the user kept without asking a second time.
TEST_F(CustomizeHost, ADamagedSetAddedInTheDialogIsAskedAboutOnce) {
  qmtest::EnsureQtApp();
  const std::string dir = qmtest::MakeTempSubdir("customize-host-added");
  const std::string junk = dir + "/junk.qti";
  std::ofstream(junk) << "not a plugin";
  TToolbarButtonImages images;
  // Rebuild is pointed at an image reload, so that adding a set goes through the reload that asks
  // about it.
  Target.Rebuild = [&] { images.Reload(Live); };
  for (TMsgAnswer answer : {TMsgAnswer::Yes, TMsgAnswer::No}) {
    SCOPED_TRACE(answer == TMsgAnswer::Yes ? "kept" : "dropped");
    TScriptedDialogs dialogs;
    // Two answers are scripted but only box 7460 may be shown. After a yes, the set stays and the
    // description is message 7440 for it; after a no, the list is empty.
    dialogs.Answers = {answer, answer};
    Live.ImagePlugins.clear();
    TCustomizeToolbarsModel model(Host);
    model.AddImageSet(junk);
    EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{7460});
    if (answer == TMsgAnswer::Yes) {
      EXPECT_EQ(model.ImageSets(), std::vector<std::string>{junk});
      EXPECT_EQ(model.Description(), FormatMsg(7440, {junk}));
    } else {
      EXPECT_TRUE(model.ImageSets().empty());
    }
  }
}

TEST_F(CustomizeHost, WithoutToolbarsCommand6220DoesNothing) {
  TDialogRequest r;
  r.Command = 6220;
  EXPECT_FALSE(RunToolbarRequestWithCustomize(r));
}

// The toolbars are in customize mode exactly while the dialog is open, however it ends, and the
// dialog edits the live settings.
TEST_F(CustomizeHost, TheToolbarsAreInCustomizeModeOnlyWhileTheDialogIsOpen) {
  // For OK, Cancel and a throwing view, the view starts from a choice equal to the live settings.
  // The mode is on while the dialog is open, and the recorded switches are exactly on and then
  // off.
  Live.Toolbars[1].Commands = {140, ToolbarSeparator, 100};
  std::vector<bool> modes;
  Target.SetCustomizeMode = [&modes](bool on) { modes.push_back(on); };
  TScopedOverride<TCustomizeToolbarsTarget> target(CustomizeToolbarsTarget(), Target);
  enum class TEnd { Ok, Cancel, Throws };
  for (const TEnd end : {TEnd::Ok, TEnd::Cancel, TEnd::Throws}) {
    SCOPED_TRACE(int(end));
    modes.clear();
    std::vector<bool> modesWhileOpen;
    TScopedOverride<TCustomizeToolbarsView> view(
        CustomizeToolbarsDialogServices().Show, [&](TCustomizeToolbarsModel& model) {
          modesWhileOpen = modes;
          EXPECT_EQ(model.Working(), ToolbarChoiceOf(Live));
          if (end == TEnd::Throws) throw std::runtime_error("view failed");
          return end == TEnd::Ok;
        });
    if (end == TEnd::Throws) EXPECT_THROW(ShowCustomizeToolbarsDialog(), std::runtime_error);
    else EXPECT_EQ(ShowCustomizeToolbarsDialog(), end == TEnd::Ok);
    EXPECT_EQ(modesWhileOpen, std::vector<bool>{true});
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
  }
}

}  // namespace
