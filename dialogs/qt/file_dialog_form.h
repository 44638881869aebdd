// The open and save dialogs on Qt's own file dialog (not the desktop's, which cannot take the
// "Folders:" drop-down), over TExOpenDialog: a row under the standard controls holds the label
// and the drop-down of recent folders.
#pragma once
#include <QFileDialog>

#include "dialogs/file_dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TFileDialogForm : public QFileDialog {
 public:
  // Fills the dialog from the model; Model.Execute has set its initial folder.
  TFileDialogForm(TExOpenDialog& model, QWidget* parent = nullptr);

  QComboBox* FolderCombo() const { return FolderCombo_; }
  QLabel* FoldersLabel() const { return FoldersLabel_; }
  QLineEdit* FileNameEdit() const;
  // The recent folder at Index chosen, as a click in the drop-down chooses it.
  void ChooseFolder(int index);
  // After an accepted run: the chosen files and filter into the model.
  void TakeResult();

 private:
  void TypeChanged(const QString& filter);
  int32_t IndexOfFilter(const QString& filter) const;

  TExOpenDialog& Model_;
  QStringList Filters_;
  QComboBox* FolderCombo_ = nullptr;
  QLabel* FoldersLabel_ = nullptr;
};

// Runs the model's dialog over Parent (modal); true when files were chosen.
bool RunFileDialogForm(TExOpenDialog& model, QWidget* parent);
