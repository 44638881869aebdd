/*
 * Draws rich text as laid-out lines that can hold flashing runs. SetText stores the text, lays it
 * out with widths measured by Qt font metrics for each run's format, and starts a tick source
 * once: the SetTicker hook if one is set, otherwise a timer of the widget's own. A tick that
 * changes the flash state repaints only the lines with flashing runs. paintEvent fills the
 * background line by line, draws each run in its own font and colour, and inverts reversed runs.
 */
#include "dialogs/qt/rich_text_viewer_widget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "platform/qt/text_qt.h"

namespace {

class TQtRichMeasure : public IRichMeasure {
 public:
  // Takes the viewer's font function, so layout measures with the same fonts that paintEvent draws
  // with.
  explicit TQtRichMeasure(std::function<QFont(const TRichFormatState&)> font) : Font_(std::move(font)) {}
  int32_t TextWidth(std::string_view text, const TRichFormatState& state) override {
    return QFontMetrics(Font_(state)).horizontalAdvance(FromAnsi(text));
  }

 private:
  std::function<QFont(const TRichFormatState&)> Font_;
};

}  // namespace

TRichViewer::TRichViewer(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

TRichViewer::~TRichViewer() {
  // The hook is cleared only if this viewer set it; an own timer is a child widget and goes with
  // the viewer.
  if (Ticking_ && SetTicker) SetTicker(nullptr);
}

QFont TRichViewer::FontOf(const TRichFormatState& state) const {
  QFont font(QString::fromStdString(FontName));
  font.setPointSize(FontSize);
  font.setBold(state.Bold);
  font.setItalic(state.Italic);
  font.setUnderline(state.Underline);
  font.setStrikeOut(state.StrikeOut);
  return font;
}

void TRichViewer::SetText(const std::string& text) {
  Text_ = text;
  Layout();
  update();
  // Ticking_ makes later SetText calls lay out again without adding a second ticker or timer.
  if (!Ticking_) {
    Ticking_ = true;
    if (SetTicker) {
      SetTicker([this] { Tick(); });
    } else {
      OwnTimer_ = new QTimer(this);
      connect(OwnTimer_, &QTimer::timeout, this, [this] { Tick(); });
      OwnTimer_->start(TRichFlash::TickMs);
    }
  }
}

void TRichViewer::Layout() {
  LineHeight_ = QFontMetrics(FontOf({})).height();
  TQtRichMeasure measure([this](const TRichFormatState& s) { return FontOf(s); });
  // The wrap width leaves the margin on both sides.
  Lines_ = LayoutRichText(Text_, width() - 2 * Margin, measure);
  LaidOut_ = true;
}

void TRichViewer::resizeEvent(QResizeEvent*) {
  // Before the first SetText there is nothing to lay out.
  if (LaidOut_) Layout();
}

void TRichViewer::Tick() {
  if (!Flash_.Tick()) return;
  LastRepainted_.clear();
  for (size_t i = 0; i < Lines_.size(); ++i) {
    if (!Lines_[i].HasFlashing) continue;
    LastRepainted_.push_back(int(i));
    update(0, Header + Margin + int(i) * LineHeight_, width(), LineHeight_);
  }
}

void TRichViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor window = palette().color(QPalette::Base);
  if (!LaidOut_) {
    p.fillRect(rect(), window);
    return;
  }
  p.fillRect(0, 0, width(), Header + Margin, window);
  if (Header > 0 && OnDrawRichViewerHeader) OnDrawRichViewerHeader(p, QRect(0, 0, width(), Header));
  const QColor autoColor = palette().color(QPalette::Text);
  int y = Header + Margin;
  for (const TMessageLine& line : Lines_) {
    p.fillRect(0, y, width(), LineHeight_, window);
    int x = Margin;
    for (const TRichRun& run : LineRuns(Text_, line)) {
      const QFont font = FontOf(run.State);
      const QString text = FromAnsi(run.Text);
      const int w = QFontMetrics(font).horizontalAdvance(text);
      // A hidden flashing run skips only its text; x still advances and a reversed run is still
      // inverted.
      if (!(run.State.Flashing && Flash_.Hidden())) {
        const uint32_t rgb = RichColorRgb(run.State.Color);
        p.setFont(font);
        // 0xFFFFFFFF means the automatic colour, the palette's text colour; any other value is
        // read as red, green and blue bytes.
        p.setPen(rgb == 0xFFFFFFFF ? autoColor : QColor(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)));
        p.drawText(x, y + QFontMetrics(font).ascent(), text);
      }
      if (run.State.Reversed) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // XOR with white inverts the run's cell of the line.
        p.fillRect(x, y, w, LineHeight_, Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      x += w;
    }
    y += LineHeight_;
  }
  // Whatever lies below the last line is filled with the background.
  if (y < height()) p.fillRect(0, y, width(), height() - y, window);
}
