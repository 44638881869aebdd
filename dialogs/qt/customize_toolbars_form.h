// The view of the customise-toolbars dialog (dialogs/customize_toolbars.h): the command-set
// pages, the commands of a category beside the panel's list, the image sets, and the buttons.
#pragma once
#include <cstdint>
#include <functional>

#include <QImage>

#include "foundation/qt/base_forms.h"
#include "dialogs/customize_toolbars.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

class TCustomizeToolbarForm : public TQuillmarForm {
 public:
  // CommandImage: a command's toolbar image at 16 x 16 (null: none); Flat: the toolbars' look.
  TCustomizeToolbarForm(TCustomizeToolbarsModel& model, std::function<QImage(int32_t)> commandImage,
                        QWidget* parent = nullptr);

  QTabBar* CommandSetPageControl() const { return CommandSetPageControl_; }
  QComboBox* CommandCategoryComboBox() const { return CommandCategoryComboBox_; }
  QListWidget* AvailableCommandListBox() const { return AvailableCommandListBox_; }
  QComboBox* PanelComboBox() const { return PanelComboBox_; }
  QListWidget* PanelCommandListBox() const { return PanelCommandListBox_; }
  QListWidget* ImageSetListBox() const { return ImageSetListBox_; }
  QPlainTextEdit* ImageSetDescriptionMemo() const { return ImageSetDescriptionMemo_; }
  QPushButton* Button(const char* objectName) const;
  void reject() override;

 private:
  // The size its layout asks for, within the screen's free area: the lists give up height first.
  void FitToScreen();
  void ShowModel();
  void FillLists();
  void FillImageSets();
  QIcon RowIcon(int32_t id) const;
  void Run(const std::function<void()>& action);

  TCustomizeToolbarsModel& Model_;
  std::function<QImage(int32_t)> CommandImage_;
  QTabBar* CommandSetPageControl_;
  QComboBox* CommandCategoryComboBox_;
  QListWidget* AvailableCommandListBox_;
  QComboBox* PanelComboBox_;
  QListWidget* PanelCommandListBox_;
  QListWidget* ImageSetListBox_;
  QPlainTextEdit* ImageSetDescriptionMemo_;
  bool Ready_ = false;
};

// Runs the dialog modally on the model; true for OK.
bool RunCustomizeToolbarForm(TCustomizeToolbarsModel& model, std::function<QImage(int32_t)> commandImage);
