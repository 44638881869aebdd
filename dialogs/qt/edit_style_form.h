// The Edit Style window over its model, and the hot-key control styles use.
#pragma once
#include <cstdint>

#include <QLineEdit>

class TEditStyleModel;

// The hot-key control of a style: one key with Ctrl, Alt or Shift+Ctrl/Alt, in the shortcut word
// styles store (virtual key in the low byte, scShift, scCtrl and scAlt). A key alone or with Shift
// alone is not taken; Backspace or Delete alone clears the control.
class THotKeyEdit : public QLineEdit {
 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);
  uint16_t Key() const { return Key_; }
  void SetKey(uint16_t key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  uint16_t Key_ = 0;
};

bool ShowEditStyleForm(TEditStyleModel& model);
