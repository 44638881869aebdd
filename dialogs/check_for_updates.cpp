/*
 * Checks a web server for newer program versions. It builds the server address and request path,
 * downloads the reply into a file through the installed HTTP client, and judges the reply's
 * status, length and time. It then turns the INI-style answer into the text and type the dialog
 * shows. The client feeds TDownloadReceiver through Head, Body and KeepGoing; the receiver keeps
 * the first failure it sees and gives HttpDownload the outcome once the transfer ends.
 * TCheckUpdateModel ties these together: FetchAnswer downloads into a temporary file, TakeAnswer
 * parses it and picks the page, and the text methods read the parsed result.
 */
#include "dialogs/check_for_updates.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/file_system.h"
#include "platform/http_client.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"

namespace {

// Message numbers used below: the host message gives the default server when none is set, and the
// path message starts every request path.
constexpr int32_t MsgUpdateHost = msgWwwExampleCom;
constexpr int32_t MsgUpdatePath = msgCgiScriptsUpdateQuillmar;
constexpr int32_t MsgVersionReleased = msgVersionReleasedOn;
constexpr int32_t MsgTypeNames = msgMajorVersion;
constexpr int32_t MsgCannotConnect = msgCannotConnectToRemote;
constexpr int32_t MsgRetrieveError = msgErrorRetrievingFileFrom;

// Lowers ASCII letters only, so a scheme typed as "HTTP" compares equal to "http"; other bytes
// pass unchanged.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// Strips blanks and tabs at both ends only; inner spaces stay.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole decimal number, clamped to Lo..Hi; nothing when the text is no number.
std::optional<int64_t> ParseClamped(std::string_view s, int64_t lo, int64_t hi) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // An empty or blank text, or a lone sign, gives nothing.
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Saturates instead of overflowing: a server can send any number of digits.
    if (v < (int64_t(1) << 50)) v = v * 10 + (c - '0');
  }
  // The sign is applied after saturation, so a minus followed by many digits clamps to Lo.
  if (negative) v = -v;
  return std::clamp(v, lo, hi);
}

std::string ReleaseDateText(std::string_view text, const TReleaseDateText& dateText) {
  // Text that is not a number counts as 0. The number reads as YYYYMMDD: 12345678 gives year 1234,
  // month 56, day 78; that month fails ok(), so the numeric fallback prints 1234-56-78.
  const int64_t n = ParseClamped(text, 0, 99999999).value_or(0);
  const int32_t y = int32_t(n / 10000), m = int32_t(n / 100 % 100), d = int32_t(n % 100);
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                         std::chrono::day(unsigned(d))};
  // The caller's formatter is used only for a real calendar date.
  if (dateText && date.ok()) return dateText(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(y), int(m), int(d));
  return buf;
}

// Def is returned only when the key is missing; a present but empty value stays empty.
std::string Read(const TIniDocument& ini, std::string_view section, std::string_view key, std::string def = {}) {
  std::string v;
  return ini.ReadValue(section, key, v) ? v : def;
}

// Judges the reply as it arrives and writes its body to the target file.
class TDownloadReceiver : public IHttpReceiver {
 public:
  // The target name, the keep-going flag and the progress callback are held by reference, so they
  // must outlive the receiver, as they do inside HttpDownload.
  TDownloadReceiver(const std::string& targetFile, const bool& keepGoing, int64_t cap,
                    const std::function<void(int64_t, int64_t)>& progress)
      : Target_(targetFile), KeepGoing_(keepGoing), Cap_(cap), Progress_(progress), Start_(HttpSteadyMs()) {}
  ~TDownloadReceiver() override {
    if (Fd_ >= 0) Fs_.Close(Fd_);
  }

