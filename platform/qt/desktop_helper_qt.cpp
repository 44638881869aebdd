#include "platform/qt/desktop_helper_qt.h"

#include <cerrno>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>

extern char** environ;

namespace sysfiles {

namespace {

std::string FindHelper(const std::string& program) {
  return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
}

bool Failed(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

}  // namespace

bool HasDesktopHelper(const std::string& program) { return !FindHelper(program).empty(); }

bool StartDesktopHelper(const std::string& program, const std::vector<std::string>& args,
                        std::function<void()> failed) {
  const std::string path = FindHelper(program);
  if (path.empty()) return false;
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, raw.data(), environ) != 0) return false;

  // The helper's end is heard on the main thread through a descriptor of the process, so the
  // event loop goes on while it runs; a helper still running at exit is left to run.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  QCoreApplication* app = QCoreApplication::instance();
  if (fd < 0 || !app) {
    if (fd >= 0) ::close(fd);
    // Without either, the helper is only reaped: its result cannot reach the user.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, pid, failed = std::move(failed)] {
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return;  // not ended yet
    notifier->setEnabled(false);
    notifier->deleteLater();
    ::close(fd);
    if (done == pid && Failed(status) && failed) failed();
  });
  return true;
}

}  // namespace sysfiles
