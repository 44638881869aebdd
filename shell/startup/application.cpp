#include "shell/startup/application.h"

#include <QPainter>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QSvgRenderer>
#include <QWindow>

#include "platform/qt/window_system_qt.h"
#include "platform/resources.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/messages.h"
#include "shell/startup/message_box.h"
#include "shell/startup/startup.h"

TApplicationServices& ApplicationServices() {
  static TApplicationServices services;
  return services;
}

QIcon ProgramIcon() {
  QIcon own;
  const TResourceData r = LoadNamedResource("APPICON", "SVG");
  QSvgRenderer svg(QByteArray(reinterpret_cast<const char*>(r.Data), r.Data ? qsizetype(r.Size) : 0));
  if (svg.isValid())
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      QPixmap pixmap(size, size);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      svg.render(&p);
      p.end();
      own.addPixmap(pixmap);
    }
  return QIcon::fromTheme("quillmar", own);
}

TQuillmarApplication::TQuillmarApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // With the application object the boxes can reach the screen.
  MessageBoxServices().Default = &QtMessageBoxService();
  // Every window without an icon of its own, a maximised document's corner among them, shows it.
  setWindowIcon(ProgramIcon());
  setDesktopFileName(ProgramDesktopFileName);
}

bool TQuillmarApplication::notify(QObject* receiver, QEvent* event) {
  // Every window of the program, boxes and menus among them, as it is made on screen.
  if (event->type() == QEvent::PlatformSurface && receiver->isWindowType() &&
      static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
    UseScreenColormap(*static_cast<QWindow*>(receiver));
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
    ShowMsgBoxLines(msgException, {ExceptionMessage(std::current_exception())}, TMsgKind::Error);
  }
}
