/*
 * TStraightEdge is the ruler widget above a document's text and passes presses, moves and releases
 * on to its ruler model, Model_. It paints the model into an off-screen image and adds the scale's
 * numbers to it. While a marker is dragged, it shows a dotted guide line in the text viewport and
 * a floating label with the value. After each step, any event the model has set in LastEvent is
 * sent to the host by FireLastEvent. A drag past the text area's sides starts a timer that scrolls
 * the view and repeats the drag.
 */
#include "editor/qt/ruler_widget.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "platform/message_box.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/text_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/dialog_controls.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/measurements.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/value_not_set.h"
#include "document/view.h"
#include "editor/input/mouse_input.h"
#include "editor/qt/document_form.h"

namespace {

// Positions are rounded with floor, so 12.7 becomes 12 and -0.3 becomes -1, instead of both being
// truncated toward zero.
TPoint RulerPointOf(const QMouseEvent* e) {
  return {int32_t(std::floor(e->position().x())), int32_t(std::floor(e->position().y()))};
}

// Without a measurements manager, the value is shown as plain twips.
std::string FormatValue(int32_t twips) {
  if (!MeasurementsManager) return std::to_string(twips);
  return MeasurementsManager->FormatTwips(twips, LocaleDecimalSeparator());
}

std::string Suffix() { return MeasurementsManager ? MeasurementsManager->GetUnitSuffix() : std::string(); }

// A value for the hints, whose texts put the unit's suffix after it themselves: the number alone.
std::string FormatNumber(int32_t twips) {
  std::string s = FormatValue(twips);
  const std::string suffix = Suffix();
  // The unit's suffix is cut off the end of the formatted value. For example, "2.5cm" with the
  // suffix "cm" becomes "2.5".
  if (!suffix.empty() && s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
    s.resize(s.size() - suffix.size());
  return s;
}

uint8_t UnitOption() { return OptionsHolder ? OptionsHolder->Options.General.Measurements : 0; }

// A colour element of the current scheme, whose defaults follow the desktop's palette.
QColor ElementColor(TColorElement element) {
  const TColor c = ColorManager ? ColorManager->GetCurrentPalette()[element] : DefaultElementColor(element);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The dotted guide line over the text: pixels at y = 8k, 8k + 2 and 8k + 4.
class TGuideLine : public QWidget {
 public:
  explicit TGuideLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The dots are painted directly on the viewport, with no background of their own. For example,
    // a height of 20 gives dots at y = 0, 2, 4, 8, 10, 12, 16 and 18.
    for (int y = 0; y < height(); y += 8)
      for (int d : {0, 2, 4}) p.fillRect(0, y + d, 1, 1, ElementColor(ceAutoText));
  }
};

}  // namespace

TStraightEdge::TStraightEdge(TDocumentForm& form, IEditorHost& host, QWidget* parent)
    : QWidget(parent), Form_(form), Host_(host), Model_(form.Document()) {
  // Mouse tracking is on so that hovering updates the cursor and the add-tab preview without any
  // button held.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  Model_.Unit = UnitOption();
}

// Neither the guide, which belongs to the text viewport, nor the hint, which is a top-level
// window, is a child of the ruler, so both are deleted here.
TStraightEdge::~TStraightEdge() {
  delete Guide_.data();
  delete Hint_.data();
}

void TStraightEdge::UpdateFromDocument() {
  Model_.Unit = UnitOption();
  if (Model_.UpdateFromDocument()) update();
}

void TStraightEdge::paintEvent(QPaintEvent*) {
  if (!Model_.Snapshot().Valid) Model_.UpdateFromDocument();
  // The image is at least 1 by 1 pixel, so a widget with no size still gets a canvas.
  TQtImageCanvas canvas(std::max(1, width()), std::max(1, height()), TCanvasKind::Bitmap);
  Model_.Paint(canvas, width());
  // The numbers of the scale, centred on their steps in the band.
  {
    QPainter p(&canvas.Image());
    QFont font("Arial");
    font.setPointSizeF(7);
    p.setFont(font);
    const TRulerSnapshot& s = Model_.Snapshot();
    const TRulerGeometry g = Model_.Geometry();
    const TRulerScale scale = ComputeRulerScale(s.Unit, g.DpiX);
    const TRulerUnitInfo& u = RulerUnitInfo(s.Unit);
    // The distance between numbers in twips. For example, a Step of 100 with 567 twips per unit
    // puts one number every 567 twips.
    const double step = scale.Step / 100.0 * u.TwipsPerUnit;
    // No number is drawn in the ruler's leftmost 24 pixels.
    p.setClipRect(24, 0, width() - 24, height());
    p.setPen(ElementColor(ceRulerText));
    // On the side of -1, numbers run left from the text start up to the left margin. On the side
    // of +1, they run right up to the paper width minus the left margin. The cap at 10000 steps
    // bounds the loop.
    for (int side = -1; side <= 1; side += 2) {
      const double limit = side > 0 ? s.Page.PaperWidth - s.Page.MarginLeft : s.Page.MarginLeft;
      for (int32_t k = 1; k * step < limit + 0.5 && k < 10000; ++k) {
        const int32_t x = g.TextStart + side * g.Px(int32_t(std::lround(k * step)));
        const QString n = QString::number(k * scale.Step / 100);
        const QRect r(x - 20, g.BandTop, 40, g.BandBottom - g.BandTop);
        p.drawText(r, Qt::AlignCenter, n);
      }
    }
  }
  QPainter out(this);
  out.drawImage(0, 0, canvas.Image());
}

void TStraightEdge::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // A right click ends any drag or preview before the menu opens.
    CancelMode();
    Host_.PopupMenu({"RULERMENU"}, {int32_t(e->globalPosition().x()), int32_t(e->globalPosition().y())});
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  QToolTip::hideText();
  // The caret stays hidden while the ruler is pressed. The release asks the form to decide on it
  // again.
  Form_.HideTextCaret();
  LastPoint_ = RulerPointOf(e);
  const bool drag = Model_.Press(LastPoint_);
  // When a press leaves message 2520 in the model, the warning naming MaxTabStops is shown and the
  // message is cleared so that it appears only once.
  if (Model_.Message == 2520) {
    ShowMsgBox(msgNumberOfTabPositions, {MaxTabStops}, TMsgKind::Warning);
    Model_.Message = 0;
  }
  if (Model_.LastEvent == evTabSwitch) {
    // Every ruler shows the program's one kind.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* r = dynamic_cast<TStraightEdge*>(w)) r->update();
  }
  FireLastEvent();
  // When a drag starts, the guide goes to the model's position. Otherwise the press took effect at
  // once, so the ruler reads the document again.
  if (drag) ShowGuide(Model_.GuideX());
  else UpdateFromDocument();
  update();
}

