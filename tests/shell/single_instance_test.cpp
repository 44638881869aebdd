/*
 * Checks the single-instance logic from both ends. As a client, HandOverToRunningInstance,
 * FindRunningInstance and IsTrayInstanceRunning talk to a fake channel; as a server,
 * HandleInstanceQuery and HandleInstanceQueryDeferred answer codes against a fake host. Both fakes
 * append each call they receive to a Log, so every table case compares not only the result but the
 * exact sequence and order of queries or host calls. Each case builds fresh fakes, so countdowns
 * and logs never carry over from one case to the next.
 */
#include "shell/startup/single_instance.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"

namespace {

// Instances as the client sees them: answers per query code, and a point after which one stops
// answering (it died or hangs).
struct TFakeInstance {
  uint8_t State = InstanceStateNormal;
  bool CanAccept = true;
  std::string Session;
  // Each answered query lowers a positive count, and once it reaches 0 the instance gives no
  // answer: 5 gives five answers and then silence.
  int AnswersLeft = -1;  // -1: answers for ever
};

class TFakeChannel : public IInstanceChannel {
 public:
  std::map<std::string, TFakeInstance> Instances;
  std::vector<std::string> Order;
  std::vector<std::string> Log;  // "<id> <code> <text>"

  std::vector<TInstanceId> ListInstances() override { return Order; }
  // Looks the instance up with at(), so a query for an id that was never added throws instead of
  // creating an empty instance.
  std::optional<uint8_t> Query(const TInstanceId& id, uint8_t code, const std::string& text) override {
    TFakeInstance& inst = Instances.at(id);
    // This check comes before logging, so a silent instance leaves no trace in Log; the case of an
    // instance that never answers expects no "A" entries at all.
    if (inst.AnswersLeft == 0) return std::nullopt;
    if (inst.AnswersLeft > 0) --inst.AnswersLeft;
    // Entries read "<id> <code>" and add " <text>" only for a non-empty text, which gives strings
    // such as "A 3 /a.rtf" and "A 6 Work" in the tables.
    Log.push_back(id + " " + std::to_string(code) + (text.empty() ? "" : " " + text));
    switch (code) {
      case iqCanAcceptDocs: return inst.CanAccept ? 1 : 0;
      case iqGetState: return inst.State;
      case iqSameSession: return text == inst.Session ? 1 : 0;
      case iqOpenFile:
      case iqPrintFile: return 1;
      default: return 0;
    }
  }
  // Order keeps the order of the Add calls, and ListInstances returns it; the map alone would hand
  // the ids back sorted.
  void Add(const std::string& id, TFakeInstance inst) {
    Instances[id] = inst;
    Order.push_back(id);
  }
};

struct THandOverCase {
  const char* Name;
  std::vector<std::pair<std::string, TFakeInstance>> Instances;
  THandOverRequest Request;
  bool HandedOver;
  std::vector<std::string> Log;
};

TEST(SingleInstance, HandOverTable) {
  // All of these answer for ever (-1), so they never fall silent; they differ only in state,
  // acceptance or session.
  const TFakeInstance normal{InstanceStateNormal, true, "", -1};
  const TFakeInstance minimized{InstanceStateMinimized, true, "", -1};
  const TFakeInstance tray{InstanceStateInTray, true, "", -1};
  const TFakeInstance busy{InstanceStateNormal, false, "", -1};
  const TFakeInstance work{InstanceStateNormal, true, "Work", -1};
  const THandOverRequest open{smOpenFiles, {"/a.rtf", "/b.rtf"}, "", false};
  const THandOverRequest print{smPrintFiles, {"/a.rtf"}, "", false};
  const THandOverRequest plain{smNoFiles, {}, "", false};
  // These are copies of the shared requests with one field changed, so each case varies a single
  // condition.
  THandOverRequest plainNoNew = plain;
  plainNoNew.DontCreateNewDoc = true;
  THandOverRequest openWork = open;
  openWork.SessionName = "Work";

  // Example: when A has five answers and there are two files, the fifth answer covers "/a.rtf".
  // The query for "/b.rtf" then gets no answer and the call returns false, so the files stay with
  // this run. In the same-session case, A is asked twice and passed over before B gets every file.
  const std::vector<THandOverCase> cases = {
      {"no instance", {}, open, false, {}},
      {"open mode hands over every file in order", {{"A", normal}}, open, true,
       {"A 2", "A 6", "A 5", "A 0", "A 3 /a.rtf", "A 3 /b.rtf"}},
      {"a busy instance does not qualify", {{"A", busy}}, open, false, {"A 2"}},
      {"print against a minimised instance minimises it again", {{"A", minimized}}, print, true,
       {"A 2", "A 6", "A 5", "A 0", "A 4 /a.rtf", "A 7"}},
      {"print against a tray instance sends it back to the tray", {{"A", tray}}, print, true,
       {"A 2", "A 6", "A 5", "A 0", "A 4 /a.rtf", "A 8"}},
      {"print against a normal instance leaves it", {{"A", normal}}, print, true,
       {"A 2", "A 6", "A 5", "A 0", "A 4 /a.rtf"}},
      {"a plain start finds only tray instances", {{"A", normal}}, plain, false, {"A 5"}},
      {"a plain start restores the tray instance and asks for a document", {{"A", tray}}, plain, true,
       {"A 5", "A 6", "A 5", "A 0", "A 1"}},
      {"DontCreateNewDoc asks for no document", {{"A", tray}}, plainNoNew, true, {"A 5", "A 6", "A 5", "A 0"}},
      {"another session makes a further instance", {{"A", work}}, open, false, {"A 2", "A 6"}},
      {"the instance of the same session is found behind another", {{"A", normal}, {"B", work}}, openWork, true,
       {"A 2", "A 6 Work", "B 2", "B 6 Work", "B 5", "B 0", "B 3 /a.rtf", "B 3 /b.rtf"}},
      {"an instance that does not answer is passed over", {{"A", {InstanceStateNormal, true, "", 0}}, {"B", normal}},
       open, true, {"B 2", "B 6", "B 5", "B 0", "B 3 /a.rtf", "B 3 /b.rtf"}},
      {"an instance that dies in the middle leaves the files to this run",
       {{"A", {InstanceStateNormal, true, "", 5}}}, open, false, {"A 2", "A 6", "A 5", "A 0", "A 3 /a.rtf"}},
  };
  for (const THandOverCase& c : cases) {
    // A fresh channel per case restarts every AnswersLeft countdown and empties the log.
    TFakeChannel channel;
    for (const auto& [id, inst] : c.Instances) channel.Add(id, inst);
    // The case name is streamed into each failure so that a broken row can be found.
    EXPECT_EQ(HandOverToRunningInstance(channel, c.Request), c.HandedOver) << c.Name;
    EXPECT_EQ(channel.Log, c.Log) << c.Name;
  }
}

TEST(SingleInstance, FindRunningInstanceModes) {
  TFakeChannel channel;
  channel.Add("busy", {InstanceStateNormal, false, "", -1});
  channel.Add("tray", {InstanceStateInTray, true, "", -1});
  // isAny returns the first listed instance even though it cannot accept documents, while
  // isForOpen passes over it to reach the tray instance behind it.
  EXPECT_EQ(FindRunningInstance(channel, TInstanceSearch::isAny), "busy");
  EXPECT_EQ(FindRunningInstance(channel, TInstanceSearch::isForOpen), "tray");
  EXPECT_EQ(FindRunningInstance(channel, TInstanceSearch::isTrayStart), "tray");
  EXPECT_TRUE(IsTrayInstanceRunning(channel));
  // Once the tray instance is silenced, it counts as not running: an instance that does not answer
  // is treated as absent.
  channel.Instances["tray"].AnswersLeft = 0;
  EXPECT_FALSE(IsTrayInstanceRunning(channel));
}

// ---- server side

class TFakeHost : public IInstanceHost {
 public:
  // The defaults describe a healthy instance started without files that accepts documents; each
  // case's Setup changes only what that case tests.
  bool Terminating = false, Emergency = false, Accept = true, OtherTray = false;
  TStartMode Mode = smNoFiles;
  uint8_t State = 0;
  std::string Session;
  // A name missing from this map opens as Failed.
  std::map<std::string, TOpenByNameStatus> Files;  // what OpenByName gives per name
  // The document a successful OpenByName hands back.
  TDocument Opened{TDocumentKind::Headless};
  std::vector<std::string> Log;

