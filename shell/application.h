// The program's application object: exceptions that escape an event handler are caught here
// rather than unwinding through the toolkit's event loop.
#pragma once
#include <exception>
#include <functional>

#include <QApplication>

#include "foundation/qt/dialog_services_qt.h"
#include "foundation/services.h"

class TQuillmarApplication : public QApplication {
 public:
  TQuillmarApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // What happens to such an exception; by default the silent abort is dropped and any other one
  // is shown with message 430 while the loop goes on. The main window installs its own.
  static void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);
  static void HandleException(std::exception_ptr e);

 private:
  // With the application object the dialogs can reach the screen; put back when it goes.
  TScopedOverride<TDialogServices> Dialogs_{DialogServices(), QtDialogServices()};
};
