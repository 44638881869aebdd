/*
 * Drives Qt's non-native file dialog from a TExOpenDialog model and writes the outcome back to it.
 * The constructor turns the model's filter string into Qt name filters and adds a recent-folders
 * row to the dialog's grid layout. The filters are kept in Filters_, so a filter text can be
 * mapped back to the model's 1-based index. Folder changes, folder choices and, when saving,
 * file-type changes all ask the model what the name box should show. RunFileDialogForm calls
 * TakeResult only after an accepted run.
 */
#include "dialogs/qt/file_dialog_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/qt/file_icons_qt.h"
#include "platform/qt/text_qt.h"

namespace {

// Qt reads a filter's patterns from the parentheses at the end of its text: the name keeps its
// own when they are exactly the patterns, else they are added.
QString QtFilterOf(const TFileFilter& f) {
  // Example: patterns *.txt and *.log with the name "Text (*.txt;*.log)" give "Text (*.txt
  // *.log)". The name "Text" also gives "Text (*.txt *.log)", and a name already ending in "(*.txt
  // *.log)" is kept as it is.
  QStringList patterns;
  for (const std::string& p : f.Patterns) patterns << QString::fromStdString(p);
  const QString name = FromAnsi(f.Name);
  const QString spaced = patterns.join(' '), listed = patterns.join(';');
  if (name.endsWith("(" + spaced + ")") || name.endsWith("(" + listed + ")")) {
    if (name.endsWith("(" + spaced + ")")) return name;
    return name.left(name.size() - listed.size() - 2) + "(" + spaced + ")";
  }
  return name + " (" + spaced + ")";
}

// Only the text after the last '/' is kept, so just the name goes into the name box; a name with
// no slash is used whole.
QString NamePart(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return QString::fromStdString(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

}  // namespace

TFileDialogForm::TFileDialogForm(TExOpenDialog& model, QWidget* parent) : QFileDialog(parent), Model_(model) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  UseNameOnlyFileIcons(*this);
  setWindowTitle(FromAnsi(model.Title));
  const bool save = model.Kind() == TFileDialogKind::Save;
  setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save)
    setFileMode(QFileDialog::AnyFile);
  else
    setFileMode(HasFlag(model.Options, TFileDialogOptions::AllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                               : QFileDialog::ExistingFile);
  // Overwrite confirmation is on only when the model's options ask for OverwritePrompt.
  setOption(QFileDialog::DontConfirmOverwrite, !HasFlag(model.Options, TFileDialogOptions::OverwritePrompt));

  for (const TFileFilter& f : ParseFileFilter(model.Filter)) Filters_ << QtFilterOf(f);
  if (!Filters_.isEmpty()) {
    setNameFilters(Filters_);
    // ClampedFilterIndex is 1-based, hence the -1; with no filters, no filter is selected.
    selectNameFilter(Filters_.at(model.ClampedFilterIndex() - 1));
  }
  setDirectory(QString::fromStdString(model.InitialFolder));
  const QString name = NamePart(model.FileName);
  if (!name.isEmpty()) selectFile(name);
  // When saving, the default suffix follows the filter the dialog starts on.
  if (save) setDefaultSuffix(QString::fromStdString(model.FilterExtension(model.ClampedFilterIndex())));

  // The row of the recent folders goes under the file-type row: the label in the labels'
  // column, the drop-down as wide as the name box above it.
  FoldersLabel_ = new QLabel(FromAnsi(TExOpenDialog::FoldersLabelText()), this);
  FoldersLabel_->setObjectName("foldersLabel");
  FolderCombo_ = new QComboBox(this);
  FolderCombo_->setObjectName("folderCombo");
  FolderCombo_->setEditable(false);
  FolderCombo_->setMaxVisibleItems(FolderCombo_->maxVisibleItems() + 2);
  for (const std::string& folder : model.FolderComboItems()) FolderCombo_->addItem(QString::fromStdString(folder));
  FolderCombo_->setCurrentIndex(model.FolderComboSelection());
  FoldersLabel_->setBuddy(FolderCombo_);
  // A dialog without a folder list (the picture dialogs) shows none.
  FoldersLabel_->setVisible(model.RecentFolders != nullptr);
  FolderCombo_->setVisible(model.RecentFolders != nullptr);
  // The row is added only when the dialog's layout is a QGridLayout, and it goes below the last
  // existing row.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    grid->addWidget(FoldersLabel_, row, 0);
    grid->addWidget(FolderCombo_, row, 1);
  }
  connect(FolderCombo_, &QComboBox::activated, this, [this](int index) { ChooseFolder(index); });
  // Entering any folder lets the model supply text for the name box. The box is written only when
  // the model returns true and the edit exists.
  connect(this, &QFileDialog::directoryEntered, this, [this] {
    std::string text;
    if (Model_.DoFolderChange(text))
      if (QLineEdit* edit = FileNameEdit()) edit->setText(QString::fromStdString(text));
  });
  if (save) connect(this, &QFileDialog::filterSelected, this, [this](const QString& f) { TypeChanged(f); });
}

// Looks up the name box by the object name Qt's own dialog gives it; the result is null when the
// box is not found.
QLineEdit* TFileDialogForm::FileNameEdit() const { return findChild<QLineEdit*>("fileNameEdit"); }

void TFileDialogForm::ChooseFolder(int index) {
  // An out-of-range index does nothing.
  if (index < 0 || index >= FolderCombo_->count()) return;
  FolderCombo_->setCurrentIndex(index);
  QLineEdit* edit = FileNameEdit();
  const std::string typed = edit ? edit->text().toStdString() : std::string();
  // The model receives the chosen folder's text and the typed name, and returns the folder to
  // open.
  const std::string folder = Model_.FolderComboClick(FolderCombo_->itemText(index).toStdString(), typed);
  setDirectory(QString::fromStdString(folder));
  // Moving there may empty the name box; the text typed before comes back.
  std::string text;
  if (Model_.DoFolderChange(text) && edit) edit->setText(QString::fromStdString(text));
}

// An unknown filter text gives 1, the first filter. Example: the third filter in Filters_ gives 3.
int32_t TFileDialogForm::IndexOfFilter(const QString& filter) const {
  const int i = Filters_.indexOf(filter);
  return i < 0 ? 1 : i + 1;
}

void TFileDialogForm::TypeChanged(const QString& filter) {
  const int32_t index = IndexOfFilter(filter);
  // The suffix and the name box follow the new filter, with the model rewriting the typed name for
  // that index.
  setDefaultSuffix(QString::fromStdString(Model_.FilterExtension(index)));
  QLineEdit* edit = FileNameEdit();
  if (!edit) return;
  edit->setText(QString::fromStdString(Model_.TypeChangeText(edit->text().toStdString(), index)));
}

void TFileDialogForm::TakeResult() {
  Model_.Files.clear();
  for (const QString& f : selectedFiles()) Model_.Files.push_back(f.toStdString());
  if (!Filters_.isEmpty()) Model_.FilterIndex = IndexOfFilter(selectedNameFilter());
}

bool RunFileDialogForm(TExOpenDialog& model, QWidget* parent) {
  TFileDialogForm form(model, parent);
  // A rejected run leaves the model's Files untouched. An accepted run that selected nothing still
  // returns false.
  if (form.exec() != QDialog::Accepted) return false;
  form.TakeResult();
  return !model.Files.empty();
}
