/*
 * Shows the document style list as a Qt dialog over a TStyleListModel. TStyleTree's drag and drop
 * only asks the model: the model decides what may be dragged and where it may land. A drop is
 * passed to the form, which calls Model_.Drop and rebuilds the whole tree from Model_.Nodes. Each
 * button likewise runs one model action and then rebuilds. On closing, Validate asks the model to
 * confirm, Apply records whether OK or Apply closed the form, and ShowStyleListForm turns that
 * into a TStyleListClose.
 */
#include "dialogs/qt/style_list_form.h"

#include <functional>

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>

#include "platform/qt/text_qt.h"
#include "foundation/options.h"
#include "dialogs/qt/style_form_parts.h"
#include "dialogs/style_list.h"

namespace {

constexpr int32_t HelpStyleList = 12000;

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

  // Each item carries its style number in UserRole; a missing item gives -1.
  static int32_t StyleOf(const QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toInt() : -1; }

 protected:
  void startDrag(Qt::DropActions actions) override {
    // A drag starts only for a style the model lets move.
    if (Model_.CanDrag(StyleOf(currentItem()))) QTreeWidget::startDrag(actions);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    const int32_t target = StyleOf(itemAt(e->position().toPoint()));
    // A drop is accepted only from this same tree, and only where the model lets the dragged style
    // land on the target.
    if (e->source() == this && Model_.CanDrop(StyleOf(currentItem()), target)) e->acceptProposedAction();
    else e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    const int32_t target = StyleOf(itemAt(e->position().toPoint()));
    const int32_t dragged = StyleOf(currentItem());
    // The tree is rebuilt from the model; the widget moves nothing itself.
    e->ignore();
    // If OnDrop is unset, a drop does nothing.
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
    styleforms::Label("&Styles:", this, 8, 8, 200, 16)->setBuddy(Tree_);
    Tree_->setGeometry(8, 26, 360, 220);
    auto* view = new QGroupBox(QStringLiteral("View as ..."), this);
    view->setGeometry(376, 26, 108, 64);
    TreeView_ = new QRadioButton(QStringLiteral("&Tree"), view);
    TreeView_->setGeometry(8, 18, 92, 20);
    ListView_ = new QRadioButton(QStringLiteral("&List"), view);
    ListView_->setGeometry(8, 40, 92, 20);
    auto* newButton = styleforms::Button("&New...", this, 376, 100, 108);
    auto* modify = styleforms::Button("&Modify...", this, 376, 130, 108);
    auto* del = styleforms::Button("&Delete", this, 376, 160, 108);
    auto* import = styleforms::Button("&Import...", this, 376, 190, 108);
    // A style with many attributes describes itself in more lines than the box holds: the text
    // scrolls inside the box instead of losing its end. Made after the buttons, so that Tab
    // reaches it in the order the form reads.
    auto* description = new QGroupBox(QStringLiteral("Description"), this);
    description->setGeometry(8, 252, 476, 78);
    Description_ = new QTextEdit(description);
    Description_->setGeometry(6, 18, 464, 56);
    Description_->setReadOnly(true);
    Description_->setFrameShape(QFrame::NoFrame);
    Description_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Description_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Description_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Description_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Description_->viewport()->setBackgroundRole(QPalette::Window);
    Description_->document()->setDocumentMargin(2);
    // A view kind of 1 means the list view; any other value means the tree. The choice is read
    // from the options and written back to them when it changes.
    const bool list = OptionsHolder && OptionsHolder->Options.Internal.StyleListViewKind == 1;
    (list ? ListView_ : TreeView_)->setChecked(true);
    Rebuild();

    // Only TreeView_ is connected. Both radio buttons share one parent, so either choice toggles
    // it, and this lambda runs for both directions.
    connect(TreeView_, &QRadioButton::toggled, this, [this](bool) {
      if (OptionsHolder) OptionsHolder->Options.Internal.StyleListViewKind = ListView_->isChecked() ? 1 : 0;
      Rebuild();
    });
    // Selection changes made by Rebuild are skipped under Building_, and an empty current item is
    // ignored.
    connect(Tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (Building_ || !item) return;
      Model_.Select(TStyleTree::StyleOf(item));
      Description_->setPlainText(FromAnsi(Model_.Description()));
    });
    connect(Tree_, &QTreeWidget::itemDoubleClicked, this, [this] { ApplyFromTree(); });
    // The tree only reports the drop; the model moves the style, and the tree is rebuilt from the
    // model.
    Tree_->OnDrop = [this](int32_t dragged, int32_t target) {
      Model_.Drop(dragged, target);
      Rebuild();
    };
    connect(newButton, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::New); });
    connect(modify, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::Modify); });
    connect(del, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::Delete); });
    connect(import, &QPushButton::clicked, this, [this] { Act(&TStyleListModel::Import); });
    styleforms::CentreOnScreen(*this);
  }

  // This stays Cancel until Apply runs.
  TStyleListClose Closed() const { return Closed_; }

 protected:
  // The description names the hot keys in the keyboard's language.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyboardLayoutChange) Description_->setPlainText(FromAnsi(Model_.Description()));
    return TStandardDialogForm::event(e);
  }

  // The model's OK path: a duplicate name is opened for renaming, a duplicate hot key asked about.
  TDlgError Validate() override {
    const TDlgError error = Model_.Confirm();
    // When OK is refused, the tree is rebuilt so that it shows the model's state after Confirm.
    if (error) Rebuild();
    return error;
  }
  void Apply() override {
    // A double click (Applying_) or the Apply button gives Apply; any other way of reaching Apply
    // gives Ok.
    Closed_ = Applying_ || Buttons().LastClicked == dbkApply ? TStyleListClose::Apply : TStyleListClose::Ok;
  }

 private:
  // The action's bool result is not used; the tree is rebuilt after every action.
  void Act(bool (TStyleListModel::*what)()) {
    (Model_.*what)();
    Rebuild();
  }

  // A double click in the tree is Apply.
  void ApplyFromTree() {
    // Applying_ is true only during DlgButtonsClick, which lets Apply tell that the click came
    // from the tree.
    Applying_ = true;
    DlgButtonsClick(Tree_);
    Applying_ = false;
  }

  // Rebuilds the whole tree from Model_.Nodes under Building_. The style to apply is shown in
  // bold, and the model's selected style becomes current again, so the selection and description
  // match the model after each rebuild.
  void Rebuild() {
    Building_ = true;
    Tree_->clear();
    QTreeWidgetItem* selected = nullptr;
    // A std::function lets the lambda call itself for the children; it captures selected by
    // reference.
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
    // The list view hides the root decoration, so flat nodes show no expand marks.
    Tree_->setRootIsDecorated(tree);
    for (const auto& node : Model_.Nodes(tree)) add(node, nullptr);
    Tree_->expandAll();
    // If no node has the selected style, no item becomes current.
    if (selected) Tree_->setCurrentItem(selected);
    Description_->setPlainText(FromAnsi(Model_.Description()));
    Building_ = false;
  }

  TStyleListModel& Model_;
  TStyleTree* Tree_;
  QTextEdit* Description_;
  QRadioButton *TreeView_, *ListView_;
  bool Building_ = false;
  bool Applying_ = false;
  TStyleListClose Closed_ = TStyleListClose::Cancel;
};

}  // namespace

// A form that closed without OK gives Cancel. If Closed_ is still Cancel after OK, Apply never
// ran, and the result is reported as Ok.
TStyleListClose ShowStyleListForm(TStyleListModel& model) {
  TStyleListForm form(model, QApplication::activeWindow());
  if (form.exec() != int(TModalResult::Ok)) return TStyleListClose::Cancel;
  return form.Closed() == TStyleListClose::Cancel ? TStyleListClose::Ok : form.Closed();
}

