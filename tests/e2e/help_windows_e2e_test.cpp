// The Help menu's windows in the running program: the about box, the tips window and the update
// check against a server on the loopback interface, driven the way a user answers them.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "foundation/events.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/resource_tables.h"
#include "foundation/services.h"
#include "foundation/text_utils.h"
#include "editor/command_ids.h"
#include "dialogs/qt/about_form.h"
#include "dialogs/qt/check_for_updates_form.h"
#include "dialogs/qt/rich_text_viewer_widget.h"
#include "dialogs/qt/tips_form.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_env.h"

// Hands an event to the toolkit as the display would (exported by Qt's GUI library for tests).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

// Acts on the modal window once it is up (the command that shows it is still running).
void WhenModalShows(std::function<void(QWidget*)> act) {
  // The timer has no parent and polls every 5 ms because the command that shows the dialog runs
  // the dialog's own event loop and does not return until it closes. The timer fires inside that
  // loop, and once it has found the modal widget it deletes itself with deleteLater.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    // Until the dialog is shown there is no modal widget, so the tick returns and polling goes on.
    if (!modal) return;
    // Stopped before act runs, so that an action that spins the event loop itself (a display-style
    // click processes events) cannot bring this callback round a second time.
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start(5);
}

TEST(HelpWindows, AboutBoxClosesOnTheSecondClick) {
  e2e::TAppHarness h({});
  bool sawCredits = false;
  WhenModalShows([&](QWidget* w) {
    auto* about = dynamic_cast<TAboutForm*>(w);
    ASSERT_NE(about, nullptr);
    about->Click();
    sawCredits = !about->Model().CreditsShown();
    about->Click();
  });
  // Cleared just before the command, so that events logged while the harness started do not count
  // and the About command must log exactly one evAbout.
  h.EventLog.clear();
  // Returns only after the second click in the modal callback has closed the box, which is why no
  // modal widget may remain afterwards.
  h.Execute(cmd::About);
  EXPECT_TRUE(sawCredits);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(h.Events(), std::vector<int32_t>{evAbout});
}

TEST(HelpWindows, TipsFlashOnTheMainWindowsTickerAndKeepTheStartUpChoice) {
  e2e::TAppHarness h({});
  TMainForm& main = h.MainWindow();
  bool tickerRan = false;
  WhenModalShows([&](QWidget* w) {
    auto* tips = dynamic_cast<TAdviseForm*>(w);
    ASSERT_NE(tips, nullptr);
    EXPECT_FALSE(tips->Model().Current().Text.empty());
    // Sampled while the tips window is up, because afterwards the test requires the main form's
    // tmrTicker to be stopped and its TickerCallback cleared again.
    tickerRan = main.TimerActive(tmrTicker) && main.TimerInterval(tmrTicker) == 90;
    // Ticking the start-up box and then rejecting the window must still store AdviseAtStartUp in
    // the options.
    tips->StartUpBox()->setChecked(true);
    tips->reject();
  });
  h.EventLog.clear();
  h.Execute(cmd::Tips);
  EXPECT_TRUE(tickerRan);
  EXPECT_FALSE(main.TimerActive(tmrTicker));
  EXPECT_FALSE(main.TickerCallback);
  EXPECT_TRUE(h.Commands().Options().Internal.AdviseAtStartUp);
  EXPECT_EQ(h.Events(), std::vector<int32_t>{evTips});
}

// What the tips window showed for one tip, and the help page its More button opened.
struct TTipSeen {
  // The tip the model reported as current when this entry was taken.
  TAdvice Tip;
  // Must equal whether the tip has a nonzero HelpContext, which the check loop below tests for
  // every tip.
  bool MoreEnabled = false;
  // Source of the help browser after More; empty when More was disabled or no visible help window
  // came up.
  QUrl Page;
  QString PageTitle;
};

