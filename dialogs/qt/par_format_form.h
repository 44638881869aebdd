// The Qt view of the "Paragraph Format" dialog over its model (dialogs/par_format.h).
#pragma once
#include <array>
#include <memory>

#include "foundation/qt/base_forms.h"
#include "dialogs/par_format.h"
#include "dialogs/qt/format_controls_qt.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

class TParFormatForm : public TStandardDialogForm {
 public:
  TParFormatForm(TParFormatModel& model, int32_t helpContext, QWidget* parent = nullptr);
  ~TParFormatForm() override;

  QTabWidget* Pages() const { return Pages_; }
  // Each of these lookups forwards to Controls_ for the given control.
  TUpDownEdit* EditOf(TParControl c) const { return Controls_.EditOf(c); }
  QComboBox* ListOf(TParControl c) const { return Controls_.ListOf(c); }
  QCheckBox* CheckOf(TParControl c) const { return Controls_.CheckOf(c); }
  QPushButton* CopyButton() const { return Copy_; }
  QPushButton* PasteButton() const { return Paste_; }

 protected:
  TDlgError Validate() override { return Model_.Validate(); }
  // Indices 0 to ParControlCount - 1 map through EditOf, and anything else gives nullptr.
  QWidget* ControlWidget(int control) const override;

 private:
  void ShowModel();

  TParFormatModel& Model_;
  QTabWidget* Pages_;
  // Holds the widgets of all ParControlCount controls and moves values between them and the model.
  TFormatControlBinding<TParFormatModel, TParControl, ParControlCount> Controls_;
  QPushButton* Copy_;
  // Enabled only while the model's PasteEnabled holds; this is set on each ShowModel.
  QPushButton* Paste_;
};

// The program's view of the dialog: the form, shown modally.
bool RunParFormatForm(TParFormatModel& model, int32_t helpContext);
