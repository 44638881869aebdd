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
#include <vector>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/settings_storage.h"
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
// platform, as from a text console; Env adds variables, Folder (when given) is the working folder.
// Standard error is left to the test log.
TRun RunWithoutDisplay(const std::string& args, const std::string& env = "", const std::string& folder = "") {
  const std::string command = (folder.empty() ? std::string() : "cd '" + folder + "' && ") +
                              "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " + env + " timeout 120 '" +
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

std::string ReadText(const fs::path& file) {
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

// Every file under Folder that holds Text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && ReadText(entry.path()).find(text) != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// A private desktop of the test's own over the system's MIME database.
struct TPrivateDesktop {
  std::string Root = qmtest::MakeTempSubdir("headless_desktop");
  std::string Config = Root + "/config", Data = Root + "/data";
  std::string Env() const { return "XDG_CONFIG_HOME='" + Config + "' XDG_DATA_HOME='" + Data + "'"; }
};

// The documents' type goes in under the name the system's MIME database gives it and under its
// aliases (application/rtf and text/rtf on Debian), so that every launcher finds the program.
TEST(EndToEndCommandLine, AssociatingWritesEveryNameOfTheDocumentType) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  if (!fs::exists("/usr/share/mime/aliases")) GTEST_SKIP() << "no MIME database";
  const std::string aliases = ReadText("/usr/share/mime/aliases");
  if (aliases.find("text/rtf application/rtf") == std::string::npos) GTEST_SKIP() << "rtf has other names here";
  TPrivateDesktop desktop;
  const TRun run = RunWithoutDisplay("-Associate rtf", desktop.Env());
  EXPECT_EQ(run.ExitCode, 0);
  const std::string list = ReadText(desktop.Config + "/mimeapps.list");
  const std::string entry = ReadText(desktop.Data + "/applications/quillmar.desktop");
  for (const char* type : {"application/rtf", "text/rtf"}) {
    SCOPED_TRACE(type);
    EXPECT_NE(list.find(std::string("\n") + type + "=quillmar.desktop;\n"), std::string::npos) << list;
    EXPECT_NE(entry.find(std::string(type) + ";"), std::string::npos) << entry;
  }
}

// A list behind a link that leads nowhere is left alone: the link stays, nothing is made where it
// points, and the run ends as a failure after its warning.
TEST(EndToEndCommandLine, AssociatingLeavesADanglingListLinkAndFails) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  TPrivateDesktop desktop;
  fs::create_directories(desktop.Config);
  const std::string list = desktop.Config + "/mimeapps.list", target = desktop.Root + "/dotfiles/mimeapps.list";
  fs::create_symlink(target, list);
  const TRun run = RunWithoutDisplay("-Associate rtf 2>&1", desktop.Env());
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_TRUE(fs::is_symlink(list));
  EXPECT_EQ(fs::read_symlink(list), target);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(run.Out.find("Exception"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(target), std::string::npos) << "the warning names where the link leads: " << run.Out;
}

// The registration runs do their work and end: the folder they ran in is not stored as the start
// folder that the next start proposes.
TEST(EndToEndCommandLine, RegistrationRunsLeaveTheStartFolderAlone) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  TPrivateDesktop desktop;
  const std::string system = desktop.Root + "/my_system.qsc";
  std::ofstream(system) << "[SpellCheckSystem]\n";
  const std::string working = qmtest::MakeTempSubdir("headless_working_folder");
  for (const std::string& args : {"-iscs '" + system + "'", std::string("-Associate rtf"),
                                  "-Associate rtf -iscs '" + system + "'"}) {
    SCOPED_TRACE(args);
    const TRun run = RunWithoutDisplay(args, desktop.Env(), working);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(FilesHolding(desktop.Config, working), std::vector<std::string>{}) << "stored as the start folder";
  }
  EXPECT_FALSE(FilesHolding(desktop.Config, system).empty()) << "the system is stored all the same";
}

// Registering a spell-check system adds it to the stored list and changes nothing else of the
// user's settings, also for a user who keeps them in a settings file.
TEST(EndToEndCommandLine, InstallingASpellCheckerChangesOnlyTheStoredSystemList) {
  ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  const std::string root = qmtest::MakeTempSubdir("headless_install_only");
  const std::string system = root + "/new_system.qsc", ini = root + "/own settings.ini";
  std::ofstream(system) << "[SpellCheckSystem]\n";
  for (const std::string& storage : {std::string(), "-ssi -sfn '" + ini + "'"}) {
    SCOPED_TRACE(storage.empty() ? "default store" : storage);
    const std::string config = root + "/config" + std::to_string(storage.size());
    const std::string store = config + "/Velmora, Inc./Quillmar.1_x/registry.ini";
    {
      TCarefullRegistry before(store);
      before.OpenKey(std::string(TOptionsHolder::RootKey) + "SpellCheck");
      before.WriteString("Systems", "/old/system.qsc");
      before.OpenKey(std::string(TOptionsHolder::RootKey) + "General");
      before.WriteInteger("DocsToKeep", 7);
      ASSERT_TRUE(before.Commit()) << before.LastError();
    }
    std::string expected = ReadText(store);
    const size_t at = expected.find("/old/system.qsc");
    ASSERT_NE(at, std::string::npos) << expected;
    expected.insert(at + std::string("/old/system.qsc").size(), ";" + system);

    const TRun run = RunWithoutDisplay(storage + " -iscs '" + system + "'", "XDG_CONFIG_HOME='" + config + "'");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(ReadText(store), expected);
    EXPECT_FALSE(fs::exists(ini)) << "the settings file was written";
  }
}

}  // namespace