// Reads the file as raw bytes, without newline translation; a file that cannot be opened gives an
// empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HelpWindows, TheTipsWindowShowsEveryTipOnceAndMoreOpensTheHelpPageOfItsTopic) {
  // The program's folder holds the help it ships, and nothing else.
  const std::string program = qmtest::MakeTempSubdir("e2e-tips-program");
  std::filesystem::create_directory_symlink(qmtest::SourceDir() + "/resources/help", program + "/help");
  // Overridden before the harness is built, so the help manager derives its folder from it; the
  // assertion below checks that the folder it derived is program/help/, with its trailing slash.
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program + "/");
  e2e::TAppHarness h({});
  const std::string helpFolder = GetHelpManager().HelpFolder();
  ASSERT_EQ(helpFolder, program + "/help/");

  // These counts pin the shipped tip set: 171 tips, of which 139 carry a nonzero help context, and
  // they must change along with the tip resources.
  constexpr int TipCount = 171, TipsWithHelp = 139;
  ASSERT_EQ(TAdviseManager().GetCount(), TipCount);
  std::vector<TTipSeen> seen;
  WhenModalShows([&](QWidget* w) {
    auto* tips = dynamic_cast<TAdviseForm*>(w);
    ASSERT_NE(tips, nullptr);
    // Walks every tip within one showing of the window, pressing Next between tips but not after
    // the last, so seen ends with exactly TipCount entries.
    for (int i = 0; i < TipCount; ++i) {
      TTipSeen s{tips->Model().Current(), tips->MoreButton()->isEnabled(), {}, {}};
      if (s.MoreEnabled) {
        tips->MoreButton()->click();
        // Read back after More so the opened page can be recorded, then hidden so that the
        // visibility check for the next tip reflects only that tip's own click.
        auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
        if (help && help->Window()->isVisible()) {
          s.Page = help->Browser()->source();
          s.PageTitle = help->Browser()->documentTitle();
          help->Window()->hide();
        }
      }
      seen.push_back(s);
      if (i + 1 < TipCount) tips->NextButton()->click();
    }
    tips->reject();
  });
  h.Execute(cmd::Tips);
  ASSERT_EQ(seen.size(), size_t(TipCount));

  // Until every tip has come once, none comes twice.
  std::set<std::string> texts;
  int withHelp = 0;
  for (const TTipSeen& s : seen) {
    EXPECT_FALSE(s.Tip.Text.empty());
    // set::insert reports false for a text already present, so any tip repeated within the first
    // TipCount presses fails here.
    EXPECT_TRUE(texts.insert(s.Tip.Text).second) << s.Tip.Text;
    EXPECT_EQ(s.MoreEnabled, s.Tip.HelpContext != 0) << s.Tip.Text;
    if (s.Tip.HelpContext == 0) continue;
    ++withHelp;
    // The topic of the tip's help context, shown in the help window from the help folder.
    const std::string topic = GetHelpManager().FindTopic(s.Tip.HelpContext);
    ASSERT_FALSE(topic.empty()) << s.Tip.HelpContext << " " << s.Tip.Text;
    // For a topic such as html/x.htm#part the file is helpFolder plus html/x.htm and the anchor is
    // part; without a '#' find gives npos, substr(0, npos) keeps the whole topic and the anchor
    // stays empty.
    const size_t hash = topic.find('#');
    const std::string file = helpFolder + topic.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? std::string() : topic.substr(hash + 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_EQ(s.Page.toLocalFile().toStdString(), file) << s.Tip.Text;
    EXPECT_EQ(s.Page.fragment().toStdString(), anchor) << s.Tip.Text;
    EXPECT_FALSE(s.PageTitle.isEmpty()) << file;
    // The anchor must exist in the raw HTML as a name or id attribute in double quotes, found by
    // plain text search.
    if (!anchor.empty()) {
      const std::string page = FileText(file);
      EXPECT_TRUE(page.find("name=\"" + anchor + "\"") != std::string::npos ||
                  page.find("id=\"" + anchor + "\"") != std::string::npos)
          << anchor << " in " << file;
    }
  }
  EXPECT_EQ(withHelp, TipsWithHelp);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A click as the window system delivers it: to the window under the pointer, where a modal
// dialog that blocks that window swallows it.
void ClickAsTheDisplayDelivers(QWidget& target, QPoint at) {
  // qt_handleMouseEvent takes the top-level QWindow and a point local to it, so the point is
  // mapped from the target to its window and, separately, to the screen.
  QWindow* window = target.window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPointF local = QPointF(target.mapTo(target.window(), at));
  const QPointF global = QPointF(target.mapToGlobal(at));
  // The static counter keeps timestamps rising from call to call: each press is stamped 500 after
  // the previous event and its release 50 after the press.
  static int time = 1000;
  qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                      time += 500);
  qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      Qt::NoModifier, time += 50);
  // Runs what the delivery queued, so the caller sees the click's effects as soon as this returns.
  QCoreApplication::processEvents();
}
void ClickAsTheDisplayDelivers(QWidget& target) { ClickAsTheDisplayDelivers(target, target.rect().center()); }