  bool IsTerminating() override { return Terminating; }
  bool EmergencyCloseRunning() override { return Emergency; }
  TStartMode OwnStartMode() override { return Mode; }
  void Restore() override { Log.push_back("restore"); }
  void NewDocumentRequest() override { Log.push_back("new"); }
  bool CanAcceptDocs() override { return Accept; }
  TOpenByNameResult OpenByName(const std::string& f) override {
    Log.push_back("open " + f);
    const auto it = Files.find(f);
    const TOpenByNameStatus s = it == Files.end() ? TOpenByNameStatus::Failed : it->second;
    // Failed and Refused give no document; any other status, such as Opened or AlreadyOpen, hands
    // back Doc().
    return {s, s == TOpenByNameStatus::Failed || s == TOpenByNameStatus::Refused ? nullptr : Doc()};
  }
  // Logs "doc" or "other" by address, which shows whether the handler passed on the document it
  // was given.
  void PrintDocument(TDocument* d) override { Log.push_back(d == Doc() ? "print doc" : "print other"); }
  void CloseDocument(TDocument* d) override { Log.push_back(d == Doc() ? "close doc" : "close other"); }
  TDocument* Doc() { return &Opened; }
  uint8_t GetState() override { return State; }
  std::string OwnSessionName() override { return Session; }
  void Minimize() override { Log.push_back("minimize"); }
  bool IsAnotherTrayInstanceRunning() override { return OtherTray; }
  void MinimizeToTray() override { Log.push_back("tray"); }
};

TEST(SingleInstance, ServerAnswers) {
  struct TCase {
    const char* Name;
    std::function<void(TFakeHost&)> Setup;
    uint8_t Code;
    std::string Text;
    uint8_t Answer;
    std::vector<std::string> Log;
  };
  // The rows show that a terminating or emergency-closing host answers 0 and calls nothing, and
  // that only the low seven bits of the code count. A relative name, or a host printing its own
  // files, is refused before OpenByName is called. Printing closes only a document it opened
  // itself, so an AlreadyOpen file is printed and left open.
  const std::vector<TCase> cases = {
      {"can accept", [](TFakeHost&) {}, iqCanAcceptDocs, "", 1, {}},
      {"cannot accept", [](TFakeHost& h) { h.Accept = false; }, iqCanAcceptDocs, "", 0, {}},
      {"code masked to seven bits", [](TFakeHost&) {}, uint8_t(0x80 | iqCanAcceptDocs), "", 1, {}},
      {"terminating answers nothing", [](TFakeHost& h) { h.Terminating = true; }, iqCanAcceptDocs, "", 0, {}},
      {"emergency close answers nothing", [](TFakeHost& h) { h.Emergency = true; }, iqRestore, "", 0, {}},
      {"an instance printing its own files refuses", [](TFakeHost& h) { h.Mode = smPrintFiles; }, iqOpenFile,
       "/a", 0, {}},
      {"unknown code", [](TFakeHost&) {}, 9, "", 0, {}},
      {"state", [](TFakeHost& h) { h.State = 2; }, iqGetState, "", 2, {}},
      {"same session is case-sensitive", [](TFakeHost& h) { h.Session = "Work"; }, iqSameSession, "work", 0, {}},
      {"same session", [](TFakeHost& h) { h.Session = "Work"; }, iqSameSession, "Work", 1, {}},
      {"two empty sessions are equal", [](TFakeHost&) {}, iqSameSession, "", 1, {}},
      {"restore", [](TFakeHost&) {}, iqRestore, "", 0, {"restore"}},
      {"new document", [](TFakeHost&) {}, iqNewDocument, "", 0, {"new"}},
      {"minimize", [](TFakeHost&) {}, iqMinimize, "", 0, {"minimize"}},
      {"open", [](TFakeHost& h) { h.Files["/a"] = TOpenByNameStatus::Opened; }, iqOpenFile, "/a", 1, {"open /a"}},
      {"open fails", [](TFakeHost&) {}, iqOpenFile, "/missing", 0, {"open /missing"}},
      {"a relative name is refused", [](TFakeHost&) {}, iqOpenFile, "a.rtf", 0, {}},
      {"print prints and closes what it opened", [](TFakeHost& h) { h.Files["/a"] = TOpenByNameStatus::Opened; },
       iqPrintFile, "/a", 1, {"open /a", "print doc", "close doc"}},
      {"print of an open document leaves it open",
       [](TFakeHost& h) { h.Files["/a"] = TOpenByNameStatus::AlreadyOpen; }, iqPrintFile, "/a", 1,
       {"open /a", "print doc"}},
      {"print of a file that did not load prints nothing", [](TFakeHost&) {}, iqPrintFile, "/missing", 0,
       {"open /missing"}},
      {"to tray", [](TFakeHost&) {}, iqToTray, "", 0, {"tray"}},
      {"to tray with another in the tray only minimises", [](TFakeHost& h) { h.OtherTray = true; }, iqToTray, "",
       0, {"minimize"}},
  };
  for (const TCase& c : cases) {
    TFakeHost host;
    // Setup runs on a fresh host for each case, after construction and before the query.
    c.Setup(host);
    EXPECT_EQ(HandleInstanceQuery(host, c.Code, c.Text), c.Answer) << c.Name;
    EXPECT_EQ(host.Log, c.Log) << c.Name;
  }
}

TEST(SingleInstance, DeferredOpenIsAnsweredAtOnceAndRunLater) {
  TFakeHost host;
  host.Files["/a"] = TOpenByNameStatus::Opened;
  std::vector<std::function<void()>> posted;
  const auto post = [&posted](std::function<void()> task) { posted.push_back(std::move(task)); };
  // The answer comes back at once while the work is queued: the host log stays empty until the
  // posted task runs.
  EXPECT_EQ(HandleInstanceQueryDeferred(host, iqPrintFile, "/a", post), 1);
  EXPECT_TRUE(host.Log.empty());
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  EXPECT_EQ(host.Log, (std::vector<std::string>{"open /a", "print doc", "close doc"}));
  // A query that needs no work posts nothing. Refusals, from a host in print mode or for a
  // relative name, answer 0 without posting, so only one task is ever queued.
  EXPECT_EQ(HandleInstanceQueryDeferred(host, iqCanAcceptDocs, "", post), 1);
  host.Mode = smPrintFiles;
  EXPECT_EQ(HandleInstanceQueryDeferred(host, iqOpenFile, "/a", post), 0);
  EXPECT_EQ(HandleInstanceQueryDeferred(host, iqOpenFile, "rel", post), 0);
  EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
