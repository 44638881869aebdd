/*
 * Draws either the seven panels or one simple text, and drives the progress bar and the panel
 * hints. Panel texts and the icon string (one '0' or '1' per indicator) live in Panels_, and
 * PanelWidth feeds PanelRect, which painting, PanelAt and HintAt all share, so what is drawn and
 * what is hit-tested line up. Mode changes go through SetMode, which shows or hides the progress
 * bar and repaints at once. Hints start from the ToolTip event and are read again by HintTimer_
 * while the tip stays up and the pointer is over the bar.
 */
#include "shell/main_window/status_bar.h"

#include <algorithm>

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>

#include "platform/qt/text_qt.h"
#include "foundation/messages.h"

namespace {
constexpr int ProgressWidth = 153, ProgressHeight = 11, BarHeight = 20;
// The frame inset (1 left, 2 right) and the text's own margins (3 left, 2 right), and a pixel to spare.
constexpr int PanelTextMargins = 9;
// Returned by reference for an out-of-range index, so it needs static lifetime.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}
// Each indicator gets a letter of its own in place of a picture.
constexpr char IconLetters[StatusIconCount + 1] = "NTSRPE";
// The first indicator's hint message; indicator k's hint is this number plus k.
constexpr int32_t IconHints = 1420;
}  // namespace

std::string TStatusBarIcon::Hint() const { return LoadMsg(HintMessage); }

// Builds each indicator on first request and caches it. Kind indexes the array unchecked, so it
// must be below StatusIconCount; sbiSafeCopy (2), for example, gets the third letter of
// IconLetters and hint IconHints + 2.
const TStatusBarIcon& TStatusBarIcons::GetIcon(TStatusBarIconKind kind) {
  std::optional<TStatusBarIcon>& icon = Icons_[size_t(kind)];
  if (!icon) icon = TStatusBarIcon{IconLetters[kind], IconHints + kind};
  return *icon;
}

TStatusBarIcons& GetStatusBarIcons() {
  static TStatusBarIcons icons;
  return icons;
}

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  Progress_ = new QProgressBar(this);
  Progress_->setRange(0, ProgressRange);
  Progress_->setTextVisible(false);
  Progress_->resize(ProgressWidth, ProgressHeight);
  Progress_->hide();
  setMouseTracking(true);
  // Every indicator starts off; a '1' at position k turns indicator k on.
  Panels_[StatusIconPanel] = std::string(StatusIconCount, '0');
  HintTimer_.setInterval(HintRereadInterval);
  connect(&HintTimer_, &QTimer::timeout, this, [this] {
    // A pointer gone from the bar took the hint away with it (or another widget's shows now).
    const QPoint global = QCursor::pos();
    // Stops once the tip is gone or the pointer has left the bar; otherwise the hint under the
    // pointer is read again, so an indicator that changes under a resting pointer gets its new
    // hint.
    if (!QToolTip::isVisible() || !rect().contains(mapFromGlobal(global))) return HintTimer_.stop();
    ShowHintAt(global);
  });
}

// At least BarHeight tall, taller when the font needs more than 6 pixels of room beyond its
// height.
QSize TStatusBar::sizeHint() const { return {600, std::max(BarHeight, fontMetrics().height() + 6)}; }

void TStatusBar::SetMode(TStatusBarMode mode) {
  Mode_ = mode;
  UpdateProgressBar();
  // repaint paints at once rather than queueing, so the new mode is on screen before the caller
  // goes on.
  repaint();
}

const std::string& TStatusBar::PanelText(int index) const {
  return index >= 0 && index < StatusPanelCount ? Panels_[size_t(index)] : Empty();
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  // Out-of-range indices and unchanged text change nothing; other modes do not draw panels, so
  // only panels mode needs an update.
  if (index < 0 || index >= StatusPanelCount || Panels_[size_t(index)] == text) return;
  Panels_[size_t(index)] = text;
  if (Mode_ == sbmPanels) update();
}

