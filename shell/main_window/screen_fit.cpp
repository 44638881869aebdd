#include "shell/main_window/screen_fit.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "foundation/qt/glass_form.h"
#include "shell/startup/startup.h"

QRect FitFrameInside(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  auto fit = [](int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength) return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
  };
  return QRect(QPoint(fit(frame.left(), frame.width(), area.left(), area.width()),
                      fit(frame.top(), frame.height(), area.top(), area.height())),
               frame.size());
}

QRect ExpectedFrame(const QRect& frame, const QRect& geometry, const QMargins& usual) {
  if (frame != geometry) return frame;
  return QRect(frame.topLeft(), frame.size().grownBy(usual));
}

namespace {

// The decoration of the program's windows that the window manager has framed already.
QMargins UsualFrameMargins(const QWidget& except) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == &except || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    const QRect f = w->frameGeometry(), g = w->geometry();
    if (f != g) return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  return {};
}

}  // namespace

void KeepInsideScreen(QWidget& window) {
  if (!window.isWindow() || !window.isVisible()) return;
  if (window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  QScreen* screen = window.screen();
  if (!screen) return;
  const QRect geometry = window.geometry();
  const bool frameless = window.windowFlags() & Qt::FramelessWindowHint;
  const QRect frame = ExpectedFrame(window.frameGeometry(), geometry, frameless ? QMargins() : UsualFrameMargins(window));
  const QRect fitted = FitFrameInside(frame, screen->availableGeometry());
  if (fitted.topLeft() != frame.topLeft()) window.move(window.pos() + fitted.topLeft() - frame.topLeft());
}

namespace {

// Watches top-level windows as they are shown: at showing, at every move the program makes
// until the window is first activated (a window placed once shown), and at that activation, when
// the window manager has framed it (the frame makes the window taller). Later moves are the user's.
class TScreenFitFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::WindowActivate) && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && Fits(*w)) {
        if (type == QEvent::Show) {
          w->setProperty(PendingProperty, true);
          KeepInsideScreen(*w);
        } else if (w->property(PendingProperty).toBool()) {
          if (type == QEvent::WindowActivate) w->setProperty(PendingProperty, false);
          KeepInsideScreen(*w);
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr const char* PendingProperty = "qmFitOnActivate";
  // Windows, dialogs and tool windows; menus, tips and other popups place themselves, as does a
  // window that locked its position (the glass box, outside the screen until it is placed).
  static bool Fits(const QWidget& w) {
    const Qt::WindowType t = w.windowType();
    return (t == Qt::Window || t == Qt::Dialog || t == Qt::Tool) && !w.property(PositionLockedProperty).toBool();
  }
};

std::unique_ptr<TScreenFitFilter> g_filter;

}  // namespace

void RegisterScreenFitSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::MainWindow - 5, "ScreenFitFilter", [] {
    if (g_filter || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    g_filter = std::make_unique<TScreenFitFilter>();
    qApp->installEventFilter(g_filter.get());
  });
  auto remove = [] {
    if (g_filter && qApp) qApp->removeEventFilter(g_filter.get());
    g_filter.reset();
  };
  registry.Add(P::Run, o::FreeTopLevel + 11, "RemoveScreenFitFilter", remove);
  registry.Add(P::FinalFreeing, 41, "RemoveScreenFitFilterLeft", remove);
}
