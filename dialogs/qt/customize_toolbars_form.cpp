/*
 * Builds the toolbar-customising dialog as a view over TCustomizeToolbarsModel, with command-set
 * tabs, category commands beside a panel's commands, image sets with their description, and a row
 * of buttons. Every action that changes content goes through Run, which calls the model and then
 * has ShowModel rewrite all widgets from it. Ready_ is false while ShowModel writes, so the
 * widgets' change signals do not loop back into the model. OK calls the model's Ok and closes.
 * Cancel, Esc and the close box pass through reject to the model's Cancel. Buttons not kept as
 * fields are found later by their object names.
 */
#include "dialogs/qt/customize_toolbars_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/messages.h"

namespace {

// Height of every command row in pixels, which is also the unit of a list's minimum height.
constexpr int RowHeight = 24;
// Room left for the title bar and the frame the window manager adds around the form.
constexpr int FrameAllowance = 48;

// A list of commands: eleven rows and more where there is room; on a short screen (large text, a
// scaled desktop) it gives up height down to four rows and scrolls instead.
class TCommandList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  // The list asks for at least 220 x 280, or more if its contents want it.
  QSize sizeHint() const override { return QListWidget::sizeHint().expandedTo(QSize(220, 280)); }
  // Four rows plus the frame at top and bottom: with a 2-pixel frame, that is 96 + 4 = 100 pixels.
  QSize minimumSizeHint() const override { return QSize(220, 4 * RowHeight + 2 * frameWidth()); }
};

