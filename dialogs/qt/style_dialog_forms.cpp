#include "dialogs/qt/style_dialog_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include "platform/key_input.h"
#include "platform/qt/key_map_qt.h"
#include "platform/qt/text_qt.h"
#include "foundation/options.h"
#include "foundation/qt/base_forms.h"
#include "foundation/text_utils.h"
#include "dialogs/apply_template.h"
#include "dialogs/edit_style.h"
#include "dialogs/import_styles.h"
#include "dialogs/style_list.h"

namespace {

constexpr int32_t HelpStyleList = 12000, HelpEditStyle = 13000;

void CentreOnScreen(QWidget& form) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
  }
}

QLabel* Label(const char* text, QWidget* parent, int x, int y, int w, int h) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, h);
  return l;
}

QPushButton* Button(const char* text, QWidget* parent, int x, int y, int w = 90, int h = 25) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setGeometry(x, y, w, h);
  return b;
}

bool OkClicked(TQuillmarForm& form, QObject* sender) {
  return form.ModalResult() == TModalResult::Ok || !dynamic_cast<TDlgButton*>(sender);
}

// --- Edit Style

class TEditStyleForm : public TStandardDialogForm {
 public:
  TEditStyleForm(TEditStyleModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
    setObjectName(QStringLiteral("EditStyleForm"));
    setWindowTitle(QStringLiteral("Edit Style"));
    SetHelpTopic(HelpEditStyle);
    setFixedSize(324, 373);
    Label("&Name:", this, 8, 8, 150, 16)->setBuddy(Name_ = new QLineEdit(this));
    Name_->setGeometry(8, 26, 308, 22);
    Name_->setMaxLength(300);
    Label("&Based on Style:", this, 8, 54, 150, 16)->setBuddy(Base_ = new QComboBox(this));
    Base_->setGeometry(8, 72, 308, 24);
    Label("&Next Paragraph Style:", this, 8, 102, 150, 16)->setBuddy(Next_ = new QComboBox(this));
    Next_->setGeometry(8, 120, 308, 24);
    Label("&Hot Key:", this, 8, 150, 150, 16)->setBuddy(HotKey_ = new THotKeyEdit(this));
    HotKey_->setGeometry(8, 168, 308, 22);
    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    format->setGeometry(8, 196, 308, 52);
    Font_ = Button("&Font...", format, 8, 20);
    Par_ = Button("&Paragraph...", format, 108, 20);
    Tabs_ = Button("&Tabs...", format, 208, 20);
    auto* description = new QGroupBox(QStringLiteral("Description"), this);
    description->setGeometry(8, 254, 308, 78);
    Description_ = Label("", description, 8, 18, 292, 56);
    Description_->setWordWrap(true);
    Description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Name_->setEnabled(Model_.NameEnabled());
    Base_->setEnabled(Model_.BaseEnabled());
    Name_->setText(FromAnsi(Model_.Style().DisplayName));
    HotKey_->SetKey(Model_.HotKey());
    Refresh();

    connect(Name_, &QLineEdit::textEdited, this, [this](const QString& text) {
      Model_.SetName(ToAnsi(text));
      Refresh();
    });
    connect(Base_, &QComboBox::activated, this, [this](int row) {
      if (row >= 0 && row < int(Bases_.size())) Model_.ChooseBase(Bases_[size_t(row)].Style);
      Refresh();
    });
    connect(Next_, &QComboBox::activated, this, [this](int row) {
      if (row >= 0 && row < int(Nexts_.size())) Model_.ChooseNext(Nexts_[size_t(row)].Style);
      Refresh();
    });
    connect(HotKey_, &QLineEdit::editingFinished, this, [this] {
      Model_.SetHotKey(HotKey_->Key());
      Refresh();
    });
    connect(Font_, &QPushButton::clicked, this, [this] {
      Model_.EditFont();
      Refresh();
    });
    connect(Par_, &QPushButton::clicked, this, [this] {
      Model_.EditParagraph();
      Refresh();
    });
    connect(Tabs_, &QPushButton::clicked, this, [this] {
      Model_.EditTabs();
      Refresh();
    });
    CentreOnScreen(*this);
  }

