// The options editor's window: a page control with the seven pages of the model, made from the
// pages' control tables, and the Colors page drawn with swatches.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "foundation/qt/base_forms.h"
#include "dialogs/options_editor.h"
#include "dialogs/qt/value_edit_binding.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QWidget;

class TOptionsEditorForm : public TStandardDialogForm {
 public:
  explicit TOptionsEditorForm(TOptionsEditorModel& model, QWidget* parent = nullptr);
  ~TOptionsEditorForm() override;
  TOptionsEditorModel& Model() { return Model_; }
  QTabWidget* Pages() const { return Pages_; }
  // The widget of a control by its name (check boxes, radio buttons, edits, buttons, lists).
  QWidget* Control(const std::string& name) const;

  // Every control shows the model again.
  void ShowModel();

 protected:
  TDlgError Validate() override { return Model_.Validate(); }
  QWidget* ControlWidget(int control) const override;

 private:
  QWidget* MakePage(TOptionsPage& page);
  QWidget* MakeColorsPage();
  void ShowColors();

  TOptionsEditorModel& Model_;
  QTabWidget* Pages_ = nullptr;
  std::map<std::string, QWidget*> Controls_;
  std::map<std::string, QComboBox*> Lists_;  // drop-down lists by their label
  std::map<std::string, std::unique_ptr<TValueEditBinding>> Bindings_;  // the number edits by name
  QComboBox* SchemeList_ = nullptr;
  QListWidget* ElementList_ = nullptr;
  QComboBox* ColorList_ = nullptr;
  bool Updating_ = false;
};

// Shows the form modally over the active window; true for OK.
bool ShowOptionsEditorForm(TOptionsEditorModel& model);
