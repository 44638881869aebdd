/*
 * Tests the event-name table: each name maps to its id in any letter case and back, key events
 * follow from their letter or digit, and 68 table events have display names. TEventManager
 * delivers each fired event to handlers in the order they were added, and a handler may remove
 * itself while handling. TRecorder logs "name:id" strings. The program-wide FireEvent is run
 * before CreateEventManager, while the manager exists, and after FreeEventManager, and only the
 * middle call may be logged.
 */
#include "foundation/events.h"

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(EventNames, EveryNameFindsItsIdInAnyCase) {
  const auto names = EventNames();
  std::set<int32_t> ids;
  for (size_t i = 0; i < names.size(); ++i) {
    const TEventName& e = names[i];
    if (i > 0) {
      // Names must rise strictly from one entry to the next, and the set rejects a repeated id.
      EXPECT_LT(names[i - 1].Name, e.Name) << "table out of order at " << e.Name;
    }
    EXPECT_TRUE(ids.insert(e.Id).second) << "id twice: " << e.Id;
    EXPECT_EQ(TEventManager::FindEventId(e.Name), e.Id) << e.Name;
    std::string lower(e.Name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The name with every letter lowered must still give the same id.
    EXPECT_EQ(TEventManager::FindEventId(lower), e.Id) << lower;
    EXPECT_EQ(TEventManager::FindEventName(e.Id), e.Name);
  }
  EXPECT_EQ(names.size(), 109u);
}

TEST(EventNames, KeyEventsFollowTheLetterAndDigit) {
  EXPECT_EQ(TEventManager::FindEventId("Type_Key_A"), evTypeKeyA);
  // Key ids are consecutive from evTypeKeyA, so Q is evTypeKeyA + 16. Digits likewise count up
  // from evTypeKey0.
  EXPECT_EQ(TEventManager::FindEventId("TYPE_KEY_Q"), evTypeKeyA + ('Q' - 'A'));
  EXPECT_EQ(TEventManager::FindEventId("TYPE_KEY_Z"), evTypeKeyZ);
  EXPECT_EQ(TEventManager::FindEventId("TYPE_KEY_7"), evTypeKey0 + 7);
  EXPECT_EQ(TEventManager::FindEventId("start"), evStart);
}

TEST(EventNames, UnknownNamesAreMinusOne) {
  // Prefixes, longer names, a trailing space, a key name with no character, and names outside the
  // table all give -1.
  for (const char* name : {"", "STAR", "STARTX", "TYPE_KEY_", "ZZZ", "AAA", "START "})
    EXPECT_EQ(TEventManager::FindEventId(name), -1) << '"' << name << '"';
  EXPECT_TRUE(TEventManager::FindEventName(12126).empty());
}

TEST(EventNames, DisplayNamesBelongToTableEvents) {
  int named = 0;
  for (const TEventName& e : EventNames())
    if (!EventDisplayName(e.Id).empty()) ++named;
  // Events without a display name, such as the key events and the double click, give an empty
  // string.
  EXPECT_EQ(named, 68);  // every display name is for an event of the table
  EXPECT_EQ(EventDisplayName(evStart), "Program Start");
  EXPECT_EQ(EventDisplayName(evTypeEndOfLineWarning), "Type - \"End Of Line\" Warning");
  EXPECT_EQ(EventDisplayName(evTypeKeyA), "");
  EXPECT_EQ(EventDisplayName(evMouseDoubleClick), "");
}

class TRecorder : public TEventHandler {
 public:
  TRecorder(std::vector<std::string>& log, std::string name) : Log_(log), Name_(std::move(name)) {}
  // The log entry is written before OnEvent runs, so a handler that removes itself still shows up
  // for the event in progress.
  void HandleEvent(int32_t eventId) override {
    Log_.push_back(Name_ + ":" + std::to_string(eventId));
    if (OnEvent) OnEvent();
  }
  std::function<void()> OnEvent;

 private:
  std::vector<std::string>& Log_;
  std::string Name_;
};

TEST(EventManager, FiresToHandlersInOrderAndSurvivesSelfRemoval) {
  std::vector<std::string> log;
  TEventManager manager;
  TRecorder a(log, "a"), b(log, "b"), c(log, "c");
  manager.AddHandler(a);
  manager.AddHandler(b);
  manager.AddHandler(c);
  // Adding a handler that is already registered leaves a single entry, so a appears once per
  // event.
  manager.AddHandler(a);  // already there: not twice
  // b leaves while handling; c must still hear the same event.
  b.OnEvent = [&] { manager.RemoveHandler(b); };
  manager.FireEvent(1);
  manager.FireEvent(2);
  // b handles event 1 and leaves during it, yet c still receives 1. Event 2 then skips b.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "c:1", "a:2", "c:2"}));
}

TEST(EventManager, GlobalFireIsSafeBeforeAndAfterTheManager) {
  ASSERT_FALSE(EventManagerExists());
  FireEvent(evStart);  // nothing to do, nothing to crash
  std::vector<std::string> log;
  CreateEventManager();
  {
    TRecorder registered(log, "r");  // registers itself with the program's manager
    FireEvent(evStart);
    EXPECT_EQ(EventManager().HandlerCount(), 1);
  }
  EXPECT_EQ(EventManager().HandlerCount(), 0);  // its destructor unregistered it
  TRecorder outlives(log, "o");
  FreeEventManager();  // detaches, so the handler's destructor later touches nothing freed
  FireEvent(evExit);
  // Only "r:200" is logged. The first FireEvent came before any manager, and evExit came after
  // FreeEventManager, though "outlives" still existed.
  EXPECT_EQ(log, (std::vector<std::string>{"r:200"}));
}

}  // namespace