// Matches the toolbar action's text exactly; null when no toolbar of the help window has such an
// action, and the caller then clicks nothing.
QWidget* HelpWindowButton(THelpWindow& help, const char* caption) {
  for (QToolBar* bar : help.Window()->findChildren<QToolBar*>())
    for (QAction* action : bar->actions())
      if (action->text() == QLatin1String(caption)) return bar->widgetForAction(action);
  return nullptr;
}

// The program's folder holds the help it ships, and nothing else.
std::string ProgramFolderWithShippedHelp(const char* name) {
  const std::string program = qmtest::MakeTempSubdir(name);
  std::filesystem::create_directory_symlink(qmtest::SourceDir() + "/resources/help", program + "/help");
  // Ends with a slash, in the same form as the ProgramFolder override it feeds.
  return program + "/";
}

// Help asked for in a modal dialog is a window one can use while the dialog waits: its buttons
// answer, and it stays on the screen once the dialog has closed.
TEST(HelpWindows, HelpAskedForInAModalDialogCanBeUsedWhileTheDialogRuns) {
  struct Case {
    const char* What;
    int32_t Command;
    // Asks for help in the dialog the command shows; the topic help should open on.
    std::function<std::string(QWidget*)> AskForHelp;
  };
  const Case cases[] = {
      {"F1 in the font dialog", cmd::FontFormat,
       [](QWidget* modal) {
         // F1 goes to the dialog's focus widget, or to the dialog itself when nothing inside has
         // focus, as a key from the keyboard would.
         QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
         QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
         QCoreApplication::sendEvent(focus, &press);
         QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
         QCoreApplication::sendEvent(focus, &release);
         return std::string("html/_font_format.htm");
       }},
      {"More in the tips window", cmd::Tips,
       [](QWidget* modal) {
         auto* tips = dynamic_cast<TAdviseForm*>(modal);
         // A text that matches no topic makes the comparison of the opened page fail whenever
         // another dialog shows up.
         if (!tips) return std::string("not the tips window");
         while (!tips->MoreButton()->isEnabled()) tips->NextButton()->click();
         // Looked up before More is pressed, while the tip that has help is still the current one.
         const std::string topic = GetHelpManager().FindTopic(tips->Model().Current().HelpContext);
         tips->MoreButton()->click();
         return topic;
       }},
  };
  const std::string program = ProgramFolderWithShippedHelp("e2e-modal-help");
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts with no help manager left over from the previous case or test.
    FreeHelpManager();
    e2e::TAppHarness h({});
    h.UseRealFormatDialogs();
    h.MainWindow().show();
    h.ProcessEvents();
    const std::string folder = GetHelpManager().HelpFolder();
    THelpWindow* help = nullptr;
    QUrl opened, afterClick;
    std::string topic;
    bool wasVisible = false;
    WhenModalShows([&](QWidget* modal) {
      topic = c.AskForHelp(modal);
      help = static_cast<THelpWindow*>(LoadHelpWindow());
      if (help && help->Window()->isVisible()) {
        wasVisible = true;
        opened = help->Browser()->source();
        // Sent along the window-system path: if the modal dialog blocked the help window, the
        // click would be swallowed and the source would stay on the topic instead of moving to
        // HelpContentsPage.
        if (QWidget* contents = HelpWindowButton(*help, "Contents")) ClickAsTheDisplayDelivers(*contents);
        afterClick = help->Browser()->source();
      }
      EXPECT_EQ(QApplication::activeModalWidget(), modal) << "the dialog still runs";
      // Both commands show QDialogs; rejecting ends the modal loop so that Execute returns.
      static_cast<QDialog*>(modal)->reject();
    });
    h.Execute(c.Command);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(opened.toLocalFile().toStdString(), folder + topic);
    EXPECT_EQ(afterClick.toLocalFile().toStdString(), folder + HelpContentsPage);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(help->Window()->isVisible()) << "help stays once the dialog is gone";
    // A parentless top-level widget is not destroyed along with the dialog, which is what lets
    // help outlive it.
    EXPECT_EQ(help->Window()->parentWidget(), nullptr);
    // Hidden so that the next case starts with no help window on the screen.
    help->Window()->hide();
  }
  FreeHelpManager();
}

