// The shared services as the user meets them in the running program: the sounds of the break keys,
// the folders the open dialog remembers, the language of text typed on the keyboard layout in use.
#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/container_file.h"
#include "foundation/events.h"
#include "foundation/options.h"
#include "foundation/settings_storage.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/event_steps.h"
#include "tests/e2e/app_harness.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/test_env.h"

namespace {

// A key pressed where the toolkit delivers it: to the focus widget, else the active document's
// text view.
void PressBreakKey(e2e::TAppHarness& app, int key, Qt::KeyboardModifiers mods) {
  QWidget* target = QApplication::focusWidget();
  if (!target)
    for (TDocumentForm* form : app.MainWindow().Forms())
      if (&form->Document() == app.ActiveDocument()) target = &form->TextView();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
  app.ProcessEvents();
}

// The paragraph and line breaks sound with the other typing keys, and are silent when the user
// turned typing sounds off, whether typed or chosen from the menu.
TEST(EndToEndBreakSounds, BreaksSoundOnlyWhileTypingSoundsAreOn) {
  const std::string scheme = qmtest::MakeTempSubdir("e2e-break-sounds") + "/breaks.qsn";
  std::ofstream(scheme, std::ios::binary) << qmtest::Container(
      dpkSoundScheme, qmtest::SoundElement("TYPE_BREAK", qmtest::WaveBytes("break")));
  TFakeSoundPlayer player;
  TScopedOverride soundPlayer(EventStepServices().SoundPlayer, &player);
  struct TCase {
    const char* Name;
    int Key;  // 0: the menu command instead
    Qt::KeyboardModifiers Mods;
    int32_t Command;
  };
  const TCase ways[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, 0},
      {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, 0},
      {"the paragraph mark of the menu", 0, Qt::NoModifier, 3000},
      {"the line break of the menu", 0, Qt::NoModifier, cmd::LineBreak},
  };
  for (const TCase& c : ways)
    for (bool typingSounds : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (typingSounds ? ", typing sounds on" : ", typing sounds off"));
      e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
      ASSERT_NE(SoundManager, nullptr);
      SoundManager->Settings.SchemeFileName = scheme;
      SoundManager->FreeScheme();
      if (!typingSounds) SoundManager->Settings.DisabledEvents = {evTypeDefaultKey};
      app.TypeText("one");
      player.Calls.clear();
      player.Playing.clear();
      if (c.Key) PressBreakKey(app, c.Key, c.Mods);
      else app.Execute(c.Command);
      EXPECT_NE(app.DocumentText(), "one") << "the break was not made";
      EXPECT_EQ(player.PlayedFiles().size(), typingSounds ? 1u : 0u);
    }
}

// ---- The folders the open dialog remembers

void WriteFolderStore(int docsToKeep, const std::vector<std::string>& folders) {
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
  TCarefullRegistry store;
  store.OpenKey(std::string(TOptionsHolder::RootKey) + "General");
  store.WriteInteger("DocsToKeep", docsToKeep);
  store.OpenKey(std::string(TOptionsHolder::RootKey) + "OpenDoc_Files");
  store.WriteInteger("Count", int32_t(folders.size()));
  for (size_t i = 0; i < folders.size(); ++i) store.WriteString(TFileList::ValueName(int(i)), folders[i]);
  ASSERT_TRUE(store.Commit()) << store.LastError();
}

// The list stored holds more folders than "Remember Documents" keeps for new entries: opening a
// file from a folder already listed moves that folder to the top and loses none of the others;
// one from a new folder cuts the list to the number kept.
TEST(EndToEndRecentFolders, OpeningFromAListedFolderKeepsEveryOtherFolder) {
  const std::string root = qmtest::MakeTempSubdir("e2e-recent-folders");
  std::vector<std::string> folders;
  for (const char* name : {"a", "b", "c", "d", "e", "new"}) {
    std::filesystem::create_directories(root + "/" + name);
    std::ofstream(root + "/" + name + "/letter.txt") << "Dear " << name;
    folders.push_back(root + "/" + name + "/");
  }
  const std::vector<std::string> stored(folders.begin(), folders.begin() + 5);
  struct TCase {
    const char* Name;
    std::string Folder;
    std::vector<std::string> After;
  };
  const TCase cases[] = {
      {"a listed folder", folders[2], {folders[2], folders[0], folders[1], folders[3], folders[4]}},
      {"a new folder", folders[5], {folders[5], folders[0], folders[1]}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFolderStore(3, stored);
    e2e::TAppHarness app({"-dss", "-nsp"});
    ASSERT_NE(OptionsHolder, nullptr);
    ASSERT_EQ(OptionsHolder->OpenDocFiles.Items, stored);
    const std::string file = c.Folder + "letter.txt";
    app.Dialogs = [file](TDialogRequest& r) {
      dlg::TExOpen* open = r.If<dlg::TExOpen>();
      if (!open) return false;
      open->Files = {file};
      return true;
    };
    app.Execute(cmd::OpenDoc);
    ASSERT_NE(app.ActiveDocument(), nullptr);
    EXPECT_EQ(app.ActiveDocument()->FileName, file);
    EXPECT_EQ(OptionsHolder->OpenDocFiles.Items, c.After);
    // The next open dialog offers them so.
    app.Execute(cmd::OpenDoc);
    ASSERT_EQ(app.FileDialogs.size(), 2u);
    EXPECT_EQ(app.FileDialogs[1].RecentFolders, c.After);
  }
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
}

// ---- The keyboard layout in use, on an X server of the test's own

std::filesystem::path LayoutTestProgram() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0) return {};
  return std::filesystem::path(std::string(buf, size_t(n))).parent_path().parent_path() / "shell" / "quillmar";
}

