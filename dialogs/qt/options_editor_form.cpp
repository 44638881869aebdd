/*
 * Builds the Options dialog: one tab per model page, built from that page's list of control
 * descriptions, and a hand-built colours page. Every built widget is recorded in Controls_ by
 * name. Item groups become combo boxes in Lists_, and number controls are wrapped in
 * TValueEditBinding objects kept in Bindings_. Each user action calls the model with the control's
 * name, then ShowModel rewrites every control's enabled state, check state and value from the
 * model and finishes with ShowColors. Updating_ keeps the signals caused by that rewriting from
 * reaching the model.
 */
#include "dialogs/qt/options_editor_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/qt/dialog_controls_qt.h"

namespace {

constexpr int FormWidth = 560;
constexpr int OptionsFormHeight = 460;
constexpr int HelpOptions = 24000;

// Builds a QColor from the red, green and blue parts of a TColor.
QColor QtColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A 14x14 icon: a filled 13x13 square with a black outline, or a fully transparent icon when there
// is no colour, so the item text stays aligned either way.
QIcon Swatch(std::optional<TColor> color) {
  QPixmap p(14, 14);
  p.fill(Qt::transparent);
  if (color) {
    QPainter painter(&p);
    painter.fillRect(0, 0, 13, 13, QtColor(*color));
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
  }
  return QIcon(p);
}

}  // namespace

TOptionsEditorForm::TOptionsEditorForm(TOptionsEditorModel& model, QWidget* parent)
    : TStandardDialogForm(parent), Model_(model) {
  setObjectName(QStringLiteral("OptionsEditorForm"));
  setWindowTitle(QStringLiteral("Options"));
  SetHelpTopic(HelpOptions);
  resize(FormWidth, OptionsFormHeight);
  Pages_ = new QTabWidget(this);
  // The tabs leave 52 px at the bottom for the save button at y = 460 - 36 = 424.
  Pages_->setGeometry(8, 8, FormWidth - 16, OptionsFormHeight - 52);
  for (int i = 0; i < TOptionsEditorModel::PageCount; ++i) {
    TOptionsPage& page = Model_.Page(i);
    // The page at TColorsPage::Index is built by hand. Every other page is built from its control
    // descriptions.
    QWidget* w = i == TColorsPage::Index ? MakeColorsPage() : MakePage(page);
    Pages_->addTab(w, FromAnsi(page.Caption()));
  }
  auto* save = new QPushButton(QStringLiteral("Sa&ve Settings to File..."), this);
  save->setObjectName(QStringLiteral("SaveSettingsToFile"));
  save->setGeometry(8, OptionsFormHeight - 36, 170, 26);
  // Stored in Controls_ so that Control finds it by name like the generated controls.
  Controls_["SaveSettingsToFile"] = save;
  connect(save, &QPushButton::clicked, this, [this] {
    // An error is shown only when the returned TDlgError tests true.
    if (const TDlgError error = Model_.SaveSettingsToFile()) ShowError(error);
  });
  // The dialog opens on the model's active page, and later tab changes are written back to the
  // model.
  Pages_->setCurrentIndex(Model_.ActivePage);
  connect(Pages_, &QTabWidget::currentChanged, this, [this](int index) { Model_.ActivePage = index; });
  ShowModel();
}

TOptionsEditorForm::~TOptionsEditorForm() = default;

QWidget* TOptionsEditorForm::Control(const std::string& name) const {
  const auto it = Controls_.find(name);
  return it == Controls_.end() ? nullptr : it->second;
}

