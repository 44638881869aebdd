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

  QTabBar* CommandSetPages() const { return Pages_; }
  QComboBox* CategoryBox() const { return Category_; }
  QListWidget* AvailableList() const { return Available_; }
  QComboBox* PanelBox() const { return Panel_; }
  QListWidget* PanelList() const { return PanelList_; }
  QListWidget* ImageSetList() const { return ImageSets_; }
  QPlainTextEdit* DescriptionMemo() const { return Description_; }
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
  QTabBar* Pages_;
  QComboBox* Category_;
  QListWidget* Available_;
  QComboBox* Panel_;
  QListWidget* PanelList_;
  QListWidget* ImageSets_;
  QPlainTextEdit* Description_;
  bool Ready_ = false;
};

// Runs the dialog modally on the model; true for OK.
bool RunCustomizeToolbarForm(TCustomizeToolbarsModel& model, std::function<QImage(int32_t)> commandImage);
