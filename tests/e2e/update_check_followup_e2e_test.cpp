// Help > Check for Updates against an answer served on the loopback address: which offered
// versions count as newer than the running one, and how their release dates read.
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/services.h"
#include "editor/command_ids.h"
#include "dialogs/check_for_updates.h"
#include "dialogs/qt/check_for_updates_form.h"
#include "shell/commands/date_time_format.h"
#include "shell/startup/version_info.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/loopback_http_server.h"

namespace {

// Plays the user on the update dialog once it is up: Continue, then what Act does.
void WhenUpdateDialogShows(std::function<void(TCheckUpdateForm&)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* form = dynamic_cast<TCheckUpdateForm*>(QApplication::activeModalWidget());
    if (!form) return;
    timer->stop();
    timer->deleteLater();
    form->ContinueButton()->click();
    act(*form);
    form->CancelButton()->click();
  });
  timer->start(5);
}

struct TLoopbackUpdateRig {
  e2e::TAppHarness H{{"-dls", "-dss", "-nsp"}};
  qmtest::TLoopbackServer Server;
  TLoopbackUpdateRig() {
    qputenv("no_proxy", "*");
    TInternalOptions& o = H.Commands().Options().Internal;
    o.UpdateServer_Scheme = "http";
    o.UpdateServer_Host = "127.0.0.1";
    o.UpdateServer_Port = Server.Address().Port;
  }
  // Serves one section offering Version and runs the check; the model as the answer left it.
  TCheckUpdateModel Check(const std::string& version, const std::string& releaseDate = "20261224") {
    const std::string answer = "[General]\r\nUpdate_Count=1\r\n[Update_1]\r\nVersion=" + version +
                               "\r\nType=1\r\nRelease_Date=" + releaseDate + "\r\nDetails=Tables\r\n";
    Server.Reply = qmtest::HttpReply("200 OK", QByteArray::fromStdString(answer));
    TCheckUpdateModel seen;
    std::string memo;
    WhenUpdateDialogShows([&](TCheckUpdateForm& form) {
      seen = form.Model();
      memo = form.ChangesMemo()->toPlainText().toStdString();
    });
    H.Execute(cmd::UpdateCheck);
    Memo = memo;
    return seen;
  }
  std::string Memo;
};

// Versions are weighed as one number, a.b.c.d at 10,000,000, 100,000, 1,000 and 1.
TEST(EndToEndUpdateCheck, OfferedVersionsAreWeighedAsOneNumber) {
  struct TCase {
    const char* Own;
    const char* Offered;
    bool Newer;
  };
  const TCase cases[] = {
      {"1.0.3.66", "1.0.4.0", true},
      {"1.0.3.66", "1.0.3.66", false},
      {"1.9", "1.10", true},
      {"1.10", "1.9", false},
      {"1.0.3.1500", "1.0.4.0", false},  // the fourth part outweighs a step of the third
      {"1.0", "0.110", true},            // a second part of 110 outweighs a step of the first
      {"1.0", "215.0", true},            // beyond 32 bits
      {"215.0", "1.0", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Own) + " offered " + c.Offered);
    TLoopbackUpdateRig rig;
    TScopedOverride<TVersionInfo> version(VersionInfo, MakeVersionInfo(c.Own, "1033"));
    const TCheckUpdateModel seen = rig.Check(c.Offered);
    EXPECT_EQ(seen.Page, c.Newer ? TUpdatePage::Newer : TUpdatePage::NoNewer);
    EXPECT_TRUE(rig.H.MessageNumbers().empty());
  }
}

// The release date reads in the user's short date format.
TEST(EndToEndUpdateCheck, TheReleaseDateReadsInTheUsersDateFormat) {
  TLoopbackUpdateRig rig;
  TDateLocale locale;
  locale.ShortDateFormat = "dd/mm/yyyy";
  locale.DateSeparator = '.';
  rig.H.Commands().DateLocale = [locale] { return locale; };
  TScopedOverride<TVersionInfo> version(VersionInfo, MakeVersionInfo("1.0", "1033"));
  const TCheckUpdateModel seen = rig.Check("1.2", "20261224");
  ASSERT_EQ(seen.Page, TUpdatePage::Newer);
  EXPECT_EQ(rig.Memo.rfind("Version 1.2 (released on 24.12.2026)", 0), 0u) << rig.Memo;
}

}  // namespace
