/*
 * Draws the start-up splash and the about box from the program's SVG resource, with the maker's
 * notice outlined at the bottom right; the about box adds an outlined version line and a read-only
 * credits panel. ShowSplashWindow creates the one splash held in a file-level pointer, paints it
 * at once and installs an application-wide event filter that hides it when another top-level
 * window is shown; ReleaseSplashWindow removes that filter before destroying both. The about box
 * hands clicks and Esc to its model, which either closes it or leaves it open, and paint shows the
 * credits panel whenever the model says it is shown.
 */
#include "dialogs/qt/about_form.h"

#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSvgRenderer>

#include "platform/qt/text_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/resource_tables.h"

namespace {


// Unpacks a 0xRRGGBB value: bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue; for example
// 0x102030 gives (16, 32, 48).
QColor Rgb(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// Text in Outline at the eight positions around its place, then in Color, its right edge at Right.
void DrawOutlinedRight(QPainter& p, int right, int baseline, const QString& text, QColor outline, QColor color) {
  // The advance is subtracted so the text ends at Right; for example Right 470 and an advance of
  // 120 start it at x 350.
  const int x = right - p.fontMetrics().horizontalAdvance(text);
  p.setPen(outline);
  // The eight one-pixel offsets around the place (every dx, dy in -1..1 except 0, 0) give a
  // one-pixel outline; the text in Color is drawn last, on top of it.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) p.drawText(x + dx, baseline + dy, text);
  p.setPen(color);
  p.drawText(x, baseline, text);
}

// The resource's bytes as a string, empty when none is found; the call passes the name before the
// type.
std::string ResourceText(const char* type, const char* name) {
  const TResourceData r = LoadNamedResource(name, type);
  return r.Data ? std::string(reinterpret_cast<const char*>(r.Data), r.Size) : std::string();
}

// The one splash: null before ShowSplashWindow and after ReleaseSplashWindow, which the event
// filter checks before touching it.
std::unique_ptr<TSplashWindow> Splash;

// The splash steps aside as the first other window of the program comes up: the main window would
// cover it anyway, and a window shown over it (the toolkit makes a splash a save-under window) was
// not drawn, a black rectangle on the screen, until the splash went.
class TSplashGivesWay : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only Show events of widgets other than the splash count, and only while a splash exists.
    if (event->type() == QEvent::Show && watched->isWidgetType() && Splash && watched != Splash.get()) {
      const auto* w = static_cast<QWidget*>(watched);
      const Qt::WindowType type = w->windowType();
      // Only top-level plain windows, dialogs and tool windows hide it, not popups or tooltips; it
      // is hidden, not destroyed, and stays alive until ReleaseSplashWindow.
      if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) Splash->hide();
    }
    // The filter never consumes the event: it goes on to the watched object as usual.
    return QObject::eventFilter(watched, event);
  }
};
std::unique_ptr<TSplashGivesWay> SplashGivesWay;

}  // namespace

