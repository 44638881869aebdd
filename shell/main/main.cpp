// The quillmar program: the entry routine over the registered start-up and shut-down steps.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/message_box.h"
#include "shell/password_dialog.h"
#include "shell/plain_main_window.h"
#include "shell/service_steps.h"
#include "shell/shell_steps.h"
#include "shell/startup.h"

namespace {

#ifdef QM_HANDOVER_ECHO
// Only in quillmar_echo, the test build of this entry for the tests of the hand-over between two
// processes: with QUILLMAR_TEST_ECHO_FILES=N set, this run prints each file it is asked to open or print, and ends after N of them.
void InstallTestEcho() {
  const char* count = std::getenv("QUILLMAR_TEST_ECHO_FILES");
  if (!count || !*count) return;
  const int limit = std::atoi(count);
  ShellServices().OpenDocument = [limit, seen = 0](const std::string& fileName, bool print) mutable {
    std::printf("%s %s\n", print ? "print" : "open", fileName.c_str());
    std::fflush(stdout);
    if (++seen >= limit) QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    return TOpenByNameResult{TOpenByNameStatus::Opened, nullptr};
  };
}
#else
void InstallTestEcho() {}
#endif

}  // namespace

int main(int argc, char** argv) {
  ProgramFileName = ReadProgramFileName();
  std::error_code ec;
  const std::string startDir = std::filesystem::current_path(ec).string();

  TQuillmarApplication app(argc, argv);  // takes its own options out of argv first
  QApplication::setApplicationName("Quillmar");
  QApplication::setQuitOnLastWindowClosed(true);

  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);

  TStartupRegistry& registry = StartupRegistry();
  RegisterShellStartupSteps(registry, std::move(params), startDir);
  RegisterServiceSteps(registry);
  RegisterEncryptionSteps(registry);
  RegisterPlainProgramSteps(registry);
  InstallTestEcho();

  return RunEntryRoutine(registry, MessageBoxService());
}