// The object name is what Button() searches for later, so the names given here must match the ones
// passed to it.
QPushButton* MakeButton(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

TCustomizeToolbarForm::TCustomizeToolbarForm(TCustomizeToolbarsModel& model,
                                             std::function<QImage(int32_t)> commandImage, QWidget* parent)
    : TQuillmarForm(parent), Model_(model), CommandImage_(std::move(commandImage)) {
  setObjectName(QStringLiteral("CustomizeToolbarForm"));
  setWindowTitle(QStringLiteral("Toolbars"));
  SetHelpTopic(22000);
  auto* outer = new QVBoxLayout(this);

  CommandSetPageControl_ = new QTabBar(this);
  CommandSetPageControl_->setObjectName(QStringLiteral("CommandSetPageControl"));
  CommandSetPageControl_->addTab(QStringLiteral("Main Set of Commands"));
  CommandSetPageControl_->addTab(QStringLiteral("Alternative Set of Commands"));
  outer->addWidget(CommandSetPageControl_);

  auto* lists = new QHBoxLayout;
  auto* commands = new QGroupBox(QStringLiteral("Commands"), this);
  auto* commandsColumn = new QVBoxLayout(commands);
  CommandCategoryComboBox_ = new QComboBox(commands);
  CommandCategoryComboBox_->setObjectName(QStringLiteral("CommandCategoryComboBox"));
  // Row i holds message msgFile + i, so a combo index is the category number handed to
  // SetCategory.
  for (int i = 0; i < CustomizeCategoryCount; ++i) CommandCategoryComboBox_->addItem(FromAnsi(LoadMsg(msgFile + i)));
  AvailableCommandListBox_ = new TCommandList(commands);
  AvailableCommandListBox_->setObjectName(QStringLiteral("AvailableCommandListBox"));
  AvailableCommandListBox_->setIconSize(QSize(22, 22));
  commandsColumn->addWidget(CommandCategoryComboBox_);
  commandsColumn->addWidget(AvailableCommandListBox_);
  lists->addWidget(commands);

  auto* moveColumn = new QVBoxLayout;
  moveColumn->addStretch();
  auto* add = MakeButton(">>", "AddCommandBtn", this);
  auto* remove = MakeButton("<<", "RemoveCommandBtn", this);
  moveColumn->addWidget(add);
  moveColumn->addWidget(remove);
  moveColumn->addStretch();
  lists->addLayout(moveColumn);

  auto* panels = new QGroupBox(QStringLiteral("Panels"), this);
  auto* panelsGrid = new QGridLayout(panels);
  PanelComboBox_ = new QComboBox(panels);
  PanelComboBox_->setObjectName(QStringLiteral("PanelComboBox"));
  // Panel names likewise start at msgStandard7500, so a row index is the panel number handed to
  // SetPanel.
  for (int i = 0; i < CustomizePanelCount; ++i) PanelComboBox_->addItem(FromAnsi(LoadMsg(msgStandard7500 + i)));
  PanelCommandListBox_ = new TCommandList(panels);
  PanelCommandListBox_->setObjectName(QStringLiteral("PanelCommandListBox"));
  PanelCommandListBox_->setIconSize(QSize(22, 22));
  auto* up = MakeButton("&Up", "moveUp", panels);
  auto* down = MakeButton("&Down", "moveDown", panels);
  // The combo and the list span both columns, and Up and Down share the row below them.
  panelsGrid->addWidget(PanelComboBox_, 0, 0, 1, 2);
  panelsGrid->addWidget(PanelCommandListBox_, 1, 0, 1, 2);
  panelsGrid->addWidget(up, 2, 0);
  panelsGrid->addWidget(down, 2, 1);
  lists->addWidget(panels);
  outer->addLayout(lists);

  auto* sets = new QGroupBox(QStringLiteral("Custom Image Sets"), this);
  auto* setsGrid = new QGridLayout(sets);
  ImageSetListBox_ = new QListWidget(sets);
  ImageSetListBox_->setObjectName(QStringLiteral("ImageSetListBox"));
  // The set list and the description are capped at 70 pixels, so added height goes to the command
  // lists.
  ImageSetListBox_->setMaximumHeight(70);
  auto* addSet = MakeButton("&Add...", "addImageSet", sets);
  auto* deleteSet = MakeButton("D&elete", "deleteImageSet", sets);
  ImageSetDescriptionMemo_ = new QPlainTextEdit(sets);
  ImageSetDescriptionMemo_->setObjectName(QStringLiteral("ImageSetDescriptionMemo"));
  ImageSetDescriptionMemo_->setReadOnly(true);
  ImageSetDescriptionMemo_->setMaximumHeight(70);
  ImageSetDescriptionMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The set list spans two rows beside the Add and Delete buttons, and the description sits under
  // its label to the right.
  setsGrid->addWidget(ImageSetListBox_, 0, 0, 2, 1);
  setsGrid->addWidget(addSet, 0, 1);
  setsGrid->addWidget(deleteSet, 1, 1);
  setsGrid->addWidget(new QLabel(QStringLiteral("Description:"), sets), 0, 2);
  setsGrid->addWidget(ImageSetDescriptionMemo_, 1, 2);
  outer->addWidget(sets);

  auto* buttons = new QHBoxLayout;
  auto* apply = MakeButton("A&pply", "apply", this);
  auto* reset = MakeButton("&Reset to Default", "resetToDefault", this);
  auto* save = MakeButton("&Save to File...", "saveToFile", this);
  auto* load = MakeButton("&Load From File...", "loadFromFile", this);
  auto* ok = MakeButton("OK", "ok", this);
  auto* cancel = MakeButton("Cancel", "cancel", this);
  // OK is the default button, so Enter presses it.
  ok->setDefault(true);
  for (QPushButton* b : {apply, reset, save, load}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);

  // The widgets are filled while Ready_ is still false and before any signal is connected. Fitting
  // comes after the whole layout exists, so sizeHint covers every widget.
  ShowModel();
  Ready_ = true;
  FitToScreen();

  // A tab change goes through Run, so both lists and the image sets are rebuilt for the new page.
  connect(CommandSetPageControl_, &QTabBar::currentChanged, this, [this](int page) {
    Run([this, page] { Model_.SetCommandSetPage(page); });
  });
  connect(CommandCategoryComboBox_, &QComboBox::currentIndexChanged, this, [this](int i) { Run([this, i] { Model_.SetCategory(i); }); });
  connect(PanelComboBox_, &QComboBox::currentIndexChanged, this, [this](int i) { Run([this, i] { Model_.SetPanel(i); }); });
  connect(AvailableCommandListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
    // A selection goes straight to the model without Run, so the list is not rebuilt under the
    // click. The Ready_ test drops the selections that ShowModel's own filling causes.
    if (Ready_) Model_.SelectAvailable(row);
  });
  connect(PanelCommandListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Ready_) Model_.SelectPanelCommand(row);
  });
  connect(ImageSetListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 (nothing selected) is not sent to the model.
    if (Ready_ && row >= 0) Run([this, row] { Model_.SelectImageSet(row); });
  });
  // Double-clicking an available command adds it, as >> does.
  connect(AvailableCommandListBox_, &QListWidget::itemDoubleClicked, this, [this] { Run([this] { Model_.Add(); }); });
  connect(add, &QPushButton::clicked, this, [this] { Run([this] { Model_.Add(); }); });
  connect(remove, &QPushButton::clicked, this, [this] { Run([this] { Model_.Remove(); }); });
  connect(up, &QPushButton::clicked, this, [this] { Run([this] { Model_.MoveUp(); }); });
  connect(down, &QPushButton::clicked, this, [this] { Run([this] { Model_.MoveDown(); }); });
  connect(addSet, &QPushButton::clicked, this, [this] { Run([this] { Model_.AddImageSet(); }); });
  connect(deleteSet, &QPushButton::clicked, this, [this] { Run([this] { Model_.DeleteImageSet(); }); });
  connect(apply, &QPushButton::clicked, this, [this] { Run([this] { Model_.Apply(); }); });
  connect(reset, &QPushButton::clicked, this, [this] { Run([this] { Model_.ResetToDefault(); }); });
  connect(save, &QPushButton::clicked, this, [this] { Run([this] { Model_.SaveToFile(); }); });
  connect(load, &QPushButton::clicked, this, [this] { Run([this] { Model_.LoadFromFile(); }); });
  // OK calls the model's Ok and closes with done rather than reject, so the model's Cancel is not
  // called.
  connect(ok, &QPushButton::clicked, this, [this] {
    Model_.Ok();
    done(int(TModalResult::Ok));
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TCustomizeToolbarForm::FitToScreen() {
  // Uses the screen the form is on, falling back to the primary one. With neither, the form keeps
  // its size hint.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  QSize size = sizeHint();
  if (screen) {
    const QSize room = screen->availableGeometry().size() - QSize(FrameAllowance, FrameAllowance);
    // The hint is shrunk to the free area less 48 pixels each way, then grown back to the minimum.
    // A 700 x 650 hint on a 1024 x 600 area gives 700 x 552; the lists' four-row minimum sets the
    // floor.
    size = size.boundedTo(room).expandedTo(minimumSizeHint());
  }
  resize(size);
}

void TCustomizeToolbarForm::reject() {
  // The Cancel button, Esc and the close box: what was applied goes back.
  Model_.Cancel();
  TQuillmarForm::reject();
}

QPushButton* TCustomizeToolbarForm::Button(const char* objectName) const {
  // Returns null for an unknown name, so every caller checks the result.
  return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

// Drops any action that arrives before construction ends or while ShowModel is writing widgets.
// Otherwise it runs the action and redraws the whole view.
void TCustomizeToolbarForm::Run(const std::function<void()>& action) {
  if (!Ready_) return;
  action();
  ShowModel();
}

QIcon TCustomizeToolbarForm::RowIcon(int32_t id) const {
  // A separator row gets an empty icon.
  if (id == CustomizeSeparator) return QIcon();
  QPixmap face(22, 22);
  face.fill(Qt::transparent);
  QPainter p(&face);
  // Without flat buttons, the face is drawn raised: light lines along the top and left, dark lines
  // along the right and bottom of the 22-pixel square.
  if (!Model_.Working().FlatButtons) {
    // A raised button face.
    p.fillRect(face.rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, 21, 0);
    p.drawLine(0, 0, 0, 21);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(21, 1, 21, 21);
    p.drawLine(1, 21, 21, 21);
  }
  const QImage image = CommandImage_ ? CommandImage_(id) : QImage();
  // The image is drawn at 3,3 in 16 x 16, so 3 + 16 + 3 centres it in 22. With no callback or a
  // null image, only the face remains.
  if (!image.isNull()) p.drawImage(QRect(3, 3, 16, 16), image);
  // The painter is ended before the pixmap becomes the icon.
  p.end();
  return QIcon(face);
}

void TCustomizeToolbarForm::FillLists() {
  // Each list is cleared and rebuilt from the model's ids, one row per id at RowHeight, and its
  // selection is then taken from the model.
  auto fill = [this](QListWidget* list, const std::vector<int32_t>& ids, int selected) {
    list->clear();
    for (int32_t id : ids) {
      auto* item = new QListWidgetItem(RowIcon(id), FromAnsi(Model_.ItemText(id)));
      item->setSizeHint(QSize(0, RowHeight));
      list->addItem(item);
    }
    list->setCurrentRow(selected);
  };
  fill(AvailableCommandListBox_, Model_.Available(), Model_.AvailableSelected());
  fill(PanelCommandListBox_, Model_.PanelCommands(), Model_.PanelSelected());
}

void TCustomizeToolbarForm::FillImageSets() {
  ImageSetListBox_->clear();
  for (const std::string& name : Model_.ImageSets()) ImageSetListBox_->addItem(QString::fromStdString(name));
  // With no image sets, the list and Delete are disabled and no row is set. The description is
  // refreshed either way.
  const bool any = !Model_.ImageSets().empty();
  ImageSetListBox_->setEnabled(any);
  if (QPushButton* del = Button("deleteImageSet")) del->setEnabled(any);
  if (any) ImageSetListBox_->setCurrentRow(Model_.ImageSetIndex());
  ImageSetDescriptionMemo_->setPlainText(FromAnsi(Model_.Description()));
}

void TCustomizeToolbarForm::ShowModel() {
  // Ready_ is saved and restored, so a call during construction leaves it false and later calls
  // re-arm it.
  const bool ready = Ready_;
  Ready_ = false;
  CommandSetPageControl_->setCurrentIndex(Model_.CommandSetPage());
  CommandCategoryComboBox_->setCurrentIndex(Model_.Category());
  PanelComboBox_->setCurrentIndex(Model_.Panel());
  FillLists();
  FillImageSets();
  // Remove is enabled only when the model says the selected panel command can go.
  if (QPushButton* remove = Button("RemoveCommandBtn")) remove->setEnabled(Model_.CanRemove());
  Ready_ = ready;
}

bool RunCustomizeToolbarForm(TCustomizeToolbarsModel& model, std::function<QImage(int32_t)> commandImage) {
  TCustomizeToolbarForm form(model, std::move(commandImage), QApplication::activeWindow());
  // Only the OK button closes with TModalResult::Ok.
  return form.exec() == int(TModalResult::Ok);
}
