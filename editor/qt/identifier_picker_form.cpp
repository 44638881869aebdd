/*
 * Builds a frameless pop-up list over TIdentifierPickerModel, one row per item with its name in
 * bold and its description beside it. The list is sized to the widest name and description and
 * moved to stay on the screen. The model and the list keep the same selection: moving the list's
 * current row selects in the model, and letters typed into the list go to the model's type-ahead,
 * which then sets the list's row. Closing deletes the form, and its destructor saves the model's
 * chosen code as the SelectedFunc option. Choose closes the form first and then inserts the
 * function into the document.
 */
#include "editor/qt/identifier_picker_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/qt/text_qt.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/identifier_picker.h"

namespace {

// The list is always exactly this many rows tall. A scroll bar's width is added only when there
// are more items than this.
constexpr int VisibleItems = 7;
constexpr int32_t MsgFunctionDescriptions = 7280;  // + code

QFont BoldFont(QFont f) {
  f.setBold(true);
  return f;
}

// Name in bold at 3 pixels from the left, the description at the name column's width; every row
// the one item height the list is sized by.
class TItemDelegate : public QStyledItemDelegate {
 public:
  // NameWidth is the widest bold name plus padding, so every description starts in the same
  // column.
  TItemDelegate(QObject* parent, int nameWidth, int itemHeight)
      : QStyledItemDelegate(parent), NameWidth_(nameWidth), ItemHeight_(itemHeight) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Every row has the same height, and uniform item sizes are set on the list, so the form's
    // height of VisibleItems times itemHeight holds exactly that many rows.
    return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight_};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    QRect r = option.rect;
    painter->setFont(BoldFont(option.font));
    // The description is kept in the tooltip role by the form, so the name comes from the display
    // role and the description from the tooltip role.
    painter->drawText(r.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    painter->setFont(option.font);
    painter->drawText(r.adjusted(NameWidth_, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(Qt::ToolTipRole).toString());
  }

 private:
  int NameWidth_;
  int ItemHeight_;
};

class TInsertIdentifierForm : public QWidget {
 public:
  // The model starts at the saved SelectedFunc option, or at 0 when no options holder exists.
  TInsertIdentifierForm(int x, int y, TDocument& document)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
        Document_(&document),
        Model_(OptionsHolder ? OptionsHolder->Options.HotCalc.SelectedFunc : 0) {
    // With this attribute, close() from Choose or Escape also deletes the form, which runs the
    // destructor that saves the choice.
    setAttribute(Qt::WA_DeleteOnClose);
    List_ = new QListWidget(this);
    List_->setUniformItemSizes(true);
    List_->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(List_);

    const QFontMetrics bold(BoldFont(List_->font())), normal(List_->font());
    int nameWidth = 0, descriptionWidth = 0;
    for (const TIdentifierItem& item : Model_.Items()) {
      const QString description = FromAnsi(LoadMsg(MsgFunctionDescriptions + item.Code));
      auto* row = new QListWidgetItem(QString::fromLatin1(item.Name.c_str()), List_);
      row->setData(Qt::ToolTipRole, description);
      nameWidth = std::max(nameWidth, bold.horizontalAdvance(row->text()));
      descriptionWidth = std::max(descriptionWidth, normal.horizontalAdvance(description));
    }
    // Ten pixels of padding for each column. For example, a widest name of 60 pixels puts the
    // descriptions at x = 70.
    nameWidth += 10;
    descriptionWidth += 10;
    // A row is as tall as the taller of the bold and normal fonts, plus 2 pixels.
    const int itemHeight = std::max(bold.height(), normal.height()) + 2;
    List_->setItemDelegate(new TItemDelegate(List_, nameWidth, itemHeight));
    // The extra 4 pixels are the layout's 2-pixel margins on each side. The same 4 is added to the
    // height.
    int width = nameWidth + descriptionWidth + 4;
    if (int(Model_.Items().size()) > VisibleItems) width += List_->verticalScrollBar()->sizeHint().width();
    const int height = VisibleItems * itemHeight + 4;
    resize(width, height);

    // Kept on the screen: moved left from the right edge, up from the bottom.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->availableGeometry();
      // A list that would pass the right edge is moved left. For example, x = 1900 with width 300
      // and area.right() = 1919 gives x = 1619.
      if (x + width > area.right()) x = area.right() - width;
      if (x < area.left()) x = area.left();
      if (y + height > area.bottom()) y = area.bottom() - VisibleItems * itemHeight;
      if (y < area.top()) y = area.top();
    }
    move(x, y);
    List_->setCurrentRow(Model_.Selected());
    // The keys go to the list from the start: a pop-up without a focus widget would take them
    // itself and drop them.
    setFocusProxy(List_);
    List_->setFocus();
    List_->installEventFilter(this);
    QObject::connect(List_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    // The model follows the list's current row, whether the arrows or the mouse move it, so
    // SelectedCode always names the highlighted row.
    QObject::connect(List_, &QListWidget::currentRowChanged, this, [this](int row) { Model_.Select(row); });
  }

  ~TInsertIdentifierForm() override {
    // A code of 0 means nothing is chosen, and the saved option is then left as it was.
    if (OptionsHolder && Model_.SelectedCode() != 0) OptionsHolder->Options.HotCalc.SelectedFunc = Model_.SelectedCode();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Return and Enter choose and Escape closes. Printable ASCII characters other than space go to
    // the model. Every other key, such as the arrows, goes on to the list.
    if (watched == List_ && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: Choose(); return true;
        case Qt::Key_Escape: close(); return true;
        default: break;
      }
      const QString text = key->text();
      if (text.size() == 1 && text[0].unicode() > ' ' && text[0].unicode() < 127) {
        Model_.TypeChar(char(text[0].unicode()));
        // When the typed prefix matches nothing, the model's selection is negative and the list
        // shows no current row.
        if (Model_.Selected() < 0) List_->setCurrentRow(-1);
        else List_->setCurrentRow(Model_.Selected());
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  void Choose() {
    const int32_t code = Model_.SelectedCode();
    // With nothing selected, Enter or a double-click does nothing and the list stays open.
    if (code == 0) return;
    TDocument* doc = Document_;
    close();
    // The form goes first, so that an error of the insertion does not leave it open.
    InsertCalculatorFunction(*doc, code);
  }

  TDocument* Document_;
  TIdentifierPickerModel Model_;
  QListWidget* List_ = nullptr;
};

}  // namespace

QWidget* ShowInsertIdentifierForm(int x, int y, TDocument& document) {
  auto* form = new TInsertIdentifierForm(x, y, document);
  form->show();
  // The window is shown and then activated so the list receives the keys at once.
  form->activateWindow();
  return form;
}
