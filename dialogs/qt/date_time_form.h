// The Qt views of the date-and-time, paste-special and window-list dialogs (models in
// dialogs/date_time.h, dialogs/paste_special.h and dialogs/activate_window.h).
#pragma once
#include <string>
#include <vector>

#include "foundation/qt/base_forms.h"
#include "dialogs/date_time.h"

class QListWidget;
class QPushButton;

class TDateTimeForm : public TStandardDialogForm {
 public:
  explicit TDateTimeForm(TDateTimeModel& model, QWidget* parent = nullptr);
  QListWidget* FormatList() const { return List_; }
  QPushButton* DefaultDateButton() const { return DefDate_; }
  QPushButton* DefaultTimeButton() const { return DefTime_; }

 private:
  TDateTimeModel& Model_;
  QListWidget* List_;
  QPushButton* DefDate_;
  QPushButton* DefTime_;
};

bool ShowDateTimeForm(TDateTimeModel& model);
