/*
 * Builds Qt menus from TMenuItem trees and keeps them in step with command state. Fill creates one
 * QAction per item, stores the command id as the action's data, wires clicks to the command
 * manager and marks items checkable or radio by fixed id lists. UpdateMenu is hooked to a menu's
 * aboutToShow. It walks the actions and sets enabled, checked, visible, default and bold from
 * ICommandContext, and rewrites the Undo and Redo captions. TBoundMenu is parented to its root
 * widget, so Qt deletes it with that widget.
 */
#include "shell/commands/menu_binding.h"

#include <optional>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "platform/qt/text_qt.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/text_utils.h"
#include "editor/command_ids.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/command_names.h"

namespace {

constexpr int32_t MsgNoUndo = msgNoOperationToUndo, MsgNoRedo = msgNoOperationToRedo, MsgUndoPrefix = msgUndo, MsgRedoPrefix = msgRedo,
                  MsgUndoNameBase = msgOperation;

bool TagIn(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }
bool TagOneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t i : ids)
    if (i == id) return true;
  return false;
}



// When disabled, shows the fixed "none" message. Otherwise shows the prefix plus the message at
// MsgUndoNameBase + nameCode, with ampersands doubled so a '&' in the name shows as-is rather than
// marking an accelerator.
std::string OperationCaption(bool enabled, int32_t nameCode, int32_t prefix, int32_t none) {
  if (!enabled) return LoadMsg(none);
  return LoadMsg(prefix) + DoubleAmpersands(LoadMsg(MsgUndoNameBase + nameCode));
}

// Items checked by the rules in every menu.
bool AlwaysCheckable(int32_t tag) {
  // Fill makes these checkable, and UpdateAction sets their check from IsChecked in every menu
  // kind.
  return tag == 290 || TagIn(tag, 700, 706) || TagIn(tag, 6040, 6043) || TagIn(tag, 6120, 6125) || tag == 6130 ||
         TagIn(tag, 6170, 6190) || TagOneOf(tag, {6240, 6250, 6270, 6280, 6400, 7000, 7020, 9320});
}
// View toggles: checked in the main menu only.
bool ViewToggle(int32_t tag) { return TagOneOf(tag, {6000, 6020, 6060, 6080, 6081, 6100, 6140}); }
// The two radio ids share one QActionGroup per Fill call, so checking one unchecks the other.
bool Radio(int32_t tag) { return tag == 6260 || tag == 6261; }

// The actions of a menu and, depth first, of its submenus.
template <typename F>
void ForEachAction(QWidget* w, F&& f) {
  // Actions inside a submenu are visited before the action that heads it.
  for (QAction* a : w->actions()) {
    if (QMenu* sub = a->menu()) ForEachAction(sub, f);
    f(a);
  }
}

}  // namespace

std::string UndoCaption(bool enabled, int32_t nameCode) {
  return OperationCaption(enabled, nameCode, MsgUndoPrefix, MsgNoUndo);
}
std::string RedoCaption(bool enabled, int32_t nameCode) {
  return OperationCaption(enabled, nameCode, MsgRedoPrefix, MsgNoRedo);
}

// A null action reads as 0, as does any action whose data was set to 0.
int32_t ActionTag(const QAction* action) { return action ? action->data().toInt() : 0; }

QAction* FindActionByCommand(QWidget* root, int32_t commandId) {
  QAction* found = nullptr;
  ForEachAction(root, [&](QAction* a) {
    // The first match in depth-first order wins; later matches are ignored.
    if (!found && ActionTag(a) == commandId) found = a;
  });
  return found;
}

TBoundMenu::TBoundMenu(QWidget* root, TCommandManager& cm, ICommandContext& ctx, TMenuKind kind)
    : QObject(root), Root_(root), Cm_(cm), Ctx_(ctx), Kind_(kind) {}

void TBoundMenu::Fill(QWidget* target, const TMenuItem& tree, QAction* before) {
  // One group per Fill call, so radio items in different submenus are never grouped together.
  QActionGroup* radio = nullptr;
  for (const TMenuItem& item : tree.Items) {
    QAction* action = nullptr;
    if (item.IsSeparator()) {
      action = new QAction(target);
      action->setSeparator(true);
      target->insertAction(before, action);
    } else if (!item.Items.empty()) {
      auto* sub = new QMenu(FromAnsi(item.Caption), target);
      // Submenus are filled recursively and refresh themselves when about to show.
      Fill(sub, item);
      connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenu(sub); });
      action = sub->menuAction();
      target->insertAction(before, action);
    } else {
      // Items with a command get that command's key text added to the caption by
      // AddHotKeyToCaption.
      const std::string caption = item.Tag ? AddHotKeyToCaption(item.Caption, item.Tag) : item.Caption;
      action = new QAction(FromAnsi(caption), target);
      // Keys belong to the hot-key table; a shortcut here would run the command a second time.
      action->setShortcutContext(Qt::WidgetShortcut);
      target->insertAction(before, action);
      if (item.Tag) {
        QObject::connect(action, &QAction::triggered, this, [this, action] { Cm_.CommandClick(action); });
        const bool checkable =
            AlwaysCheckable(item.Tag) || Radio(item.Tag) || item.Tag == 3720 || item.Tag == 90100 ||
            (ViewToggle(item.Tag) && Kind_ == mkMain);
        action->setCheckable(checkable);
        if (Radio(item.Tag)) {
          if (!radio) radio = new QActionGroup(target);
          radio->addAction(action);
        }
      }
    }
    // Every action gets the item's Tag, which ActionTag and FindActionByCommand read back.
    action->setData(item.Tag);
  }
}

