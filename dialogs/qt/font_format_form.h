// The Qt view of the "Font Format" dialog over its model (dialogs/font_format.h).
#pragma once
#include <array>
#include <memory>

#include "foundation/qt/base_forms.h"
#include "dialogs/font_format.h"
#include "dialogs/qt/format_controls_qt.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// The accessors expose the form's widgets; EditOf, ListOf and CheckOf return null for a control
// that has no widget of that kind.
class TFontFormatForm : public TStandardDialogForm {
 public:
  TFontFormatForm(TFontFormatModel& model, int32_t helpContext, QWidget* parent = nullptr);
  ~TFontFormatForm() override;

  QTabWidget* Pages() const { return Pages_; }
  QLineEdit* NameEdit() const { return Name_; }
  QListWidget* NameList() const { return Names_; }
  QListWidget* SizeList() const { return Sizes_; }
  TUpDownEdit* EditOf(TFontControl c) const { return Controls_.EditOf(c); }
  QComboBox* ListOf(TFontControl c) const { return Controls_.ListOf(c); }
  QCheckBox* CheckOf(TFontControl c) const { return Controls_.CheckOf(c); }
  QLabel* Sample() const { return Sample_; }
  QPushButton* CopyButton() const { return Copy_; }
  QPushButton* PasteButton() const { return Paste_; }


 protected:
  // Checks the form's values on the model's terms and returns whatever error the model reports.
  TDlgError Validate() override { return Model_.Validate(); }
  QWidget* ControlWidget(int control) const override;

 private:
  void ShowModel();
  void ShowSample();

  // Not owned; it must outlive the form, whose destructor clears the OnRefresh and OnError
  // callbacks it set.
  TFontFormatModel& Model_;
  QTabWidget* Pages_;
  QLineEdit* Name_;
  QListWidget* Names_;
  QListWidget* Sizes_;
  QLabel* Sample_;
  // Holds the numbered controls, with their own guard against feedback while showing.
  TFormatControlBinding<TFontFormatModel, TFontControl, FontControlCount> Controls_;
  QPushButton* Copy_;
  QPushButton* Paste_;
  // Set while ShowModel writes into the widgets, so the name and list signals it causes are not
  // handed back to the model.
  bool Showing_ = false;
};

// The program's view of the dialog: the form, shown modally.
bool RunFontFormatForm(TFontFormatModel& model, int32_t helpContext);
