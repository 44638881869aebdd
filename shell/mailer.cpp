#include "shell/mailer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

std::vector<std::string> TXdgMailer::Arguments(const std::vector<std::string>& files) {
  std::vector<std::string> args;
  for (const std::string& f : files) {
    args.push_back("--attach");
    args.push_back(f);
  }
  return args;
}

bool TXdgMailer::SendFiles(const std::vector<std::string>& files) {
  QStringList args;
  for (const std::string& a : Arguments(files)) args << QString::fromStdString(a);
  // Detached: the mail program outlives the call and reads the attachments later. A desktop
  // without the helper has no mail program we could start.
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  return !program.isEmpty() && QProcess::startDetached(program, args);
}
