// The update check: where the update server is, what its answer says, how a reply is judged and
// fetched. The network is reached only through the platform's HTTP client (platform/http_client.h);
// the dialog itself is in dialogs/qt/check_for_updates_form.h. Nothing the server sends is ever
// run: "Update" only opens a page in the browser.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The result codes of HttpDownload.
enum THttpResult : uint8_t { hdDone = 0, hdCannotConnect = 1, hdRetrieveError = 2, hdCancelled = 3 };

// The answer is a small INI text; anything larger is refused before it is read.
constexpr int64_t MaxUpdateAnswerBytes = 1 << 20;
// At most this many [Update_<n>] sections are read, whatever Update_Count claims.
constexpr int32_t MaxUpdateSections = 1000;
// A download is given up after this long, however slowly the server keeps sending.
constexpr int64_t MaxUpdateDownloadMs = 120000;
// The collected text of changes is cut here (followed by " ...").
constexpr size_t MaxUpdateTextLength = 20000;

struct TUpdateServer {
  std::string Scheme = "https";  // http or https
  std::string Host;
  int32_t Port = 443;
};
// The server from the settings: an unknown scheme becomes https, a port outside 1..65535 the
// scheme's own, an empty host the program's own (message 49500).
TUpdateServer MakeUpdateServer(std::string_view scheme, std::string_view host, int32_t port);
// "scheme://host:port/" followed by Path without its leading slashes.
std::string UpdateServerUrl(const TUpdateServer& server, std::string_view path);
// The path of the check: message 49520 with the version and the run count.
std::string UpdateRequestPath(std::string_view version, int32_t runCount);

// A reply's head as it arrives: hdDone to go on reading, else the failure. Only status 200 with a
// Content-Length within Cap is read; status 200 without a Content-Length is hdCannotConnect.
THttpResult JudgeReplyHead(int32_t status, std::optional<int64_t> contentLength, int64_t cap);
// The end of a reply: exactly the announced bytes, else a retrieve error.
THttpResult JudgeReplyEnd(int64_t contentLength, int64_t received);

// Fetches ObjectName from the server into TargetFile (made anew) through the installed HTTP client
// (none: hdCannotConnect). Status 200 and exactly the announced Content-Length (at most Cap bytes)
// are required; the file is deleted on any result but hdDone. KeepGoing is read while the transfer
// runs: cleared, the transfer stops with hdCancelled. A transfer still running after
// MaxUpdateDownloadMs (HttpSteadyMs) stops: hdCannotConnect before the reply's head, else
// hdRetrieveError. Unless Quiet, failures show messages 930 and
// 935 with the host. Progress (done, total) when set.
THttpResult HttpDownload(const TUpdateServer& server, const std::string& objectName, const std::string& targetFile,
                         bool quiet, const bool& keepGoing, int64_t cap = MaxUpdateAnswerBytes,
                         const std::function<void(int64_t, int64_t)>& progress = {});

// A version a.b.c.d as one number: the parts weigh 10,000,000, 100,000, 1,000 and 1, further
// parts 1; a part that is no number counts 0. Kept in 64 bits, so that no answer overflows it.
int64_t VersionNumber(std::string_view text);

// How a release date (year, month 1-12, day) reads to the user.
using TReleaseDateText = std::function<std::string(int32_t year, int32_t month, int32_t day)>;

// What the answer offers against our version.
struct TUpdateInfo {
  std::string UpdateUrl;   // path of the download on the update server
  std::string DetailsUrl;  // a web page with details
  std::string NewestVersion;
  std::string Text;        // the changes, newest first, lines ended by CR LF
  int32_t Type = 4;        // the smallest type of the newer sections; 4: nothing newer
};
// A release date that is no date of the calendar, or any date without DateText, reads yyyy-mm-dd.
TUpdateInfo ParseUpdateInfo(std::string_view answer, std::string_view ownVersion,
                            const TReleaseDateText& dateText = {});

// Update_URL is a path on the update server: one naming another host ("://" or a leading "//")
// or empty is refused.
bool IsSafeUpdatePath(std::string_view path);
// The address when it is an http or https address, else empty.
std::string WebPageAddress(std::string_view address);

// The automatic check is due when it is on and more than 29 days passed (day numbers).
bool UpdateCheckDue(bool checkOn, int32_t today, int32_t lastCheck);

// The dialog's pages and texts.
enum class TUpdatePage : uint8_t { Start, Contacting, NoNewer, Newer };

struct TCheckUpdateModel {
  TUpdateServer Server;
  std::string OwnVersion;
  int32_t RunCount = 0;
  TReleaseDateText DateText;
  bool NeverCheck = false;  // "&Never automatically check for updates"
  TUpdatePage Page = TUpdatePage::Start;
  TUpdateInfo Info;

  // Asks the server for the answer (HttpDownload into a private temporary file) and takes it.
  // False when none came, after the message that says why, or when KeepGoing was cleared.
  bool FetchAnswer(const bool& keepGoing);
  // The answer arrived: the page that shows it.
  void TakeAnswer(std::string_view answer);
  // "New %s of Quillmar - %s - is available ..." with the type's name and the newest version.
  std::string NewerText() const;
  std::string ContactingText() const;  // "Contacting remote host %s. Please wait..."
  bool MoreDetailsVisible() const;
  // The page "Update >" opens: the download on the update server, else the details page; empty
  // when neither is acceptable.
  std::string UpdateAddress() const;
  std::string CancelCaption() const;
};

// What the check starts with and hands back.
struct TUpdateCheckParams {
  TUpdateServer Server;
  std::string Version;
  int32_t RunCount = 0;
  TReleaseDateText DateText;  // the user's date format
  bool CheckOn = true;  // the automatic check; the dialog's check box stores it back
  // Opens a checked http or https address in the browser.
  std::function<void(const std::string&)> OpenAddress;
  std::function<void(int32_t)> FireEvent;  // none: the event manager directly
};

// How the dialog is shown: the Qt form in the program (installed at start-up), a script in tests.
// None: nothing is shown or sent.
using TUpdateCheckView = std::function<void(TUpdateCheckParams& params)>;
struct TUpdateCheckDialogServices {
  TUpdateCheckView Show;
};
TUpdateCheckDialogServices& UpdateCheckDialogServices();

// Shows the dialog until it closes; its check box is then in CheckOn.
void ShowUpdateCheckDialog(TUpdateCheckParams& params);
