// The notification-area icon the program hides itself behind. Not every desktop has a tray (and
// offscreen there is none), so the main window asks before it hides.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QPoint>

class QObject;

class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  virtual bool IsAvailable() = 0;
  // Shows the icon with a tip (UTF-8); hides it.
  virtual void Show(const std::string& tip) = 0;
  virtual void Hide() = 0;
  virtual bool IsShown() = 0;

  std::function<void()> DoubleClicked;
  std::function<void(QPoint screenPoint)> ContextRequested;
};

// The system's tray icon over Qt.
std::unique_ptr<ITrayIcon> CreateQtTrayIcon();
