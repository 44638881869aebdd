/*
 * Tests the platform shell helpers: key and shift state read through the installed desktop
 * services, desktop-entry text and shortcut files, and where the program and its data folders are.
 * The fixture installs a fake services object through a scoped override, which restores the
 * previous pointer on destruction. The Qt test installs the real Qt services instead and drives
 * them with key events sent to a widget and to the application.
 */
#include "platform/shell_utils.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/fake/shell_services_fake.h"
#include "platform/files.h"
#include "platform/qt/shell_services_qt.h"
#include "foundation/services.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

class ShellUtils : public ::testing::Test {
 protected:
  TFakeShellServices Fake;
  // Declared after Fake, so it is destroyed first and the installed pointer never outlives the
  // object it points at.
  TScopedOverride<IShellServices*> Installed{ShellUtilServices().Desktop, &Fake};
};

TEST_F(ShellUtils, AsyncShiftStateReportsShiftCtrlAndTheMouseButtonsButNotAlt) {
  struct Case {
    std::set<int> down;
    uint8_t state;
  };
  // Alt never adds a bit, even when held with the others in the last case, and the middle button
  // is ignored too.
  const Case cases[] = {
      {{}, 0},
      {{VK_SHIFT}, ssShift},
      {{VK_CONTROL}, ssCtrl},
      {{VK_MENU}, 0},
      {{VK_LBUTTON, VK_RBUTTON}, ssLeft | ssRight},
      {{VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}, ssShift | ssCtrl | ssLeft | ssRight},
  };
  for (const Case& c : cases) {
    Fake.DownKeys = c.down;
    EXPECT_EQ(GetAsyncShiftState(), c.state) << c.down.size();
  }
  // With no services installed at all, every key reads as up and the shift state as zero.
  TScopedOverride<IShellServices*> none(ShellUtilServices().Desktop, nullptr);
  EXPECT_FALSE(IsKeyDown(VK_SHIFT));
  EXPECT_EQ(GetAsyncShiftState(), 0);
}

TEST_F(ShellUtils, DesktopEntryQuotesWhatTheLauncherWouldSplitOrExpand) {
  struct Case {
    const char* name;
    std::string target, arguments;
    std::string exec;
  };
  // Quotes appear only where needed, so "Work" loses them. A percent sign is doubled, and $ and
  // the backquote are escaped inside quotes. One backslash in the arguments becomes four in the
  // Exec line, as the last-but-one case shows.
  const Case cases[] = {
      {"quoted groups stay one argument", "/opt/q/quillmar",
       "-LoadSettingsFromIni -SettingsFileName \"Quillmar (Work).ini\" -SessionName \"Work\"",
       "/opt/q/quillmar -LoadSettingsFromIni -SettingsFileName \"Quillmar (Work).ini\" -SessionName Work"},
      {"a blank in the program's path", "/opt/my q/quillmar", "", "\"/opt/my q/quillmar\""},
      {"percent is no field code", "/q", "100%", "/q 100%%"},
      {"shell characters are quoted and escaped", "/q", "\"$HOME `x`\"", "/q \"\\\\$HOME \\\\`x\\\\`\""},
      {"a backslash is escaped twice", "/q", "a\\b", "/q \"a\\\\\\\\b\""},
      {"an empty quoted argument stays", "/q", "\"\"", "/q \"\""},
  };
  for (const Case& c : cases) {
    // The arguments are name, target, arguments and working folder; the last one becomes the Path
    // key checked below.
    const std::optional<std::string> text = DesktopEntryText("Work", c.target, c.arguments, "/opt/q");
    ASSERT_TRUE(text) << c.name;
    EXPECT_NE(text->find("\nExec=" + c.exec + "\n"), std::string::npos) << c.name << "\n" << *text;
    EXPECT_NE(text->find("\nPath=/opt/q\n"), std::string::npos) << c.name;
  }
  // A line break would add keys of its own.
  EXPECT_FALSE(DesktopEntryText("Work\nExec=/bin/evil", "/q", "", ""));
  // A carriage return in the arguments is refused in the same way as a line break in the name.
  EXPECT_FALSE(DesktopEntryText("Work", "/q", "a\rb", ""));
}

