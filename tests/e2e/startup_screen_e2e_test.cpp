// The built program on an X server of its own (Xvfb), looked at as a user looks at it there, through
// screen pictures (xwd) under a window manager (openbox): every box and window it shows at start-up
// is drawn within a moment of showing, none stays a black rectangle. Skipped where one of those
// programs or xdotool is missing.
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

fs::path ScreenTestProgram() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0) return {};
  return fs::path(std::string(buf, size_t(n))).parent_path().parent_path() / "shell" / "quillmar";
}

bool HasScreenTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts Args with the variables of Env added; its process id, -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  if (keepFd < 0) dup2(null, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The X server the test looks at: the one QM_SCREEN_TEST_DISPLAY names (its window manager already
// running), else one of the test's own on a free display, with openbox as its window manager.
class TTestXServer {
 public:
  TTestXServer() {
    if (const char* given = std::getenv("QM_SCREEN_TEST_DISPLAY"); given && *given) {
      Display = given;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    Server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    {}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    Display = ":" + number;
    WindowManager_ = Spawn({"openbox"}, {"DISPLAY=" + Display});
  }
  ~TTestXServer() {
    Stop(WindowManager_);
    Stop(Server_);
  }
  std::string Display;

 private:
  pid_t Server_ = -1, WindowManager_ = -1;
};

std::string RunOnDisplay(const std::string& display, const std::string& command) {
  return qmtest::CommandOutput("DISPLAY=" + display + " " + command + " 2>/dev/null");
}

struct TShownWindow {
  std::string Id, Name;
};

// The program's windows on screen.
std::vector<TShownWindow> ShownWindows(const std::string& display, pid_t pid) {
  std::vector<TShownWindow> windows;
  const std::string ids = RunOnDisplay(display, "xdotool search --onlyvisible --pid " + std::to_string(pid));
  size_t pos = 0;
  while (pos < ids.size()) {
    size_t end = ids.find('\n', pos);
    if (end == std::string::npos) end = ids.size();
    const std::string id = ids.substr(pos, end - pos);
    pos = end + 1;
    if (id.empty()) continue;
    std::string name = RunOnDisplay(display, "xdotool getwindowname " + id);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    // The toolkit's own helper windows have no title and are never mapped large.
    if (!name.empty()) windows.push_back({id, name});
  }
  return windows;
}

uint32_t BigEndian32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

// A picture as xwd dumps it.
struct TScreenPicture {
  std::string Dump;
  uint32_t Width = 0, Height = 0, BytesPerLine = 0, BytesPerPixel = 0, Mask = 0;
  bool LittleEndian = true;
  size_t Start = 0;
  bool Black(uint32_t x, uint32_t y) const {
    const size_t at = Start + size_t(y) * BytesPerLine + size_t(x) * BytesPerPixel;
    uint32_t v = 0;
    for (uint32_t i = 0; i < BytesPerPixel; ++i) {
      const uint32_t byte = uint8_t(Dump[at + i]);
      v |= LittleEndian ? byte << (8 * i) : byte << (8 * (BytesPerPixel - 1 - i));
    }
    return (v & Mask) == 0;
  }
};

// Xwd's picture of a window (or of the whole screen for "-root"); none when it could not be taken.
std::optional<TScreenPicture> TakePicture(const std::string& display, const std::string& what) {
  TScreenPicture p;
  p.Dump = RunOnDisplay(display, "xwd -silent " + what);
  if (p.Dump.size() < 100) return std::nullopt;
  const std::string& d = p.Dump;
  p.Width = BigEndian32(d, 16);
  p.Height = BigEndian32(d, 20);
  p.LittleEndian = BigEndian32(d, 28) == 0;
  p.BytesPerLine = BigEndian32(d, 48);
  p.Mask = BigEndian32(d, 56) | BigEndian32(d, 60) | BigEndian32(d, 64);
  p.Start = size_t(BigEndian32(d, 0)) + size_t(BigEndian32(d, 76)) * 12;
  p.BytesPerPixel = p.Width ? p.BytesPerLine / p.Width : 0;
  if (p.Width == 0 || p.Height == 0 || p.BytesPerPixel < 3 || p.BytesPerPixel > 4 ||
      d.size() < p.Start + size_t(p.BytesPerLine) * p.Height)
    return std::nullopt;
  return p;
}

// The share of black pixels in the rectangle of a picture (clipped to it); 1 for an empty one.
double BlackShare(const TScreenPicture& p, int left, int top, int width, int height) {
  size_t black = 0, all = 0;
  for (int y = std::max(0, top); y < std::min<int>(int(p.Height), top + height); ++y)
    for (int x = std::max(0, left); x < std::min<int>(int(p.Width), left + width); ++x) {
      black += p.Black(uint32_t(x), uint32_t(y));
      ++all;
    }
  return all ? double(black) / double(all) : 1.0;
}

// Where a window is on the screen: left, top, width, height.
std::optional<std::array<int, 4>> PlaceOf(const std::string& display, const std::string& id) {
  const std::string shell = RunOnDisplay(display, "xdotool getwindowgeometry --shell " + id);
  const std::string keys[] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
  std::array<int, 4> place{};
  int found = 0;
  for (size_t pos = 0; pos < shell.size();) {
    size_t end = shell.find('\n', pos);
    if (end == std::string::npos) end = shell.size();
    const std::string line = shell.substr(pos, end - pos);
    pos = end + 1;
    for (size_t i = 0; i < std::size(keys); ++i)
      if (line.rfind(keys[i], 0) == 0) {
        place[i] = std::atoi(line.c_str() + keys[i].size());
        ++found;
      }
  }
  if (found != 4) return std::nullopt;
  return place;
}

// Whether a window is drawn as a user sees it: in its own picture and in the picture of the whole
// screen where it lies, less than half of it black.
bool LooksDrawn(const std::string& display, const std::string& id) {
  const std::optional<TScreenPicture> own = TakePicture(display, "-id " + id);
  const std::optional<TScreenPicture> screen = TakePicture(display, "-root");
  const std::optional<std::array<int, 4>> place = PlaceOf(display, id);
  if (!own || !screen || !place) return false;
  const auto [left, top, width, height] = *place;
  return BlackShare(*own, 0, 0, int(own->Width), int(own->Height)) < 0.5 &&
         BlackShare(*screen, left, top, width, height) < 0.5;
}

TEST(EndToEndScreen, EveryWindowShownAtStartUpIsDrawnWithinAMoment) {
  using namespace std::chrono_literals;
  const fs::path program = ScreenTestProgram();
  ASSERT_TRUE(fs::exists(program)) << program;
  for (const char* tool : {"Xvfb", "openbox", "xwd", "xdotool"})
    if (!HasScreenTool(tool)) GTEST_SKIP() << tool << " is not installed";
  TTestXServer server;
  ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
  // The window manager frames the windows and gives the focus, as on a desktop.
  for (int i = 0; i < 50 && RunOnDisplay(server.Display, "xdotool search --name '^Openbox$'").empty(); ++i)
    std::this_thread::sleep_for(100ms);

  const std::string root = qmtest::MakeTempSubdir("screen_startup");
  const std::string runtime = root + "/runtime";
  fs::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  // A file that does not exist: its error box comes up over the main window, then the tips.
  // With the splash, as a user starts the program.
  const pid_t pid = Spawn({program.string(), "-dss", root + "/no such file.rtf"},
                          {"DISPLAY=" + server.Display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + root + "/config",
                           "XDG_DATA_HOME=" + root + "/data", "XDG_RUNTIME_DIR=" + runtime,
                           "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_GT(pid, 0);

  // Each window as it comes up, with the time it was first seen; a window is drawn once less than
  // half of its picture is black.
  std::map<std::string, std::chrono::steady_clock::time_point> firstSeen;
  std::map<std::string, std::string> names;
  std::vector<std::string> drawn, faults;
  const auto watch = [&](const std::string& until, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool reached = false;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto now = std::chrono::steady_clock::now();
      for (const TShownWindow& w : ShownWindows(server.Display, pid)) {
        names[w.Id] = w.Name;
        firstSeen.emplace(w.Id, now);
        if (std::find(drawn.begin(), drawn.end(), w.Id) != drawn.end()) continue;
        if (LooksDrawn(server.Display, w.Id)) {
          drawn.push_back(w.Id);
        } else if (now - firstSeen[w.Id] > 20s) {
          // A window that is not drawn stays black for as long as it is up; the margin is for a
          // loaded machine, where a sanitizer build may take seconds to paint its first frame.
          faults.push_back("\"" + w.Name + "\" is still black 20 s after it showed");
          drawn.push_back(w.Id);  // reported once
        }
      }
      for (const auto& [id, name] : names)
        if (name == until && std::find(drawn.begin(), drawn.end(), id) != drawn.end()) reached = true;
      if (reached) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  };

  const bool boxShown = watch("Error", 90s);
  EXPECT_TRUE(boxShown) << "no error box came up";
  if (boxShown) {
    // Esc on the box; start-up goes on to the tips.
    RunOnDisplay(server.Display, "xdotool key Escape");
    EXPECT_TRUE(watch("Quillmar Tips", 30s)) << "no tips window came up";
  }
  Stop(pid);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  std::vector<std::string> seen;
  for (const auto& [id, name] : names) seen.push_back(name);
  EXPECT_GE(seen.size(), 3u) << testing::PrintToString(seen);
}

}  // namespace
