// The Qt view of the window list (dialogs/activate_window.h).
#pragma once
#include <string>
#include <vector>

#include "foundation/qt/base_forms.h"

class QListWidget;

class TActivateWindowForm : public TStandardDialogForm {
 public:
  TActivateWindowForm(const std::vector<std::string>& captions, int selected, QWidget* parent = nullptr);
  QListWidget* WindowList() const { return List_; }
  // The list's current row, -1 when none is current.
  int Selected() const;

 private:
  QListWidget* List_;
};

// Modal over the active window; Selected goes in as the current row and comes back as the row
// current at close.
bool ShowActivateWindowForm(const std::vector<std::string>& captions, int& selected);
