// The toolbars' combo box: its list opens as wide as its widest item, Up and Down open the list
// rather than step the choice, and a hint window beside the open list can preview the item under
// the mouse.
#pragma once
#include <cstdint>
#include <functional>

#include <QColor>
#include <QComboBox>
#include <QPainter>
#include <QWidget>

class TComboBoxHint;

class TAdvComboBox : public QComboBox {
 public:
  explicit TAdvComboBox(QWidget* parent = nullptr);
  ~TAdvComboBox() override;

  int ExtraWidth = 0;  // pixels added to the widest item in the open list
  // The next change is not reported (set by the owner while it changes the box itself).
  bool IgnoreNextChange = false;
  // Called when the list closes, chosen or cancelled.
  std::function<void()> OnCloseUp;
  // A user's change: an item chosen from the list, or Enter in the text. Skipped once when
  // IgnoreNextChange is set. Nothing else counts: not the text the owner sets, not the focus
  // leaving the box, not the mouse wheel over it.
  std::function<void()> OnChange;
  // An item chosen from the open list (by click or Enter), with its index; told before OnChange.
  std::function<void(int index)> OnItemChosen;
  // Fired as the list opens (event 410); none: the command services' event hook.
  std::function<void(int32_t event)> FireEvent;

  // The width the list opens with: the widest item's text + ExtraWidth, a scroll bar's width more
  // when not every item fits, never narrower than the box.
  int DropDownWidth() const;
  bool DroppedDown() const { return DroppedDown_; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TComboBoxHint;
  void ReportChange();
  void ListClosed();
  void SelectTextSoon();
  TComboBoxHint* Hint_ = nullptr;
  bool DroppedDown_ = false;
  // The list has just closed: a choice made in it arrives now.
  bool ChoiceMayFollow_ = false;
  QObject* WatchedPopup_ = nullptr;
};

// A hint window beside an open combo list that shows a preview of the item under the mouse,
// painted by its owner's callback whenever that item changes.
class TComboBoxHint : public QWidget {
 public:
  using TPaintCallback = std::function<void(TComboBoxHint& hint, QPainter& canvas, int itemIndex)>;
  TComboBoxHint(TAdvComboBox& box, TPaintCallback paintCallback, int height, int width);
  ~TComboBoxHint() override;

  // Whether the hint shows at all (the toolbars' ComboBoxHints flag); none: always.
  std::function<bool()> Enabled;
  // The window's colour: the desktop palette's text background unless a caller sets another.
  std::function<QColor()> Background;

  TAdvComboBox* Box() const { return Box_; }
  int LastIndex() const { return LastIndex_; }
  // Where the hint goes for a list that opens DropDownWidth wide: right of the list, or left of
  // the box when that would pass the screen's right edge; below the box's top by its height.
  static QPoint Placement(const QRect& boxOnScreen, int dropDownWidth, int hintWidth, const QRect& screen);

  // The box tells the hint of its list; the hint follows the item under the mouse, and shows
  // only while there is one.
  void BoxDroppedDown();
  void BoxClosedUp();
  void ItemHighlighted(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TAdvComboBox;
  TAdvComboBox* Box_;
  TPaintCallback Paint_;
  int LastIndex_ = -1;
  bool Open_ = false;  // the box's list is open
};
