// Readers of the program's shared resource layouts: id-string tables (command hints, help topics,
// event names), menu byte streams and the tips text. Every reader checks lengths and offsets
// against the resource's size, so a damaged table gives less, never a read past its end.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/resources.h"

// ---- Id-string tables ----

// The text of Id, empty when absent (or when the table is damaged where the entry lies).
std::string FindIdString(TResourceData table, uint32_t id);
// Every (text, id) of the table in table order.
std::vector<std::pair<std::string, uint32_t>> ListIdStrings(TResourceData table);

// ---- Menus ----

// One item of a menu tree as the menu resources describe it; the view layer builds real menus
// from it. A caption "-" is a separator; Tag is the command id (0 for separators and submenu heads).
struct TMenuItem {
  std::string Caption;  // Windows-1252, "&" marks the accelerator letter
  int32_t Tag = 0;
  std::vector<TMenuItem> Items;

  bool IsSeparator() const { return Caption == "-"; }
};

// Appends the records of Data to Parent's items; returns the bytes used (up to a closing 255 of
// the list being read, or the whole length). A record cut short ends the stream.
size_t ParseMenuResource(TMenuItem& parent, const uint8_t* data, size_t length);
// Loads the "QUILLMARMENU" resource Name and appends its tree to Menu's items.
void LoadMenuResource(TMenuItem& menu, std::string_view name);
// The item whose Tag is CommandId: depth first, children from the last to the first, each item
// after its own children; nullptr when none. Menu itself is not tested.
TMenuItem* FindMenuItemByCommand(TMenuItem& menu, int32_t commandId);
const TMenuItem* FindMenuItemByCommand(const TMenuItem& menu, int32_t commandId);

// ---- Tips ----

struct TAdvice {
  std::string Text;  // without the help-context part
  int32_t HelpContext = 0;
};

// Hands out the tips of the "TIPS" resource: the first runs show tips in order, then random tips
// without repeats until all were shown, with a history to step back through.
class TAdviseManager {
 public:
  // Returns a number in [0, n).
  using TRandom = std::function<uint32_t(uint32_t n)>;

  // Over the "TIPS" resource, with a private random generator seeded from the system.
  TAdviseManager();
  // Over the given tips text (tips ended by CR LF); Random may be given for repeatable runs.
  explicit TAdviseManager(std::string text, TRandom random = {});

  int GetCount() const { return static_cast<int>(Starts_.size()); }
  TAdvice GetAdvice(int index) const;
  bool CanGoBack() const { return Position_ >= 0; }
  TAdvice GetPrevAdvice();
  // RunCount: the number of runs of the program so far (the options' RunCount).
  TAdvice GetNextAdvice(int runCount);

  static constexpr size_t MaxHistory = 1000;
  const std::vector<int>& GetHistory() const { return History_; }
  int GetPosition() const { return Position_; }

 private:
  int NewTip(int runCount);

  std::string Text_;
  std::vector<size_t> Starts_;
  std::vector<int> History_;
  int Position_ = -1;  // history index of the tip before the current one
  std::vector<bool> Shown_;
  int ShownCount_ = 0;
  TRandom Random_;
};
