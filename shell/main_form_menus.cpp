#include "shell/main_form_menus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <memory>

#include "document/insert_ops.h"
#include "document/paste_source.h"
#include "editor/clipboard_manager.h"
#include "editor/piggy_bank.h"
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
    // The Zevara Vido lives in the clipboard manager; it is shown in no window of its own yet.
    Context.Hooks.ClippyBankEmpty = [] {
      return !ClipboardManager || !ClipboardManager->HasPiggyBank() || ClipboardManager->GetPiggyBank().IsEmpty();
    };
    Context.Hooks.IsClippyBankDocument = [](TDocument* doc) {
      return doc && ClipboardManager && ClipboardManager->HasPiggyBank() && &ClipboardManager->GetPiggyBank().Document() == doc;
    };
    Context.Hooks.SomeWindowNotMinimized = [f] {
      for (TDocumentForm* w : f->Forms())
        if (!w->isMinimized()) return true;
      return false;
    };
  }
  TPasteSourceProbe Probe;
  TProgramCommandContext Context;
  TBoundMenu* Menu = nullptr;
};

TMainMenuState* StateOf(TMainForm& form) { return form.findChild<TMainMenuState*>(QString(), Qt::FindDirectChildrenOnly); }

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
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    QObject::connect(clipboard, &QClipboard::dataChanged, state, [&cm] { ClipboardChanged(cm); });
}
