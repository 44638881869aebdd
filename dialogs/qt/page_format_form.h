// The Qt view of the page-settings dialog (model in dialogs/page_format.h).
#pragma once
#include <memory>
#include <vector>

#include "foundation/qt/base_forms.h"
#include "dialogs/page_format.h"
#include "dialogs/qt/value_edit_binding.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class TPageFormatForm : public TStandardDialogForm {
 public:
  TPageFormatForm(TPageFormatModel& model, int activePage, QWidget* parent = nullptr);
  ~TPageFormatForm() override;
  // There is no range check here, so edit must be below TPageFormatModel::EditCount; ControlWidget
  // is the checked lookup.
  QLineEdit* ValueEdit(int edit) const { return Edits_[size_t(edit)]; }
  QComboBox* SizeBox() const { return Size_; }
  QRadioButton* PortraitButton() const { return Portrait_; }
  QRadioButton* LandscapeButton() const { return Landscape_; }
  QTabWidget* Pages() const { return Pages_; }
  QLabel* OrientationPicture() const { return Picture_; }

 protected:
  TDlgError Validate() override { return Model_.Validate(); }
  // Maps an edit index to its QLineEdit and gives nullptr outside 0 to EditCount - 1.
  QWidget* ControlWidget(int edit) const override;

 private:
  void ShowModel();
  TPageFormatModel& Model_;
  QTabWidget* Pages_;
  std::vector<QLineEdit*> Edits_;
  // Owns one binding per number edit, six in all, in the order the constructor adds them; they
  // live as long as the form.
  std::vector<std::unique_ptr<TValueEditBinding>> Bindings_;
  QComboBox* Size_;
  QRadioButton* Portrait_;
  QRadioButton* Landscape_;
  QLabel* Picture_;
  // True while ShowModel writes into the widgets, so the handlers ignore the signals this causes.
  bool Updating_ = false;
};

// Modal over the active window; ActivePage in and out.
bool ShowPageFormatForm(TPageFormatModel& model, int& activePage);
