// The update check over the Qt client and a real connection to a server on the loopback
// interface: each case scripts the server's reply and checks what the download and the dialog
// make of it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/http_client.h"
#include "platform/qt/http_client_qt.h"
#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "dialogs/qt/check_for_updates_form.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Every call gives the same path in the temporary directory, so a test can call it again
// afterwards to check that no file was left there.
std::string TargetFile() { return (std::filesystem::path(GetTempDir()) / "update-answer.txt").string(); }

// Each test gets a Qt application and its own Qt client, and that client serves as the HTTP client
// for as long as the fixture lives.
class UpdateDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::EnsureQtApp();
    // With no_proxy at "*", the loopback requests skip any proxy named in the environment. The
    // proxy test clears it and sets it back.
    qputenv("no_proxy", "*");
  }
  TQtHttpClient Client;
  // Members are destroyed in reverse order, so this override ends before Client is destroyed. It
  // must stay declared after Client.
  TScopedOverride<IHttpClient*> Installed{HttpServices().Client, &Client};
};

// Each scripted reply gets a fresh server and a fresh dialog script. A message number of 0 means
// the case expects no box at all.
TEST_F(UpdateDownload, EveryFaultOfTheReplyIsAFailureAndLeavesNoFile) {
  struct TCase {
    const char* Name;
    QByteArray Reply;
    THttpResult Expected;
    int32_t Message;  // 0: none
  };
  const QByteArray body = "[General]\r\nUpdate_Count=0\r\n";
  // Only the complete 200 reply counts as done. "short body" announces 100 bytes but sends the 9
  // of "[General]". All faults except the missing length give hdRetrieveError with message 935;
  // that one gives hdCannotConnect with message 930.
  const TCase cases[] = {
      {"whole answer", qmtest::HttpReply("200 OK", body), hdDone, 0},
      {"not found with a body", qmtest::HttpReply("404 Not Found", "<html>no such page</html>"), hdRetrieveError, 935},
      {"redirect elsewhere", qmtest::HttpReply("302 Found", "", true) , hdRetrieveError, 935},
      {"short body", qmtest::HttpReply("200 OK", "[General]", false, "100"), hdRetrieveError, 935},
      {"no length", qmtest::HttpReply("200 OK", body, false), hdCannotConnect, 930},
      {"huge length", qmtest::HttpReply("200 OK", "x", false, "1000000000000"), hdRetrieveError, 935},
  };
  for (const TCase& c : cases) {
    qmtest::TLoopbackServer server;
    server.Reply = c.Reply;
    TScriptedDialogs dialogs;
    const bool keepGoing = true;
    const std::string file = TargetFile();
    EXPECT_EQ(HttpDownload(server.Address(), "check?x=1", file, false, keepGoing), c.Expected) << c.Name;
    // The file exists afterwards exactly when the result is hdDone, so every failing case must
    // leave nothing at the target.
    EXPECT_EQ(std::filesystem::exists(file), c.Expected == hdDone) << c.Name;
    if (c.Message) {
      ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.Name;
      EXPECT_EQ(dialogs.Boxes[0].Message, c.Message) << c.Name;
      EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"127.0.0.1"}) << c.Name;
    } else {
      EXPECT_TRUE(dialogs.Boxes.empty()) << c.Name;
    }
    // Removing the file lets the next case's exists check start from a clean target.
    std::filesystem::remove(file);
  }
}

TEST_F(UpdateDownload, SendsOurRequestAndKeepsTheWholeBody) {
  qmtest::TLoopbackServer server;
  server.Reply = qmtest::HttpReply("200 OK", "0123456789");
  const bool keepGoing = true;
  const std::string file = TargetFile();
  ASSERT_EQ(HttpDownload(server.Address(), "cgi/update.cgi?lang=en&Version=1.0", file, true, keepGoing), hdDone);
  // The given path goes out after a leading slash, in an HTTP/1.1 request line.
  EXPECT_TRUE(server.LastRequest.startsWith("GET /cgi/update.cgi?lang=en&Version=1.0 HTTP/1.1\r\n"));
  EXPECT_TRUE(server.LastRequest.contains("User-Agent: Quillmar Word Processor\r\n"));
  QFile in(QString::fromStdString(file));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // All ten bytes of the body reach the file unchanged.
  EXPECT_EQ(in.readAll(), QByteArray("0123456789"));
  in.close();
  std::filesystem::remove(file);
}

// The system's proxy settings are followed: the request for a host that has no address here goes
// to the proxy named in the environment, which answers it.
TEST_F(UpdateDownload, TheCheckGoesThroughTheSystemsProxy) {
  qmtest::TLoopbackServer proxy;
  proxy.Reply = qmtest::HttpReply("200 OK", "0123456789");
  const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.Address().Port);
  qputenv("http_proxy", proxyUrl);
  // Without this, the fixture's no_proxy of "*" would bypass the proxy.
  qunsetenv("no_proxy");
  // The destructor runs at scope end and puts back the fixture's environment, so later tests again
  // see no proxy and no_proxy "*".
  struct TRestore {
    ~TRestore() {
      qunsetenv("http_proxy");
      qputenv("no_proxy", "*");
    }
  } restore;
  const bool keepGoing = true;
  const std::string file = TargetFile();
  TScriptedDialogs dialogs;
  // A host under .invalid never resolves, so hdDone can only come from the proxy's answer.
  EXPECT_EQ(HttpDownload(MakeUpdateServer("http", "updates.quillmar.invalid", 80), "check?x=1", file, false, keepGoing),
            hdDone);
  EXPECT_TRUE(dialogs.Boxes.empty());
  // Through a proxy, the request line carries the absolute URL. Only its first 200 bytes are
  // printed if this fails.
  EXPECT_TRUE(proxy.LastRequest.startsWith("GET http://updates.quillmar.invalid"))
      << proxy.LastRequest.left(200).toStdString();
  std::filesystem::remove(file);
}

