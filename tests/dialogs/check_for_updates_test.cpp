// The update check's rules without a network: versions, the server's answer, the addresses it
// may make us open, how a reply's head and end are judged, and the download over a scripted client.
#include "dialogs/check_for_updates.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/file_system_fake.h"
#include "platform/fake/http_client_fake.h"
#include "platform/http_client.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// Versions are compared only through the 64-bit value of VersionNumber. The cases show how the
// parts are weighed: a second part of 100 equals one unit of the first, and a fourth part of 1000
// equals one unit of the third. A part beyond the fourth adds its value with weight 1.
TEST(VersionNumber, WeighsThePartsAsOneNumberWithoutOverflow) {
  struct TCase {
    const char* A;
    const char* B;
    int Expected;
  };
  // The inputs include cases that must neither overflow nor fail: a 23-digit first part, a
  // negative number, an empty string, and a first part whose weight pushes the total past 32 bits.
  const TCase cases[] = {
      {"1.0.3.66", "1.0.4.0", -1},
      {"2.1", "2.0.99.999", 1},
      {"1.0.0.0", "1", 0},
      {"1.x.3", "1.0.3", 0},         // a part that is no number counts 0
      {"1.0.0.1.1", "1.0.0.2", 0},   // further parts weigh 1
      {"215.0", "214.99", 1},        // past 32 bits
      {"1.100", "2.0", 0},
      {"1.0.0.1000", "1.0.1.0", 0},
      {"99999999999999999999999.1", "1.1", 1},
      {"-5", "0", -1},
      {"", "0.0.0.0", 0},
  };
  // Turns the two numbers into -1, 0 or 1, so each case can state an expected ordering.
  const auto order = [](const char* a, const char* b) {
    const int64_t x = VersionNumber(a), y = VersionNumber(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(order(c.A, c.B), c.Expected) << c.A << " vs " << c.B;
    // Swapping the arguments must flip the sign, which checks that the comparison is antisymmetric
    // in every case.
    EXPECT_EQ(order(c.B, c.A), -c.Expected) << c.B << " vs " << c.A;
  }
}

// The own version lies between Update_1 and Update_2, so only sections 3 and 2 appear, newest
// first; Type and NewestVersion come from the newest section. The eight-digit release date comes
// out with dashes, and "||" in Details splits into separate lines.
TEST(ParseUpdateInfo, TakesTheNewerSectionsLaterFirst) {
  const std::string answer =
      "[General]\r\nUpdate_Count=3\r\nUpdate_URL=files/quillmar-1.2.tar.gz\r\nDetails_URL=https://example.org/news\r\n"
      "[Update_1]\r\nVersion=1.0.0.5\r\nType=3\r\nRelease_Date=20260101\r\nDetails=old\r\n"
      "[Update_2]\r\nVersion=1.1.0.0\r\nType=2\r\nRelease_Date=20260301\r\nDetails=Faster||Smaller\r\n"
      "[Update_3]\r\nVersion=2.0.0.0\r\nType=0\r\nRelease_Date=20261110\r\nDetails=New\r\n";
  const TUpdateInfo info = ParseUpdateInfo(answer, "1.0.3.66");
  EXPECT_EQ(info.Type, 0);
  EXPECT_EQ(info.NewestVersion, "2.0.0.0");
  EXPECT_EQ(info.UpdateUrl, "files/quillmar-1.2.tar.gz");
  EXPECT_EQ(info.DetailsUrl, "https://example.org/news");
  const std::string first = FormatMsg(49540, {"2.0.0.0", "2026-11-10"});
  const std::string second = FormatMsg(49540, {"1.1.0.0", "2026-03-01"});
  // Each entry is the formatted heading, a dashed rule, the detail lines and a blank line, and
  // every line ends in CRLF.
  EXPECT_EQ(info.Text, first + "\r\n-------\r\nNew\r\n\r\n" + second + "\r\n-------\r\nFaster\r\nSmaller\r\n\r\n");
}

// A count above the sections there are: the missing ones are no versions (they would be taken
// as our own version and named the newest).
TEST(ParseUpdateInfo, SectionsTheCountPromisesButTheAnswerLacksAreNoVersions) {
  struct TCase {
    const char* Name;
    std::string Answer;
  };
  const std::string section = "[Update_1]\nVersion=1.2.0.0\nType=1\nRelease_Date=20261201\nDetails=Tables\n";
  // Counts of 2 and of 500 both name sections after the only one given; the result must equal what
  // a count of 1 would give, even though these answers use bare LF line ends.
  const TCase cases[] = {
      {"one of two", "[General]\nUpdate_Count=2\n" + section},
      {"one of many", "[General]\nUpdate_Count=500\n" + section},
  };
  const std::string text = FormatMsg(49540, {"1.2.0.0", "2026-12-01"}) + "\r\n-------\r\nTables\r\n\r\n";
  for (const TCase& c : cases) {
    const TUpdateInfo info = ParseUpdateInfo(c.Answer, "1.0.0");
    EXPECT_EQ(info.NewestVersion, "1.2.0.0") << c.Name;
    EXPECT_EQ(info.Type, 1) << c.Name;
    EXPECT_EQ(info.Text, text) << c.Name;
  }
}

// Type 4 with empty text is the result when nothing is newer. A section equal to our own version
// does not count as newer, and a section without a Version is ignored.
TEST(ParseUpdateInfo, OffersNothingWhenNothingIsNewer) {
  struct TCase {
    const char* Name;
    std::string Answer;
  };
  // Also covers bytes that are no INI text, and counts that point past every section or only at an
  // older one.
  const TCase cases[] = {
      {"no sections", "[General]\nUpdate_Count=0\n"},
      {"older only", "[General]\nUpdate_Count=1\n[Update_1]\nVersion=0.9\nType=0\n"},
      {"same version", "[General]\nUpdate_Count=1\n[Update_1]\nVersion=1.0.3.66\n"},
      {"section without a version", "[General]\nUpdate_Count=1\n[Update_1]\nType=0\n"},
      {"not an INI text", std::string("\x00\xff[[[=\n", 7)},
      {"count beyond the sections", "[General]\nUpdate_Count=2147483647\n"},
      {"count beyond an older section", "[General]\nUpdate_Count=3\n[Update_2]\nVersion=0.9\n"},
  };
  for (const TCase& c : cases) {
    const TUpdateInfo info = ParseUpdateInfo(c.Answer, "1.0.3.66");
    EXPECT_EQ(info.Type, 4) << c.Name;
    EXPECT_EQ(info.Text, "") << c.Name;
  }
}

// Builds MaxUpdateSections + 5 sections, each newer than the one before and each with
// 300-character details, under a Update_Count far above them.
TEST(ParseUpdateInfo, CapsTheSectionsAndTheText) {
  std::string answer = "[General]\nUpdate_Count=99999\n";
  const std::string details(300, 'x');
  for (int n = 1; n <= MaxUpdateSections + 5; ++n)
    answer += "[Update_" + std::to_string(n) + "]\nVersion=2.0.0." + std::to_string(n) + "\nType=1\nDetails=" +
              details + "\n";
  const TUpdateInfo info = ParseUpdateInfo(answer, "1.0");
  // The sections after the cap are never read.
  EXPECT_EQ(info.NewestVersion, "2.0.0." + std::to_string(MaxUpdateSections));
  // The text is cut to MaxUpdateTextLength characters and then gets " ...", four characters more.
  ASSERT_EQ(info.Text.size(), MaxUpdateTextLength + 4);
  EXPECT_EQ(info.Text.substr(MaxUpdateTextLength), " ...");
  // The text starts with the heading of the newest section read; with no Release_Date, the date
  // shows as "0000-00-00".
  EXPECT_EQ(info.Text.find(FormatMsg(49540, {info.NewestVersion, "0000-00-00"})), 0u);
}

// IsSafeUpdatePath accepts paths relative to the server or to its root. WebPageAddress accepts
// only http or https addresses, in any letter case of the scheme. Both reject a leading "//", the
// other schemes, embedded line breaks and an empty text; the mailto case is expected to pass as a
// server path.
TEST(UpdateAddresses, OnlyPathsOnTheServerAndWebPagesAreOpened) {
  struct TCase {
    const char* Text;
    bool SafePath;
    bool WebPage;
  };
  const TCase cases[] = {
      {"files/quillmar.tar.gz", true, false},
      {"/files/quillmar.tar.gz", true, false},
      {"https://elsewhere.example/x", false, true},
      {"HTTP://example.org/", false, true},
      {"//elsewhere.example/x", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript://%0aalert(1)", false, false},
      {"ftp://example.org/x", false, false},
      {"mailto:someone@example.org", true, false},
      {"https://example.org/\r\nX", false, false},
      {"", false, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsSafeUpdatePath(c.Text), c.SafePath) << c.Text;
    EXPECT_EQ(!WebPageAddress(c.Text).empty(), c.WebPage) << c.Text;
  }
}

// An empty scheme, host or port falls back to https, the host text of message 49500 and port 443.
// The scheme is lower-cased, and a doubled leading slash in the path becomes one. An unknown
// scheme or port 70000 also falls back to https and 443.
TEST(UpdateServer, SchemeHostAndPortComeFromTheSettings) {
  EXPECT_EQ(UpdateServerUrl(MakeUpdateServer("", "", 0), "a?b=1"), "https://" + LoadMsg(49500) + ":443/a?b=1");
  EXPECT_EQ(UpdateServerUrl(MakeUpdateServer("HTTP", "127.0.0.1", 8080), "//x"), "http://127.0.0.1:8080/x");
  EXPECT_EQ(MakeUpdateServer("gopher", "h", 70000).Scheme, "https");
  EXPECT_EQ(MakeUpdateServer("gopher", "h", 70000).Port, 443);
  // The request path is the text of message 49520 with the version and the run count appended as
  // query parameters.
  EXPECT_EQ(UpdateRequestPath("1.0.3.66", 12), LoadMsg(49520) + "&Version=1.0.3.66&RC=12");
}

// Only status 200 with an announced length from 0 up to the cap gives hdDone. A status other than
// 200 is a retrieve error whether or not a length came with it; 200 without a length counts as a
// failed connection, and a negative length is a retrieve error.
TEST(HttpReply, OnlyAWholeAnswerWithStatus200Counts) {
  struct TCase {
    const char* Name;
    int Status;
    std::optional<int64_t> Length;
    THttpResult Head;
  };
  const TCase heads[] = {
      {"ok", 200, 10, hdDone},
      {"empty", 200, 0, hdDone},
      {"not found", 404, 10, hdRetrieveError},
      {"redirect", 302, 0, hdRetrieveError},
      {"no length", 200, std::nullopt, hdCannotConnect},
      {"not found without a length", 404, std::nullopt, hdRetrieveError},
      {"beyond the cap", 200, MaxUpdateAnswerBytes + 1, hdRetrieveError},
      {"negative", 200, -1, hdRetrieveError},
  };
  for (const TCase& c : heads) EXPECT_EQ(JudgeReplyHead(c.Status, c.Length, MaxUpdateAnswerBytes), c.Head) << c.Name;
  // The end of a reply compares the announced byte count with the received one: 10 of 10 is done,
  // 9 of 10 is an error.
  EXPECT_EQ(JudgeReplyEnd(10, 10), hdDone);
  EXPECT_EQ(JudgeReplyEnd(10, 9), hdRetrieveError);
}

// With the check enabled, times 30 apart are due and 29 apart are not; a disabled check is never
// due, even from 0.
TEST(UpdateCheckDue, RunsAfterThirtyDays) {
  EXPECT_FALSE(UpdateCheckDue(true, 1000, 971));
  EXPECT_TRUE(UpdateCheckDue(true, 1000, 970));
  EXPECT_FALSE(UpdateCheckDue(false, 1000, 0));
}

TEST(CheckUpdateModel, ShowsTheTypeAndTheDownloadPage) {
  TCheckUpdateModel model;
  // Port 0 becomes 443, which shows in the download address built below.
  model.Server = MakeUpdateServer("https", "updates.example", 0);
  model.OwnVersion = "1.0";
  model.TakeAnswer("[General]\nUpdate_Count=1\nUpdate_URL=//evil.example/x\nDetails_URL=https://example.org/d\n"
                   "[Update_1]\nVersion=1.1\nType=1\n");
  EXPECT_EQ(model.Page, TUpdatePage::Newer);
  EXPECT_NE(model.NewerText().find(LoadMsg(49561) + " of Quillmar - 1.1 -"), std::string::npos);
  // Type 1 shows the details link; the Type 3 answer below hides it.
  EXPECT_TRUE(model.MoreDetailsVisible());
  // The download path names another host: the details page is opened instead.
  EXPECT_EQ(model.UpdateAddress(), "https://example.org/d");
  model.TakeAnswer("[General]\nUpdate_Count=1\nUpdate_URL=get/q.tar.gz\n[Update_1]\nVersion=1.1\nType=3\n");
  EXPECT_FALSE(model.MoreDetailsVisible());
  // A relative path is joined to the server's scheme, host and port.
  EXPECT_EQ(model.UpdateAddress(), "https://updates.example:443/get/q.tar.gz");
  model.TakeAnswer("[General]\nUpdate_Count=0\n");
  EXPECT_EQ(model.Page, TUpdatePage::NoNewer);
  // With nothing newer, the page changes and the cancel button reads "&Close".
  EXPECT_EQ(model.CancelCaption(), "&Close");
}

// For each test's lifetime, the scoped override installs the fake HTTP client. The scripted
// dialogs record the message boxes, and the answer file lies in a fresh temporary folder.
class UpdateDownloadOverFake : public ::testing::Test {
 protected:
  TUpdateServer Server = MakeUpdateServer("https", "updates.example", 0);
  std::string File = qmtest::MakeTempSubdir("update_download_fake") + "/answer.txt";
  TFakeHttpClient Client;
  TScopedOverride<IHttpClient*> Installed{HttpServices().Client, &Client};
  TScriptedDialogs Dialogs;
  bool KeepGoing = true;

  // Checks the real file system, so a download that fails must leave no file behind.
  bool FileExists() const {
    sysfiles::TFileInfo info;
    return sysfiles::RealFileSystem().Info(File, info, false) == 0 && info.Kind != sysfiles::TFileKind::Missing;
  }
};

TEST_F(UpdateDownloadOverFake, OnlyTheWholeAnnouncedAnswerIsKept) {
  const std::string body = "[General]\r\nUpdate_Count=0\r\n";
  // Builds a reply with the body and a chosen Content-Length; a nonzero piece size sends the body
  // in chunks of that many bytes.
  auto reply = [&](std::optional<int64_t> length, size_t piece = 0) {
    TFakeHttpClient::TReply r = TFakeHttpClient::Answer(body);
    r.ContentLength = length;
    r.PieceSize = piece;
    return r;
  };
  // The same reply with the exact length, but with another status code.
  auto status = [&](int32_t code) {
    TFakeHttpClient::TReply r = reply(int64_t(body.size()));
    r.Status = code;
    return r;
  };
  TFakeHttpClient::TReply noConnection;
  noConnection.Connects = false;
  // Announces the full length but holds only 10 bytes, sent in pieces of 5, and then ends as a
  // broken transfer.
  TFakeHttpClient::TReply brokenOff = reply(int64_t(body.size()), 5);
  brokenOff.Body.resize(10);
  brokenOff.End = THttpEnd::Broken;
  struct TCase {
    const char* Name;
    TFakeHttpClient::TReply Reply;
    THttpResult Expected;
    int32_t Message;  // 0: none
  };
  // Every failure must leave no file. Message 935 goes with retrieve errors and 930 with
  // connection failures, and each message names the host.
  const TCase cases[] = {
      {"status 200 with the exact length", reply(int64_t(body.size())), hdDone, 0},
      {"the same in small pieces", reply(int64_t(body.size()), 3), hdDone, 0},
      {"an empty answer", TFakeHttpClient::Answer(""), hdDone, 0},
      {"fewer bytes than announced", reply(int64_t(body.size()) + 5), hdRetrieveError, 935},
      {"more bytes than announced", reply(int64_t(body.size()) - 1, 4), hdRetrieveError, 935},
      {"a length beyond the cap", reply(MaxUpdateAnswerBytes + 1), hdRetrieveError, 935},
      {"no Content-Length", reply(std::nullopt), hdCannotConnect, 930},
      {"not found", status(404), hdRetrieveError, 935},
      {"a redirect", status(302), hdRetrieveError, 935},
      {"no connection", noConnection, hdCannotConnect, 930},
      {"a transfer that breaks off", brokenOff, hdRetrieveError, 935},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Client.Reply = c.Reply;
    Client.Urls.clear();
    Dialogs.Boxes.clear();
    EXPECT_EQ(HttpDownload(Server, "check?x=1", File, false, KeepGoing), c.Expected);
    // Each download makes exactly one request, to the URL built from the server and the path.
    EXPECT_EQ(Client.Urls, std::vector<std::string>{"https://updates.example:443/check?x=1"});
    EXPECT_EQ(Client.UserAgents.back(), "Quillmar Word Processor");
    // The file exists only after hdDone, and then it holds exactly the body that was sent.
    EXPECT_EQ(FileExists(), c.Expected == hdDone);
    if (c.Expected == hdDone) {
      std::string kept;
      EXPECT_TRUE(ReadFileBytes(File, kept));
      EXPECT_EQ(kept, c.Reply.Body);
    }
    if (c.Message) {
      ASSERT_EQ(Dialogs.Boxes.size(), 1u);
      EXPECT_EQ(Dialogs.Boxes[0].Message, c.Message);
      EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"updates.example"});
    } else {
      EXPECT_TRUE(Dialogs.Boxes.empty());
    }
    // Quiet: the same result without a message.
    Dialogs.Boxes.clear();
    EXPECT_EQ(HttpDownload(Server, "check?x=1", File, true, KeepGoing), c.Expected);
    EXPECT_TRUE(Dialogs.Boxes.empty());
  }
}