  bool Head(int32_t status, std::optional<int64_t> contentLength) override {
    if (!InTime()) return false;
    // A head judged hdDone always has a length, so the dereference below reads a checked value.
    if (const THttpResult head = JudgeReplyHead(status, contentLength, Cap_); head != hdDone) return Fail(head);
    HeadSeen_ = true;
    Length_ = *contentLength;
    // An existing file is reused; only when it is absent is a new one made with owner-only
    // permissions. Either way it is truncated before the body arrives.
    Fd_ = Fs_.OpenRegular(Target_, true);
    if (Fd_ < 0 && errno == ENOENT) Fd_ = Fs_.CreateExclusive(Target_, 0600);
    if (Fd_ < 0 || Fs_.Truncate(Fd_, 0) != 0) return Fail(hdRetrieveError);
    if (Progress_) Progress_(0, Length_);
    return true;
  }
  bool Body(std::string_view bytes) override {
    // A body before a good head is refused.
    if (!HeadSeen_) return Fail(hdRetrieveError);
    if (!InTime()) return false;
    // Any byte past the announced length fails: with 10 announced, chunks of 6 and then 5 fail on
    // the second.
    if (Received_ + int64_t(bytes.size()) > Length_) return Fail(hdRetrieveError);
    if (!sysfiles::WriteAll(Fs_, Fd_, bytes)) return Fail(hdRetrieveError);
    Received_ += int64_t(bytes.size());
    if (Progress_) Progress_(Received_, Length_);
    return true;
  }
  // A cancel is recorded as hdCancelled, but a time-out found first wins because Fail keeps the
  // first outcome.
  bool KeepGoing() override { return InTime() && (KeepGoing_ || Fail(hdCancelled)); }

  // How the download came out, once the transfer ended as End says.
  THttpResult Result(THttpEnd end) {
    // A failure recorded during the transfer takes precedence over whatever End says.
    if (Decided_) return Result_;
    // Not reaching the host before any head counts as no connection; any other incomplete end is a
    // retrieval error.
    if (end == THttpEnd::NoConnection && !HeadSeen_) return hdCannotConnect;
    if (end != THttpEnd::Complete || !HeadSeen_) return hdRetrieveError;
    // The file is closed before it counts as whole: a failing close is a failed write.
    const int fd = Fd_;
    Fd_ = -1;
    if (Fs_.Close(fd) != 0) return hdRetrieveError;
    // A complete transfer counts only when every announced byte arrived.
    return JudgeReplyEnd(Length_, Received_);
  }

 private:
  // The overall limit: each byte restarts the client's own time-out, this one does not restart.
  bool InTime() {
    if (HttpSteadyMs() - Start_ <= MaxUpdateDownloadMs) return true;
    // Running out of time before the head reads as no connection, after it as a retrieval error.
    return Fail(HeadSeen_ ? hdRetrieveError : hdCannotConnect);
  }
  // Keeps only the first outcome and always returns false, so a handler can stop the transfer with
  // return Fail(...).
  bool Fail(THttpResult result) {
    if (!Decided_) {
      Decided_ = true;
      Result_ = result;
    }
    return false;
  }

  sysfiles::IFileSystem& Fs_ = sysfiles::FileSystem();
  const std::string& Target_;
  const bool& KeepGoing_;
  const int64_t Cap_;
  const std::function<void(int64_t, int64_t)>& Progress_;
  const int64_t Start_;
  // -1 while no file is open.
  int Fd_ = -1;
  bool HeadSeen_ = false;
  bool Decided_ = false;
  // Meaningful only once Decided_ is set.
  THttpResult Result_ = hdDone;
  int64_t Length_ = 0;
  int64_t Received_ = 0;
};

}  // namespace

TUpdateServer MakeUpdateServer(std::string_view scheme, std::string_view host, int32_t port) {
  TUpdateServer s;
  // Any scheme other than http, including an empty one, becomes https.
  s.Scheme = Lower(Trim(scheme)) == "http" ? "http" : "https";
  s.Host = std::string(Trim(host));
  // A blank host falls back to the host message.
  if (s.Host.empty()) s.Host = LoadMsg(MsgUpdateHost);
  // A port outside 1..65535 takes the scheme's default: port 0 with https gives 443, while 8080
  // stays.
  s.Port = port >= 1 && port <= 65535 ? port : (s.Scheme == "http" ? 80 : 443);
  return s;
}

std::string UpdateServerUrl(const TUpdateServer& server, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return server.Scheme + "://" + server.Host + ":" + std::to_string(server.Port) + "/" + std::string(path);
}

std::string UpdateRequestPath(std::string_view version, int32_t runCount) {
  // The version and run count are appended as they stand after the message's own text.
  return LoadMsg(MsgUpdatePath) + "&Version=" + std::string(version) + "&RC=" + std::to_string(runCount);
}

THttpResult JudgeReplyHead(int32_t status, std::optional<int64_t> contentLength, int64_t cap) {
  // A reply that does not say how long it is counts as no answer from the host.
  if (status == 200 && !contentLength) return hdCannotConnect;
  // Any other status, a negative length, or a length above Cap is a retrieval error, for example
  // status 404 or a length of Cap + 1.
  if (status != 200 || *contentLength < 0 || *contentLength > cap) return hdRetrieveError;
  return hdDone;
}