void TBoundMenu::UpdateAction(QAction* a, QMenu* owner) {
  const int32_t tag = ActionTag(a);
  // Actions without a command are left untouched.
  if (!tag) return;
  a->setEnabled(IsEnabled(Ctx_, tag));
  if (AlwaysCheckable(tag) || Radio(tag)) a->setChecked(IsChecked(Ctx_, tag));
  // Outside the main menu, view toggles are not checkable, and if one is, its check is forced off.
  if (ViewToggle(tag) && a->isCheckable()) a->setChecked(Kind_ == mkMain && IsChecked(Ctx_, tag));

  bool isDefault = false;
  // Only the new-document format matching the DefDocFmt option is the default. For example, with
  // DefDocFmt 2, the command at index 2 of NewDocFormatCommands is the default item.
  if (const std::optional<int32_t> format = cmd::NewDocFormatCommands.IndexOf(tag))
    isDefault = *format == Ctx_.Options().General.DefDocTemplates.DefDocFmt;
  else if (tag == 15000) isDefault = Kind_ != mkMain;
  else if (tag == 90140) isDefault = Kind_ == mkTray;
  else if (tag == 101210) isDefault = true;
  // The default is cleared only when this action holds it, so another item's default survives.
  if (owner) {
    if (isDefault) owner->setDefaultAction(a);
    else if (owner->defaultAction() == a) owner->setDefaultAction(nullptr);
  }
  // Bold marks the default item; the font is replaced only when the bold state must change.
  if (isDefault != a->font().bold()) {
    QFont f = a->font();
    f.setBold(isDefault);
    a->setFont(f);
  }

  switch (tag) {
    // Checked while overwrite mode is off.
    case 3720: a->setChecked(!Ctx_.OverwriteMode()); break;
    case 349:
    case 350:
    case 150315:
    case 150320: a->setVisible(Ctx_.InsertedPictureHistory()); break;
    case 4080: a->setVisible(Ctx_.CodePageTableLoaded()); break;
    case 90095: a->setVisible(Ctx_.HasDocument()); break;
    case 90100:
      a->setVisible(Ctx_.HasDocument() && Ctx_.DocumentCount() > 9);
      a->setChecked(Ctx_.HasDocument() && !Ctx_.DocumentInWindowList());
      break;
    case 3840:
    case 3860: {
      const bool enabled = a->isEnabled();
      // The name code is read only while the action is enabled; when disabled, 0 is passed and the
      // "none" message shows.
      const std::string caption = tag == 3840 ? UndoCaption(enabled, enabled ? Ctx_.UndoNameCode() : 0)
                                              : RedoCaption(enabled, enabled ? Ctx_.RedoNameCode() : 0);
      // setText replaces the whole caption, so the key text has to be added again.
      a->setText(FromAnsi(AddHotKeyToCaption(caption, tag)));
      break;
    }
  }
}

void TBoundMenu::UpdateMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    // Submenus update first, then the action that heads them.
    if (QMenu* sub = a->menu()) UpdateMenu(sub);
    UpdateAction(a, menu);
  }
}

void TBoundMenu::Update() {
  // A bound QMenu updates as one menu. A menu bar walks its top actions with no owner, so no
  // default action is set at the bar level.
  if (auto* menu = qobject_cast<QMenu*>(Root_)) {
    UpdateMenu(menu);
    return;
  }
  for (QAction* a : Root_->actions()) {
    if (QMenu* sub = a->menu()) UpdateMenu(sub);
    UpdateAction(a, nullptr);
  }
}

TBoundMenu* BindMenu(QMenuBar* bar, const TMenuItem& tree, TCommandManager& cm, ICommandContext& ctx) {
  auto* bound = new TBoundMenu(bar, cm, ctx, mkMain);
  bound->Fill(bar, tree);
  return bound;
}

TBoundMenu* BindMenu(QMenu* menu, const TMenuItem& tree, TCommandManager& cm, ICommandContext& ctx,
                     TMenuKind kind) {
  auto* bound = new TBoundMenu(menu, cm, ctx, kind);
  bound->Fill(menu, tree);
  // Popup menus refresh on their own aboutToShow; for a menu bar, only its submenus do.
  QObject::connect(menu, &QMenu::aboutToShow, bound, [bound, menu] { bound->UpdateMenu(menu); });
  return bound;
}

TBoundMenu* BindMenuResource(QMenuBar* bar, const char* name, TCommandManager& cm, ICommandContext& ctx) {
  TMenuItem tree;
  // The tree is local; Fill turns it into actions before it goes out of scope.
  LoadMenuResource(tree, name);
  return BindMenu(bar, tree, cm, ctx);
}

TBoundMenu* BindMenuResource(QMenu* menu, const char* name, TCommandManager& cm, ICommandContext& ctx,
                             TMenuKind kind) {
  TMenuItem tree;
  LoadMenuResource(tree, name);
  return BindMenu(menu, tree, cm, ctx, kind);
}
