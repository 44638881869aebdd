/*
 * A help viewer: a QTextBrowser with a toolbar in its own top-level widget, kept as one
 * process-wide instance that LoadHelpWindow creates on demand and FreeHelpWindow destroys.
 * ShowPage sets the help folder and opens a page, with an optional "#fragment", as a local file.
 * Links that resolve to local files stay in the browser; all others go to OpenWebOrMailAddress.
 * Back and Forward follow the browser's history, and the title follows the page's title.
 */
#include "shell/help_window.h"

#include <QAction>
#include <QApplication>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "foundation/file_utils.h"

struct THelpWindow::TImpl {
  std::unique_ptr<QWidget> Window;
  QTextBrowser* Browser = nullptr;
  QString Folder;

  // "intro.htm#start" with Folder "/help/" opens file /help/intro.htm at fragment "start"; Folder
  // is joined without a separator, so it must end in one.
  void Open(const QString& page) {
    const int hash = page.indexOf('#');
    QUrl url = QUrl::fromLocalFile(Folder + (hash < 0 ? page : page.left(hash)));
    if (hash >= 0) url.setFragment(page.mid(hash + 1));
    Browser->setSource(url);
  }

  void FollowLink(const QUrl& link) {
    // Resolving against the current page makes relative links work.
    const QUrl target = Browser->source().resolved(link);
    if (target.isLocalFile()) {
      Browser->setSource(target);
      return;
    }
    // Only the schemes the safe opener allows leave the window.
    OpenWebOrMailAddress(target.toString().toStdString());
  }
};

THelpWindow::THelpWindow() : Impl_(std::make_unique<TImpl>()) {
  Impl_->Window = std::make_unique<QWidget>();
  QWidget* w = Impl_->Window.get();
  w->setWindowTitle(QStringLiteral("Quillmar Help"));
  w->resize(720, 560);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(w);
  Impl_->Browser = new QTextBrowser(w);
  QTextBrowser* browser = Impl_->Browser;
  // The browser then only emits anchorClicked, so every link goes through FollowLink.
  browser->setOpenLinks(false);
  layout->addWidget(bar);
  layout->addWidget(browser);

  QAction* contents = bar->addAction(QStringLiteral("Contents"));
  QAction* index = bar->addAction(QStringLiteral("Index"));
  QAction* back = bar->addAction(QStringLiteral("Back"));
  QAction* forward = bar->addAction(QStringLiteral("Forward"));
  // Both start disabled; the browser's availability signals switch them on and off.
  back->setEnabled(false);
  forward->setEnabled(false);
  // The lambdas capture the raw pointer, but their contexts are w or browser, so they go with the
  // window that Impl_ owns.
  TImpl* impl = Impl_.get();
  QObject::connect(contents, &QAction::triggered, w, [impl] { impl->Open(QString::fromLatin1(HelpContentsPage)); });
  QObject::connect(index, &QAction::triggered, w, [impl] { impl->Open(QString::fromLatin1(HelpIndexPage)); });
  QObject::connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
  QObject::connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
  QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  QObject::connect(browser, &QTextBrowser::anchorClicked, w, [impl](const QUrl& url) { impl->FollowLink(url); });
  QObject::connect(browser, &QTextBrowser::sourceChanged, w, [w, browser] {
    const QString title = browser->documentTitle();
    w->setWindowTitle(title.isEmpty() ? QStringLiteral("Quillmar Help")
                                      : QStringLiteral("Quillmar Help - ") + title);
  });
}

THelpWindow::~THelpWindow() = default;

// Each call replaces the folder before the page is opened.
void THelpWindow::ShowPage(const std::string& helpFolder, const std::string& page) {
  Impl_->Folder = QString::fromStdString(helpFolder);
  Impl_->Open(QString::fromStdString(page));
  QWidget* w = Impl_->Window.get();
  w->show();
  w->raise();
  w->activateWindow();
}

QWidget* THelpWindow::Window() const { return Impl_->Window.get(); }

QTextBrowser* THelpWindow::Browser() const { return Impl_->Browser; }

namespace {
std::unique_ptr<THelpWindow> g_helpWindow;
}

IHelpViewer* LoadHelpWindow() {
  // A widget needs a QApplication; under a plain core application there is no viewer.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  // Made once and reused by later calls.
  if (!g_helpWindow) g_helpWindow = std::make_unique<THelpWindow>();
  return g_helpWindow.get();
}

// The next LoadHelpWindow creates a fresh window.
void FreeHelpWindow() { g_helpWindow.reset(); }