QWidget* TOptionsEditorForm::MakePage(TOptionsPage& page) {
  auto* w = new QWidget;
  auto* layout = new QVBoxLayout(w);
  // Maps a group name to its group box's layout. A group's first non-Item control creates the box,
  // and later ones join it. Items are excluded because their group names a combo box instead.
  std::map<std::string, QBoxLayout*> groups;
  QLineEdit* folderEdit = nullptr;
  QHBoxLayout* row = nullptr;  // the safeguard check box, its edit and its tail share a row
  for (const TOptionControl& c : page.Controls()) {
    const std::string name = c.Name;
    QBoxLayout* target = layout;
    if (c.Group && c.Kind != TOptionControlKind::Item) {
      auto it = groups.find(c.Group);
      if (it == groups.end()) {
        auto* box = new QGroupBox(FromAnsi(c.Group), w);
        auto* inner = new QVBoxLayout(box);
        layout->addWidget(box);
        it = groups.emplace(c.Group, inner).first;
      }
      target = it->second;
    }
    // A pending row survives only into a directly following Number control. Any other kind of
    // control ends the pairing.
    if (row && c.Kind != TOptionControlKind::Number) row = nullptr;
    switch (c.Kind) {
      case TOptionControlKind::Check: {
        auto* b = new QCheckBox(FromAnsi(c.Caption), w);
        connect(b, &QCheckBox::clicked, this, [this, name] {
          if (Updating_) return;
          Model_.Click(name);
          ShowModel();
        });
        // The AutoSaveOn check box starts a row that the next Number control joins.
        if (name == "AutoSaveOn") {
          row = new QHBoxLayout;
          row->addWidget(b);
          target->addLayout(row);
        } else {
          target->addWidget(b);
        }
        Controls_[name] = b;
        break;
      }
      case TOptionControlKind::Radio: {
        auto* b = new QRadioButton(FromAnsi(c.Caption), w);
        // Exclusivity is turned off so that Qt does not uncheck siblings on its own; ShowModel
        // sets every button from the model.
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, name] {
          if (Updating_) return;
          Model_.Click(name);
          ShowModel();
        });
        target->addWidget(b);
        Controls_[name] = b;
        break;
      }
      case TOptionControlKind::Item: {
        // The reference creates a null entry on first use. The group's first item then builds a
        // label and combo box on the page's main layout, not in a group box.
        QComboBox*& list = Lists_[c.Group];
        if (!list) {
          auto* line = new QHBoxLayout;
          auto* label = new QLabel(FromAnsi(c.Group), w);
          list = new QComboBox(w);
          list->setObjectName(FromAnsi(c.Group));
          label->setBuddy(list);
          line->addWidget(label);
          line->addWidget(list, 1);
          layout->addLayout(line);
          const TOptionsPage* p = &page;
          const std::string group = c.Group;
          connect(list, &QComboBox::activated, this, [this, p, group](int index) {
            if (Updating_) return;
            int k = 0;
            for (const TOptionControl& item : p->Controls())
              if (item.Kind == TOptionControlKind::Item && group == item.Group && k++ == index) Model_.Click(item.Name);
            ShowModel();
          });
        }
        // The item data holds the control name, which ShowModel later finds with findData.
        list->addItem(FromAnsi(c.Caption), QString::fromStdString(name));
        break;
      }
      case TOptionControlKind::Number: {
        // Typed and stepped texts alike reach the page.
        auto& binding = Bindings_[name];
        binding = std::make_unique<TValueEditBinding>(w, [this, name](const std::string& text) {
          if (Updating_) return;
          Model_.SetText(name, text);
          ShowModel();
        });
        TUpDownEdit* e = binding->UpDownEdit();
        e->setObjectName(QString::fromStdString(name));
        e->setMinimumSize(0, 0);
        e->setMaximumSize(70, QWIDGETSIZE_MAX);
        // The current value is shown as soon as the edit exists.
        if (const TUpDownValue* value = Model_.Value(name)) binding->Show(*value);
        if (row) {
          // The up-down button sits at the edit's right, outside the layout.
          auto* tail = new QLabel(FromAnsi(c.Caption), w);
          tail->setBuddy(e);
          row->addWidget(e);
          row->addSpacing(22);
          row->addWidget(tail, 1);
          row = nullptr;
        } else {
          auto* line = new QHBoxLayout;
          auto* label = new QLabel(FromAnsi(c.Caption), w);
          label->setBuddy(e);
          line->addWidget(label);
          line->addWidget(e);
          line->addStretch(1);
          target->addLayout(line);
        }
        Controls_[name] = e;
        break;
      }
      case TOptionControlKind::Text: {
        // The edit is not laid out here: it waits for the next Button control, which places both
        // on one line.
        folderEdit = new QLineEdit(w);
        folderEdit->setReadOnly(true);
        folderEdit->setObjectName(QString::fromStdString(name));
        Controls_[name] = folderEdit;
        break;
      }
      case TOptionControlKind::Button: {
        auto* b = new QPushButton(FromAnsi(c.Caption), w);
        b->setObjectName(QString::fromStdString(name));
        connect(b, &QPushButton::clicked, this, [this, name] {
          // Only these three names do work; any other button just shows the model again.
          if (name == "FormatsAndTemplates") Model_.EditFormatsAndTemplates();
          else if (name == "BrowseDocFolder") Model_.BrowseDocFolder();
          else if (name == "SpellCheckSystems") Model_.EditSpellCheckSystems();
          ShowModel();
        });
        if (folderEdit) {
          auto* line = new QHBoxLayout;
          line->addWidget(folderEdit, 1);
          line->addWidget(b);
          target->addLayout(line);
          folderEdit = nullptr;
        } else {
          auto* line = new QHBoxLayout;
          line->addWidget(b);
          line->addStretch(1);
          target->addLayout(line);
        }
        Controls_[name] = b;
        break;
      }
    }
    // Item controls are not in Controls_, so for them this finds nothing.
    if (QWidget* made = Control(name)) made->setObjectName(QString::fromStdString(name));
  }
  layout->addStretch(1);
  return w;
}

