/*
 * Merges popup menus into one menu that lives in a single owner until it is replaced or freed.
 * Every plain item is copied as a new action that triggers its source, so choosing a copy runs the
 * original's handlers. Submenus are copied recursively. Exclusive groups are rebuilt per parent
 * menu and looked up by the source group, and the default item is carried over.
 */
#include "foundation/qt/menu_utils.h"

#include <memory>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QVariant>

namespace {
// Replacing or resetting it deletes the merged menu and every copy in it, so a pointer from
// MergedPopupMenu holds only until the next build or free.
std::unique_ptr<QMenu> g_merged;

// The group under Parent that holds the copies of Source's items, made on first use, so that the
// copied choices exclude each other as the originals do.
QActionGroup* CopiedActionGroup(QMenu& parent, QActionGroup& source) {
  constexpr const char* CopiedFrom = "qmCopiedFromGroup";
  const QVariant key = QVariant::fromValue(static_cast<QObject*>(&source));
  // Only direct children are searched, so each copied submenu gets groups of its own. Items of one
  // source group under one parent share a single copied group.
  for (QActionGroup* g : parent.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
    if (g->property(CopiedFrom) == key) return g;
  auto* group = new QActionGroup(&parent);
  group->setProperty(CopiedFrom, key);
  group->setExclusionPolicy(source.exclusionPolicy());
  return group;
}
}  // namespace

QAction* CopyMenuItemTree(QMenu& parent, QAction& source) {
  if (source.isSeparator()) return parent.addSeparator();
  QAction* copy = nullptr;
  if (QMenu* sub = source.menu()) {
    QMenu* subCopy = parent.addMenu(source.text());
    CopyMenuSubItems(*subCopy, *sub);
    copy = subCopy->menuAction();
  } else {
    copy = parent.addAction(source.text());
    // The source is the connection's context object, so the toolkit drops the connection when the
    // source is destroyed.
    QObject::connect(copy, &QAction::triggered, &source, [&source] { source.trigger(); });
  }
  copy->setIcon(source.icon());
  // Made checkable before the check is copied, since the toolkit checks only checkable actions.
  copy->setCheckable(source.isCheckable());
  copy->setChecked(source.isChecked());
  copy->setEnabled(source.isEnabled());
  copy->setVisible(source.isVisible());
  copy->setData(source.data());
  copy->setFont(source.font());  // the default item shows bold
  if (QActionGroup* group = source.actionGroup()) CopiedActionGroup(parent, *group)->addAction(copy);
  if (QMenu* owner = qobject_cast<QMenu*>(source.parent()); owner && owner->defaultAction() == &source)
    parent.setDefaultAction(copy);
  return copy;
}

void CopyMenuSubItems(QMenu& target, const QMenu& source) {
  for (QAction* a : source.actions()) {
    QAction* copy = CopyMenuItemTree(target, *a);
    if (source.defaultAction() == a) target.setDefaultAction(copy);
  }
}

QMenu* BuildMergedMenu(std::span<QMenu* const> menus) {
  g_merged = std::make_unique<QMenu>();
  bool first = true;
  for (QMenu* m : menus) {
    if (!m) continue;
    // Emitted by hand so that the source menu's handlers can update its items before they are
    // copied; the source menu itself is never shown.
    emit m->aboutToShow();
    // The separator goes only between two menus that are not null: {A, null, B} gives A's items, a
    // separator, then B's items.
    if (!first) g_merged->addSeparator();
    first = false;
    CopyMenuSubItems(*g_merged, *m);
  }
  return g_merged.get();
}

// popup returns at once; the menu stays in g_merged after it closes.
void PopupMergedMenus(QPoint screenPos, std::span<QMenu* const> menus) { BuildMergedMenu(menus)->popup(screenPos); }

QMenu* MergedPopupMenu() { return g_merged.get(); }

void FreeMergedPopupMenu() { g_merged.reset(); }
