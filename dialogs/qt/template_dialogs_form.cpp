/*
 * Builds two fixed-size modal dialogs over their models: a template list shown as icons, and a
 * window that ties document formats to templates and picks the default format for new documents.
 * Each form reads its captions and choices from its model, passes every user choice straight to
 * the model, and then redraws from the model's answers (OkEnabled, DeleteEnabled, TemplateText)
 * rather than keeping its own state. The entry functions build a form over the active window, run
 * it modally and report whether it closed with OK.
 */
#include "dialogs/qt/template_dialogs_form.h"

#include <map>

#include <QApplication>
#include <QComboBox>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/text_qt.h"
#include "dialogs/qt/style_form_parts.h"

namespace {

// The desktop's icon for files of that extension.
QIcon FileTypeIcon(const std::string& extension) {
  // The made-up name "template.<ext>" lets the MIME database match on the extension alone, with no
  // real file involved.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile("template." + QString::fromStdString(extension),
                                                          QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(mime.iconName());
  // Falls back from the theme icon to the generic one, then to the plain file icon, so a list item
  // always gets some icon.
  if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
  if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
  return icon;
}

}  // namespace

// --- The template list

TDocTemplateListForm::TDocTemplateListForm(TDocTemplateListModel& model, QWidget* parent)
    : TQuillmarForm(parent), Model_(model) {
  setObjectName(QStringLiteral("DocTemplateListForm"));
  setWindowTitle(FromAnsi(model.Data().Caption));
  SetHelpTopic(model.Data().HelpTopic);
  setFixedSize(420, 300);
  auto* label = new QLabel(QStringLiteral("Available &Templates:"), this);
  label->setGeometry(8, 8, 300, 16);
  List_ = new QListWidget(this);
  List_->setObjectName(QStringLiteral("templateList"));
  List_->setViewMode(QListView::IconMode);
  List_->setIconSize(QSize(32, 32));
  List_->setGridSize(QSize(96, 64));
  List_->setMovement(QListView::Static);
  List_->setResizeMode(QListView::Adjust);
  List_->setWordWrap(true);
  List_->setGeometry(8, 28, 316, 264);
  label->setBuddy(List_);
  Ok_ = new QPushButton(FromAnsi(model.Data().OKCaption), this);
  Ok_->setDefault(true);
  Delete_ = new QPushButton(QStringLiteral("&Delete"), this);
  Cancel_ = new QPushButton(FromAnsi(model.Data().CancelCaption), this);
  Ok_->setGeometry(332, 28, 80, 24);
  Delete_->setGeometry(332, 58, 80, 24);
  Cancel_->setGeometry(332, 88, 80, 24);
  Delete_->setVisible(model.Data().ShowDelete);
  Fill();
  // The selection, not the current item: a click on the list's empty part clears the one and
  // keeps the other, and then there is nothing to create or delete.
  connect(List_, &QListWidget::itemSelectionChanged, this, [this] {
    // Fill's clear and refill emit selection signals; without this guard, clear would send
    // Select(-1) and erase the model's selection before Fill restores it.
    if (Filling_) return;
    const QList<QListWidgetItem*> selected = List_->selectedItems();
    // -1 tells the model nothing is selected.
    Model_.Select(selected.isEmpty() ? -1 : List_->row(selected.first()));
    ShowState();
  });
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
  connect(Ok_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Delete_, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(Cancel_, &QPushButton::clicked, this, [this] { done(int(TModalResult::Cancel)); });
  styleforms::CentreOnScreen(*this);
}

void TDocTemplateListForm::Fill() {
  Filling_ = true;
  List_->clear();
  // Icons are cached by IconKey for one fill, so ten templates of two file types cost two MIME
  // lookups.
  std::map<std::string, QIcon> icons;
  for (const TTemplateListItem& item : Model_.Items()) {
    auto it = icons.find(item.IconKey);
    if (it == icons.end()) it = icons.emplace(item.IconKey, FileTypeIcon(item.IconKey)).first;
    List_->addItem(new QListWidgetItem(it->second, QString::fromStdString(item.Text)));
  }
  // With Selected() at -1 there is no current item, and the scroll below is skipped.
  List_->setCurrentRow(Model_.Selected());
  if (QListWidgetItem* current = List_->currentItem()) List_->scrollToItem(current);
  // The guard is lowered before ShowState so the buttons show the model's state after the rebuild.
  Filling_ = false;
  ShowState();
}

void TDocTemplateListForm::ShowState() {
  Ok_->setEnabled(Model_.OkEnabled());
  Delete_->setEnabled(Model_.DeleteEnabled());
}

void TDocTemplateListForm::OkClick() {
  // The model may refuse OK, for example with nothing selected; the dialog then stays open.
  if (Model_.Ok()) done(int(TModalResult::Ok));
}

void TDocTemplateListForm::DeleteClick() {
  // The list is rebuilt only when the model reports a deletion; items and selection come back from
  // the model.
  if (Model_.DeleteSelected()) Fill();
}

// --- Document Formats & Templates

TDocFmtAssocForm::TDocFmtAssocForm(TDocFmtAssocModel& model, QWidget* parent) : TQuillmarForm(parent), Model_(model) {
  setObjectName(QStringLiteral("DocFmtAssocForm"));
  setWindowTitle(QStringLiteral("Document Formats & Templates"));
  SetHelpTopic(2500);
  setFixedSize(360, 262);
  auto* kindsLabel = new QLabel(QStringLiteral("Document &Formats:"), this);
  kindsLabel->setGeometry(8, 8, 250, 16);
  Kinds_ = new QListWidget(this);
  Kinds_->setObjectName(QStringLiteral("kindList"));
  Kinds_->setGeometry(8, 26, 250, 70);
  kindsLabel->setBuddy(Kinds_);
  // Row numbers match positions in KindTexts, and these are the indices SelectKind receives.
  for (const std::string& text : TDocFmtAssocModel::KindTexts()) Kinds_->addItem(FromAnsi(text));
  auto* templateLabel = new QLabel(QStringLiteral("&Template:"), this);
  templateLabel->setGeometry(8, 104, 250, 16);
  Template_ = new QLineEdit(this);
  Template_->setObjectName(QStringLiteral("templateEdit"));
  Template_->setReadOnly(true);
  Template_->setGeometry(8, 122, 250, 22);
  templateLabel->setBuddy(Template_);
  Change_ = new QPushButton(QStringLiteral("&Change Template..."), this);
  Change_->setGeometry(8, 150, 150, 24);
  auto* formatLabel = new QLabel(QStringLiteral("&Default Format for New Documents:"), this);
  formatLabel->setGeometry(8, 182, 250, 16);
  Formats_ = new QComboBox(this);
  Formats_->setObjectName(QStringLiteral("formatBox"));
  Formats_->setGeometry(8, 200, 250, 22);
  formatLabel->setBuddy(Formats_);
  for (const TDocFormatChoice& f : model.Formats()) Formats_->addItem(FromAnsi(f.Description));
  // The initial index is set before the signal is connected, so it does not call SelectFormat.
  Formats_->setCurrentIndex(model.FormatIndex());
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setDefault(true);
  ok->setGeometry(270, 26, 80, 24);
  cancel->setGeometry(270, 56, 80, 24);

  // The first kind is selected (its template checked) by the model already.
  Kinds_->setCurrentRow(model.Kind());
  Template_->setText(QString::fromStdString(model.TemplateText()));
  // Connected after the initial row is set, so the model's first kind is not selected twice; a row
  // of -1 (list cleared) and the row already held are ignored.
  connect(Kinds_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0 || row == Model_.Kind()) return;
    Model_.SelectKind(row);
    Template_->setText(QString::fromStdString(Model_.TemplateText()));
  });
  connect(Change_, &QPushButton::clicked, this, [this] {
    // The shown template changes only when ChangeTemplate reports that the user picked one.
    if (Model_.ChangeTemplate()) Template_->setText(QString::fromStdString(Model_.TemplateText()));
  });
  connect(Formats_, &QComboBox::currentIndexChanged, this, [this](int index) { Model_.SelectFormat(index); });
  connect(ok, &QPushButton::clicked, this, [this] { done(int(TModalResult::Ok)); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(int(TModalResult::Cancel)); });
  styleforms::CentreOnScreen(*this);
}

// --- Entry functions

bool RunDocTemplateListForm(TDocTemplateListModel& model) {
  // The form lives on the stack for the length of exec, which blocks until done or the window is
  // closed.
  TDocTemplateListForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

bool RunDocFmtAssocForm(TDocFmtAssocModel& model) {
  TDocFmtAssocForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}