QString TStatusBar::DrawnText(int panel) const {
  if (panel < 0) return FromProgramText(SimpleText_);
  return panel < StatusPanelCount ? FromProgramText(Panels_[size_t(panel)]) : QString();
}

void TStatusBar::SetSimpleText(const std::string& text) {
  SimpleText_ = text;
  if (Mode_ != sbmPanels) update();
}

void TStatusBar::SaveState() {
  // Only the outermost save records anything; in progress and panels mode the saved text is empty.
  if (SaveDepth_++ > 0) return;
  SavedMode_ = Mode_;
  SavedText_ = Mode_ == sbmMessage ? SimpleText_ : std::string();
}

void TStatusBar::RestoreState() {
  // A restore with no open save is ignored. Restoring progress or panels mode clears the simple
  // text, since the saved text there is empty.
  if (SaveDepth_ == 0) return;
  if (--SaveDepth_ > 0) return;
  // Most saves see nothing change (a keystroke's update keeps the bar): no repaint then.
  if (SimpleText_ != SavedText_) SetSimpleText(SavedText_);
  if (Mode_ != SavedMode_) SetMode(SavedMode_);
}

void TStatusBar::BeginProgress(int total, const std::string& caption) {
  // Each bar unit covers total / 25 items, at least 1: for a total of 1000 the step is 40, so done
  // = 999 gives 24 and done = 1000 gives 25, clamped to 24.
  Step_ = std::max(1, total / (ProgressRange + 1));
  Last_ = 0;
  Position_ = 0;
  Progress_->setValue(0);
  // The caption is set before the mode so that PlaceProgressBar, called from SetMode, measures it.
  SetSimpleText(caption);
  SetMode(sbmProgress);
}

void TStatusBar::StepProgress(int done) {
  // Moves only after a whole step past Last_, which is rounded down to a multiple of the step.
  // With step 40: done 50 sets Last_ 40 and position 1; done 70 is skipped; done 85 sets Last_ 80
  // and position 2.
  if (done - Last_ < Step_) return;
  Last_ = done - done % Step_;
  Position_ = std::min(ProgressRange, done / Step_);
  Progress_->setValue(Position_);
}

void TStatusBar::EndProgress(bool completed) {
  // An unfinished job leaves the bar where it stopped. Either way panels mode hides the bar; the
  // caption stays as the simple text.
  if (completed) {
    Position_ = ProgressRange;
    Progress_->setValue(Position_);
  }
  SetMode(sbmPanels);
}

bool TStatusBar::ProgressBarShown() const { return Mode_ == sbmProgress && isVisible() && !Progress_->isHidden(); }

void TStatusBar::PlaceProgressBar() {
  // 20 pixels right of the simple text and centred vertically, so the placement depends on the
  // caption and on the bar's height.
  const int left = fontMetrics().horizontalAdvance(DrawnText(-1)) + 20;
  Progress_->move(left, (height() - Progress_->height()) / 2);
}

void TStatusBar::UpdateProgressBar() {
  if (Mode_ == sbmProgress) {
    PlaceProgressBar();
    Progress_->show();
  } else {
    Progress_->hide();
  }
}

int TStatusBar::PanelWidth(int index) const {
  const int least = StatusPanelWidths[size_t(index)];
  // Index is not range-checked. The icon panel and the last panel keep their fixed widths; a
  // 75-pixel panel whose text measures 80 becomes 89 wide.
  if (index == StatusIconPanel || index + 1 == StatusPanelCount) return least;
  // A panel grows to hold its whole text: the frame and the margins painting leaves each side.
  return std::max(least, fontMetrics().horizontalAdvance(FromAnsi(Panels_[size_t(index)])) + PanelTextMargins);
}

QRect TStatusBar::PanelRect(int index) const {
  // Each panel starts where the ones before it end, so a widened panel pushes all later panels
  // right; an index outside 0-6 gives an empty rectangle.
  int left = 0;
  for (int i = 0; i < StatusPanelCount; ++i) {
    const int width = PanelWidth(i);
    if (i == index) return QRect(left, 0, width, height());
    left += width;
  }
  return {};
}

