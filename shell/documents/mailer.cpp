#include "shell/documents/mailer.h"

#include "platform/qt/desktop_helper_qt.h"

std::vector<std::string> TXdgMailer::Arguments(const std::vector<std::string>& files) {
  std::vector<std::string> args;
  for (const std::string& f : files) {
    args.push_back("--attach");
    args.push_back(f);
  }
  return args;
}

bool TXdgMailer::SendFiles(const std::vector<std::string>& files) {
  // Not waited for: the mail program outlives the call and reads the attachments later. Its exit
  // status still tells whether a mail program was there to start. A desktop without the helper
  // has no mail program we could start.
  return sysfiles::StartDesktopHelper("xdg-email", Arguments(files), FailedLater);
}
