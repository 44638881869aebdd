/*
 * Builds the modeless Symbols window: one tab with font and language boxes above the character
 * map, and one tab listing the special symbols through a custom row delegate. Control signals push
 * the user's choices into TInsertSymbolModel, and RefreshControls pulls the model's state back
 * into the controls. While the form writes to its controls, Updating_ keeps their signals from
 * reaching the model. Load must follow construction to fill the lists, ShowForm places the window
 * over its anchor only the first time, and activation and hiding are reported to the model through
 * SetActive.
 */
#include "dialogs/qt/insert_symbol_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/languages.h"
#include "foundation/options.h"
#include "foundation/qt/glass_form.h"
#include "editor/qt/char_map_widget.h"

namespace {

// Pixel height of each special-list row. The symbol font is two pixels smaller (14 px) and the
// header strip two pixels taller (18 px).
constexpr int SpecialRowHeight = 16;
// Width of the centred symbol column. The name column runs from here to HotKeyColumn, so it is 280
// - 50 = 230 px wide.
constexpr int SymbolColumnWidth = 50;
// X offset of the hot-key column, shared by the delegate and the header label so that the two line
// up.
constexpr int HotKeyColumn = 280;

// A row of the special list: the symbol centred in the first column, its name, its hot key.
class TSpecialSymbolDelegate : public QStyledItemDelegate {
 public:
  TSpecialSymbolDelegate(const TInsertSymbolModel& model, QObject* parent) : QStyledItemDelegate(parent), Model_(model) {}

  // Draws from the model by row number, not from item data: the list's items are empty strings,
  // and only their count matters. A row outside the model's symbols paints nothing, not even a
  // background.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const auto& symbols = Model_.SpecialSymbols();
    if (row < 0 || row >= int(symbols.size())) return;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    p->save();
    p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    const QRect r = option.rect;
    QFont symbolFont(QStringLiteral("Times New Roman"));
    symbolFont.setPixelSize(SpecialRowHeight - 2);
    p->setFont(symbolFont);
    // The symbol is a single char, turned into a QString through FromAnsi.
    p->drawText(QRect(r.left(), r.top(), SymbolColumnWidth, r.height()), Qt::AlignCenter,
                FromAnsi(std::string(1, symbols[size_t(row)].Symbol)));
    p->setFont(option.font);
    p->drawText(QRect(r.left() + SymbolColumnWidth, r.top(), HotKeyColumn - SymbolColumnWidth, r.height()),
                Qt::AlignLeft | Qt::AlignVCenter, FromAnsi(symbols[size_t(row)].Name));
    // std::max(0, ...) keeps the rectangle's width from going negative when the row is narrower
    // than 280 px.
    p->drawText(QRect(r.left() + HotKeyColumn, r.top(), std::max(0, r.width() - HotKeyColumn), r.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(Model_.HotKeyTextOf(row)));
    p->restore();
  }
  // Every row has the same fixed hint, 440 x 16, which fits setUniformItemSizes on the list.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(HotKeyColumn + 160, SpecialRowHeight);
  }

 private:
  // Refers to the form's model, and reads the symbols and hot-key texts at paint time.
  const TInsertSymbolModel& Model_;
};

}  // namespace

