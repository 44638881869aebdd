#include "shell/main_window/help_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "shell/commands/hot_keys.h"
#include "shell/commands/hot_keys_help.h"

namespace {

// The window itself: Escape closes it, as it does the program's other small windows.
class THelpFrame : public QWidget {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }
};

// The hot-key page lists the keys of the program's own table, so that it never goes stale.
class THelpBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int type, const QUrl& name) override {
    QVariant loaded = QTextBrowser::loadResource(type, name);
    if (type != QTextDocument::HtmlResource || !name.isLocalFile() || QFileInfo(name.toLocalFile()).fileName() != HotKeysPage)
      return loaded;
    QString html = QString::fromUtf8(loaded.toByteArray());
    const QString list = QString::fromStdString(HotKeyListHtml(GetHotKeyManager()));
    const qsizetype end = html.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (end < 0) html += list;
    else html.insert(end, list);
    return html;
  }

 private:
  static inline const QString HotKeysPage = QStringLiteral("hotkeys.htm");
};

QWidget* ProgramMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// At the right edge of the main window's screen, halfway down, so that the main window's menus
// and the start of its lines stay in sight.
void PlaceOnScreen(QWidget& w) {
  const QWidget* main = ProgramMainWindow();
  QScreen* screen = main ? main->screen() : w.screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = w.frameGeometry();
  const int left = std::max(room.left(), room.right() + 1 - frame.width());
  const int top = std::max(room.top(), room.top() + (room.height() - frame.height()) / 2);
  w.move(w.pos() + QPoint(left, top) - frame.topLeft());
}

}  // namespace

// Help asked for while a modal dialog runs would be blocked by it, so the window goes with that
// dialog for as long as it runs (a window of the dialog's own is not blocked by it) and is on its
// own again, where it was, once the dialog closes.
class THelpOwnerWatch : public QObject {
 public:
  explicit THelpOwnerWatch(QWidget& help) : Help_(help) {}
  ~THelpOwnerWatch() override { Release(); }

  void GoWith(QWidget* modal) {
    if (!modal || modal == Owner_ || modal == &Help_ || Help_.isAncestorOf(modal)) return;
    Release();
    Owner_ = modal;
    modal->installEventFilter(this);
    Reparent(modal);
  }

  void Release() {
    if (!Owner_) return;
    Owner_->removeEventFilter(this);
    Owner_ = nullptr;
    Reparent(nullptr);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the dialog goes, so that it never takes the help window with it.
    if (watched == Owner_ && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) Release();
    return false;
  }

 private:
  void Reparent(QWidget* parent) {
    const bool shown = Help_.isVisible();
    const QRect place = Help_.geometry();
    Help_.setParent(parent, Help_.windowFlags() | Qt::Window);
    Help_.setGeometry(place);
    if (shown) Help_.show();
  }

  QWidget& Help_;
  QPointer<QWidget> Owner_;
};

struct THelpWindow::TImpl {
  std::unique_ptr<QWidget> Window;
  std::unique_ptr<THelpOwnerWatch> OwnerWatch;
  QTextBrowser* Browser = nullptr;
  QString Folder;
  bool Placed = false;

  void Open(const QString& page) {
    const int hash = page.indexOf('#');
    QUrl url = QUrl::fromLocalFile(Folder + (hash < 0 ? page : page.left(hash)));
    if (hash >= 0) url.setFragment(page.mid(hash + 1));
    Browser->setSource(url);
  }

  void FollowLink(const QUrl& link) {
    const QUrl target = Browser->source().resolved(link);
    if (target.isLocalFile()) {
      Browser->setSource(target);
      return;
    }
    // Only the schemes the safe opener allows leave the window; a refused or failed one says so.
    const std::string address = target.toString().toStdString();
    if (const int failure = OpenWebOrMailAddress(address))
      ShowMsgBox(failure, {address}, TMsgKind::Error, TMsgButtons::Ok);
  }
};

THelpWindow::THelpWindow() : Impl_(std::make_unique<TImpl>()) {
  Impl_->Window = std::make_unique<THelpFrame>();
  QWidget* w = Impl_->Window.get();
  // Help open on its own does not keep the program running once the main window has closed.
  w->setAttribute(Qt::WA_QuitOnClose, false);
  Impl_->OwnerWatch = std::make_unique<THelpOwnerWatch>(*w);
  w->setWindowTitle(QStringLiteral("Quillmar Help"));
  w->resize(720, 560);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(w);
  Impl_->Browser = new THelpBrowser(w);
  QTextBrowser* browser = Impl_->Browser;
  browser->setOpenLinks(false);
  layout->addWidget(bar);
  layout->addWidget(browser);

  QAction* contents = bar->addAction(QStringLiteral("Contents"));
  QAction* index = bar->addAction(QStringLiteral("Index"));
  QAction* back = bar->addAction(QStringLiteral("Back"));
  QAction* forward = bar->addAction(QStringLiteral("Forward"));
  back->setEnabled(false);
  forward->setEnabled(false);
  TImpl* impl = Impl_.get();
  QObject::connect(contents, &QAction::triggered, w, [impl] { impl->Open(QString::fromLatin1(HelpContentsPage)); });
  QObject::connect(index, &QAction::triggered, w, [impl] { impl->Open(QString::fromLatin1(HelpIndexPage)); });
  QObject::connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
  QObject::connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
  QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  QObject::connect(browser, &QTextBrowser::anchorClicked, w, [impl](const QUrl& url) { impl->FollowLink(url); });
  QObject::connect(browser, &QTextBrowser::sourceChanged, w, [w, browser] {
    // A page named like the window (the contents) gives the window's name once.
    const QString base = QStringLiteral("Quillmar Help"), title = browser->documentTitle();
    w->setWindowTitle(title.isEmpty() || title == base ? base : base + QStringLiteral(" - ") + title);
  });
}

THelpWindow::~THelpWindow() {
  // Back on its own first, so that the window is freed here and not by a dialog.
  Impl_->OwnerWatch.reset();
}

void THelpWindow::ShowPage(const std::string& helpFolder, const std::string& page) {
  Impl_->Folder = QString::fromStdString(helpFolder);
  Impl_->Open(QString::fromStdString(page));
  QWidget* w = Impl_->Window.get();
  Impl_->OwnerWatch->GoWith(QApplication::activeModalWidget());
  w->show();
  // Placed once shown, when the window has its frame; afterwards it stays where the user puts it.
  if (!Impl_->Placed) {
    Impl_->Placed = true;
    PlaceOnScreen(*w);
  }
  w->raise();
  w->activateWindow();
}

QWidget* THelpWindow::Window() const { return Impl_->Window.get(); }

QTextBrowser* THelpWindow::Browser() const { return Impl_->Browser; }

namespace {
std::unique_ptr<THelpWindow> g_helpWindow;
}

IHelpViewer* LoadHelpWindow() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  if (!g_helpWindow) g_helpWindow = std::make_unique<THelpWindow>();
  return g_helpWindow.get();
}

void FreeHelpWindow() { g_helpWindow.reset(); }

void CloseHelpWindow() {
  if (g_helpWindow) g_helpWindow->Window()->close();
}
