/*
 * Filters key events for the whole application and turns those aimed at main-window widgets into
 * commands. eventFilter acts only on the focus widget, or on a window when nothing has focus. It
 * first checks the keyboard's dedicated Cut, Copy and Paste keys through ClipboardRequestFor, then
 * asks CommandFor. CommandFor rejects bare modifiers, AltGr, document text areas and dialog or
 * popup windows before looking the stroke up in the hot-key table. On ShortcutOverride a match is
 * only accepted, so Qt sends it on as a KeyPress, and the command runs there.
 */
#include "shell/commands/hot_keys_filter.h"

#include <memory>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/qt/key_map_qt.h"
#include "platform/qt/view_host_qt.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/hot_keys.h"
#include "shell/startup/startup.h"

namespace {

// Command run by Escape when the table has no entry for it and HideAll_ returns true.
constexpr int32_t CmdHideAll = 7000;

std::unique_ptr<THotKeyFilter> g_filter;

// Shift, Control and Alt pressed alone are never hot keys.
bool IsModifier(uint8_t k) { return k == vk::Shift || k == vk::Control || k == vk::Menu; }

// A control that edits text of its own keeps its editing keys: typing, moving, the clipboard and undo.
bool EditsText(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
    return true;
  const auto* combo = qobject_cast<const QComboBox*>(w);
  return combo && combo->isEditable();
}

// Commands a text control performs itself: the range from cmd::SpecialCharFirst to 3480, plus
// 3740, and 3840 and 3860, which menu_binding treats as Undo and Redo.
bool IsTextEditingCommand(int32_t command) {
  return (command >= cmd::SpecialCharFirst && command <= 3480) || command == 3740 || command == 3840 ||
         command == 3860;
}

}  // namespace

bool IsDocumentTextArea(const QWidget* widget) {
  // Walks up to the nearest TDocumentForm ancestor and is true only for that form's TextView
  // itself, not for its other children. The first form found decides.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* form = dynamic_cast<const TDocumentForm*>(w))
      return widget == &const_cast<TDocumentForm*>(form)->TextView();
  return false;
}

THotKeyFilter::THotKeyFilter(std::function<void(int32_t)> execute, std::function<bool()> hideAll)
    : Execute_(std::move(execute)), HideAll_(std::move(hideAll)) {}

// Dialogs, popups and other top-level windows have keys of their own.
static bool InWindowWithOwnKeys(const QWidget* target) {
  const QWidget* top = target->window();
  // Any active modal widget or popup counts, even when the target lies outside it.
  return QApplication::activeModalWidget() || QApplication::activePopupWidget() || qobject_cast<const QDialog*>(top) ||
         top->windowType() == Qt::Popup;
}

int32_t THotKeyFilter::CommandFor(const TKeyInput& key, const QWidget* target) const {
  // Zero means "no hot key" throughout; AltGr strokes and bare modifiers never map to a command.
  if (!target || key.VirtualKey == 0 || key.AltGr || IsModifier(key.VirtualKey)) return 0;
  if (IsDocumentTextArea(target)) return 0;
  if (InWindowWithOwnKeys(target)) return 0;
  // Two-stroke chords belong to the document window.
  int32_t command = GetHotKeyManager().FindCommand(MakeHotKey(key.Shift, key.VirtualKey));
  // FindCommand returns -1 for no entry. HideAll_ is consulted only for an unbound Escape, which
  // then leaves hide-all mode.
  if (command < 0 && key.VirtualKey == vk::Escape && HideAll_ && HideAll_()) command = CmdHideAll;
  // 0 (a chord prefix) and negative values (misses) both let the key through.
  if (command <= 0) return 0;
  // Alt+Down opens a box's list, as F4 does (the open list closes by itself).
  if (qobject_cast<const QComboBox*>(target) && key.VirtualKey == vk::Down && (key.Shift & (ksCtrl | ksAlt | ksShift)) == ksAlt)
    return 0;
  if (EditsText(target)) {
    const bool functionKey = key.VirtualKey >= vk::F1 && key.VirtualKey <= vk::F24;
    // In a text control, a function key always runs its command. Other keys run it only with Ctrl
    // or Alt, and not when the command is one the control edits itself. For example, a Ctrl key
    // bound to 3840 stays with a QLineEdit, while F3 is still taken.
    if (!functionKey && (!(key.Shift & (ksCtrl | ksAlt)) || IsTextEditingCommand(command))) return 0;
  }
  return command;
}