bool HasLayoutTestTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts Args with the variables of Env added (a "NAME=" alone removes NAME); its process id.
pid_t StartWithEnvironment(const std::vector<std::string>& args, const std::vector<std::string>& env,
                           int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) {
    if (e.back() == '=') unsetenv(e.substr(0, e.size() - 1).c_str());
    else putenv(strdup(e.c_str()));
  }
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  if (keepFd < 0) dup2(null, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void EndStarted(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string OnLayoutDisplay(const std::string& display, const std::string& command) {
  return qmtest::CommandOutput("DISPLAY=" + display + " " + command + " 2>/dev/null");
}

// Xvfb on a free display with openbox, which gives the program's window the focus.
class TLayoutTestServer {
 public:
  TLayoutTestServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    Server_ = StartWithEnvironment(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    Display = ":" + number;
    WindowManager_ = StartWithEnvironment({"openbox"}, {"DISPLAY=" + Display});
  }
  ~TLayoutTestServer() {
    EndStarted(WindowManager_);
    EndStarted(Server_);
  }
  std::string Display;

 private:
  pid_t Server_ = -1, WindowManager_ = -1;
};

std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user's layouts are Russian and English (US), in that order, as the system and the X server
// both list them. Text typed after switching to English is English; text typed on the Russian
// layout is Russian. The file saved says which language each piece is in.
TEST(EndToEndKeyboardLayouts, TypedTextTakesTheLanguageOfTheLayoutSwitchedTo) {
  using namespace std::chrono_literals;
  const std::filesystem::path program = LayoutTestProgram();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "setxkbmap", "python3"})
    if (!HasLayoutTestTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TLayoutTestServer server;
  ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
  for (int i = 0; i < 50 && OnLayoutDisplay(server.Display, "xdotool search --name '^Openbox$'").empty(); ++i)
    std::this_thread::sleep_for(100ms);
  OnLayoutDisplay(server.Display, "setxkbmap -layout ru,us");
  const std::string lockGroup = qmtest::MakeTempSubdir("e2e-layouts-lock") + "/lock_group.py";
  std::ofstream(lockGroup) << "import ctypes, sys\n"
                              "x = ctypes.CDLL('libX11.so.6')\n"
                              "x.XOpenDisplay.restype = ctypes.c_void_p\n"
                              "d = ctypes.c_void_p(x.XOpenDisplay(None))\n"
                              // 0x100 names the core keyboard.
                              "x.XkbLockGroup(d, ctypes.c_uint(0x100), ctypes.c_uint(int(sys.argv[1])))\n"
                              "x.XSync(d, 0)\n"
                              "x.XCloseDisplay(d)\n";

  struct TCase {
    const char* Name;
    int Group;  // the layout switched to, by its place in the list
    const char* Keys;
    const char* Typed;  // as the saved file spells it
    bool Russian;
  };
  const TCase cases[] = {
      {"English after switching", 1, "z e b r a", "zebra", false},
      {"Russian, the first layout", 0, "Cyrillic_ka Cyrillic_o Cyrillic_te", "\\'ea\\'ee\\'f2", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string root = qmtest::MakeTempSubdir("e2e-layouts");
    const std::string runtime = root + "/runtime";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    const std::string file = root + "/typed.rtf";
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\par}";
    const std::string before = ReadWhole(file);
    const pid_t pid = StartWithEnvironment(
        {program.string(), "-dls", "-dss", "-nsp", file},
        {"DISPLAY=" + server.Display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + root + "/config",
         "XDG_DATA_HOME=" + root + "/data", "XDG_RUNTIME_DIR=" + runtime, "XKB_DEFAULT_LAYOUT=ru,us",
         "XKB_DEFAULT_VARIANT=", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    std::string window;
    for (int i = 0; i < 600 && window.empty(); ++i) {
      std::this_thread::sleep_for(100ms);
      window = OnLayoutDisplay(server.Display, "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                                   " --name typed.rtf | head -n 1");
    }
    ASSERT_FALSE(window.empty()) << "the program's window did not come up";
    while (!window.empty() && window.back() == '\n') window.pop_back();
    OnLayoutDisplay(server.Display, "xdotool windowactivate --sync " + window);
    // The user switches the layout, as the desktop's indicator or its keys do: the server's locked
    // group. (Xdotool puts back the group it found after each key it sends through another one,
    // so it cannot make the switch itself.)
    OnLayoutDisplay(server.Display, "python3 " + lockGroup + " " + std::to_string(c.Group));
    OnLayoutDisplay(server.Display, std::string("xdotool key --delay 80 ") + c.Keys + " ctrl+s");
    std::string saved;
    for (int i = 0; i < 300; ++i) {
      std::this_thread::sleep_for(100ms);
      saved = ReadWhole(file);
      if (saved != before && saved.find(c.Typed) != std::string::npos) break;
    }
    EndStarted(pid);
    ASSERT_NE(saved.find(c.Typed), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\\lang1049") != std::string::npos, c.Russian) << saved;
  }
}

}  // namespace
