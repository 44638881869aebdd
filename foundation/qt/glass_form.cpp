/*
 * A message box drawn as glass without a compositing manager. The constructor measures the text
 * with a bold font sized from an average character, lays out the buttons and composes a first
 * picture in the plain background colour. On show the box is parked just past the screen's
 * bottom-right corner. A timer then waits until the window system has it exposed, grabs the screen
 * where the centred box will stand, composes the picture over it and moves the box there. After
 * that a second timer takes back every move, and Closing_, set before each done, stops this while
 * the box closes.
 */
#include "foundation/qt/glass_form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
QColor ToQColor(TColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
// The title the message-box service gives when it has one, otherwise the application's name.
QString GlassTitle() {
  const auto& s = MessageBoxServices();
  return s.ApplicationTitle ? QString::fromStdString(s.ApplicationTitle()) : QApplication::applicationName();
}
}  // namespace

TGlassForm::TGlassForm(const TMessageDlgInfo& info, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Info_(info),
      Text_(MessageTextToQString(info.Text)) {
  // Painted whole from the picture, with nothing of the style's background under it; placed by
  // itself alone (PositionLocked).
  setAttribute(Qt::WA_OpaquePaintEvent);
  setProperty(PositionLockedProperty, true);
  // An empty caption falls back to the caption of the box's type, or to the title for the custom
  // type.
  setWindowTitle(info.Caption.empty() ? MessageBoxCaption(info.DlgType, GlassTitle())
                                      : QString::fromStdString(info.Caption));

  // The average character: the 223 characters 32..254 of the bold font.
  QFont f = font();
  f.setBold(true);
  std::string sample;
  // The bytes above 127 alone are not valid UTF-8, so MessageTextToQString reads the sample as
  // Windows-1252.
  for (int c = 32; c <= 254; ++c) sample += char(c);
  const QFontMetrics base(f);
  // Measured with the bold font at its first size, before the point size changes below. The
  // division is integral: a run 1995 pixels wide gives 8.
  const int32_t avgWidth = base.horizontalAdvance(MessageTextToQString(sample)) / 223;
  const int32_t avgHeight = base.height();
  // 11 points at 96 dpi as a pixel size that holds at any dpi: at 120 dpi this is 8.8 pt, which is
  // still about 14.7 pixels. The max keeps a zero dpi from dividing.
  f.setPointSizeF(11.0 * 96.0 / std::max(1, logicalDpiY()));
  setFont(f);

  const TGlassMetrics m = GlassBoxMetrics(avgWidth, avgHeight);
  const std::vector<TMsgDlgBtn> order = GlassBoxButtonOrder(info.Buttons);
  const int n = int(order.size());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int32_t screenWidth = screen ? screen->geometry().width() : 1024;
  // The height of 100000 leaves the text free to wrap, so the measured height is whatever the wrap
  // width gives, with 1024 as the screen width when there is no primary screen.
  const QRect measured = QFontMetrics(f).boundingRect(QRect(0, 0, GlassTextWrapWidth(m, n, screenWidth), 100000),
                                                      Qt::TextWordWrap, Text_);
  Layout_ = GlassBoxLayout(m, n, measured.width(), measured.height());
  setFixedSize(Layout_.ClientWidth, Layout_.ClientHeight);

  const TMsgDlgBtn def = GlassBoxDefaultButton(info.Buttons);
  int32_t left = Layout_.ButtonsLeft;
  for (TMsgDlgBtn b : order) {
    // Left to right from ButtonsLeft: with ButtonsLeft 10, ButtonWidth 75 and ButtonSpacing 6 the
    // buttons stand at 10, 91 and 172.
    auto* button = new QPushButton(MessageButtonCaption(b), this);
    button->setGeometry(left, Layout_.ButtonsTop, m.ButtonWidth, m.ButtonHeight);
    button->setDefault(b == def);
    // Without auto-default a focused button does not take over as the default, so Enter always
    // answers the default button chosen here.
    button->setAutoDefault(false);
    const TModalResult result = MsgDlgBtnResult(b);
    // Help gets no handler, so clicking it never closes the box. Closing_ is set before done so
    // that moveEvent and closeEvent let the closing pass.
    if (b != mbHelp) connect(button, &QPushButton::clicked, this, [this, result] {
        Closing_ = true;
        done(int(result));
      });
    Buttons_.emplace_back(b, button);
    left += m.ButtonWidth + m.ButtonSpacing;
  }
  // The first picture has no screen under it: the background colour with the shade, at the fixed
  // size already set.
  ComposeShot(QImage());
  Timer_ = new QTimer(this);
  Timer_->setSingleShot(true);
  connect(Timer_, &QTimer::timeout, this, [this] { TakeShotAndCentre(); });
  TakeBackTimer_ = new QTimer(this);
  TakeBackTimer_->setSingleShot(true);
  connect(TakeBackTimer_, &QTimer::timeout, this, [this] { TakeBackMove(); });
}

TGlassForm::~TGlassForm() {
  Timer_->stop();
  TakeBackTimer_->stop();
}

QPushButton* TGlassForm::Button(TMsgDlgBtn b) const {
  for (const auto& [kind, button] : Buttons_)
    if (kind == b) return button;
  return nullptr;
}

TModalResult TGlassForm::CancelResult() const {
  const TMsgDlgBtn b = GlassBoxCancelButton(Info_.Buttons);
  return b == mbHelp ? TModalResult::None : MsgDlgBtnResult(b);
}

void TGlassForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placed_ keeps a box shown a second time where it already stands.
  if (Placed_) return;
  // Outside the screen until the picture of what it will cover is taken.
  const QScreen* screen = this->screen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // Just past the bottom-right corner: on a 1920×1080 screen at the origin this is (1920, 1080).
  // The 1 ms timer lets the event loop map the window first.
  move(QPoint(g.left() + g.width(), g.top() + g.height()));
  Timer_->start(1);
}

