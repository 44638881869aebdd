#include "shell/main_window/main_form_menus.h"

#include <map>
#include <memory>
#include <optional>

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/options.h"
#include "foundation/qt/menu_utils.h"
#include "document/insert_ops.h"
#include "document/paste_source.h"
#include "formats/codings.h"
#include "editor/clipboard_manager.h"
#include "editor/clippy_bank.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/command_names.h"
#include "shell/commands/hot_keys.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"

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
      return !ClipboardManager || !ClipboardManager->HasClippyBank() || ClipboardManager->GetClippyBank().IsEmpty();
    };
    Context.Hooks.IsClippyBankDocument = [](TDocument* doc) {
      return doc && ClipboardManager && ClipboardManager->HasClippyBank() && &ClipboardManager->GetClippyBank().Document() == doc;
    };
    Context.Hooks.FullScreen = [f] { return f->IsFullScreen(); };
    Context.Hooks.ClippyBankVisible = [f] { return f->ClippyBankVisible(); };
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

constexpr int32_t NewDocumentMenu = 150050, NewDocumentSeparator = 150060;
constexpr int32_t RecentDocumentsMenu = 150120, RecentDocumentsSeparator = 150140, WindowMenu = 150500;
constexpr int32_t RecentCaptionWidth = 300;  // pixels, as the dispatcher's captions are shortened
constexpr const char* DynamicItem = "qmDynamicItem";

// The menu an action was added to (a submenu's head: the menu that holds it).
QMenu* OwnerMenu(QAction* action) {
  for (QObject* o : action->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
  return nullptr;
}

void RemoveDynamicItems(QMenu* menu) {
  for (QAction* a : menu->actions())
    if (a->property(DynamicItem).toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
}

QAction* NewDynamicItem(const QString& caption, QMenu* menu) {
  auto* a = new QAction(caption, menu);
  a->setProperty(DynamicItem, true);
  return a;
}

// The recent documents, newest first, above the submenu's separator; the submenu shows only when
// there are some. Choosing one opens it with format detection.
void BindRecentDocumentsMenu(TMainForm& form, QWidget* bar) {
  QAction* head = FindActionByCommand(bar, RecentDocumentsMenu);
  QMenu* sub = head ? head->menu() : nullptr;
  QMenu* file = head ? OwnerMenu(head) : nullptr;
  if (!sub || !file) return;
  TMainForm* f = &form;
  QObject::connect(file, &QMenu::aboutToShow, sub, [f, head] {
    head->setVisible(!f->Dispatcher().RecentDocuments().empty());
  });
  QObject::connect(sub, &QMenu::aboutToShow, sub, [f, sub] {
    RemoveDynamicItems(sub);
    QAction* before = FindActionByCommand(sub, RecentDocumentsSeparator);
    const QFontMetrics metrics(sub->font());
    const bool fullPaths = OptionsHolder && OptionsHolder->Options.General.FullPaths;
    for (const std::string& name : f->Dispatcher().RecentDocuments()) {
      // Shortened by whole folders, as the program's other lists of names are.
      const std::string fitted = FitPathToWidth(name, fullPaths, RecentCaptionWidth, [&](const std::string& s) {
        return metrics.horizontalAdvance(QString::fromStdString(s));
      });
      QAction* a = NewDynamicItem(QString::fromStdString(fitted).replace("&", "&&"), sub);
      QObject::connect(a, &QAction::triggered, f, [f, name] {
        ICommandHost& host = f->Commands().Host();
        if (host.OpenDocument(name, -1)) host.FireEvent(evOpenDoc);
        host.UpdateUI();
      });
      sub->insertAction(before, a);
    }
  });
}

// One item for each of the first nine documents before "Other...", "&1 " and the window's caption,
// checked for the active one; choosing one shows that window.
void BindWindowMenu(TMainForm& form, QWidget* bar) {
  QAction* head = FindActionByCommand(bar, WindowMenu);
  QMenu* sub = head ? head->menu() : nullptr;
  if (!sub) return;
  TMainForm* f = &form;
  QObject::connect(sub, &QMenu::aboutToShow, sub, [f, sub] {
    RemoveDynamicItems(sub);
    QAction* before = FindActionByCommand(sub, cmd::ActivateWindow);
    // In the dispatcher's order, which the show-document commands count in.
    const std::vector<TDocument*> docs = f->Commands().Host().Documents();
    const std::vector<TDocumentForm*> forms = f->Forms();
    for (size_t i = 0; i < docs.size() && i < 9; ++i) {
      QString title;
      for (TDocumentForm* w : forms)
        if (&w->Document() == docs[i]) title = w->windowTitle();
      const QString caption = "&" + QString::number(i + 1) + " " + title.replace("&", "&&");
      QAction* a = NewDynamicItem(caption, sub);
      // The document in front carries the check mark.
      a->setCheckable(true);
      a->setChecked(docs[i] == f->ActiveDocument());
      const int32_t command = *cmd::ShowDocumentCommands.CommandOf(int32_t(i));
      QObject::connect(a, &QAction::triggered, f, [f, command] { f->Commands().Execute(command); });
      sub->insertAction(before, a);
    }
  });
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

void PopupMainMenus(TMainForm& form, const std::vector<std::string>& menuNames, QPoint screenPoint) {
  if (TMainMenuState* s = StateOf(form)) s->ShowPopup(menuNames, screenPoint);
}

void BuildMainMenus(TMainForm& form) {
  auto* state = new TMainMenuState(form);
  TCommandManager& cm = form.Commands();
  // The captions show the keys of the hot-key table.
  CommandKeyTextHook() = CommandHotKeyText;
  AttachCommandEnabling(cm, state->Context);
  state->Menu = BindMenuResource(form.menuBar(), "MAINMENU", cm, state->Context);
  BindRecentDocumentsMenu(form, form.menuBar());
  BindWindowMenu(form, form.menuBar());
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    QObject::connect(clipboard, &QClipboard::dataChanged, state, [&cm] { ClipboardChanged(cm); });
}

void InsertNewDocumentMenuItems(TMainForm& form, const TCodingManager& codings) {
  TMainMenuState* s = StateOf(form);
  QAction* head = FindActionByCommand(form.menuBar(), NewDocumentMenu);
  QMenu* sub = head ? head->menu() : nullptr;
  QAction* before = sub ? FindActionByCommand(sub, NewDocumentSeparator) : nullptr;
  if (!s || !s->Menu || !before) return;
  TMenuItem items;
  for (int format = 0; format < codings.FormatCount(); ++format) {
    if (!IsSaveableFormat(format)) continue;
    const std::optional<int32_t> command = cmd::NewDocFormatCommands.CommandOf(format);
    if (!command) break;
    items.Items.push_back({codings.GetFormat(format).Description, *command, {}});
  }
  s->Menu->Fill(sub, items, before);
}
