/*
 * Puts a QSystemTrayIcon behind ITrayIcon, turning its activations into the DoubleClicked and
 * ContextRequested callbacks.
 */
#include "shell/main_window/tray.h"

#include <QApplication>
#include <QCursor>
#include <QSystemTrayIcon>

namespace {
class TQtTrayIcon : public ITrayIcon {
 public:
  TQtTrayIcon() {
    // Other activation reasons, and reasons whose callback is unset, are dropped; the context
    // point is the cursor's screen position when the signal arrives.
    QObject::connect(&Icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick && DoubleClicked) DoubleClicked();
      else if (reason == QSystemTrayIcon::Context && ContextRequested) ContextRequested(QCursor::pos());
    });
  }
  bool IsAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  void Show(const std::string& tip) override {
    // The icon is the application's window icon as it is at each Show.
    Icon_.setIcon(QApplication::windowIcon());
    Icon_.setToolTip(QString::fromStdString(tip));
    Icon_.show();
  }
  void Hide() override { Icon_.hide(); }
  bool IsShown() override { return Icon_.isVisible(); }

 private:
  QSystemTrayIcon Icon_;
};
}  // namespace

std::unique_ptr<ITrayIcon> CreateQtTrayIcon() { return std::make_unique<TQtTrayIcon>(); }