THttpResult JudgeReplyEnd(int64_t contentLength, int64_t received) {
  return received == contentLength ? hdDone : hdRetrieveError;
}

THttpResult HttpDownload(const TUpdateServer& server, const std::string& objectName, const std::string& targetFile,
                         bool quiet, const bool& keepGoing, int64_t cap,
                         const std::function<void(int64_t, int64_t)>& progress) {
  // Without an installed client the download counts as no connection.
  THttpResult result = hdCannotConnect;
  if (IHttpClient* client = HttpServices().Client) {
    TDownloadReceiver receiver(targetFile, keepGoing, cap, progress);
    const THttpEnd end = client->Get(UpdateServerUrl(server, objectName), "Quillmar Word Processor", receiver);
    result = receiver.Result(end);
  }
  // Every outcome other than hdDone unlinks the target, a cancel included.
  if (result != hdDone) sysfiles::FileSystem().Unlink(targetFile);
  // Quiet suppresses the message boxes; a cancel shows none either way.
  if (!quiet) {
    if (result == hdCannotConnect)
      ShowMsgBoxLines(MsgCannotConnect, {server.Host}, TMsgKind::Error);
    else if (result == hdRetrieveError)
      ShowMsgBox(MsgRetrieveError, {server.Host}, TMsgKind::Error);
  }
  return result;
}

int64_t VersionNumber(std::string_view text) {
  constexpr int64_t Weights[] = {10000000, 100000, 1000};
  // Each part at most 2^30 and at most 2^20 parts count: the sum stays far inside 64 bits.
  constexpr int64_t PartLimit = int64_t(1) << 30;
  constexpr size_t MaxParts = size_t(1) << 20;
  int64_t sum = 0;
  size_t index = 0, start = 0;
  while (index < MaxParts) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // A piece that is not a number counts as 0, so "1.x.3" equals "1.0.3".
    const int64_t value = ParseClamped(piece, -PartLimit, PartLimit).value_or(0);
    sum += value * (index < std::size(Weights) ? Weights[index] : 1);
    ++index;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return sum;
}

TUpdateInfo ParseUpdateInfo(std::string_view answer, std::string_view ownVersion, const TReleaseDateText& dateText) {
  const TIniDocument ini(answer);
  TUpdateInfo info;
  info.UpdateUrl = Read(ini, "General", "Update_URL");
  info.DetailsUrl = Read(ini, "General", "Details_URL");
  // The number of Update_n sections to visit, clamped to 0..MaxUpdateSections; a missing or bad
  // count means none.
  const int64_t count = ParseClamped(Read(ini, "General", "Update_Count"), 0, MaxUpdateSections).value_or(0);
  std::string text;
  bool taking = false;
  for (int64_t n = 1; n <= count; ++n) {
    const std::string section = "Update_" + std::to_string(n);
    // A section the count promises but the answer lacks offers no version.
    if (!ini.HasSection(section)) continue;
    // A section without a Version takes the own version, which is not newer, so it is skipped
    // unless an earlier section already started the taking.
    const std::string version = Read(ini, section, "Version", std::string(ownVersion));
    // Once one section is newer, every later section is taken as well, whatever its version.
    if (!taking && VersionNumber(version) <= VersionNumber(ownVersion)) continue;
    taking = true;
    // A missing or bad Type counts as 3; Info.Type keeps the smallest type among the taken
    // sections.
    const int32_t type = int32_t(ParseClamped(Read(ini, section, "Type"), 0, 3).value_or(3));
    info.Type = std::min(info.Type, type);
    // The last taken section's version is reported as the newest.
    info.NewestVersion = version;
    std::string details = Read(ini, section, "Details");
    // GCC 12 sees an overflow in the std::string code inlined here that cannot happen (a false alarm
    // of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    // Each "||" in the details becomes a line break; the scan resumes after the inserted pair, so
    // "a||||b" gets two breaks.
    for (size_t p = 0; (p = details.find("||", p)) != std::string::npos; p += 2) details.replace(p, 2, "\r\n");
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    std::string part = FormatMsg(MsgVersionReleased, {version, ReleaseDateText(Read(ini, section, "Release_Date"), dateText)});
    part += "\r\n-------\r\n" + details + "\r\n\r\n";
    // Each part goes in front, so the last taken section appears first in the text.
    text = part + text;
    // Cut as it grows: a long answer costs no more than the cap.
    if (text.size() > MaxUpdateTextLength + 4) text.resize(MaxUpdateTextLength + 4);
  }
  // Newer parts come first, so cutting keeps them and drops the tail, marking the cut with " ...".
  // The extra 4 kept while growing lets an overlong text still reach this cut.
  if (text.size() > MaxUpdateTextLength) text = text.substr(0, MaxUpdateTextLength) + " ...";
  info.Text = std::move(text);
  return info;
}

