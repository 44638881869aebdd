// The main window's hot keys: an event filter on the application that turns key presses aimed at
// the main window (its menus, bars and controls) into commands through the hot-key table. A
// document window's text area resolves its keys itself, chords and style keys included.
#pragma once
#include <cstdint>
#include <functional>

#include <QObject>

#include "platform/key_input.h"
#include "shell/commands/command_enabling.h"

class QKeyEvent;
class QWidget;
class TStartupRegistry;

class THotKeyFilter : public QObject {
 public:
  // Execute runs a command; HideAll says whether everything is hidden (Escape leaves that mode).
  THotKeyFilter(std::function<void(int32_t)> execute, std::function<bool()> hideAll);

  // The command a key pressed in Target stands for: 0 when the key is no hot key there.
  int32_t CommandFor(const TKeyInput& key, const QWidget* target) const;
  // The keyboard's own Cut, Copy and Paste keys pressed in Target, as the standard edit requests
  // (crOther: none, or Target edits text of its own and takes them itself).
  TClipboardRequest ClipboardRequestFor(int qtKey, const QWidget* target) const;

  // Runs a standard edit request; true when it was handled.
  std::function<bool(TClipboardRequest)> RunClipboardRequest;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(int32_t)> Execute_;
  std::function<bool()> HideAll_;
};

// Whether the widget is a document window's text area, which handles its own hot keys.
bool IsDocumentTextArea(const QWidget* widget);

// Start-up: the filter on the application once the main window exists, removed before it goes;
// the table freed at the end.
void RegisterHotKeySteps(TStartupRegistry& registry);
void InstallHotKeyFilter();
void RemoveHotKeyFilter();