TEST_F(ShellUtils, CreateShortcutWritesAnExecutableDesktopEntryInTheUsersFolderOnly) {
  namespace fs = std::filesystem;
  const std::string dir = qmtest::MakeTempSubdir("shortcut");
  // The .lnk suffix is replaced, so the entry is written as a .desktop file beside where the .lnk
  // would be, and no .lnk file appears.
  ASSERT_TRUE(CreateShortcut(dir + "/Quillmar (Work).lnk", "/opt/q/quillmar", "-SessionName \"Work\"", "/opt/q"));
  EXPECT_FALSE(fs::exists(dir + "/Quillmar (Work).lnk"));
  const std::string file = dir + "/Quillmar (Work).desktop";
  ASSERT_TRUE(fs::exists(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Read, write and execute for the owner, and read and execute for the others.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, *DesktopEntryText("Quillmar (Work)", "/opt/q/quillmar", "-SessionName \"Work\"", "/opt/q"));
  // The folder holds exactly one entry, so any temporary used while writing is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary left";

  // Written again over the old one; never into a folder of another user or a missing one.
  EXPECT_TRUE(CreateShortcut(dir + "/Quillmar (Work).lnk", "/opt/q/quillmar", "", "/opt/q"));
  // A folder such as /proc is refused, and a missing parent folder is not created.
  EXPECT_FALSE(CreateShortcut("/proc/Quillmar.lnk", "/opt/q/quillmar", "", ""));
  EXPECT_FALSE(CreateShortcut(dir + "/missing/Quillmar.lnk", "/opt/q/quillmar", "", ""));
}

TEST_F(ShellUtils, TheWindowsFolderIsTheProgramsDataFolder) {
  // ProgramFolder ends in a slash, and the result keeps the trailing slash.
  TScopedOverride program(sysfiles::PlatformServices().ProgramFolder, "/opt/q/");
  EXPECT_EQ(GetWindowsDir(), "/opt/q/data/");
}

// The build tree keeps data/ beside the program; an installed program finds it under the prefix.
TEST_F(ShellUtils, ProgramDataBesideTheProgramOrUnderItsPrefix) {
  const std::string root = qmtest::MakeTempSubdir("layout");
  struct TCase {
    const char* Name;
    std::vector<std::string> Folders;
    std::string Program, Data;
  };
  // When data/ exists both beside the program and under the prefix's share/quillmar, the one
  // beside wins. With neither, the program folder itself is returned.
  const TCase cases[] = {
      {"build tree", {"/build/shell/data"}, "/build/shell/", "/build/shell/"},
      {"installed", {"/p/bin", "/p/share/quillmar/data"}, "/p/bin/", "/p/share/quillmar/"},
      {"installed without data", {"/q/bin"}, "/q/bin/", "/q/bin/"},
      {"data beside wins", {"/r/bin/data", "/r/share/quillmar/data"}, "/r/bin/", "/r/bin/"},
  };
  for (const TCase& c : cases) {
    // All cases share one root, and folders from earlier cases stay, so each case uses a prefix of
    // its own.
    for (const std::string& f : c.Folders) std::filesystem::create_directories(root + f);
    TScopedOverride program(sysfiles::PlatformServices().ProgramFolder, root + c.Program);
    EXPECT_EQ(sysfiles::ProgramDataFolder(), root + c.Data) << c.Name;
  }
}

TEST(ShellUtilsQt, KeysAreDownBetweenTheirPressAndReleaseEvents) {
  qmtest::EnsureQtApp();
  TQtShellServices services;
  TScopedOverride<IShellServices*> installed(ShellUtilServices().Desktop, &services);
  QWidget widget;
  // Each event goes straight to the widget through sendEvent; the checks after each send show that
  // the installed services see it.
  auto send = [&](QEvent::Type type, int key, bool repeat = false) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(&widget, &e);
  };
  send(QEvent::KeyPress, Qt::Key_F5);
  send(QEvent::KeyPress, Qt::Key_Shift);
  EXPECT_TRUE(IsKeyDown(0x74));
  EXPECT_EQ(GetAsyncShiftState() & ssShift, ssShift);
  send(QEvent::KeyRelease, Qt::Key_F5, true);  // an auto-repeat release: still held
  EXPECT_TRUE(IsKeyDown(0x74));
  send(QEvent::KeyRelease, Qt::Key_F5);
  EXPECT_FALSE(IsKeyDown(0x74));
  // Leaving the application forgets what was held: the release would never reach us.
  send(QEvent::KeyPress, Qt::Key_A);
  EXPECT_TRUE(IsKeyDown('A'));
  // Sent to the application object itself, as happens when the application loses focus.
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  EXPECT_FALSE(IsKeyDown('A'));
}

}  // namespace
