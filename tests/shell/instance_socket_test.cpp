/*
 * Tests the single-instance handover over Unix domain sockets. It covers the private runtime
 * folder checks, the listing of endpoints, liveness and removal of stale endpoints, the query time
 * limit, and whether a peer belongs to the same user. The end-to-end tests start the program's
 * echo build twice through TChild. TChild forks with stdout piped, reads until a deadline, and
 * kills the child if it runs past it. Each run gets a fresh runtime folder through
 * XDG_RUNTIME_DIR, so instances from different cases never see each other. Tests needing the built
 * program skip when it is absent, and the peer-user test skips unless run as root.
 */
#include "shell/startup/instance_socket.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Reads the test binary's path from /proc/self/exe and climbs two levels to the build folder. On
// failure it returns an empty string, which fs::exists rejects, so the caller skips.
std::string QuillmarProgram() {
  // One byte is kept back, because readlink does not add a terminator and only n bytes are used.
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // The test programs sit in tests/ of the build folder, the program's echoing test build in shell/.
  return (fs::path(std::string(buf, size_t(n))).parent_path().parent_path() / "shell" / "quillmar_echo").string();
}

// A child process that this test started; killed by its id when it outlives its time.
struct TChild {
  pid_t Pid = -1;
  int Out = -1;
  std::string Output;

