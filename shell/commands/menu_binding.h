// The program's menus: a menu tree from the menu resources made into QMenu and QAction items whose
// data is the command id. A click runs the command; each time a menu is about to show, its items
// take their enabled, checked, visible and default states and the Undo and Redo captions from the
// enabling rules. Key texts stand after a tab in the captions only: keys reach the commands through
// the hot-key table, so the actions carry no shortcuts of their own.
#pragma once
#include <cstdint>
#include <string>

#include <QObject>

#include "foundation/resource_tables.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TCommandManager;
class ICommandContext;

// Which menu a tree is: some rules differ between the main menu, the popup menus and the tray's.
enum TMenuKind : uint8_t { mkMain, mkPopup, mkTray };

// The captions of Undo and Redo: "&Undo " and the operation's name with every "&" doubled, or
// "No operation to undo"; NameCode is the operation's undo-name code.
std::string UndoCaption(bool enabled, int32_t nameCode);
std::string RedoCaption(bool enabled, int32_t nameCode);

// A bound menu; owned by the menu bar or menu it fills.
class TBoundMenu : public QObject {
 public:
  TBoundMenu(QWidget* root, TCommandManager& cm, ICommandContext& ctx, TMenuKind kind);
  // Refreshes every item of the tree.
  void Update();
  // Refreshes the items of one menu of the tree, each submenu's items before its head.
  void UpdateMenu(QMenu* menu);
  TMenuKind Kind() const { return Kind_; }
  QWidget* Root() const { return Root_; }
  // Adds Tree's items to Target (the root or one of its submenus), before Before when it is given.
  void Fill(QWidget* target, const TMenuItem& tree, QAction* before = nullptr);

 private:
  void UpdateAction(QAction* action, QMenu* owner);

  QWidget* Root_;
  TCommandManager& Cm_;
  ICommandContext& Ctx_;
  TMenuKind Kind_;
};

// Fills Bar (or Menu) with Tree's items and binds them; returns the binding, owned by the widget.
TBoundMenu* BindMenu(QMenuBar* bar, const TMenuItem& tree, TCommandManager& cm, ICommandContext& ctx);
TBoundMenu* BindMenu(QMenu* menu, const TMenuItem& tree, TCommandManager& cm, ICommandContext& ctx,
                     TMenuKind kind = mkPopup);
// The same over the menu resource Name.
TBoundMenu* BindMenuResource(QMenuBar* bar, const char* name, TCommandManager& cm, ICommandContext& ctx);
TBoundMenu* BindMenuResource(QMenu* menu, const char* name, TCommandManager& cm, ICommandContext& ctx,
                             TMenuKind kind = mkPopup);

// The command id an action stands for (0 for plain separators and submenu heads).
int32_t ActionTag(const QAction* action);
// The first action of Root's tree whose tag is CommandId (depth first); nullptr when none.
QAction* FindActionByCommand(QWidget* root, int32_t commandId);