// Exit with help open closes help too, so that the program ends rather than living on in it.
TEST(HelpWindows, ExitWithHelpOpenEndsTheProgram) {
  const std::string program = ProgramFolderWithShippedHelp("e2e-exit-help");
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program);
  FreeHelpManager();
  e2e::TAppHarness h(e2e::ArgsFor(""));
  h.MainWindow().show();
  h.ProcessEvents();
  h.Execute(cmd::HelpContents);
  auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->Window()->isVisible());
  // Exit must hide the help window as well as the main form.
  h.Execute(cmd::Exit);
  EXPECT_FALSE(h.MainWindow().isVisible());
  EXPECT_FALSE(help->Window()->isVisible());
  // The message loop ends when the last window that keeps it running has closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w->testAttribute(Qt::WA_QuitOnClose)) << w->windowTitle().toStdString();
  // Leaves no help manager pointing at this test's temporary program folder.
  FreeHelpManager();
}

// A URL opener that records every address it is given and reports each one as not opened.
class TOpenerThatFails : public sysfiles::IUrlOpener {
 public:
  std::vector<std::string> Tried;
  bool OpenUrl(const std::string& url) override {
    Tried.push_back(url);
    return false;
  }
};

// A link of a help page that goes out of the help folder is handed to the desktop; one that
// is refused or that nothing opens says so, as the program's other addresses do.
TEST(HelpWindows, ALinkThatCannotBeOpenedSaysSo) {
  struct Case {
    const char* Link;
    bool OpenerWorks;
    std::vector<std::string> Handed;  // to the desktop's opener
    std::vector<int32_t> Boxes;
  };
  const Case cases[] = {
      {"https://example.com/page", true, {"https://example.com/page"}, {}},
      // Refused by the program itself, which says so rather than blaming a browser.
      {"gopher://example.com/", true, {}, {msgAddressWasNotOpened}},
      {"mailto:", true, {}, {msgAddressWasNotOpened}},
      {"https://example.com/other", false, {"https://example.com/other"}, {msgErrorLaunchingWebBrowser}},
      {"mailto:someone@example.com", false, {"mailto:someone@example.com"}, {msgErrorLaunchingMailClient}},
  };
  e2e::TAppHarness h(e2e::ArgsFor(""));
  const std::string folder = qmtest::MakeTempSubdir("e2e-help-links") + "/";
  auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
  ASSERT_NE(help, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Link);
    std::ofstream(folder + "links.htm") << "<html><head><title>Links</title></head><body><p><a href=\"" << c.Link
                                        << "\">Away</a></p></body></html>";
    // The page is written outside the help folder each time and shown from there; the reload below
    // makes the browser take up the newly written link.
    help->ShowPage(folder, "links.htm");
    // Loaded afresh: the browser keeps a page it already shows.
    help->Browser()->reload();
    h.ProcessEvents();
    h.Boxes.Boxes.clear();
    h.Urls.Opened.clear();
    TOpenerThatFails failing;
    // Held in an optional so that the override exists only in the failing cases and is undone when
    // each iteration ends.
    std::optional<TScopedOverride<sysfiles::IUrlOpener*>> opener;
    if (!c.OpenerWorks) opener.emplace(sysfiles::PlatformServices().UrlOpener, &failing);
    QTextBrowser& browser = *help->Browser();
    QTextCursor word = browser.document()->find(QStringLiteral("Away"));
    ASSERT_FALSE(word.isNull());
    // Moves the cursor inside the word so that the centre of its rectangle falls on the link text;
    // the click then goes through the browser's own anchor handling.
    word.setPosition(word.selectionStart() + 1);
    ClickAsTheDisplayDelivers(*browser.viewport(), browser.cursorRect(word).center());
    h.ProcessEvents();
    // Links the program refuses itself never reach an opener, so their Handed list is empty.
    EXPECT_EQ(c.OpenerWorks ? h.Urls.Opened : failing.Tried, c.Handed);
    EXPECT_EQ(h.MessageNumbers(), c.Boxes);
    // Following or refusing a link must not navigate the browser away from the page.
    EXPECT_EQ(browser.source().toLocalFile().toStdString(), folder + "links.htm") << "the page stays";
  }
  help->Window()->hide();
}