  void DlgButtonsClick(QObject* sender) override {
    if (OkClicked(*this, sender)) {
      Model_.SetHotKey(HotKey_->Key());
      switch (Model_.Validate()) {
        case TEditStyleControl::Name:
          SetModalResult(TModalResult::None);
          Name_->setFocus();
          return;
        case TEditStyleControl::HotKey:
          SetModalResult(TModalResult::None);
          HotKey_->setFocus();
          return;
        case TEditStyleControl::None: break;
      }
    }
    TStandardDialogForm::DlgButtonsClick(sender);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyboardLayoutChange) {
      Model_.KeyboardLayoutChanged();
      HotKey_->SetKey(0);
    }
    return TStandardDialogForm::event(e);
  }

 private:
  void Fill(QComboBox& box, std::vector<TEditStyleModel::TChoice>& store, std::vector<TEditStyleModel::TChoice> items,
            int32_t selected) {
    store = std::move(items);
    box.clear();
    int row = -1;
    for (size_t i = 0; i < store.size(); ++i) {
      box.addItem(FromAnsi(store[i].Text));
      if (store[i].Style == selected) row = int(i);
    }
    box.setCurrentIndex(row);
  }
  void Refresh() {
    Fill(*Base_, Bases_, Model_.BaseChoices(), Model_.Style().BasedOn);
    Fill(*Next_, Nexts_, Model_.NextChoices(), Model_.Style().NextStyle);
    Description_->setText(FromAnsi(Model_.Description()));
  }

  TEditStyleModel& Model_;
  QLineEdit* Name_;
  QComboBox* Base_;
  QComboBox* Next_;
  THotKeyEdit* HotKey_;
  QPushButton *Font_, *Par_, *Tabs_;
  QLabel* Description_;
  std::vector<TEditStyleModel::TChoice> Bases_, Nexts_;
};

// --- Document Style List

class TStyleTree : public QTreeWidget {
 public:
  TStyleTree(TStyleListModel& model, QWidget* parent) : QTreeWidget(parent), Model_(model) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  std::function<void(int32_t dragged, int32_t target)> OnDrop;

  static int32_t StyleOf(const QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toInt() : -1; }

 protected:
  void startDrag(Qt::DropActions actions) override {
    if (Model_.CanDrag(StyleOf(currentItem()))) QTreeWidget::startDrag(actions);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    const int32_t target = StyleOf(itemAt(e->position().toPoint()));
    if (e->source() == this && Model_.CanDrop(StyleOf(currentItem()), target)) e->acceptProposedAction();
    else e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    const int32_t target = StyleOf(itemAt(e->position().toPoint()));
    const int32_t dragged = StyleOf(currentItem());
    // The tree is rebuilt from the model; the widget moves nothing itself.
    e->ignore();
    if (e->source() == this && Model_.CanDrop(dragged, target) && OnDrop) OnDrop(dragged, target);
  }

 private:
  TStyleListModel& Model_;
};

