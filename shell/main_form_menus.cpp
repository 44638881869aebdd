#include "shell/main_form_menus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>

#include "document/insert_ops.h"
#include "document/paste_source.h"
#include "editor/clipboard_manager.h"
#include "editor/piggy_bank.h"
#include "foundation/qt/menu_utils.h"
#include "shell/command_enabling.h"
#include "shell/command_manager.h"
#include "shell/command_names.h"
#include "shell/hot_keys.h"
#include "shell/main_form.h"
#include "shell/menu_binding.h"

namespace {

// The clipboard the paste commands read, asked whether it holds anything they can paste.
class TPasteSourceProbe : public IClipboardProbe {
 public:
  bool Open() override {
    Source_ = InsertServices().Clipboard ? InsertServices().Clipboard() : nullptr;
    if (Source_) Source_->Open();
    return true;
  }
  bool CanPaste() override { return Source_ && Source_->GetPasteKind() != pkNone; }
  void Close() override {
    if (Source_) Source_->Close();
    Source_ = nullptr;
  }

 private:
  IPasteSource* Source_ = nullptr;
};

// Lives as long as the main window's widgets: the context and the probe it asks.
class TMainMenuState : public QObject {
 public:
  TMainMenuState(TMainForm& form) : QObject(&form), Context(form.Commands()) {
    Context.Hooks.Clipboard = &Probe;
    TMainForm* f = &form;
    auto formOf = [f](TDocument* doc) -> TDocumentForm* {
      for (TDocumentForm* w : f->Forms())
        if (&w->Document() == doc) return w;
      return nullptr;
    };
    Context.Hooks.WindowState = [formOf](TDocument* doc) {
      TDocumentForm* w = formOf(doc);
      return !w ? 0 : w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
    };
    // The Zevara Vido lives in the clipboard manager; the main window shows it.
    Context.Hooks.ClippyBankEmpty = [] {
      return !ClipboardManager || !ClipboardManager->HasPiggyBank() || ClipboardManager->GetPiggyBank().IsEmpty();
    };
    Context.Hooks.IsClippyBankDocument = [](TDocument* doc) {
      return doc && ClipboardManager && ClipboardManager->HasPiggyBank() && &ClipboardManager->GetPiggyBank().Document() == doc;
    };
    Context.Hooks.FullScreen = [f] { return f->IsFullScreen(); };
    Context.Hooks.ClippyBankVisible = [f] { return f->PiggyBankVisible(); };
    Context.Hooks.SomeWindowMinimizedByAll = [f] { return f->SomeWindowMinimizedByAll(); };
    Context.Hooks.SomeWindowNotMinimized = [f] {
      for (TDocumentForm* w : f->Forms())
        if (!w->isMinimized()) return true;
      return false;
    };
  }
  // The bound popup of a menu resource, made on first use and kept with the main window; null
  // for a name no resource has.
  QMenu* Popup(const std::string& name) {
    auto it = Popups.find(name);
    if (it != Popups.end()) return it->second;
    TMenuItem tree;
    try {
      LoadMenuResource(tree, name);
    } catch (const std::exception&) {
      tree.Items.clear();
    }
    QMenu* menu = nullptr;
    if (!tree.Items.empty()) {
      menu = new QMenu(parentWidget());
      BindMenu(menu, tree, Cm(), Context, name == "SYSTRAYMENU" ? mkTray : mkPopup);
    }
    Popups.emplace(name, menu);
    return menu;
  }
  // The named menus merged in order, a separator between two, at a screen point.
  void ShowPopup(const std::vector<std::string>& names, QPoint at) {
    std::vector<QMenu*> menus;
    for (const std::string& name : names)
      if (QMenu* m = Popup(name)) menus.push_back(m);
    if (menus.empty()) return;
    PopupMergedMenus(at, menus);
  }
  TCommandManager& Cm() { return Context.Manager(); }
  QWidget* parentWidget() { return static_cast<QWidget*>(parent()); }

  TPasteSourceProbe Probe;
  TProgramCommandContext Context;
  TBoundMenu* Menu = nullptr;
  std::map<std::string, QMenu*> Popups;
};

// The state has no meta-object of its own, so findChild would take any child: look by type.
TMainMenuState* StateOf(TMainForm& form) {
  for (QObject* child : form.children())
    if (auto* state = dynamic_cast<TMainMenuState*>(child)) return state;
  return nullptr;
}

}  // namespace

TProgramCommandContext* MainCommandContext(TMainForm& form) {
  TMainMenuState* s = StateOf(form);
  return s ? &s->Context : nullptr;
}

TBoundMenu* MainMenuBinding(TMainForm& form) {
  TMainMenuState* s = StateOf(form);
  return s ? s->Menu : nullptr;
}

void BuildMainMenus(TMainForm& form) {
  auto* state = new TMainMenuState(form);
  TCommandManager& cm = form.Commands();
  // The captions show the keys of the hot-key table.
  CommandKeyTextHook() = CommandHotKeyText;
  AttachCommandEnabling(cm, state->Context);
  state->Menu = BindMenuResource(form.menuBar(), "MAINMENU", cm, state->Context);
  form.Hooks.PopupMenu = [state](const std::vector<std::string>& names, QPoint at) { state->ShowPopup(names, at); };
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    QObject::connect(clipboard, &QClipboard::dataChanged, state, [&cm] { ClipboardChanged(cm); });
}