// Points the harness's update options at the loopback server, so that the check stays on this
// machine; setting no_proxy to * bypasses any proxy set in the environment.
struct TUpdateRig {
  e2e::TAppHarness H{{}};
  qmtest::TLoopbackServer Server;
  TUpdateRig() {
    qputenv("no_proxy", "*");
    TInternalOptions& o = H.Commands().Options().Internal;
    o.UpdateServer_Scheme = "http";
    o.UpdateServer_Host = "127.0.0.1";
    // H is declared before Server and is built first; the port is whatever the server bound, read
    // once it exists.
    o.UpdateServer_Port = Server.Address().Port;
  }
};

TEST(HelpWindows, UpdateCheckShowsTheNewVersionAndOpensItsPage) {
  TUpdateRig rig;
  // An INI-style update list with one update, version 99.0, whose download path must be joined
  // onto the scheme, host and port to form the address that gets opened.
  rig.Server.Reply = qmtest::HttpReply(
      "200 OK", "[General]\r\nUpdate_Count=1\r\nUpdate_URL=downloads/quillmar.tar.gz\r\n"
                "[Update_1]\r\nVersion=99.0\r\nType=0\r\nRelease_Date=20261224\r\nDetails=All new\r\n");
  TCheckUpdateModel seen;
  WhenModalShows([&](QWidget* w) {
    auto* form = dynamic_cast<TCheckUpdateForm*>(w);
    ASSERT_NE(form, nullptr);
    // The first Continue runs the check and moves to the result page; the model is copied there,
    // before the second click opens the download address.
    form->ContinueButton()->click();
    seen = form->Model();
    form->ContinueButton()->click();  // now "Update >"
  });
  // Fixes the day that LastChkForUpd must record once the check has run.
  rig.H.Clock.Time = {2026, 12, 15, 10, 0, 0, 0, 2};
  rig.H.Execute(cmd::UpdateCheck);
  EXPECT_EQ(seen.Page, TUpdatePage::Newer);
  EXPECT_EQ(seen.Info.NewestVersion, "99.0");
  EXPECT_EQ(rig.H.Urls.Opened, std::vector<std::string>{"http://127.0.0.1:" + std::to_string(rig.Server.Address().Port) +
                                                        "/downloads/quillmar.tar.gz"});
  EXPECT_EQ(rig.H.Commands().Options().Internal.LastChkForUpd, DateToDayNumber(2026, 12, 15));
  EXPECT_TRUE(rig.H.MessageNumbers().empty());
}

TEST(HelpWindows, TheCheckAtClosingSendsNothingUntilTheUserContinues) {
  TUpdateRig rig;
  TInternalOptions& o = rig.H.Commands().Options().Internal;
  o.ChkForUpdts = true;
  // With automatic checks on and an earlier last-check day, asking the main form to close brings
  // up the check.
  o.LastChkForUpd = DateToDayNumber(2026, 10, 1);
  bool asked = false;
  WhenModalShows([&](QWidget* w) {
    auto* form = dynamic_cast<TCheckUpdateForm*>(w);
    ASSERT_NE(form, nullptr);
    asked = form->Model().Page == TUpdatePage::Start;
    // Cancel on the start page: the server must get no request, yet LastChkForUpd is still moved
    // on to the harness's current day.
    form->CancelButton()->click();
  });
  rig.H.MainWindow().FormCloseQuery();
  EXPECT_TRUE(asked);
  EXPECT_EQ(rig.Server.Requests, 0);
  EXPECT_EQ(o.LastChkForUpd, DateToDayNumber(2026, 12, 15));
}

TEST(HelpWindows, AFailedCheckSaysSoAndClosesTheDialog) {
  TUpdateRig rig;
  rig.Server.Reply = qmtest::HttpReply("500 Internal Server Error", "oops");
  // One Continue sends the request; the 500 reply must close the dialog and show exactly the one
  // message number expected, with no address opened.
  WhenModalShows([&](QWidget* w) { dynamic_cast<TCheckUpdateForm*>(w)->ContinueButton()->click(); });
  rig.H.Execute(cmd::UpdateCheck);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(rig.H.MessageNumbers(), std::vector<int32_t>{935});
  EXPECT_TRUE(rig.H.Urls.Opened.empty());
}

}  // namespace