int TStatusBar::PanelAt(QPoint point) const {
  if (Mode_ != sbmPanels) return NoStatusPanel;
  // The filler panel is left out of the loop, so a point over it counts as no panel.
  for (int i = 0; i + 1 < StatusPanelCount; ++i)
    if (PanelRect(i).contains(point)) return i;
  return NoStatusPanel;
}

std::string TStatusBar::HintAt(QPoint point) const {
  // Panel 2, the filler and no panel have no hint.
  switch (PanelAt(point)) {
    case 0:
    case 1:
      return LoadMsg(msgCursorPosition);
    case 3:
      return LoadMsg(msgInsertOverwriteMode);
    case StatusIconPanel: {
      // The cell is the offset from the panel's left edge over 15 pixels: 40 pixels in gives cell
      // 2. Only an indicator that is on has a hint.
      const int cell = (point.x() - PanelRect(StatusIconPanel).left()) / StatusIconCell;
      const std::string& icons = Panels_[StatusIconPanel];
      if (cell >= 0 && cell < StatusIconCount && size_t(cell) < icons.size() && icons[size_t(cell)] == '1')
        return GetStatusBarIcons().GetIcon(TStatusBarIconKind(cell)).Hint();
      return {};
    }
    case 5:
      return LoadMsg(msgKeyboardLayout);
    default:
      return {};
  }
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  // Outside panels mode only the simple text is drawn, 4 pixels in from the left.
  if (Mode_ != sbmPanels) {
    p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, DrawnText(-1));
    return;
  }
  for (int i = 0; i < StatusPanelCount; ++i) {
    // Inset 1 left, top and bottom and 2 right; panels that start past the bar's right edge are
    // not drawn.
    const QRect r = PanelRect(i).adjusted(1, 1, -2, -1);
    if (r.left() > width()) break;
    p.setPen(palette().mid().color());
    p.drawRect(r);
    p.setPen(palette().windowText().color());
    if (i != StatusIconPanel) {
      p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, DrawnText(i));
      continue;
    }
    const std::string& icons = Panels_[size_t(i)];
    // A string shorter than StatusIconCount draws only the indicators it has.
    for (int k = 0; k < StatusIconCount && size_t(k) < icons.size(); ++k) {
      if (icons[size_t(k)] != '1') continue;
      const QRect cell(r.left() + k * StatusIconCell, r.top(), StatusIconCell, r.height());
      p.drawText(cell, Qt::AlignCenter, QString(QChar(GetStatusBarIcons().GetIcon(TStatusBarIconKind(k)).Letter)));
    }
  }
}

void TStatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
  const int panel = PanelAt(event->position().toPoint());
  // Reported only over a panel in panels mode and only when a handler is set.
  if (panel != NoStatusPanel && PanelDoubleClicked) PanelDoubleClicked(panel);
}

bool TStatusBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    ShowHintAt(help->globalPos());
    // With no hint shown the event is ignored, though it still counts as handled here.
    if (!QToolTip::isVisible()) event->ignore();
    return true;
  }
  return QWidget::event(event);
}

void TStatusBar::ShowHintAt(QPoint global) {
  const QPoint at = mapFromGlobal(global);
  const std::string hint = HintAt(at);
  // No hint hides any tip and stops rereading.
  if (hint.empty()) {
    QToolTip::hideText();
    HintTimer_.stop();
    return;
  }
  // Tied to the panel's rectangle, which the pointer leaving takes it away; it stays while the
  // pointer rests there, and the timer reads it again.
  QToolTip::showText(global, FromAnsi(hint), this, PanelRect(PanelAt(at)), HintShowTime);
  HintTimer_.start();
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar is centred on the height, so a resize in progress mode places it again.
  if (Mode_ == sbmProgress) PlaceProgressBar();
}
