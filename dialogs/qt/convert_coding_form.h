// The "Convert Text..." dialog on the standard dialog form: a pair of coding lists per step, the
// second step shown with "Complex Converting", and the preview switch. Every click goes to the
// model, which applies the choice to the document while the preview is on.
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/convert_coding.h"

class QCheckBox;
class QLabel;
class QListWidget;

class TConvertCodingForm : public TStandardDialogForm {
 public:
  TConvertCodingForm(TConvertCodingModel& model, QWidget* parent = nullptr);

  QListWidget* List(int step, bool destination) const;
  QCheckBox* ComplexBox() const { return Complex_; }
  QCheckBox* PreviewBox() const { return Preview_; }

 private:
  void ShowChoice();
  void Arrange();

  TConvertCodingModel& Model_;
  QListWidget* Lists_[4] = {};
  QLabel* Labels_[4] = {};
  QCheckBox* Complex_ = nullptr;
  QCheckBox* Preview_ = nullptr;
  bool Armed_ = false;
};

// Shows the dialog modally over the active window; true for OK.
bool ShowConvertCodingForm(TConvertCodingModel& model);