void TStraightEdge::DragTo(TPoint p) {
  const std::optional<int32_t> guide = Model_.Move(p);
  FireLastEvent();
  if (guide) ShowGuide(*guide);
  else HideGuide();
  update();
}

void TStraightEdge::Hover(TPoint p, bool buttonUp) {
  const TRulerOp op = RulerHitTest(Model_.Snapshot(), p).Op;
  setCursor(op == roLeftMarginEdge || op == roRightMarginEdge ? Qt::SizeHorCursor : Qt::ArrowCursor);
  // The add-tab preview is shown only while the button is up and the document is not tracking the
  // mouse. In every other case it is cleared.
  const bool changed =
      buttonUp && !Form_.Document().IsMouseTracking() ? Model_.Hover(p) : Model_.ClearPreview();
  if (!changed) return;
  update();
  // A visible preview tooltip is moved along with the pointer.
  if (PreviewHint_ && QToolTip::isVisible()) ShowPreviewHint(p.Y);
}

void TStraightEdge::ShowPreviewHint(int32_t y) {
  const std::optional<int32_t> preview = Model_.Preview();
  PreviewHint_ = preview.has_value();
  if (!preview) {
    QToolTip::hideText();
    return;
  }
  const TRulerGeometry g = Model_.Geometry();
  const std::string text = FormatMsg(msgAddNewTabPosition, {FormatNumber(*preview), Suffix()});
  QToolTip::showText(mapToGlobal(QPoint(g.TextStart + g.Px(*preview), y + 5)), FromAnsi(text), this);
}

void TStraightEdge::leaveEvent(QEvent* e) {
  if (Model_.ClearPreview()) update();
  QWidget::leaveEvent(e);
}