// Renders the SVG at its default size onto a white RGB32 image; an invalid SVG gives a null image,
// and both windows then fall back to 480 by 360.
QImage SplashPicture() {
  const std::string svgText = ResourceText("SVG", "SPLASH");
  QSvgRenderer svg(QByteArray::fromStdString(svgText));
  if (!svg.isValid()) return {};
  QImage image(svg.defaultSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

void PaintSplash(QPainter& p, const QImage& picture) {
  p.drawImage(0, 0, picture);
  const int w = picture.width(), h = picture.height();
  p.setPen(QColor(0, 0, 128));
  p.setBrush(Qt::NoBrush);
  // The rectangle goes to w - 1 and h - 1 so the right and bottom lines of the frame fall inside
  // the picture.
  p.drawRect(0, 0, w - 1, h - 1);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  p.setFont(font);
  // The baseline is raised by the font's descent so descenders still end NoticeBottomGap above the
  // bottom edge.
  DrawOutlinedRight(p, w - NoticeRightGap, h - NoticeBottomGap - p.fontMetrics().descent(), FromAnsi(MakerNotice),
                    Qt::black, Qt::white);
}

TSplashWindow::TSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Picture_(SplashPicture()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(Picture_.isNull() ? QSize(480, 360) : Picture_.size());
  // Centred on the primary screen; with no screen it stays where the toolkit put it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TSplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintSplash(p, Picture_);
}

TAboutForm::TAboutForm(const std::string& version, int depth, QWidget* parent)
    : TQuillmarForm(parent), Picture_(SplashPicture()), Version_(version) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const auto& programTitle = MessageBoxServices().ApplicationTitle;
  const std::string title = programTitle ? programTitle() : std::string();
  setWindowTitle(title.empty() ? QStringLiteral("Quillmar") : QString::fromStdString(title));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(Picture_.isNull() ? QSize(480, 360) : Picture_.size());
  // A depth of 0 or less means the primary screen's depth, or 24 when there is no primary screen.
  if (depth <= 0) depth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->depth() : 24;
  Credits_ = new QPlainTextEdit(this);
  Credits_->setGeometry(CreditsLeft, CreditsTop, width() - 2 * CreditsLeft, CreditsHeight);
  Credits_->setFrameShape(QFrame::NoFrame);
  Credits_->setReadOnly(true);
  Credits_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Credits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Credits_->setFocusPolicy(Qt::NoFocus);
  QPalette pal = Credits_->palette();
  pal.setColor(QPalette::Base, Rgb(CreditsBackground(depth)));
  pal.setColor(QPalette::Text, Qt::white);
  Credits_->setPalette(pal);
  Credits_->setPlainText(FromAnsi(ResourceText("CREDITS", "CREDITS")));
  Credits_->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
  // The text is set again after the centred option so its lines are laid out with that alignment.
  Credits_->setPlainText(Credits_->toPlainText());
  // Hidden at first; paint shows it only when the model reports the credits as shown.
  Credits_->hide();
}

void TAboutForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintSplash(p, Picture_);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  p.setFont(font);
  DrawOutlinedRight(p, width() - VersionRightGap, VersionTop + p.fontMetrics().ascent(),
                    FromAnsi(AboutVersionText(Version_)), Qt::blue, Qt::white);
  if (Model_.CreditsShown()) {
    // The frame is widened by one pixel at the top and left so it lies just outside the panel.
    const QRect r = Credits_->geometry().adjusted(-1, -1, 0, 0);
    p.setPen(QColor(0, 255, 255));
    p.drawRect(r);
    // The panel appears with the first paint, over a finished picture.
    if (!Credits_->isVisible()) QMetaObject::invokeMethod(Credits_, "show", Qt::QueuedConnection);
  }
}

void TAboutForm::Click() {
  // True from the model closes the box; otherwise the panel is hidden and a repaint lets paint
  // decide afresh whether to show it.
  if (Model_.Click()) {
    accept();
    return;
  }
  Credits_->hide();
  update();
}

void TAboutForm::mousePressEvent(QMouseEvent*) { Click(); }
void TAboutForm::mouseDoubleClickEvent(QMouseEvent*) { Click(); }

void TAboutForm::keyPressEvent(QKeyEvent* event) {
  // Esc goes through Click like a mouse press instead of to the base form's key handling.
  if (event->key() == Qt::Key_Escape) {
    Click();
    return;
  }
  TQuillmarForm::keyPressEvent(event);
}

void ShowSplashWindow() {
  Splash = std::make_unique<TSplashWindow>();
  Splash->show();
  // The paint is forced now and pending events other than user input are handled, so the splash is
  // on screen before start-up work goes on.
  Splash->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  SplashGivesWay = std::make_unique<TSplashGivesWay>();
  qApp->installEventFilter(SplashGivesWay.get());
}

void ReleaseSplashWindow() {
  // The filter is removed only while the application object still exists.
  if (SplashGivesWay && qApp) qApp->removeEventFilter(SplashGivesWay.get());
  SplashGivesWay.reset();
  Splash.reset();
}

TSplashWindow* SplashWindow() { return Splash.get(); }

void RunAboutForm(const std::string& version, QWidget* parent) {
  // Depth 0: the credits colour follows the screen's own depth.
  TAboutForm form(version, 0, parent);
  form.exec();
}