TClipboardRequest THotKeyFilter::ClipboardRequestFor(int qtKey, const QWidget* target) const {
  // Text controls and windows with their own keys handle these keys themselves.
  if (!target || EditsText(target) || InWindowWithOwnKeys(target)) return crOther;
  switch (qtKey) {
    case Qt::Key_Cut: return crCut;
    case Qt::Key_Copy: return crCopy;
    case Qt::Key_Paste: return crPaste;
    default: return crOther;
  }
}

bool THotKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched->isWidgetType()) {
    // Only where the key was aimed: a key a widget left passes on to its parents, and the window
    // that let it pass (a document window's text area, a dialog) has had its say.
    auto* widget = static_cast<QWidget*>(watched);
    const QWidget* focus = QApplication::focusWidget();
    // With a focus widget, only events delivered to that widget are handled; with none, only those
    // delivered to a window. This stops the same key being acted on again as it propagates to
    // parents.
    if (focus ? widget != focus : !widget->isWindow()) return QObject::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (const TClipboardRequest request = ClipboardRequestFor(keyEvent->key(), widget); request != crOther) {
      // On ShortcutOverride the request is only claimed, and the later KeyPress runs it. If
      // RunClipboardRequest is unset or returns false, the key falls through to the hot-key
      // lookup.
      if (type == QEvent::ShortcutOverride || (RunClipboardRequest && RunClipboardRequest(request))) {
        event->accept();
        return true;
      }
    }
    const int32_t command = CommandFor(KeyInputFromEvent(*keyEvent), widget);
    if (command > 0) {
      if (type == QEvent::ShortcutOverride) {
        // The key comes as a key press then, not as a menu's shortcut.
        event->accept();
        return true;
      }
      // The command runs only on KeyPress, so a key that first came as ShortcutOverride runs once.
      Execute_(command);
      event->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void InstallHotKeyFilter() {
  // Repeated calls keep the first filter; without an application object nothing is installed.
  if (g_filter || !qApp) return;
  g_filter = std::make_unique<THotKeyFilter>(
      [](int32_t command) {
        // Does nothing while there is no command manager.
        if (TCommandManager* cm = GetCommandManager()) cm->Execute(command);
      },
      [] {
        TCommandManager* cm = GetCommandManager();
        return cm && cm->Host().HideAll();
      });
  g_filter->RunClipboardRequest = [](TClipboardRequest request) {
    TCommandManager* cm = GetCommandManager();
    return cm && HandleClipboardMessage(*cm, request);
  };
  qApp->installEventFilter(g_filter.get());
}

void RemoveHotKeyFilter() {
  // Once g_filter is empty, a second call does nothing, so this step can be registered in two
  // phases.
  if (g_filter && qApp) qApp->removeEventFilter(g_filter.get());
  g_filter.reset();
}

void RegisterHotKeySteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // Installed after the main-window step. Removal is registered both in Run, after top-level
  // windows are freed, and in FinalFreeing; whichever runs second finds nothing to remove.
  registry.Add(P::Run, o::MainWindow + 5, "HotKeyFilter", [] { InstallHotKeyFilter(); });
  registry.Add(P::Run, o::FreeTopLevel + 10, "RemoveHotKeyFilter", [] { RemoveHotKeyFilter(); });
  registry.Add(P::FinalFreeing, 40, "RemoveHotKeyFilterLeft", [] { RemoveHotKeyFilter(); });
  registry.Add(P::FinalFreeing, o::HotKeyManager, "FreeHotKeyManager", [] { FreeHotKeyManager(); });
}