void TStraightEdge::mouseMoveEvent(QMouseEvent* e) {
  if (!Model_.Dragging()) {
    Hover(RulerPointOf(e), !(e->buttons() & Qt::LeftButton));
    return;
  }
  LastPoint_ = RulerPointOf(e);
  DragTo(LastPoint_);
  // Past the text area's sides the window scrolls on while the button is held.
  const TRect area = Form_.View().TextArea();
  const bool outside = LastPoint_.X < area.Left || LastPoint_.X >= area.Right;
  // The timer is created on the first drag outside the text area and then kept for later drags.
  if (outside && !AutoScroll_) {
    AutoScroll_ = new QTimer(this);
    AutoScroll_->setInterval(15);
    connect(AutoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  }
  if (AutoScroll_) {
    if (outside) AutoScroll_->start();
    else AutoScroll_->stop();
  }
}

void TStraightEdge::AutoScrollTick() {
  // The timer stops itself once the drag has ended some other way.
  if (!Model_.Dragging()) {
    if (AutoScroll_) AutoScroll_->stop();
    return;
  }
  TDocumentView& view = Form_.View();
  const TRect area = view.TextArea();
  TPoint origin = view.ScrollPos;
  // The scroll step comes from how far the pointer is past the side. The +1 on the right side
  // makes a pointer at Right count as 1 pixel out, because Right is exclusive.
  if (LastPoint_.X < area.Left) origin.X -= AutoScrollStep(area.Left - LastPoint_.X);
  else if (LastPoint_.X >= area.Right) origin.X += AutoScrollStep(LastPoint_.X - area.Right + 1);
  view.ClampScrollPos(origin);
  const int32_t dx = origin.X - view.ScrollPos.X;
  // A change of 0 means the view is already at its edge, so nothing moves.
  if (dx == 0) return;
  // Hiding the guide also clears GuideX_, so the DragTo below shows the guide again even when its
  // x has not changed.
  HideGuide();
  view.ScrollTo(origin);
  // The model shifts its drag by the scrolled distance so the dragged marker stays at the same
  // place on the page.
  Model_.PageScrolled(dx);
  DragTo(LastPoint_);
}

void TStraightEdge::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (AutoScroll_) AutoScroll_->stop();
  // The dragging state is read before HideGuide, and Release is called only for a drag that was
  // really under way.
  const bool dragging = Model_.Dragging();
  HideGuide();
  if (dragging) Model_.Release();
  FireLastEvent();
  UpdateFromDocument();
  update();
  Form_.UpdateCaretWanted();
}

void TStraightEdge::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  CancelMode();
  const TRulerHit hit = RulerHitTest(Model_.Snapshot(), RulerPointOf(e));
  switch (hit.Op) {
    case roSelector:
      Model_.CycleTabKind();
      Host_.FireEvent(evTabSwitch);
      update();
      break;
    case roNone:
    case roLeftMarginBand:
    // The margin bands and empty parts of the ruler run command 260 on this ruler's document.
    case roRightMarginBand: Host_.ExecuteCommandFor(Form_.Document(), 260); break;
    // The tabs dialog, at the stop clicked (ValueNotSet: at none).
    case roAddTab:
    case roTabStop:
    case roTextColumn:
      Host_.ExecuteCommandWithArgFor(Form_.Document(), 209100, hit.Op == roTabStop ? hit.TabIndex : ValueNotSet);
      break;
    // A double-click on any other part of the ruler runs command 9000.
    default: Host_.ExecuteCommandFor(Form_.Document(), 9000); break;
  }
}

void TStraightEdge::CancelMode() {
  if (AutoScroll_) AutoScroll_->stop();
  HideGuide();
  if (Model_.ClearPreview()) update();
  if (Model_.Dragging()) {
    Model_.Cancel();
    UpdateFromDocument();
    update();
  }
}