TInsertSymbolForm::TInsertSymbolForm(QWidget* parent) : TQuillmarForm(parent) {
  // A tool window that stays above others and has only a title and a close button.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Symbols"));
  setModal(false);
  SetHelpTopic(TInsertSymbolModel::HelpTopic);

  Pages_ = new QTabWidget(this);

  auto* symbolsPage = new QWidget;
  FontBox_ = new QComboBox(symbolsPage);
  FontBox_->setMaxVisibleItems(12);
  LanguageBox_ = new QComboBox(symbolsPage);
  LanguageBox_->setMaxVisibleItems(12);
  auto* fontLabel = new QLabel(QStringLiteral("&Font:"), symbolsPage);
  fontLabel->setBuddy(FontBox_);
  LanguageLabel_ = new QLabel(QStringLiteral("&Language:"), symbolsPage);
  LanguageLabel_->setBuddy(LanguageBox_);
  CharMap_ = new TCharMapWidget(symbolsPage);
  // Hands the character map's own model to the form's model before Load. Later font or language
  // changes are followed by CharMap_->update() to repaint.
  Model_.UseCharMap(CharMap_->Model());
  auto* boxes = new QGridLayout;
  boxes->addWidget(fontLabel, 0, 0);
  boxes->addWidget(FontBox_, 0, 1);
  boxes->addWidget(LanguageLabel_, 0, 2);
  boxes->addWidget(LanguageBox_, 0, 3);
  // Columns 1 and 3 hold the two boxes, so they share any extra width while the labels keep their
  // natural size.
  boxes->setColumnStretch(1, 1);
  boxes->setColumnStretch(3, 1);
  auto* symbolsLayout = new QVBoxLayout(symbolsPage);
  symbolsLayout->addLayout(boxes);
  symbolsLayout->addWidget(CharMap_, 0, Qt::AlignHCenter);
  Pages_->addTab(symbolsPage, QStringLiteral("Symbols"));

  auto* specialPage = new QWidget;
  auto* header = new QWidget(specialPage);
  header->setFixedHeight(SpecialRowHeight + 2);
  auto* symbolHeader = new QLabel(QStringLiteral("Symbol:"), header);
  // The headers are placed by absolute position. The hot-key header sits 2 px past the delegate's
  // HotKeyColumn.
  symbolHeader->move(2, 0);
  auto* hotKeyHeader = new QLabel(QStringLiteral("Hot Key:"), header);
  hotKeyHeader->move(HotKeyColumn + 2, 0);
  SpecialList_ = new QListWidget(specialPage);
  // The delegate is parented to the list, so it is deleted with the list.
  SpecialList_->setItemDelegate(new TSpecialSymbolDelegate(Model_, SpecialList_));
  SpecialList_->setUniformItemSizes(true);
  auto* specialLayout = new QVBoxLayout(specialPage);
  specialLayout->addWidget(header);
  specialLayout->addWidget(SpecialList_, 1);
  Pages_->addTab(specialPage, QStringLiteral("Special Symbols"));

  InsertButton_ = new QPushButton(QStringLiteral("Insert"), this);
  // As the default button, Insert is the one Enter presses.
  InsertButton_->setDefault(true);
  CloseButton_ = new QPushButton(QStringLiteral("Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(InsertButton_);
  buttons->addWidget(CloseButton_);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Pages_);
  top->addLayout(buttons);

  connect(Pages_, &QTabWidget::currentChanged, this, [this](int page) {
    // Guarded because RefreshControls calls setCurrentIndex, which also emits currentChanged.
    if (!Updating_) Model_.SetPage(uint8_t(page));
  });
  connect(FontBox_, &QComboBox::activated, this, [this](int index) { FontChosen(index); });
  connect(LanguageBox_, &QComboBox::activated, this, [this](int index) { LanguageChosen(index); });
  connect(SpecialList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 comes from clearing the list or leaving it empty, and it never overwrites
    // SpecialIndex.
    if (!Updating_ && row >= 0) Model_.SpecialIndex = row;
  });
  // The double click's first click has already set SpecialIndex through currentRowChanged, so
  // Insert acts on the clicked row.
  connect(SpecialList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { Model_.Insert(); });
  connect(InsertButton_, &QPushButton::clicked, this, [this] { Model_.Insert(); });
  // Close only hides the window, so the form and its model keep their state for the next ShowForm.
  connect(CloseButton_, &QPushButton::clicked, this, &QWidget::hide);
  // Hot-key texts can name keys by the layout in use.
  connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this, [this] {
    // Only a visible special page needs the repaint.
    if (Pages_->currentIndex() == TInsertSymbolModel::pgSpecialSymbols) SpecialList_->viewport()->update();
  });
}

