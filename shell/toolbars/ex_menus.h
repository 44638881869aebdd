// Popup menus whose items the program paints itself. A TExPopupMenu with its owner-draw flag set
// shows each TExMenuItem through the item's measure and draw events; with the flag clear (or for
// any other action) the item is an ordinary text item with its key text after a tab. Only
// TExMenuItem has a paint path, so nothing else can be asked to paint itself.
#pragma once
#include <functional>

#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidgetAction>

class TExMenuItem;

// A new font from the system's menu font: the one owner-drawn items are measured and painted with.
QFont CreateMenuFont();

// Selected: the item is under the mouse or chosen by key. The painter comes preset: its brush
// and pen hold the highlight colours when Selected, the menu colours otherwise, and its font is
// the menu's. The preset only sets colours; filling and drawing are the handler's.
using TMenuDrawItemEvent = std::function<void(TExMenuItem& sender, QPainter& canvas, const QRect& rect, bool selected)>;
// Canvas holds the menu's font; the handler writes the item's size.
using TMenuMeasureItemEvent = std::function<void(TExMenuItem& sender, QPainter& canvas, int& width, int& height)>;

class TExMenuItem : public QWidgetAction {
 public:
  explicit TExMenuItem(const QString& caption, QObject* parent = nullptr);

  TMenuDrawItemEvent OnDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

  // The caption and the key text shown after a tab when the item is drawn plain.
  void SetCaption(const QString& caption, const QString& keyText = QString());
  QString Caption() const { return Caption_; }

  // The widget that draws the item in its menu; null while the item is drawn plain.
  QWidget* OwnerDrawnWidget() const {
    const auto widgets = createdWidgets();
    return widgets.isEmpty() ? nullptr : widgets.front();
  }

  // The size of an owner-drawn item whose OnMeasureItem is not set, or leaves the size as it is.
  static QSize DefaultSize(const QFont& menuFont);

 protected:
  QWidget* createWidget(QWidget* parent) override;

 private:
  QString Caption_;
};

class TExPopupMenu : public QMenu {
 public:
  explicit TExPopupMenu(QWidget* parent = nullptr);
  // Read when the menu is (re)built: items added while the flag is set are owner-drawn, and a
  // change takes effect for every item the next time the menu shows.
  void SetOwnerDraw(bool ownerDraw);
  bool OwnerDraw() const { return OwnerDraw_; }
  // Adds an item; the menu takes ownership.
  TExMenuItem* AddItem(const QString& caption, const QString& keyText = QString());

  // Whether the menu's items are currently built owner-drawn.
  bool BuiltOwnerDrawn() const { return Built_; }

 private:
  void Rebuild();
  bool OwnerDraw_ = false;
  bool Built_ = false;
};