void TStraightEdge::ShowGuide(int32_t x) {
  // The same x again changes nothing, so the guide and label are not rebuilt.
  if (GuideX_ && *GuideX_ == x) return;
  HideGuide();
  GuideX_ = x;
  QWidget* text = Form_.TextView().viewport();
  const TRect area = Form_.View().TextArea();
  if (!Guide_) Guide_ = new TGuideLine(text);
  // Ruler x and window x are the same: both start at the window's client edge.
  Guide_->setGeometry(x - area.Left, 0, 1, text->height());
  Guide_->show();
  Guide_->raise();
  const TRulerDrag& d = Model_.Drag();
  int32_t value = d.Value;
  // For an indent drag, box 3 shows the right indent and box 0 shows the first line as First +
  // Left. For example, First -360 with Left 720 gives 360. Any other box shows Left.
  if (d.Kind == TRulerDrag::Indent) value = d.Box == 3 ? d.Right : d.Box == 0 ? d.First + d.Left : d.Left;
  if (!Hint_) {
    // The label is a parentless tooltip window, so it floats over every other window and the
    // destructor deletes it.
    Hint_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    Hint_->setAutoFillBackground(true);
    QPalette pal = Hint_->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    Hint_->setPalette(pal);
  }
  Hint_->setText(FromAnsi(FormatValue(value)));
  Hint_->adjustSize();
  Hint_->resize(Hint_->width() + 5, Hint_->height());
  // The label is placed 1 pixel right of the guide and 20 pixels below the ruler's bottom edge.
  Hint_->move(mapToGlobal(QPoint(x + 1, height() + 20)));
  if (isVisible()) Hint_->show();
}

void TStraightEdge::HideGuide() {
  GuideX_.reset();
  if (Guide_) Guide_->hide();
  if (Hint_) Hint_->hide();
}

std::string TStraightEdge::HintAt(TPoint p) const {
  const TRulerSnapshot& s = Model_.Snapshot();
  const TRulerHit hit = RulerHitTest(s, p);
  const std::string suffix = Suffix();
  auto value = [&](int32_t id, int32_t twips) { return FormatMsg(id, {FormatNumber(twips), suffix}); };
  switch (hit.Op) {
    case roSelector: return LoadMsg(msgTabSelectorSwitch);
    case roLeftMarginBand: return value(6140, s.Page.MarginLeft);
    case roLeftMarginEdge: return LoadMsg(msgChangePageLeftMargin);
    case roRightMarginEdge: return LoadMsg(msgChangePageRightMargin);
    case roRightMarginBand: return value(6200, s.Page.MarginRight);
    case roFirstIndent: {
      // A negative first-line indent uses message 6240 with its absolute value, so -360 is shown
      // as 360.
      std::string t = s.First() < 0 ? value(6240, -s.First()) : value(6220, s.First());
      // When Common holds ValueNotSet, the selected paragraphs differ, and a note saying so is
      // added to the hint.
      if (s.Common[paFirstIndent] == ValueNotSet) t += LoadMsg(msgSelectedParagraphsHaveNotSameValue);
      return t;
    }
    case roLeftIndentUpper:
    case roLeftIndentLower: {
      std::string t = value(6280, s.Left());
      if (s.Common[paLeftIndent] == ValueNotSet) t += LoadMsg(msgSelectedParagraphsHaveNotSameValue6300);
      return t;
    }
    case roRightIndent: {
      std::string t = value(6320, s.Right());
      if (s.Common[paRightIndent] == ValueNotSet) t += LoadMsg(msgSelectedParagraphsHaveNotSameValue6340);
      return t;
    }
    case roTabStop: return value(6360, TabStopPosition(s.Tabs.GetStop(hit.TabIndex)));
    // When there is no preview, the hint is empty, so no tooltip appears.
    case roAddTab: return Model_.Preview() ? value(6380, *Model_.Preview()) : std::string();
    default: return {};
  }
}

bool TStraightEdge::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    // No hints are given while a marker is dragged or while the document tracks the mouse. Any
    // tooltip already shown is hidden.
    const bool quiet = Model_.Dragging() || Form_.Document().IsMouseTracking();
    const TPoint p{help->pos().x(), help->pos().y()};
    PreviewHint_ = false;
    if (!quiet && RulerHitTest(Model_.Snapshot(), p).Op == roAddTab) {
      ShowPreviewHint(p.Y);
      return true;
    }
    const std::string text = quiet ? std::string() : HintAt(p);
    if (text.empty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos() + QPoint(0, 5), FromAnsi(text), this);
    // Every tooltip event is handled here, so the base widget never shows a tooltip of its own.
    return true;
  }
  return QWidget::event(e);
}

void TStraightEdge::FireLastEvent() {
  if (!Model_.LastEvent) return;
  Host_.FireEvent(Model_.LastEvent);
  // The event is cleared after it is sent, so each event goes to the host only once.
  Model_.LastEvent = 0;
}
