// The Qt views of the shared dialog controls (models in foundation/dialog_controls.h).
#pragma once
#include <functional>
#include <memory>

#include <QLineEdit>
#include <QScrollBar>

#include "foundation/dialog_controls.h"

class QToolButton;

// A number edit: shows the model's text and hands every edit of the user to it.
class TValidationEdit : public QLineEdit {
 public:
  explicit TValidationEdit(QWidget* parent = nullptr);
  TValidationValue& Model() { return *Model_; }

 protected:
  TValidationEdit(std::unique_ptr<TValidationValue> model, QWidget* parent);

 private:
  void ShowModelText(const std::string& text);
  std::unique_ptr<TValidationValue> Model_;
};

// The number edit with an up-down button at its right in the same parent and the stepping keys.
class TUpDownEdit : public TValidationEdit {
 public:
  explicit TUpDownEdit(QWidget* parent = nullptr);
  TUpDownValue& Model() { return static_cast<TUpDownValue&>(TValidationEdit::Model()); }
  QWidget* UpDownButton() const { return UpDown_; }
  // The arrows are the edit's sibling: hidden with it even before the dialog first shows, when
  // no hide event comes.
  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void PlaceUpDown();
  QWidget* UpDown_ = nullptr;
};

// A scroll bar with a proportional thumb; with AliveScroll off the position waits for the thumb
// to be released, while OnTrackBarDragEvent reports every move.
class TScrollBar95 : public QScrollBar {
 public:
  explicit TScrollBar95(Qt::Orientation orientation, QWidget* parent = nullptr);
  bool AliveScroll() const { return hasTracking(); }
  void SetAliveScroll(bool alive) { setTracking(alive); }
  int32_t PageSize() const { return pageStep(); }
  void SetPageSize(int32_t page) { setPageStep(page); }

  std::function<void(int32_t trackPosition)> OnTrackBarDragEvent;
  // The drag ended or was broken off.
  std::function<void()> OnCancelMode;
};