TEST_F(UpdateDownload, NoServerIsCannotConnect) {
  qmtest::TLoopbackServer server;
  const TUpdateServer address = server.Address();
  // Closing the server after taking its address leaves a port that nobody listens on.
  server.Close();
  TScriptedDialogs dialogs;
  const bool keepGoing = true;
  EXPECT_EQ(HttpDownload(address, "x", TargetFile(), false, keepGoing), hdCannotConnect);
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{930});
  EXPECT_FALSE(std::filesystem::exists(TargetFile()));
}

TEST_F(UpdateDownload, CancelStopsASlowServer) {
  // Two cases: the server stalls before sending anything, and it stalls after sending the head and
  // "part" of a 5000-byte body.
  for (bool headSent : {false, true}) {
    qmtest::TLoopbackServer server;
    server.Stall = true;
    server.Reply = headSent ? qmtest::HttpReply("200 OK", "part", false, "5000") : QByteArray();
    bool keepGoing = true;
    // The user's Cancel while the server keeps us waiting.
    server.OnRequest = [&] { keepGoing = false; };
    TScriptedDialogs dialogs;
    // A cancelled download shows no box and leaves no file, whether or not the head had arrived.
    EXPECT_EQ(HttpDownload(server.Address(), "x", TargetFile(), false, keepGoing), hdCancelled) << headSent;
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(TargetFile()));
  }
}

// A server that keeps sending a byte now and then never ends the check: it has an overall limit.
// The clock here says 30 s more for every byte the server has sent.
TEST_F(UpdateDownload, ASlowTrickleEndsAtTheOverallLimit) {
  qmtest::TLoopbackServer server;
  server.DripMs = 5;
  // This clock ignores real time. After 10 dripped bytes it reads 300000 ms, so the limit is
  // reached long before the 400-byte body ends.
  TScopedOverride<std::function<int64_t()>> clock{HttpServices().SteadyMs,
                                                  [&] { return int64_t(server.Dripped) * 30000; }};
  server.Reply = qmtest::HttpReply("200 OK", QByteArray(400, 'x'));
  const bool keepGoing = true;
  TScriptedDialogs dialogs;
  // Running out of time counts as a retrieve error, with message 935.
  EXPECT_EQ(HttpDownload(server.Address(), "x", TargetFile(), false, keepGoing), hdRetrieveError);
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{935});
  EXPECT_FALSE(std::filesystem::exists(TargetFile()));
}

TEST_F(UpdateDownload, TheDialogShowsWhatTheServerOffers) {
  const QByteArray newer =
      "[General]\r\nUpdate_Count=1\r\nUpdate_URL=get/quillmar.tar.gz\r\nDetails_URL=https://example.org/news\r\n"
      "[Update_1]\r\nVersion=1.0.4.0\r\nType=2\r\nRelease_Date=20261201\r\nDetails=Better tables\r\n";
  const QByteArray older = "[General]\r\nUpdate_Count=1\r\n[Update_1]\r\nVersion=1.0.2.0\r\nType=2\r\n";
  qmtest::TLoopbackServer server;
  TScriptedDialogs dialogs;
  std::vector<std::string> opened;
  TUpdateCheckParams params;
  params.Server = server.Address();
  params.Version = "1.0.3.66";
  params.RunCount = 7;
  // Addresses are recorded here instead of opened, so the test can check them.
  params.OpenAddress = [&](const std::string& a) { opened.push_back(a); };

  server.Reply = qmtest::HttpReply("200 OK", newer);
  {
    TCheckUpdateForm form(params);
    form.Continue();
    // The trailing space shows that the query ends right after the RC value taken from RunCount.
    EXPECT_TRUE(server.LastRequest.contains("&Version=1.0.3.66&RC=7 "));
    EXPECT_EQ(form.Model().Page, TUpdatePage::Newer);
    EXPECT_TRUE(form.ChangesMemo()->toPlainText().contains("Better tables"));
    EXPECT_EQ(form.ContinueButton()->text(), QString("Update >"));
    EXPECT_FALSE(form.DetailsButton()->isHidden());
    form.MoreDetails();
    form.Update();
  }
  // The details address comes through as given. The relative Update_URL is joined to the server's
  // scheme, host and port.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/news",
                                              "http://127.0.0.1:" + std::to_string(params.Server.Port) +
                                                  "/get/quillmar.tar.gz"}));

  server.Reply = qmtest::HttpReply("200 OK", older);
  {
    TCheckUpdateForm form(params);
    form.Continue();
    // When nothing newer is offered, the Cancel button becomes "&Close" and Continue is hidden.
    EXPECT_EQ(form.Model().Page, TUpdatePage::NoNewer);
    EXPECT_EQ(form.CancelButton()->text(), QString("&Close"));
    EXPECT_TRUE(form.ContinueButton()->isHidden());
  }

  // The check box of the first page keeps the automatic check off, and nothing is sent for it.
  {
    TCheckUpdateForm form(params);
    EXPECT_FALSE(form.NeverBox()->isChecked());
    form.NeverBox()->setChecked(true);
  }
  // This is read after the form has been destroyed.
  EXPECT_FALSE(params.CheckOn);

  server.Reply = qmtest::HttpReply("404 Not Found", "gone");
  {
    TCheckUpdateForm form(params);
    form.Continue();
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
  }
  // The 404 is the only failure in the whole test, so the earlier forms showed no box at all.
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{935});
  EXPECT_TRUE(dialogs.Boxes.size() == 1);
}

}  // namespace
