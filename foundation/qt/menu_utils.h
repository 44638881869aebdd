// Combining several popup menus into one: the document window's context menu is the menus of the
// tools under the mouse, one after the other.
#pragma once
#include <span>

#include <QPoint>

class QAction;
class QMenu;
class QObject;

// Appends under Parent a copy of Source (caption, check mark, enabled state, visibility, data, its
// group of choices and what choosing it does: Source is triggered), then copies of its children,
// recursively.
QAction* CopyMenuItemTree(QMenu& parent, QAction& source);
// A copy of each item of Source under Target.
void CopyMenuSubItems(QMenu& target, const QMenu& source);
// A new menu holding the items of each menu in order, a separator between two menus; each menu's
// aboutToShow runs before its items are copied, so that it can update them.
QMenu* BuildMergedMenu(std::span<QMenu* const> menus);
// The merged menu shown at the screen position. It lives until the next call (MergedPopupMenu).
void PopupMergedMenus(QPoint screenPos, std::span<QMenu* const> menus);
QMenu* MergedPopupMenu();
// Frees the merged menu (before the menus it copied from, and the application, go).
void FreeMergedPopupMenu();
