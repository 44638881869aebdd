// The program's application object: exceptions that escape an event handler are caught here
// rather than unwinding through the toolkit's event loop.
#pragma once
#include <exception>
#include <functional>

#include <QApplication>
#include <QIcon>

#include "foundation/qt/dialog_services_qt.h"
#include "foundation/services.h"

// What the application object hands on to the program (see foundation/services.h).
struct TApplicationServices {
  // An exception that escaped an event handler; the main window installs its report.
  std::function<void(std::exception_ptr)> HandleException;
};
TApplicationServices& ApplicationServices();

// The program's icon: the icon theme's "quillmar", else our own picture.
QIcon ProgramIcon();
// The desktop entry the program is installed with (Wayland matches windows to it by this name).
inline constexpr const char* ProgramDesktopFileName = "quillmar";

class TQuillmarApplication : public QApplication {
 public:
  TQuillmarApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Such an exception goes to ApplicationServices().HandleException; without one the silent abort
  // is dropped and any other one is shown with message 430 while the loop goes on.
  static void HandleException(std::exception_ptr e);

 private:
  // With the application object the dialogs can reach the screen; put back when it goes.
  TScopedOverride<TDialogServices> Dialogs_{DialogServices(), QtDialogServices()};
};
