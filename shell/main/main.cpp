// The quillmar program: the entry routine over the registered start-up and shut-down steps.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "shell/startup/application.h"
#include "shell/startup/command_line.h"
#include "shell/startup/message_box.h"
#include "shell/startup/program_entry.h"
#include "shell/startup/shell_steps.h"
#include "shell/startup/startup.h"

namespace {

#ifdef QM_HANDOVER_ECHO
// Only in quillmar_echo, the test build of this entry for the tests of the hand-over between two
// processes: with QUILLMAR_TEST_ECHO_FILES=N set, this run prints each file it is asked to open or print, and ends after N of them.
void InstallTestEcho() {
  const char* count = std::getenv("QUILLMAR_TEST_ECHO_FILES");
  if (!count || !*count) return;
  const int limit = std::atoi(count);
  ShellServices().StandInFiles = [limit, seen = 0](const std::string& fileName, bool print) mutable {
    std::printf("%s %s\n", print ? "print" : "open", fileName.c_str());
    std::fflush(stdout);
    if (++seen >= limit) QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    return true;
  };
}
#else
void InstallTestEcho() {}
#endif

// Whether the toolkit can reach a screen: a platform chosen by the user, or an X or Wayland display.
bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramFileName = ReadProgramFileName();
  std::error_code ec;
  const std::string startDir = std::filesystem::current_path(ec).string();
  bool headless = false;

  // What needs no window is settled before the toolkit starts, since its start-up ends the
  // process when there is no display.
  {
    TCommandLine early;
    early.Parse(std::vector<std::string>(argv + 1, argv + argc), startDir);
    if (early.AsksForHelp()) {
      const std::string name = std::filesystem::path(argc > 0 ? argv[0] : "quillmar").filename().string();
      std::fputs(CommandLineUsage(name).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A run that only registers shows nothing; without a display it reports on standard error.
    if (early.NeedsNoWindow() && !DisplayAvailable()) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      headless = true;
    }
  }

  TQuillmarApplication app(argc, argv);  // takes its own options out of argv first
  if (headless) MessageBoxServices().Default = nullptr;
  QApplication::setApplicationName("Quillmar");
  QApplication::setQuitOnLastWindowClosed(true);

  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);

  TStartupRegistry& registry = StartupRegistry();
  RegisterProgramSteps(registry, std::move(params), startDir);
  InstallTestEcho();

  return RunEntryRoutine(registry);
}