  // Builds the child's environment by dropping inherited entries whose name, up to and including
  // '=', matches an extraEnv entry, then appending extraEnv. This way XDG_RUNTIME_DIR and the
  // other extras replace inherited values. argv and envp point into args and env, which live until
  // execve.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& cwd) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      bool replaced = false;
      for (const std::string& x : extraEnv)
        if (s.substr(0, s.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
      if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    // In the child, stdout becomes the pipe's write end. Exit codes 126 (chdir failed) and 127
    // (execve failed) set these failures apart from the program's own 0.
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    // The parent closes its write end, so read reports end-of-file once the child closes stdout.
    close(fds[1]);
    Pid = pid;
    Out = fds[0];
    return true;
  }

  // Reads until the child ends or Seconds pass (then it is killed); the exit code, or -1.
  int Wait(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[4096];
    while (Out >= 0) {
      // The remaining time is recomputed on each pass. A poll that times out or is interrupted
      // just loops back, and the deadline check ends the loop.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{Out, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      const ssize_t n = read(Out, buf, sizeof buf);
      // A read of zero or an error means the child closed stdout; closing Out ends the reading
      // loop.
      if (n <= 0) {
        close(Out);
        Out = -1;
      } else {
        Output.append(buf, size_t(n));
      }
    }
    int status = 0;
    pid_t r = 0;
    // Polls waitpid without blocking every 20 ms until the deadline. If r is still not Pid then,
    // the child is killed and -1 is returned.
    while (std::chrono::steady_clock::now() < deadline && (r = waitpid(Pid, &status, WNOHANG)) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (r != Pid) {
      Kill();
      return -1;
    }
    Pid = -1;
    if (Out >= 0) close(Out), Out = -1;
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // SIGKILL followed by a blocking waitpid reaps the child. Resetting Pid and Out makes later
  // calls and the destructor do nothing.
  void Kill() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
      Pid = -1;
    }
    if (Out >= 0) close(Out), Out = -1;
  }
  ~TChild() { Kill(); }
};

std::string FreshRuntime(const std::string& name) {
  const std::string dir = qmtest::MakeTempSubdir(name);
  // Mode 0700 keeps the folder limited to its owner, as the private-folder checks below require.
  chmod(dir.c_str(), 0700);
  return dir;
}

// Waits until an instance endpoint appears below Runtime.
bool WaitForEndpoint(const std::string& runtime, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Looks in one fixed subfolder below the runtime folder, where any socket entry counts. Errors
  // from a folder that does not exist yet go into ec, so the loop just retries every 50 ms.
  const fs::path folder = fs::path(runtime) / "quillmar" / "1.x Ember Slate";
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.is_socket(ec)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(InstanceSocket, PrivateFoldersAreRefusedWhenOthersCouldEnterThem) {
  const std::string base = qmtest::MakeTempSubdir("private");
  const std::string open = base + "/open", priv = base + "/priv", link = base + "/link";
  mkdir(open.c_str(), 0755);
  // A folder others can enter (0755) is refused; a missing one is created with 0700. A symlink is
  // refused even when it points at a private folder.
  EXPECT_FALSE(EnsurePrivateFolder(open));
  EXPECT_TRUE(EnsurePrivateFolder(priv));
  struct stat st;
  ASSERT_EQ(stat(priv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(symlink(priv.c_str(), link.c_str()), 0);
  EXPECT_FALSE(EnsurePrivateFolder(link));

  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  // With XDG_RUNTIME_DIR pointing at an open folder, a fallback whose name holds the user id is
  // used instead. A private folder is used as it is.
  const std::string fallback = PrivateRuntimeFolder();
  EXPECT_NE(fallback, open);
  EXPECT_NE(fallback.find("quillmar-" + std::to_string(getuid())), std::string::npos);
  setenv("XDG_RUNTIME_DIR", priv.c_str(), 1);
  EXPECT_EQ(PrivateRuntimeFolder(), priv);
  setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

TEST(InstanceSocket, SilentAndStaleEndpoints) {
  const std::string folder = FreshRuntime("endpoints");
  // An endpoint that accepts connections but never answers.
  const std::string silent = folder + "/" + std::to_string(getpid());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", silent.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  // One left behind by a process that is gone.
  const std::string dead = folder + "/999999";
  const int fd2 = socket(AF_UNIX, SOCK_STREAM, 0);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dead.c_str());
  ASSERT_EQ(bind(fd2, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd2);
  std::ofstream(folder + "/notes.txt") << "not an endpoint";

  TSocketInstanceChannel channel(folder, {}, 300);
  std::vector<TInstanceId> listed = channel.ListInstances(), expected = {dead, silent};
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(channel.IsAlive(silent)) << "an instance that accepts but does not answer is alive";
  const auto start = std::chrono::steady_clock::now();
  // A query to the silent endpoint must give nothing within 3 seconds, not hang.
  EXPECT_FALSE(channel.Query(silent, iqCanAcceptDocs, "").has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The search also removes the dead endpoint, as the next two checks show.
  EXPECT_FALSE(FindRunningInstance(channel, TInstanceSearch::isForOpen).has_value());
  EXPECT_FALSE(fs::exists(dead)) << "the endpoint nobody listens on is removed";
  EXPECT_EQ(channel.ListInstances(), std::vector<TInstanceId>{silent});
  // Once the listener is closed, the next liveness check fails and removes the socket file.
  close(fd);
  // Nobody listens any more: the endpoint is refused and removed.
  EXPECT_FALSE(channel.IsAlive(silent));
  EXPECT_FALSE(fs::exists(silent));
}

// A modal window (the tips at start-up, the update question) makes an instance refuse documents,
// so the programs of these tests start without them.
void StartWithoutModalWindows() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(config && *config);
  // Writes a settings file under XDG_CONFIG_HOME that turns off the two start-up prompts. The
  // ASSERT requires the test environment to set XDG_CONFIG_HOME.
  const fs::path folder = fs::path(config) / "Velmora, Inc." / "Quillmar.1_x";
  fs::create_directories(folder);
  std::ofstream(folder / "registry.ini") << "[\\Software\\Velmora, Inc.\\Quillmar.1_x\\Internal]\n"
                                            "AdviseAtStartUp=dword:00000000\nChkForUpdts=dword:00000000\n";
}

TEST(InstanceSocket, SecondProgramHandsItsFilesToTheFirst) {
  const std::string program = QuillmarProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "program not built: " << program;
  StartWithoutModalWindows();
  const std::string work = qmtest::MakeTempSubdir("handover-work");
  // A 280-byte file name containing non-ASCII bytes; "--" before it makes it a file argument even
  // if it looks like a switch.
  const std::string longName = std::string(120, 'l') + "-\xC3\xBC\xC3\xA9-" + std::string(150, 'n') + ".rtf";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Received;
  } cases[] = {
      {"open", {"a.rtf", "--", longName}, "open " + work + "/a.rtf\nopen " + work + "/" + longName + "\n"},
      {"print", {"/P", "b.rtf"}, "open " + work + "/b.rtf\nprint " + work + "/b.rtf\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh runtime folder per case, so the second case cannot find the first case's instance.
    const std::string runtime = FreshRuntime("handover-rt" + std::to_string(n++));
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen",
                                          "QUILLMAR_TEST_ECHO_FILES=2"};
    TChild first;
    ASSERT_TRUE(first.Start({program}, env, work));
    ASSERT_TRUE(WaitForEndpoint(runtime, 20)) << "the first instance never listened";
    std::vector<std::string> args = {program};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    TChild second;
    ASSERT_TRUE(second.Start(args, env, work));
    // The second run must exit with 0 and print nothing, meaning it handed its files over. The
    // first then exits and echoes what it received.
    EXPECT_EQ(second.Wait(20), 0) << c.Name;
    EXPECT_EQ(second.Output, "") << c.Name << ": the second run opened nothing itself";
    EXPECT_EQ(first.Wait(20), 0) << c.Name;
    EXPECT_EQ(first.Output, c.Received) << c.Name;
  }
}

TEST(InstanceSocket, RunGoesOnWhenTheRunningInstanceIsGone) {
  const std::string program = QuillmarProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "program not built: " << program;
  const std::string runtime = FreshRuntime("dead-rt");
  const std::string work = qmtest::MakeTempSubdir("dead-work");
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen",
                                  "QUILLMAR_TEST_ECHO_FILES=1"};
  TChild first;
  ASSERT_TRUE(first.Start({program}, env, work));
  ASSERT_TRUE(WaitForEndpoint(runtime, 20));
  // SIGKILL leaves the socket file behind. The second run must find nobody listening and open
  // b.rtf itself.
  first.Kill();  // dies without closing its endpoint
  TChild second;
  ASSERT_TRUE(second.Start({program, "b.rtf"}, env, work));
  EXPECT_EQ(second.Wait(20), 0);
  EXPECT_EQ(second.Output, "open " + work + "/b.rtf\n");
}

}  // namespace

namespace {

TEST(InstanceSocket, PeerOfAnotherUserIsRefused) {
  // Only root can fork a child that switches to another user id.
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  // An abstract-namespace socket: no folder rights stand between the two users here.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = "quillmar-peer-test-" + std::to_string(getpid());
  // addr is zero-initialised, so sun_path[0] stays 0 and the name lands in the abstract namespace.
  // len counts only the used bytes of the name.
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(listen(listener, 2), 0);

  const auto connectAs = [&](uid_t uid) -> bool {
    const pid_t pid = fork();
    if (pid == 0) {
      // The child drops its group and then its user, exiting with 2 if either fails and 3 if
      // connect fails. Its blocking read keeps the connection open while the parent checks the
      // peer.
      if (uid != 0 && (setgid(65534) != 0 || setuid(uid) != 0)) _exit(2);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) _exit(3);
      char b;
      (void)!read(fd, &b, 1);
      _exit(0);
    }
    pollfd p{listener, POLLIN, 0};
    bool same = false;
    // Waits up to 5 seconds for a connection; if none arrives, the result stays false.
    if (poll(&p, 1, 5000) == 1) {
      const int conn = accept(listener, nullptr, nullptr);
      same = PeerIsSameUser(conn);
      close(conn);
    }
    waitpid(pid, nullptr, 0);
    return same;
  };
  // A child still running as root counts as the same user; one switched to another id does not.
  EXPECT_TRUE(connectAs(0));
  EXPECT_FALSE(connectAs(65534));
  close(listener);
}

}  // namespace