class TStyleListForm : public TStandardDialogForm {
 public:
  TStyleListForm(TStyleListModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
    setObjectName(QStringLiteral("EditStyleListForm"));
    setWindowTitle(QStringLiteral("Document Style List"));
    SetHelpTopic(HelpStyleList);
    Buttons().Layout.ButtonIndexes = "021";
    Buttons().ScaleAndArrange();
    setFixedSize(492, 369);
    Tree_ = new TStyleTree(Model_, this);
    Label("&Styles:", this, 8, 8, 200, 16)->setBuddy(Tree_);
    Tree_->setGeometry(8, 26, 360, 220);
    auto* description = new QGroupBox(QStringLiteral("Description"), this);
    description->setGeometry(8, 252, 476, 78);
    Description_ = Label("", description, 8, 18, 460, 56);
    Description_->setWordWrap(true);
    Description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* view = new QGroupBox(QStringLiteral("View as ..."), this);
    view->setGeometry(376, 26, 108, 64);
    TreeView_ = new QRadioButton(QStringLiteral("&Tree"), view);
    TreeView_->setGeometry(8, 18, 92, 20);
    ListView_ = new QRadioButton(QStringLiteral("&List"), view);
    ListView_->setGeometry(8, 40, 92, 20);
    auto* newButton = Button("&New...", this, 376, 100, 108);
    auto* modify = Button("&Modify...", this, 376, 130, 108);
    auto* del = Button("&Delete", this, 376, 160, 108);
    auto* import = Button("&Import...", this, 376, 190, 108);
    const bool list = OptionsHolder && OptionsHolder->Options.Internal.StyleListViewKind == 1;
    (list ? ListView_ : TreeView_)->setChecked(true);
    Rebuild();

    connect(TreeView_, &QRadioButton::toggled, this, [this](bool) {
      if (OptionsHolder) OptionsHolder->Options.Internal.StyleListViewKind = ListView_->isChecked() ? 1 : 0;
      Rebuild();
    });
    connect(Tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (Building_ || !item) return;
      Model_.Select(TStyleTree::StyleOf(item));
      Description_->setText(FromAnsi(Model_.Description()));
    });
    connect(Tree_, &QTreeWidget::itemDoubleClicked, this, [this] { Close(dbkApply); });
    Tree_->OnDrop = [this](int32_t dragged, int32_t target) {
      Model_.Drop(dragged, target);
      Rebuild();
    };
    connect(newButton, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::New); });
    connect(modify, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::Modify); });
    connect(del, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::Delete); });
    connect(import, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::Import); });
    CentreOnScreen(*this);
  }

  TStyleListClose Closed() const { return Closed_; }

 protected:
  // The description names the hot keys in the keyboard's language.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyboardLayoutChange) Description_->setText(FromAnsi(Model_.Description()));
    return TStandardDialogForm::event(e);
  }

 public:

  void DlgButtonsClick(QObject* sender) override {
    if (auto* button = dynamic_cast<TDlgButton*>(sender)) {
      if (button->Kind() == dbkCancel) {
        Closed_ = TStyleListClose::Cancel;
        return;
      }
      if (!Model_.Validate()) {
        SetModalResult(TModalResult::None);
        Rebuild();
        return;
      }
      Closed_ = button->Kind() == dbkApply ? TStyleListClose::Apply : TStyleListClose::Ok;
      return;
    }
    TStandardDialogForm::DlgButtonsClick(sender);
  }

 private:
  void Act(bool (TStyleListModel::*what)()) {
    (Model_.*what)();
    Rebuild();
  }

  void Close(TDlgButtonKind kind) {
    if (!Model_.Validate()) {
      Rebuild();
      return;
    }
    Closed_ = kind == dbkApply ? TStyleListClose::Apply : TStyleListClose::Ok;
    SetModalResult(TModalResult::Ok);
    FinishModal();
  }

  void Rebuild() {
    Building_ = true;
    Tree_->clear();
    QTreeWidgetItem* selected = nullptr;
    std::function<void(const TStyleListModel::TNode&, QTreeWidgetItem*)> add = [&](const TStyleListModel::TNode& node,
                                                                                  QTreeWidgetItem* parent) {
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree_);
      item->setText(0, FromAnsi(node.Text));
      item->setData(0, Qt::UserRole, node.Style);
      if (node.Style == Model_.StyleToApply()) {
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
      }
      if (node.Style == Model_.Selected()) selected = item;
      for (const auto& child : node.Children) add(child, item);
    };
    const bool tree = TreeView_->isChecked();
    Tree_->setRootIsDecorated(tree);
    for (const auto& node : Model_.Nodes(tree)) add(node, nullptr);
    Tree_->expandAll();
    if (selected) Tree_->setCurrentItem(selected);
    Description_->setText(FromAnsi(Model_.Description()));
    Building_ = false;
  }

  TStyleListModel& Model_;
  TStyleTree* Tree_;
  QLabel* Description_;
  QRadioButton *TreeView_, *ListView_;
  bool Building_ = false;
  TStyleListClose Closed_ = TStyleListClose::Cancel;
};

// --- Import Styles