TEST_F(UpdateDownloadOverFake, CancelAFailedWriteOrNoClientLeaveNoFile) {
  TFakeHttpClient::TReply answer = TFakeHttpClient::Answer(std::string(100, 'x'));
  answer.PieceSize = 10;
  Client.Reply = answer;
  // The user's Cancel after the second piece: the transfer stops there, and nothing is said.
  EXPECT_EQ(HttpDownload(Server, "x", File, false, KeepGoing, MaxUpdateAnswerBytes,
                         [&](int64_t done, int64_t) { KeepGoing = done < 20; }),
            hdCancelled);
  EXPECT_EQ(Client.PiecesSent, 2);
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_FALSE(FileExists());
  KeepGoing = true;
  {
    // Inside this scope the fake file system fails a write; the download must report a retrieve
    // error and leave no file.
    sysfiles::TScopedFakeFileSystem fs;
    fs.Fs.FailingWrite = 1;
    EXPECT_EQ(HttpDownload(Server, "x", File, false, KeepGoing), hdRetrieveError);
  }
  EXPECT_FALSE(FileExists());
  {
    // With no client installed, the result is a failed connection.
    TScopedOverride<IHttpClient*> none(HttpServices().Client, nullptr);
    EXPECT_EQ(HttpDownload(Server, "x", File, false, KeepGoing), hdCannotConnect);
  }
  // Only the failed write and the missing client produced messages, in that order; the cancel
  // produced none.
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{935, 930}));
}

TEST_F(UpdateDownloadOverFake, TheModelAsksWithOurVersionAndTakesTheAnswer) {
  TCheckUpdateModel model;
  model.Server = Server;
  model.OwnVersion = "1.0";
  model.RunCount = 7;
  Client.Reply = TFakeHttpClient::Answer("[General]\nUpdate_Count=1\n[Update_1]\nVersion=1.1\nType=2\n");
  // FetchAnswer requests the path built from OwnVersion and RunCount, parses the answer and moves
  // the page.
  ASSERT_TRUE(model.FetchAnswer(KeepGoing));
  EXPECT_EQ(Client.Urls, std::vector<std::string>{UpdateServerUrl(Server, UpdateRequestPath("1.0", 7))});
  EXPECT_EQ(model.Page, TUpdatePage::Newer);
  EXPECT_EQ(model.Info.NewestVersion, "1.1");
  // With status 500, FetchAnswer returns false, leaves the page where it was and shows exactly one
  // message, 935.
  Client.Reply.Status = 500;
  model.Page = TUpdatePage::Contacting;
  EXPECT_FALSE(model.FetchAnswer(KeepGoing));
  EXPECT_EQ(model.Page, TUpdatePage::Contacting);
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{935});
}

}  // namespace
