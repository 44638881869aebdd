// The print dialog's Qt form: the printer group, the range, the copies and our odd/even group.
#include "dialogs/qt/print_dialog_form.h"

#include <cmath>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "platform/resources.h"
#include "foundation/qt/base_forms.h"
#include "foundation/qt/window_utils.h"
#include "dialogs/print_dialog.h"

namespace {

// Fills its controls from the model's Choices and writes them all back only in Validate; before
// that, only the browse button and Properties change the model, through its own methods.
class TPrintDialogForm : public TStandardDialogForm {
 public:
  explicit TPrintDialogForm(TPrintDialogModel& model, QWidget* parent) : TStandardDialogForm(parent), M_(model) {
    setWindowTitle("Print");
    auto* top = new QVBoxLayout(this);

    auto* printer = new QGroupBox("Printer", this);
    auto* pg = new QGridLayout(printer);
    Printers_ = new QComboBox(printer);
    for (const std::string& n : M_.Printers) Printers_->addItem(QString::fromStdString(n));
    // The name is selected only if it matches an entry in the list.
    Printers_->setCurrentText(QString::fromStdString(M_.Choices.PrinterName));
    auto* nameLabel = new QLabel("&Name:", printer);
    nameLabel->setBuddy(Printers_);
    ToFile_ = new QCheckBox("Print to Fi&le", printer);
    FileName_ = new QLineEdit(QString::fromStdString(M_.Choices.OutputFile), printer);
    auto* fileLabel = new QLabel("File na&me:", printer);
    fileLabel->setBuddy(FileName_);
    auto* browse = new QPushButton("...", printer);
    // Alt+R is the odd and even pages' choice.
    Properties_ = new QPushButton("&Properties...", printer);
    Properties_->setObjectName("1025");
    // The paper the pages go out on: the document's, or the one chosen under Properties while it
    // is in force for the printer.
    Paper_ = new QLabel(printer);
    Paper_->setObjectName("paper");
    pg->addWidget(nameLabel, 0, 0);
    pg->addWidget(Printers_, 0, 1);
    pg->addWidget(Properties_, 0, 2);
    // What the chosen printer's queue says of it.
    const char* const described[][2] = {{"Status:", "status"}, {"Type:", "type"}, {"Where:", "where"},
                                        {"Comment:", "comment"}};
    // Rows 1 to 4 take the printer's described texts; the paper, the to-file box and the file name
    // follow.
    int line = 1;
    for (const auto& [label, name] : described) {
      auto* text = new QLabel(printer);
      text->setObjectName(name);
      text->setTextFormat(Qt::PlainText);
      pg->addWidget(new QLabel(label, printer), line, 0);
      pg->addWidget(text, line++, 1, 1, 2);
      // Described_ keeps the order status, type, where, comment, which ShowPrinter relies on.
      Described_.push_back(text);
    }
    pg->addWidget(new QLabel("Paper:", printer), line, 0);
    pg->addWidget(Paper_, line++, 1, 1, 2);
    pg->addWidget(ToFile_, line++, 0, 1, 3);
    pg->addWidget(fileLabel, line, 0);
    pg->addWidget(FileName_, line, 1);
    pg->addWidget(browse, line, 2);
    top->addWidget(printer);

    auto* middle = new QHBoxLayout;
    auto* range = new QGroupBox("Print Range", this);
    auto* rg = new QGridLayout(range);
    All_ = new QRadioButton("&All", range);
    Pages_ = new QRadioButton("Pa&ges", range);
    Selection_ = new QRadioButton("&Selection", range);
    From_ = new QSpinBox(range);
    To_ = new QSpinBox(range);
    // Both spin boxes allow 1 to the page count, so a stored page outside that range is clamped.
    for (QSpinBox* s : {From_, To_}) s->setRange(1, M_.PageCount);
    From_->setValue(M_.Choices.FromPage);
    To_->setValue(M_.Choices.ToPage);
    auto* fromLabel = new QLabel("&from:", range);
    fromLabel->setBuddy(From_);
    auto* toLabel = new QLabel("&to:", range);
    toLabel->setBuddy(To_);
    rg->addWidget(All_, 0, 0, 1, 5);
    rg->addWidget(Pages_, 1, 0);
    rg->addWidget(fromLabel, 1, 1);
    rg->addWidget(From_, 1, 2);
    rg->addWidget(toLabel, 1, 3);
    rg->addWidget(To_, 1, 4);
    rg->addWidget(Selection_, 2, 0, 1, 5);
    Selection_->setEnabled(M_.HasSelection);
    (M_.Choices.Range == prSelection ? Selection_ : M_.Choices.Range == prAll ? All_ : Pages_)->setChecked(true);
    middle->addWidget(range);

    auto* copies = new QGroupBox("Copies", this);
    auto* cg = new QGridLayout(copies);
    Copies_ = new QLineEdit(QString::number(M_.Choices.Copies), copies);
    // The validator limits typing to 1 to MaxPrintCopies; Validate still parses the text through
    // ParseCopies.
    Copies_->setValidator(new QIntValidator(1, MaxPrintCopies, Copies_));
    auto* copiesLabel = new QLabel("Number of &Copies:", copies);
    copiesLabel->setBuddy(Copies_);
    Collate_ = new QCheckBox("C&ollate", copies);
    Collate_->setChecked(M_.Choices.Collate);
    // The picture shows how the copies come out, collated or not.
    CollatePicture_ = new QLabel(copies);
    CollatePicture_->setObjectName("1086");
    cg->addWidget(copiesLabel, 0, 0);
    cg->addWidget(Copies_, 0, 1);
    cg->addWidget(CollatePicture_, 1, 0);
    cg->addWidget(Collate_, 1, 1);
    connect(Collate_, &QCheckBox::toggled, this, [this](bool on) { ShowCollation(on); });
    // Called once so the picture is there before the box is first toggled.
    ShowCollation(Collate_->isChecked());
    middle->addWidget(copies);
    top->addLayout(middle);

    auto* oddEven = new QGroupBox("Odd/Even Pages", this);
    auto* og = new QVBoxLayout(oddEven);
    OddEven_ = new QButtonGroup(this);
    const char* labels[] = {"P&rint Odd and Even Pages", "Print O&dd Pages Only   (1, 3, 5, ...)",
                            "Print &Even Pages Only   (2, 4, 6, ...)"};
    for (int i = 0; i < 3; ++i) {
      auto* b = new QRadioButton(labels[i], oddEven);
      OddEven_->addButton(b, i);
      og->addWidget(b);
    }
    // Any stored value above 2 falls back to button 0, odd and even pages.
    OddEven_->button(M_.Choices.OddEven <= 2 ? M_.Choices.OddEven : 0)->setChecked(true);
    Reverse_ = new QCheckBox("Re&verse Page Order   (... 3, 2, 1)", oddEven);
    Reverse_->setChecked(M_.Choices.RevOrder);
    og->addWidget(Reverse_);
    top->addWidget(oddEven);

    // Room for the form's row of OK and Cancel, which sits at the bottom right.
    const TDlgButtonsLayout& row = Buttons().Layout;
    // The base form places the OK and Cancel row itself, so this layout only reserves the row's
    // height plus its margin.
    top->addSpacing(row.ButtonHeight + row.VerMargin);
    connect(browse, &QPushButton::clicked, this, [this] {
      // Only when a file is chosen does the field take the model's name and the box get ticked;
      // the tick runs fileState through toggled.
      if (M_.ChooseOutputFile(FileName_->text().toStdString())) {
        FileName_->setText(QString::fromStdString(M_.Choices.OutputFile));
        ToFile_->setChecked(true);
      }
    });
    connect(Properties_, &QPushButton::clicked, this, &TPrintDialogForm::ShowProperties);
    auto fileState = [this] {
      // Having no printers forces file output; ShowPaper, ShowPrinter and Validate apply the same
      // rule.
      const bool toFile = ToFile_->isChecked() || M_.Printers.empty();
      FileName_->setEnabled(toFile);
      Printers_->setEnabled(!toFile);
      Properties_->setEnabled(!toFile);
      ShowPaper();
      ShowPrinter();
    };
    connect(ToFile_, &QCheckBox::toggled, this, fileState);
    connect(Printers_, &QComboBox::currentIndexChanged, this, [this] {
      ShowPaper();
      ShowPrinter();
    });
    ToFile_->setChecked(M_.Choices.PrintToFile);
    ToFile_->setEnabled(!M_.Printers.empty());
    // setChecked fires toggled only on a change, so fileState runs here once to set the first
    // enabled states, paper and printer texts.
    fileState();
    // The spin values were set before these connections, so the starting values do not switch the
    // range to Pages.
    auto pagesEdited = [this] { Pages_->setChecked(true); };
    connect(From_, &QSpinBox::valueChanged, this, pagesEdited);
    connect(To_, &QSpinBox::valueChanged, this, pagesEdited);
  }