void TGlassForm::TakeShotAndCentre() {
  // Placed only once the window system has the box on screen: a move made before that may be
  // overruled as the window manager maps it.
  if (!isVisible()) return;
  // A window system that never shows a window outside the screen gets a moment, then the box is
  // placed all the same.
  if ((!windowHandle() || !windowHandle()->isExposed()) && ++Waits_ < 30) {
    Timer_->start(10);
    return;
  }
  QScreen* screen = this->screen();
  const QRect g = screen ? screen->geometry() : QRect();
  const QRect frame = frameGeometry(), client = geometry();
  // The frame is centred and the client follows at its own offset: on a 1920×1080 screen a 400×200
  // frame stands at (760, 440).
  const QPoint frameAt(g.left() + (g.width() - frame.width()) / 2, g.top() + (g.height() - frame.height()) / 2);
  const QPoint clientAt = frameAt + (client.topLeft() - frame.topLeft());
  QImage under;
  // With no screen, or a failed grab, Under stays null and the picture falls back to the
  // background colour.
  if (screen) under = screen->grabWindow(0, clientAt.x(), clientAt.y(), client.width(), client.height()).toImage();
  ComposeShot(under);
  move(frameAt);
  // The position as the toolkit reports it after the move; moveEvent compares against it.
  PlacedAt_ = pos();
  Placed_ = true;
  update();
}

void TGlassForm::ComposeShot(const QImage& under) {
  const QColor shade = ToQColor(Info_.BackgroundColor);
  Shot_ = QImage(size(), QImage::Format_RGB32);
  Shot_.fill(shade);
  // RGB32 stores one QRgb per pixel, so each scan line can be written as an array of QRgb below.
  if (!under.isNull()) QPainter(&Shot_).drawImage(0, 0, under);
  // The shade on the pixels whose row + column is odd: the colour as the palette holds it, red as
  // red.
  const QRgb rgb = shade.rgb();
  for (int y = 0; y < Shot_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(Shot_.scanLine(y));
    for (int x = 0; x < Shot_.width(); ++x)
      if (GlassShadePixel(x, y)) line[x] = rgb;
  }
  QPainter p(&Shot_);
  const QRect textRect(Layout_.TextLeft, Layout_.TextTop, Layout_.TextWidth, Layout_.TextHeight);
  p.setFont(font());
  p.setPen(ToQColor(Info_.BorderColor));
  // Eight copies one pixel off in each direction make the outline, and the text colour is drawn
  // over them.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) p.drawText(textRect.translated(dx, dy), Qt::TextWordWrap, Text_);
  p.setPen(ToQColor(Info_.TextColor));
  p.drawText(textRect, Qt::TextWordWrap, Text_);
}

void TGlassForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The buttons are child widgets and paint themselves over the picture.
  p.drawImage(0, 0, Shot_);
}

void TGlassForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Closing_ = true;
    // Esc closes even without a cancel button, then with no result.
    done(int(CancelResult()));
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Clicking the default button goes through its own handler, so Enter on Help does nothing.
    if (QPushButton* b = Button(GlassBoxDefaultButton(Info_.Buttons))) {
      b->click();
      return;
    }
  }
  // A button's underlined letter answers without Alt, as in the toolkit's message box.
  constexpr Qt::KeyboardModifiers Chording = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // Shift is not in Chording, so 'Y' and 'y' both answer "&Yes". Captions without '&', such as OK
  // and Cancel, are never matched, and a typed '&' matches nothing.
  if (!(event->modifiers() & Chording) && event->text().size() == 1) {
    const QChar typed = event->text().at(0).toLower();
    for (const auto& [kind, button] : Buttons_) {
      const QString caption = button->text();
      const qsizetype mark = caption.indexOf(QLatin1Char('&'));
      if (mark >= 0 && mark + 1 < caption.size() && caption.at(mark + 1).toLower() == typed && typed != QLatin1Char('&')) {
        button->click();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}

void TGlassForm::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Moves before the box is placed, or while it closes, are left alone.
  if (!Placed_ || Closing_) return;
  if (pos() == PlacedAt_) {
    Insisted_ = 0;
    return;
  }
  constexpr int MaxInsisted = 3;
  // The count grows with each move event at the place the box was last taken back from, and drops
  // to zero when an event reports the box at its own place. At the third such event that place is
  // kept.
  if (pos() == TakenBackFrom_ && ++Insisted_ >= MaxInsisted) {
    PlacedAt_ = pos();
    return;
  }
  constexpr int TakeBackDelay = 30;  // milliseconds after the last move
  // Restarted by every move, so a drag is taken back only once it has stood still for 30 ms.
  TakeBackTimer_->start(TakeBackDelay);
}

void TGlassForm::TakeBackMove() {
  if (pos() == PlacedAt_) return;
  TakenBackFrom_ = pos();
  move(PlacedAt_);
}

void TGlassForm::closeEvent(QCloseEvent* event) {
  // The close box answers as the cancel button, and with no result without one.
  if (Closing_) return QDialog::closeEvent(event);
  Closing_ = true;
  event->accept();
  done(int(CancelResult()));
}