class TImportStylesForm : public TQuillmarForm {
 public:
  TImportStylesForm(TImportStylesModel& model, QWidget* parent) : TQuillmarForm(parent), Model_(model) {
    setObjectName(QStringLiteral("ImportStylesForm"));
    setWindowTitle(QStringLiteral("Import Styles"));
    setFixedSize(422, 250);
    auto* intro = Label("Choose the Document or Template whose Styles are to be imported,\n"
                        "select the Styles you want,\nthen click Import.",
                        this, 8, 8, 406, 48);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    Sources_ = new QListWidget(this);
    Label("&Documents && Templates:", this, 8, 62, 200, 16)->setBuddy(Sources_);
    Sources_->setGeometry(8, 80, 200, 130);
    Styles_ = new QListWidget(this);
    Label("&Styles to Import:", this, 214, 62, 200, 16)->setBuddy(Styles_);
    Styles_->setGeometry(214, 80, 200, 130);
    Styles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* import = Button("&Import", this, 244, 218, 82);
    import->setDefault(true);
    auto* cancel = Button("Cancel", this, 332, 218, 82);
    for (const TStyleSourceEntry& e : Model_.Entries()) Sources_->addItem(FromAnsi(e.Caption));
    Sources_->setCurrentRow(Model_.SelectedEntry());
    ShowStyles();
    connect(Sources_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row < 0 || row == Model_.SelectedEntry()) return;
      Model_.SelectEntry(row);
      ShowStyles();
    });
    connect(import, &QPushButton::clicked, this, [this] {
      std::vector<int32_t> chosen;
      for (QListWidgetItem* item : Styles_->selectedItems()) chosen.push_back(item->data(Qt::UserRole).toInt());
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
    CentreOnScreen(*this);
  }

 private:
  void ShowStyles() {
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

// --- Apply Template

QPoint& ApplyTemplatePlace() {
  static QPoint place(-1, -1);  // remembered while the program runs
  return place;
}

class TApplyTemplateForm : public TStandardDialogForm {
 public:
  TApplyTemplateForm(TApplyTemplateModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
    setObjectName(QStringLiteral("ApplyTemplateForm"));
    setWindowTitle(QStringLiteral("Apply Document Template"));
    setFixedSize(330, 300);
    auto* intro = Label("Please choose from the list below\nthe Document or Template\nwhose Styles and Page Settings\n"
                        "you wish to apply to the active document.\nThen click OK to apply them.",
                        this, 8, 8, 314, 80);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    List_ = new QListWidget(this);
    Label("&Documents && Templates:", this, 8, 94, 250, 16)->setBuddy(List_);
    List_->setGeometry(8, 112, 314, 120);
    Preview_ = new QCheckBox(QStringLiteral("Enable &Preview"), this);
    Preview_->setGeometry(8, 238, 200, 20);
    for (const TStyleSourceEntry& e : Model_.Entries()) List_->addItem(FromAnsi(e.Caption));
    List_->setCurrentRow(Model_.Selected());
    Preview_->setChecked(Model_.Preview());
    connect(List_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row >= 0 && row != Model_.Selected()) Model_.Select(row);
    });
    connect(List_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      // A click on the entry already chosen applies it when the preview has not yet.
      if (List_->row(item) == Model_.Selected() && Model_.Preview() && !Model_.Applied()) Model_.Select(Model_.Selected());
    });
    connect(Preview_, &QCheckBox::toggled, this, [this](bool on) { Model_.SetPreview(on); });
    connect(List_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(List_); });
    if (ApplyTemplatePlace().x() >= 0) move(ApplyTemplatePlace());
    else CentreOnScreen(*this);
  }
  ~TApplyTemplateForm() override { ApplyTemplatePlace() = pos(); }

 private:
  TApplyTemplateModel& Model_;
  QListWidget* List_;
  QCheckBox* Preview_;
};

}  // namespace

// Read-only: only the keys pressed in it change it, never typed or pasted text.
THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void THotKeyEdit::SetKey(uint16_t key) {
  Key_ = key;
  setText(key ? FromAnsi(ShortCutToDisplayText(key)) : QStringLiteral("None"));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const TKeyInput key = KeyInputFromEvent(*event);
  const int qtKey = event->key();
  if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab || qtKey == Qt::Key_Escape || qtKey == Qt::Key_Return ||
      qtKey == Qt::Key_Enter) {
    event->ignore();
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  const uint8_t shift = key.Shift & (ksShift | ksCtrl | ksAlt);
  if ((qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete) && shift == 0) {
    SetKey(0);
    return;
  }
  if (key.VirtualKey == 0 || key.VirtualKey == vk::Shift || key.VirtualKey == vk::Control || key.VirtualKey == vk::Menu)
    return;
  if ((shift & (ksCtrl | ksAlt)) == 0) return;  // a key alone or with Shift alone is typing, not a hot key
  uint16_t word = key.VirtualKey;
  if (shift & ksShift) word |= scShift;
  if (shift & ksCtrl) word |= scCtrl;
  if (shift & ksAlt) word |= scAlt;
  SetKey(word);
}

TStyleListClose ShowStyleListForm(TStyleListModel& model) {
  TStyleListForm form(model, QApplication::activeWindow());
  if (form.exec() != int(TModalResult::Ok)) return TStyleListClose::Cancel;
  return form.Closed() == TStyleListClose::Cancel ? TStyleListClose::Ok : form.Closed();
}

bool ShowEditStyleForm(TEditStyleModel& model) {
  TEditStyleForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

bool ShowImportStylesForm(TImportStylesModel& model) {
  TImportStylesForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

bool ShowApplyTemplateForm(TApplyTemplateModel& model) {
  TApplyTemplateForm form(model, QApplication::activeWindow());
  return form.exec() == int(TModalResult::Ok);
}

void InstallStyleDialogForms() {
  TStyleDialogViews& views = StyleDialogViews();
  if (!views.StyleList) views.StyleList = ShowStyleListForm;
  if (!views.EditStyle) views.EditStyle = ShowEditStyleForm;
  if (!views.ImportStyles) views.ImportStyles = ShowImportStylesForm;
  if (!views.ApplyTemplate) views.ApplyTemplate = ShowApplyTemplateForm;
}