QWidget* TOptionsEditorForm::MakeColorsPage() {
  auto* w = new QWidget;
  auto* layout = new QVBoxLayout(w);
  TColorsPage& colors = Model_.Colors();
  auto* schemeLabel = new QLabel(QStringLiteral("Color &Scheme:"), w);
  SchemeList_ = new QComboBox(w);
  SchemeList_->setObjectName(QStringLiteral("ColorSchemes"));
  schemeLabel->setBuddy(SchemeList_);
  for (const TColorScheme& s : colors.Schemes()) SchemeList_->addItem(FromAnsi(s.Name));
  layout->addWidget(schemeLabel);
  layout->addWidget(SchemeList_);

  auto* elementLabel = new QLabel(QStringLiteral("&Item:"), w);
  ElementList_ = new QListWidget(w);
  ElementList_->setObjectName(QStringLiteral("ColorElements"));
  elementLabel->setBuddy(ElementList_);
  // The rows run from element 0 to ColorElementCount - 1, so a row number is an element index.
  for (int e = 0; e < ColorElementCount; ++e) ElementList_->addItem(FromAnsi(TColorsPage::ElementName(e)));
  layout->addWidget(elementLabel);
  layout->addWidget(ElementList_, 1);

  auto* line = new QHBoxLayout;
  auto* colorLabel = new QLabel(QStringLiteral("&Color:"), w);
  ColorList_ = new QComboBox(w);
  ColorList_->setObjectName(QStringLiteral("ColorItems"));
  ColorList_->view()->setMinimumWidth(145);
  colorLabel->setBuddy(ColorList_);
  for (int i = 0; i < TColorsPage::ColorItemCount; ++i) ColorList_->addItem(FromAnsi(TColorsPage::ColorItemName(i)));
  auto* apply = new QPushButton(QStringLiteral("&Apply"), w);
  apply->setObjectName(QStringLiteral("ColorApply"));
  Controls_["ColorApply"] = apply;
  line->addWidget(colorLabel);
  line->addWidget(ColorList_, 1);
  line->addWidget(apply);
  layout->addLayout(line);

  connect(SchemeList_, &QComboBox::activated, this, [this](int index) {
    if (Updating_) return;
    Model_.Colors().ChooseScheme(index);
    ShowColors();
  });
  connect(ElementList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (Updating_) return;
    Model_.Colors().SelectElement(row);
    ShowColors();
  });
  // A double click goes straight to the model with no Updating_ check, because it comes only from
  // the user.
  connect(ElementList_, &QListWidget::itemDoubleClicked, this, [this] {
    Model_.Colors().ChooseOtherColor();
    ShowColors();
  });
  connect(ColorList_, &QComboBox::activated, this, [this](int index) {
    if (Updating_) return;
    Model_.Colors().ChooseColorItem(index);
    ShowColors();
  });
  // Apply only tells the model; nothing on the page changes.
  connect(apply, &QPushButton::clicked, this, [this] { Model_.ApplyColors(); });
  return w;
}

