#include "shell/toolbars/ex_menus.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QWidget>

namespace {

// Colours for the item's state, then the item's own painting: highlight colours when Selected,
// the menu's otherwise. Filling and drawing are the handler's.
void DrawMenuItemPreset(TExMenuItem& item, QPainter& canvas, const QRect& rect, bool selected, const QPalette& palette) {
  canvas.setBrush(palette.color(selected ? QPalette::Highlight : QPalette::Window));
  canvas.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
  if (item.OnDrawItem) item.OnDrawItem(item, canvas, rect, selected);
}

// The widget that stands for an owner-drawn item inside its menu.
class TOwnerDrawnItem final : public QWidget {
 public:
  TOwnerDrawnItem(TExMenuItem& item, QMenu& menu) : QWidget(&menu), Item_(item), Menu_(menu) {
    setMouseTracking(true);
    // The menu keeps the keyboard: it moves its active action over the items, and that selects.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFont(CreateMenuFont());
    // Another item became the active one (by key or mouse): this one may have lost the selection.
    QObject::connect(&menu, &QMenu::hovered, this, [this] { update(); });
  }

  QSize sizeHint() const override {
    QSize size = TExMenuItem::DefaultSize(font());
    if (Item_.OnMeasureItem) {
      QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
      QPainter canvas(&scratch);
      canvas.setFont(font());
      int width = size.width(), height = size.height();
      Item_.OnMeasureItem(Item_, canvas, width, height);
      size = QSize(std::max(width, 0), std::max(height, 0));
    }
    return size;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool Selected() const { return Hovered_ || Menu_.activeAction() == &Item_; }

  void paintEvent(QPaintEvent*) override {
    QPainter canvas(this);
    canvas.setFont(font());
    DrawMenuItemPreset(Item_, canvas, rect(), Selected() && Item_.isEnabled(), Menu_.palette());
  }
  void enterEvent(QEnterEvent*) override {
    Hovered_ = true;
    if (Item_.isEnabled()) Menu_.setActiveAction(&Item_);
    update();
  }
  void leaveEvent(QEvent*) override {
    Hovered_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Choose();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
      Choose();
    else
      QWidget::keyPressEvent(event);
  }

 private:
  // As a chosen item does: the whole chain of open menus closes, then the item acts.
  void Choose() {
    if (!Item_.isEnabled()) return;
    for (QWidget* w = &Menu_; w; w = w->parentWidget())
      if (auto* menu = qobject_cast<QMenu*>(w)) menu->hide();
    Item_.trigger();
  }

  TExMenuItem& Item_;
  QMenu& Menu_;
  bool Hovered_ = false;
};

}  // namespace

QFont CreateMenuFont() { return QApplication::font("QMenu"); }

TExMenuItem::TExMenuItem(const QString& caption, QObject* parent) : QWidgetAction(parent) { SetCaption(caption); }

void TExMenuItem::SetCaption(const QString& caption, const QString& keyText) {
  Caption_ = caption;
  setText(keyText.isEmpty() ? caption : caption + QLatin1Char('\t') + keyText);
}

QSize TExMenuItem::DefaultSize(const QFont& menuFont) {
  const QFontMetrics metrics(menuFont);
  return QSize(metrics.averageCharWidth() * 2, metrics.height() + 4);
}

QWidget* TExMenuItem::createWidget(QWidget* parent) {
  auto* menu = dynamic_cast<TExPopupMenu*>(parent);
  // No widget: the menu draws the item as a plain text item.
  if (!menu || !menu->OwnerDraw()) return nullptr;
  return new TOwnerDrawnItem(*this, *menu);
}

TExPopupMenu::TExPopupMenu(QWidget* parent) : QMenu(parent) {
  connect(this, &QMenu::aboutToShow, this, [this] {
    if (Built_ != OwnerDraw_) Rebuild();
  });
}

void TExPopupMenu::SetOwnerDraw(bool ownerDraw) {
  OwnerDraw_ = ownerDraw;
  // An empty menu has nothing to rebuild: the items added from now on follow the flag.
  if (actions().isEmpty()) Built_ = ownerDraw;
}

TExMenuItem* TExPopupMenu::AddItem(const QString& caption, const QString& keyText) {
  if (actions().isEmpty()) Built_ = OwnerDraw_;
  auto* item = new TExMenuItem(caption, this);
  item->SetCaption(caption, keyText);
  // A menu built the other way is rebuilt as a whole before it shows.
  addAction(item);
  return item;
}

void TExPopupMenu::Rebuild() {
  // Removing and adding every action again makes the menu ask each item for its widget anew.
  const QList<QAction*> items = actions();
  for (QAction* a : items) removeAction(a);
  Built_ = OwnerDraw_;
  for (QAction* a : items) addAction(a);
}
