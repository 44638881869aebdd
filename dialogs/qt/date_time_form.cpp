/*
 * Builds the Date & Time dialog: a list of sample texts and two buttons. The list's delegate marks
 * the model's default date and time formats, and the buttons make the selected row the default.
 * Selection goes straight to the model. The buttons change the model and then repaint the list so
 * the marks move. The list, the buttons and the form are widened to fit the longest sample.
 */
#include "dialogs/qt/date_time_form.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/qt/text_qt.h"
#include "dialogs/qt/value_edit_binding.h"

namespace {

// Each item: a bold "D" before the default date format, a bold "T" after the width of "D" before
// the default time format, then the text after both letters and 12 pixels.
class TDateTimeDelegate : public QStyledItemDelegate {
 public:
  // Keeps a reference to the model and reads the defaults on every paint, so a repaint alone shows
  // a changed default.
  TDateTimeDelegate(const TDateTimeModel& model, QObject* parent) : QStyledItemDelegate(parent), Model_(model) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics bm(bold);
    // The text starts after the width of both letters even when a row has neither mark, so all
    // samples line up.
    const int dw = bm.horizontalAdvance(QLatin1Char('D')), tw = bm.horizontalAdvance(QLatin1Char('T'));
    // Two pixels of indent before the marks.
    QRect r = option.rect.adjusted(2, 0, 0, 0);
    p->setFont(bold);
    if (Model_.IsDefaultDate(index.row())) p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("D"));
    if (Model_.IsDefaultTime(index.row()))
      p->drawText(r.adjusted(dw, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("T"));
    p->setFont(option.font);
    p->drawText(r.adjusted(dw + tw + 12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
  }

 private:
  const TDateTimeModel& Model_;
};

}  // namespace

TDateTimeForm::TDateTimeForm(TDateTimeModel& model, QWidget* parent) : TStandardDialogForm(parent), Model_(model) {
  setWindowTitle(QStringLiteral("Date & Time"));
  SetHelpTopic(HelpDateTime);
  // Starting size; the width may grow once the samples are measured.
  setFixedSize(420, 330);
  auto* label = new QLabel(QStringLiteral("Available &Formats:"), this);
  label->setGeometry(8, 8, 250, 18);
  List_ = new QListWidget(this);
  List_->setGeometry(8, 28, 268, 256);
  // The delegate is parented to the list, so it is deleted with the list.
  List_->setItemDelegate(new TDateTimeDelegate(Model_, List_));
  for (const std::string& sample : Model_.Samples()) List_->addItem(FromAnsi(sample));
  // The initial selection is set before the signal is connected, so it does not call Select.
  List_->setCurrentRow(Model_.Selected());
  label->setBuddy(List_);
  // A locale's long day and month names can outgrow the list: it widens to its longest item
  // (after the marks and their 12 pixels), and the buttons and the form move with it.
  QFont bold = List_->font();
  bold.setBold(true);
  int widest = 0;
  for (int row = 0; row < List_->count(); ++row)
    widest = std::max(widest, List_->fontMetrics().horizontalAdvance(List_->item(row)->text()));
  const QFontMetrics bm(bold);
  // Indent, both bold letters, the 12-pixel gap, the widest sample, 8 spare pixels, the frame on
  // both sides and a scroll bar. With a D of 9, a T of 8, a widest sample of 240, a frame of 1 and
  // a scroll bar of 16, this is 297, more than 268.
  const int needed = 2 + bm.horizontalAdvance(QLatin1Char('D')) + bm.horizontalAdvance(QLatin1Char('T')) + 12 +
                     widest + 8 + 2 * List_->frameWidth() + List_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The list never becomes narrower than its 268-pixel start.
  List_->resize(std::max(List_->width(), needed), List_->height());
  // geometry().right() is the last pixel column, so an unwidened list gives 8 + 268 - 1 + 9 = 284.
  const int buttonsLeft = List_->geometry().right() + 9;
  DefDate_ = new QPushButton(QStringLiteral("Default &Date Format"), this);
  DefDate_->setGeometry(buttonsLeft, 28, 128, 24);
  DefTime_ = new QPushButton(QStringLiteral("Default &Time Format"), this);
  DefTime_->setGeometry(buttonsLeft, 58, 128, 24);
  // The buttons' 128 pixels and an 8-pixel margin set the width: 284 + 136 = 420, the starting
  // width, which grows only when the list has.
  setFixedSize(std::max(width(), buttonsLeft + 128 + 8), height());
  connect(List_, &QListWidget::currentRowChanged, this, [this](int row) { Model_.Select(row); });
  connect(DefDate_, &QPushButton::clicked, this, [this] {
    Model_.MakeDefaultDate();
    // The viewport is repainted so the delegate draws the moved mark.
    List_->viewport()->update();
  });
  connect(DefTime_, &QPushButton::clicked, this, [this] {
    Model_.MakeDefaultTime();
    List_->viewport()->update();
  });
  // A double click hands the list to DlgButtonsClick.
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonsClick(List_); });
  CentreSmallDialog(*this);
}

bool ShowDateTimeForm(TDateTimeModel& model) {
  TDateTimeForm form(model, QApplication::activeWindow());
  return RunSmallDialog(form);
}
