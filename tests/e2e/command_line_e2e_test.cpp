// The built program started as its own process with no display at all: the runs that need no
// window (the usage text, the registration switches) do their work and end with exit code 0.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The program the build puts beside the test programs.
fs::path ProgramPath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0) return {};
  return fs::path(std::string(buf, size_t(n))).parent_path().parent_path() / "shell" / "quillmar";
}

struct TRun {
  int ExitCode = -1;
  std::string Out;
};

// Runs the program with Args (each already quoted for the shell) without a display or a chosen
// platform, as from a text console; Env adds variables. Standard error is left to the test log.
TRun RunWithoutDisplay(const std::string& args, const std::string& env = "") {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " + env + " timeout 120 '" +
                              ProgramPath().string() + "' " + args + " </dev/null";
  TRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.Out.append(buf, n);
  const int status = pclose(pipe);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(EndToEndCommandLine, HelpPrintsTheUsageAndEndsWithoutADisplay) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  for (const char* word : {"--help", "-h", "-?"}) {
    const TRun run = RunWithoutDisplay(std::string("'") + word + "'");
    EXPECT_EQ(run.ExitCode, 0) << word;
    EXPECT_EQ(run.Out.rfind("Usage: quillmar ", 0), 0u) << word << ": " << run.Out;
    EXPECT_NE(run.Out.find("-iscs, -InstallSpellChecker FILE"), std::string::npos) << run.Out;
  }
}

TEST(EndToEndCommandLine, InstallingASpellCheckerNeedsNoDisplay) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  const std::string config = qmtest::MakeTempSubdir("headless_config");
  const std::string system = qmtest::MakeTempSubdir("headless_system") + "/my_system.qsc";
  std::ofstream(system) << "[SpellCheckSystem]\n";
  const TRun run = RunWithoutDisplay("-dls -ssr -iscs '" + system + "'", "XDG_CONFIG_HOME='" + config + "'");
  EXPECT_EQ(run.ExitCode, 0);
  // The system joined the stored list in the per-user settings.
  bool stored = false;
  for (const auto& entry : fs::recursive_directory_iterator(config)) {
    if (!entry.is_regular_file()) continue;
    std::stringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    stored = stored || text.str().find(system) != std::string::npos;
  }
  EXPECT_TRUE(stored) << "no settings file under " << config << " names " << system;
}

}  // namespace
