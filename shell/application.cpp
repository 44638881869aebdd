/*
 * Creates the application object and catches, in notify, any exception escaping event delivery so
 * it never unwinds through the event loop. HandleException defers to the services handler when one
 * is installed; otherwise EAbort is dropped silently and any other exception is shown as an error
 * message box.
 */
#include "shell/application.h"

#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/messages.h"
#include "shell/message_box.h"
#include "shell/startup.h"

TApplicationServices& ApplicationServices() {
  static TApplicationServices services;
  return services;
}

TQuillmarApplication::TQuillmarApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // With the application object the boxes can reach the screen.
  MessageBoxServices().Default = &QtMessageBoxService();
}

bool TQuillmarApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

void TQuillmarApplication::HandleException(std::exception_ptr e) {
  if (const auto& handler = ApplicationServices().HandleException) {
    handler(e);
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
  } catch (...) {
    ShowMsgBoxLines(430, {ExceptionMessage(std::current_exception())}, TMsgKind::Error);
  }
}
