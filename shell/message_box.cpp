/*
 * Holds an optional installed message-box service, falling back to a static Qt one, and shows
 * message-table texts either as QMessageBox dialogs or, without a usable display, on standard
 * error.
 */
#include "shell/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/codepage.h"

namespace {
// Not owned; null means the Qt service.
IMessageBoxService* g_service = nullptr;
}

IMessageBoxService& MessageBoxService() {
  static TQtMessageBoxService qtService;
  return g_service ? *g_service : qtService;
}

void SetMessageBoxService(IMessageBoxService* service) { g_service = service; }

std::string MessageTextToUtf8(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a pair of bars is a line break; a single bar stays, so "a||b|c" becomes "a", a newline,
    // then "b|c", before conversion from Windows-1252.
    if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
      lines += '\n';
      ++i;
    } else {
      lines += text[i];
    }
  }
  return codepage::ToUtf8(lines, codepage::CP_WINDOWS_1252);
}

TMsgAnswer TQtMessageBoxService::Show(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  const std::string utf8 = MessageTextToUtf8(text);
  // The platform name is asked only when the application object is a QApplication; otherwise it
  // stays empty and the text goes to standard error.
  const QString platform = qobject_cast<QApplication*>(QCoreApplication::instance())
                               ? QGuiApplication::platformName()
                               : QString();
  if (platform.isEmpty() || platform == "offscreen" || platform == "minimal") {
    std::fprintf(stderr, "%s\n", utf8.c_str());
    std::fflush(stderr);
    return TMsgAnswer::None;
  }
  // Critical and Ok are the fallbacks for kinds and button sets not listed.
  QMessageBox::Icon icon = QMessageBox::Critical;
  switch (kind) {
    case TMsgKind::Error: icon = QMessageBox::Critical; break;
    case TMsgKind::Warning: icon = QMessageBox::Warning; break;
    case TMsgKind::Information: icon = QMessageBox::Information; break;
    case TMsgKind::Confirmation: icon = QMessageBox::Question; break;
  }
  QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
  switch (buttons) {
    case TMsgButtons::Ok: qtButtons = QMessageBox::Ok; break;
    case TMsgButtons::OkCancel: qtButtons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMsgButtons::YesNo: qtButtons = QMessageBox::Yes | QMessageBox::No; break;
    case TMsgButtons::YesNoCancel: qtButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  QMessageBox box(icon, QApplication::applicationName(), QString::fromStdString(utf8), qtButtons);
  // Any result other than the four listed buttons is None.
  switch (box.exec()) {
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    case QMessageBox::Cancel: return TMsgAnswer::Cancel;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    default: return TMsgAnswer::None;
  }
}