void TOptionsEditorForm::ShowColors() {
  // The caller's flag is saved and restored, so this can run inside ShowModel or from a handler
  // without ending an update early.
  const bool was = Updating_;
  Updating_ = true;
  TColorsPage& colors = Model_.Colors();
  SchemeList_->setCurrentIndex(colors.SelectedScheme());
  for (int e = 0; e < ColorElementCount; ++e) {
    const TColor c = colors.EditedScheme().Colors[size_t(e)];
    // An element set to clDefault shows the default scheme's colour for that element.
    ElementList_->item(e)->setIcon(Swatch(c == clDefault ? colors.DefaultScheme().GetColor(TColorElement(e)) : c));
  }
  ElementList_->setCurrentRow(colors.Element());
  for (int i = 0; i < TColorsPage::ColorItemCount; ++i) ColorList_->setItemIcon(i, Swatch(colors.ItemColor(i)));
  ColorList_->setCurrentIndex(colors.ColorItem());
  Updating_ = was;
}

void TOptionsEditorForm::ShowModel() {
  Updating_ = true;
  for (int i = 0; i < TOptionsEditorModel::PageCount; ++i) {
    for (const TOptionControl& c : Model_.Page(i).Controls()) {
      QWidget* w = Control(c.Name);
      // Every named control found is enabled or disabled by the model, whatever its kind.
      if (w) w->setEnabled(Model_.Enabled(c.Name));
      switch (c.Kind) {
        case TOptionControlKind::Check:
        case TOptionControlKind::Radio:
          if (auto* b = dynamic_cast<QAbstractButton*>(w)) b->setChecked(Model_.Checked(c.Name));
          break;
        case TOptionControlKind::Item:
          // Only the checked item of a group selects its entry, looked up by the name stored as
          // item data.
          if (Model_.Checked(c.Name)) {
            QComboBox* list = Lists_[c.Group];
            list->setCurrentIndex(list->findData(QString::fromUtf8(c.Name)));
          }
          break;
        case TOptionControlKind::Number:
          if (const TUpDownValue* value = Model_.Value(c.Name))
            if (const auto it = Bindings_.find(c.Name); it != Bindings_.end()) it->second->Show(*value);
          break;
        case TOptionControlKind::Text:
          if (auto* e = dynamic_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(Model_.Text(c.Name)));
          break;
        case TOptionControlKind::Button: break;
      }
    }
  }
  // Updating_ is cleared before ShowColors, which sets and restores the flag itself.
  Updating_ = false;
  ShowColors();
}

// An error's control is its place on its page, which is in front by then.
QWidget* TOptionsEditorForm::ControlWidget(int control) const {
  // The control index counts within the page that is in front.
  return Control(Model_.ControlName(Pages_->currentIndex(), control));
}

bool ShowOptionsEditorForm(TOptionsEditorModel& model) {
  TOptionsEditorForm form(model, QApplication::activeWindow());
  // Any result other than Ok gives false.
  return form.exec() == int(TModalResult::Ok);
}
