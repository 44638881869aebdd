/*
 * Runs the modal Import Styles dialog over a TImportStylesModel. The left list shows the model's
 * sources and the right list the styles of the selected source. Choosing a source tells the model
 * and rebuilds the style list. Import hands the model the style numbers of the selected rows. If
 * the import fails the dialog stays open; if it succeeds the dialog ends with OK.
 */
#include "dialogs/qt/import_styles_form.h"

#include <vector>

#include <QApplication>
#include <QListWidget>

#include "platform/qt/text_qt.h"
#include "dialogs/import_styles.h"
#include "dialogs/qt/style_form_parts.h"

namespace {

class TImportStylesForm : public TQuillmarForm {
 public:
  TImportStylesForm(TImportStylesModel& model, QWidget* parent) : TQuillmarForm(parent), Model_(model) {
    setObjectName(QStringLiteral("ImportStylesForm"));
    setWindowTitle(QStringLiteral("Import Styles"));
    setFixedSize(422, 250);
    auto* intro = styleforms::Label("Choose the Document or Template whose Styles are to be imported,\n"
                        "select the Styles you want,\nthen click Import.",
                        this, 8, 8, 406, 48);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    Sources_ = new QListWidget(this);
    styleforms::Label("&Documents && Templates:", this, 8, 62, 200, 16)->setBuddy(Sources_);
    Sources_->setGeometry(8, 80, 200, 130);
    Styles_ = new QListWidget(this);
    styleforms::Label("&Styles to Import:", this, 214, 62, 200, 16)->setBuddy(Styles_);
    Styles_->setGeometry(214, 80, 200, 130);
    Styles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* import = styleforms::Button("&Import", this, 244, 218, 82);
    import->setDefault(true);
    auto* cancel = styleforms::Button("Cancel", this, 332, 218, 82);
    // The sources are filled and selected before currentRowChanged is connected, so the initial
    // row does not trigger SelectEntry.
    for (const TStyleSourceEntry& e : Model_.Entries()) Sources_->addItem(FromAnsi(e.Caption));
    Sources_->setCurrentRow(Model_.SelectedEntry());
    ShowStyles();
    connect(Sources_, &QListWidget::currentRowChanged, this, [this](int row) {
      // Row −1 (an empty list) and the source already shown are ignored, so the style list and its
      // selection are not rebuilt needlessly.
      if (row < 0 || row == Model_.SelectedEntry()) return;
      Model_.SelectEntry(row);
      ShowStyles();
    });
    connect(import, &QPushButton::clicked, this, [this] {
      std::vector<int32_t> chosen;
      // Each item's style number comes from Qt::UserRole, set in ShowStyles, and not from its row.
      for (QListWidgetItem* item : Styles_->selectedItems()) chosen.push_back(item->data(Qt::UserRole).toInt());
      // A failed import returns focus to the styles and leaves the dialog open.
      if (!Model_.Import(chosen)) {
        Styles_->setFocus();
        return;
      }
      SetModalResult(TModalResult::Ok);
      FinishModal();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
      SetModalResult(TModalResult::Cancel);
      FinishModal();
    });
    styleforms::CentreOnScreen(*this);
  }

 private:
  void ShowStyles() {
    // Clearing the list drops any previous selection, so choosing a new source starts with no
    // styles chosen.
    Styles_->clear();
    for (const auto& s : Model_.Styles()) {
      auto* item = new QListWidgetItem(FromAnsi(s.Text), Styles_);
      item->setData(Qt::UserRole, s.Style);
    }
  }
  TImportStylesModel& Model_;
  QListWidget* Sources_;
  QListWidget* Styles_;
};

}  // namespace

bool ShowImportStylesForm(TImportStylesModel& model) {
  // Returns true only when the dialog ended with OK after a successful import.
  TImportStylesForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