// The model takes the state first, because the font and special lists are filled from it. The
// refills run with Updating_ set, so the signals from clear and addItem do not write back.
void TInsertSymbolForm::Load(const TInsertSymbolFormState& state) {
  Model_.Load(state);
  Updating_ = true;
  FontBox_->clear();
  // The box holds the names in Model_.FontNames order, which is what lets FontChosen turn an index
  // back into a name.
  for (const std::string& name : Model_.FontNames()) FontBox_->addItem(QString::fromStdString(name));
  LanguageBox_->clear();
  // With no language manager the language box stays empty. Each item's data carries the LangId
  // that LanguageChosen reads back.
  if (const TLanguageManager* languages = GetLanguageManager())
    for (const TLanguageManager::TEntry& e : languages->GetLanguages())
      LanguageBox_->addItem(FromAnsi(e.Name), int(e.LangId));
  SpecialList_->clear();
  // One empty item per special symbol; the delegate paints the content.
  for (size_t i = 0; i < Model_.SpecialSymbols().size(); ++i) SpecialList_->addItem(QString());
  Updating_ = false;
  RefreshControls();
  CharMap_->update();
}

// Ends by setting Updating_ to false unconditionally, so it is called only once no other update is
// in progress, as Load does after clearing its own flag.
void TInsertSymbolForm::RefreshControls() {
  Updating_ = true;
  FontBox_->setCurrentIndex(Model_.FontIndex());
  const bool language = Model_.ShowsLanguage();
  LanguageLabel_->setVisible(language);
  LanguageBox_->setVisible(language);
  // The language index is only set while the language controls are shown.
  if (language) LanguageBox_->setCurrentIndex(Model_.LanguageIndex());
  Pages_->setCurrentIndex(Model_.Page());
  // An out-of-range SpecialIndex leaves the current row as it was.
  if (Model_.SpecialIndex >= 0 && Model_.SpecialIndex < SpecialList_->count())
    SpecialList_->setCurrentRow(Model_.SpecialIndex);
  Updating_ = false;
}

void TInsertSymbolForm::FontChosen(int index) {
  // The bounds check runs against the same FontNames the box was filled from.
  if (Updating_ || index < 0 || index >= int(Model_.FontNames().size())) return;
  Model_.SetFont(Model_.FontNames()[size_t(index)]);
  CharMap_->update();
  // Refreshed after the font changes because the model decides whether the language controls show.
  RefreshControls();
}

void TInsertSymbolForm::LanguageChosen(int index) {
  if (Updating_ || index < 0) return;
  // The model receives the language id stored with the item, not the box index.
  Model_.SetLanguage(uint32_t(LanguageBox_->itemData(index).toInt()));
  CharMap_->update();
  RefreshControls();
}

void TInsertSymbolForm::ShowForm(QWidget* anchor) {
  // Placement happens only on the first show from hidden. After that the window reopens where it
  // was left.
  const bool place = !isVisible() && !Placed_;
  // Sized before show so that the window first appears at its layout size.
  if (place) adjustSize();
  show();
  // Placed once shown, when the window has its final size and frame.
  if (place) {
    // Flushes pending layout requests so that the second adjustSize sees the final sizes.
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    adjustSize();
    if (anchor) {
      const QRect a = anchor->frameGeometry();
      const QRect f = frameGeometry();
      // Moves the frame so that its bottom lines up with the anchor's bottom and its centre with
      // the anchor's centre, shifting pos() by the frame's offset. With the anchor frame at
      // (100,50) and 1000x800, and the form frame 440x300, the frame's top-left goes to (380,550).
      move(pos() + QPoint(a.left() + (a.width() - f.width()) / 2, a.top() + a.height() - f.height()) - f.topLeft());
    }
    Placed_ = true;
  }
  // Every call raises and activates the window, whether or not it was already visible.
  raise();
  activateWindow();
}

bool TInsertSymbolForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Model_.SetActive(true);
  else if (e->type() == QEvent::WindowDeactivate) Model_.SetActive(false);
  return TQuillmarForm::event(e);
}

void TInsertSymbolForm::hideEvent(QHideEvent* e) {
  // Hiding marks the model inactive, whatever activation events arrive.
  Model_.SetActive(false);
  TQuillmarForm::hideEvent(e);
}
