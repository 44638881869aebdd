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
  TUpDownEdit* EditOf(TParControl c) const;
  QComboBox* ListOf(TParControl c) const;
  QCheckBox* CheckOf(TParControl c) const;
  QPushButton* CopyButton() const { return Copy_; }
  QPushButton* PasteButton() const { return Paste_; }

  void DlgButtonsClick(QObject* sender) override;

 private:
  void ShowModel();

  TParFormatModel& Model_;
  QTabWidget* Pages_;
  std::array<std::unique_ptr<TBoundEdit>, ParControlCount> Edits_;
  std::array<QComboBox*, ParControlCount> Lists_{};
  std::array<QCheckBox*, ParControlCount> Checks_{};
  QPushButton* Copy_;
  QPushButton* Paste_;
  bool Showing_ = false;
};

// The program's view of the dialog: the form, shown modally.
bool RunParFormatForm(TParFormatModel& model, int32_t helpContext);