// Accepts a non-blank path with no scheme and no leading "//" or "\\\\", so UpdateAddress can only
// join it to the configured server.
bool IsSafeUpdatePath(std::string_view path) {
  path = Trim(path);
  return !path.empty() && path.find("://") == std::string_view::npos && path.substr(0, 2) != "//" &&
         path.substr(0, 2) != "\\\\";
}

std::string WebPageAddress(std::string_view address) {
  address = Trim(address);
  // Only the first 8 characters are lowered, enough to test both prefixes without regard to case.
  const std::string lower = Lower(address.substr(0, 8));
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) {
    // No control characters: the address goes to another program as it stands.
    for (char c : address)
      if (uint8_t(c) < 32 || c == 127) return {};
    return std::string(address);
  }
  return {};
}

bool UpdateCheckDue(bool checkOn, int32_t today, int32_t lastCheck) {
  // The check is due when it is on and more than 29 have passed: a gap of 30 is due, a gap of 29
  // is not. The 64-bit difference keeps extreme values from overflowing.
  return checkOn && int64_t(today) - lastCheck > 29;
}

bool TCheckUpdateModel::FetchAnswer(const bool& keepGoing) {
  std::string file;
  // Only the name is needed here; the descriptor is closed at once because the receiver reopens
  // the file by name.
  const int fd = CreateTempFileOfKind(tfkTmp, file);
  if (fd < 0) {
    ShowMsgBox(MsgRetrieveError, {Server.Host}, TMsgKind::Error);
    return false;
  }
  sysfiles::FileSystem().Close(fd);
  // On failure HttpDownload has already shown its message and removed the file.
  if (HttpDownload(Server, UpdateRequestPath(OwnVersion, RunCount), file, false, keepGoing) != hdDone) return false;
  // An answer that cannot be read back counts as an empty one: nothing newer.
  std::string answer;
  if (!ReadFileBytes(file, answer, MaxUpdateAnswerBytes)) answer.clear();
  sysfiles::FileSystem().Unlink(file);
  TakeAnswer(answer);
  return true;
}

void TCheckUpdateModel::TakeAnswer(std::string_view answer) {
  Info = ParseUpdateInfo(answer, OwnVersion, DateText);
  // Info.Type is 0..3 once any section was taken; otherwise it keeps its initial value, and a
  // value of 4 or more selects the no-newer page.
  Page = Info.Type >= 4 ? TUpdatePage::NoNewer : TUpdatePage::Newer;
}

std::string TCheckUpdateModel::NewerText() const {
  // The type picks one of four consecutive messages starting at MsgTypeNames, clamped so an odd
  // type stays among them.
  const std::string typeName = LoadMsg(MsgTypeNames + std::clamp(Info.Type, 0, 3));
  return "New " + typeName + " of Quillmar - " + Info.NewestVersion +
         " - is available. The latest version of Quillmar contains the following new features and changes in "
         "comparing to your current version of Quillmar:";
}

std::string TCheckUpdateModel::ContactingText() const {
  return "Contacting remote host " + Server.Host + ". Please wait...";
}

bool TCheckUpdateModel::MoreDetailsVisible() const {
  return Page == TUpdatePage::Newer && Info.Type != 3 && !WebPageAddress(Info.DetailsUrl).empty();
}

std::string TCheckUpdateModel::UpdateAddress() const {
  // An accepted relative update path goes to the configured server; otherwise the details web page
  // is used, which may be empty.
  if (IsSafeUpdatePath(Info.UpdateUrl)) return UpdateServerUrl(Server, Trim(Info.UpdateUrl));
  return WebPageAddress(Info.DetailsUrl);
}

std::string TCheckUpdateModel::CancelCaption() const { return Page == TUpdatePage::NoNewer ? "&Close" : "Cancel"; }

TUpdateCheckDialogServices& UpdateCheckDialogServices() {
  static TUpdateCheckDialogServices services;
  return services;
}

void ShowUpdateCheckDialog(TUpdateCheckParams& params) {
  // With no view installed nothing is shown.
  if (const TUpdateCheckView& view = UpdateCheckDialogServices().Show) view(params);
}