  // Centred on the screen horizontally, a third from its top.
  void Centre() {
    adjustSize();
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen) return;
    const QRect s = screen->availableGeometry();
    // For example, an available area of 1920 by 1080 at the origin and a dialog of 400 by 600 put
    // the dialog at 760, 160.
    move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 3);
  }


 protected:
  // The controls read back into the model, then its check.
  TDlgError Validate() override {
    TPrintChoices& c = M_.Choices;
    c.PrinterName = Printers_->currentText().toStdString();
    c.PrintToFile = ToFile_->isChecked() || M_.Printers.empty();
    c.OutputFile = FileName_->text().toStdString();
    c.Range = Selection_->isChecked() ? prSelection : All_->isChecked() ? prAll : prPages;
    c.FromPage = From_->value();
    c.ToPage = To_->value();
    c.Copies = TPrintDialogModel::ParseCopies(Copies_->text().toStdString());
    c.Collate = Collate_->isChecked();
    // checkedId is -1 when no button is checked, which is stored as 0.
    c.OddEven = uint8_t(std::max(0, OddEven_->checkedId()));
    c.RevOrder = Reverse_->isChecked();
    return M_.Validate();
  }
  // Only the output-file control has a widget to focus; every other control number gives null.
  QWidget* ControlWidget(int control) const override { return control == pdcOutputFile ? FileName_ : nullptr; }

 private:
  // OK and Cancel answer Enter and Esc, as in the program's other dialogs, and take no letter
  // that a control of the dialog has.
  static void NameRowButtons(QDialogButtonBox& buttons) {
    buttons.button(QDialogButtonBox::Ok)->setText("OK");
    buttons.button(QDialogButtonBox::Cancel)->setText("Cancel");
  }

  void ShowPaper() {
    const bool toFile = ToFile_->isChecked() || M_.Printers.empty();
    // A paper chosen under Properties counts only when printing to a printer; an empty value means
    // the document's paper.
    const TPrinterSetting::TChoice paper =
        toFile ? TPrinterSetting::TChoice{} : M_.ChosenPaper(Printers_->currentText().toStdString());
    if (!paper.Value.empty()) {
      Paper_->setText(QString::fromStdString(paper.Label) + ", chosen under Properties");
      return;
    }
    // 1440 twips to the inch and 25.4 mm to the inch, so 11906 twips gives 210.008, rounded to
    // 210.
    auto mm = [](int32_t twips) { return QString::number(std::lround(twips * 25.4 / 1440.0)); };
    Paper_->setText("As the document (" + mm(M_.DocumentPaperWidth) + " x " + mm(M_.DocumentPaperHeight) + " mm)");
  }

  // The chosen printer's state, type, place and comment; nothing while printing to a file.
  void ShowPrinter() {
    const bool toFile = ToFile_->isChecked() || M_.Printers.empty();
    const TPrintDialogModel::TPrinterTexts t =
        toFile ? TPrintDialogModel::TPrinterTexts{} : M_.PrinterTexts(Printers_->currentText().toStdString());
    // Same order as Described_, and both hold four entries.
    const std::string* texts[] = {&t.Status, &t.Type, &t.Where, &t.Comment};
    for (size_t i = 0; i < Described_.size(); ++i) Described_[i]->setText(QString::fromStdString(*texts[i]));
  }

  void ShowCollation(bool collated) {
    const TResourceData r = LoadNamedResource(collated ? "COLLATED" : "UNCOLLATED", "SVG");
    // Null data gives an empty array, the renderer is then invalid, and the label keeps whatever
    // picture it had.
    QSvgRenderer svg(QByteArray(reinterpret_cast<const char*>(r.Data), r.Data ? qsizetype(r.Size) : 0));
    if (!svg.isValid()) return;
    // Rendered at the SVG's default size over a transparent image.
    QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p);
    p.end();
    CollatePicture_->setPixmap(QPixmap::fromImage(image));
  }

  // The chosen printer's own settings, each a list that starts with the printer's default and
  // shows what the job would go out with: the paper of the document's size unless another was
  // chosen.
  void ShowProperties() {
    const std::string printer = Printers_->currentText().toStdString();
    const std::vector<TPrinterSetting> settings = M_.PrinterProperties(printer);
    QDialog d(this);
    d.setWindowTitle(QString::fromStdString(printer) + " Properties");
    auto* form = new QFormLayout(&d);
    std::vector<std::pair<std::string, QComboBox*>> lists;
    // With no settings the dialog shows only this message and its buttons; accepting it passes an
    // empty list of values.
    if (settings.empty()) form->addRow(new QLabel("The printer offers no settings to choose.", &d));
    for (const TPrinterSetting& setting : settings) {
      auto* list = new QComboBox(&d);
      list->setObjectName(QString::fromStdString(setting.Name));
      // The default entry's caption names each choice whose value equals the printer's default.
      QString byDefault = "Printer's default";
      for (const TPrinterSetting::TChoice& c : setting.Choices)
        if (c.Value == setting.Default) byDefault += " (" + QString::fromStdString(c.Label) + ")";
      // The paper goes out as the document's unless one is named: the printer's own is named.
      const bool paper = setting.Name == "media";
      // For the paper, the default entry appears only when the printer names a default, and it
      // carries that value; for any other setting it always appears, with empty data.
      if (!paper || !setting.Default.empty())
        list->addItem(byDefault, QString::fromStdString(paper ? setting.Default : std::string()));
      for (const TPrinterSetting::TChoice& c : setting.Choices)
        list->addItem(QString::fromStdString(c.Label), QString::fromStdString(c.Value));
      const std::string shown = M_.ShownSetting(printer, setting);
      int at = 0;
      // An empty shown paper means the document's own; it is added last with empty data and
      // selected.
      if (paper && shown.empty()) {
        // A document's paper the printer does not list.
        list->addItem("As the document", QString());
        at = list->count() - 1;
      } else {
        // The named entry rather than the default's, which may hold the same value.
        for (int i = list->count() - 1; i > 0; --i)
          if (list->itemData(i).toString().toStdString() == shown) {
            at = i;
            break;
          }
      }
      list->setCurrentIndex(at);
      // Called before this label exists, so only labels added earlier count as taken.
      auto* label = new QLabel(MnemonicLabel(setting.Label, d), &d);
      label->setBuddy(list);
      form->addRow(label, list);
      lists.emplace_back(setting.Name, list);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    NameRowButtons(*buttons);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    std::vector<std::pair<std::string, std::string>> values;
    // Each list gives its selected entry's data: empty for a non-paper default, and the printer's
    // value for the paper's default.
    for (const auto& [name, list] : lists) values.emplace_back(name, list->currentData().toString().toStdString());
    M_.ChooseSettings(printer, values);
    // Only the paper line is shown again after the settings change.
    ShowPaper();
  }

  // A setting's label with the first of its letters that no label of Dialog has taken yet.
  static QString MnemonicLabel(const std::string& label, const QDialog& dialog) {
    QString taken;
    for (const QLabel* other : dialog.findChildren<QLabel*>()) {
      const QString t = other->text();
      const int at = t.indexOf('&');
      // The letter after the first ampersand of each label is collected in lower case.
      if (at >= 0 && at + 1 < t.size()) taken += t[at + 1].toLower();
    }
    QString text = QString::fromStdString(label);
    for (int i = 0; i < text.size(); ++i)
      if (text[i].isLetter() && !taken.contains(text[i].toLower())) return text.left(i) + "&" + text.mid(i) + ":";
    // With every letter taken, the label gets no mnemonic.
    return text + ":";
  }

  TPrintDialogModel& M_;
  QComboBox* Printers_;
  QPushButton* Properties_;
  QLabel* Paper_;
  std::vector<QLabel*> Described_;
  QLabel* CollatePicture_;
  QCheckBox* ToFile_;
  QLineEdit* FileName_;
  QRadioButton *All_, *Pages_, *Selection_;
  QSpinBox *From_, *To_;
  QLineEdit* Copies_;
  QCheckBox* Collate_;
  QButtonGroup* OddEven_;
  QCheckBox* Reverse_;
};

}  // namespace

bool ShowPrintDialog(TPrintDialogModel& model) {
  TPrintDialogForm form(model, QApplication::activeWindow());
  form.Centre();
  // exec's result is compared with the numeric value of TModalResult::Ok.
  return form.exec() == int(TModalResult::Ok);
}
