// What the find and replace window does, without its widgets: the two histories, the search
// flags, and Find Next, Replace and Replace All on the active document. The window (and tests)
// fill the texts and flags and call the actions; the window itself goes through hooks, the
// messages by number through the dialog services (foundation/dialog_services.h).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "document/find_engine.h"

class TDocument;

// The window's two pages, in the order of its tabs.
enum class TFindReplacePage : uint8_t { Find = 0, Replace = 1 };
// The search commands of the main window.
enum class TSearchCommand : uint8_t {
  FindNext = 0,
  ReplaceNext = 1,
  RepeatLast = 2,  // the last of find next, replace next and replace all again
  ReplaceAll = 3,
};
// The page Find or Replace opens; none for another command.
std::optional<TFindReplacePage> FindReplacePageOfCommand(int32_t command);
// The search that Find Next, Replace Next, Repeat Last Search or Replace All runs; none for
// another command.
std::optional<TSearchCommand> SearchCommandOfCommand(int32_t command);

// What the window keeps for the next run, as the program's options hold it: the histories in the
// system's code page, newest first, and the search flags.
struct TFindReplaceRemembered {
  std::vector<std::string> FindHistory, ReplaceHistory;
  int32_t SearchFlags = 0;
};

class TFindReplaceModel {
 public:
  static constexpr int MaxHistory = 20;

  struct THooks {
    std::function<TDocument*()> ActiveDocument = [] { return nullptr; };
    // Shows the window on that page with the focus in the find box.
    std::function<void(TFindReplacePage page)> ShowWindow = [](TFindReplacePage) {};
    std::function<bool()> WindowVisible = [] { return false; };
    // The window's frame on the screen while it is shown (left, top, right, bottom), so that what
    // is found is not left under it.
    std::function<std::optional<TRect>()> WindowFrame = [] { return std::optional<TRect>{}; };
    std::function<void(int32_t event)> FireEvent = [](int32_t) {};
  };

  TFindReplaceModel();
  THooks Hooks;

  // The texts and options as the window's controls hold them; the texts and histories in UTF-8,
  // as typed: each search takes them into the code page of the text it searches.
  std::string FindText, ReplaceText;
  uint8_t SearchFlags = 0;  // TSearchFlag bits
  TFindReplacePage Mode = TFindReplacePage::Find;
  std::vector<std::string> FindHistory, ReplaceHistory;  // newest first

  // Find next, replace next or replace all, whichever ran last; none before the first.
  std::optional<TSearchCommand> LastSearchCommand;
  bool FindDone = false, ReplaceDone = false;

  // Shows the window on that page; the word at the caret becomes the find text when the option
  // asks for it and nothing is selected.
  void Show(TFindReplacePage page, bool findWordAtCursor);
  // The window opens on the command's page instead while that kind has not run yet.
  void ExecuteSearchCommand(TSearchCommand command);
  void FindNext();
  void ReplaceNext();
  void ReplaceAll();

  // Nothing for an empty text; an equal entry (compared as the search compares) moves to the top,
  // otherwise the text goes on top and the oldest of a full history drops out.
  void AddToHistory(std::vector<std::string>& history, const std::string& text) const;

  // The page a search takes the texts into: the first of the caret's font's page, the system's
  // and the letter pages that holds the whole find text (the system's when none does).
  static int SearchCodePage(const TDocument* doc, const std::string& findText);

  // The histories and flags from and to what the options keep (the shell reads and writes them).
  void Load(const TFindReplaceRemembered& remembered);
  TFindReplaceRemembered Remembered() const;

 private:
  // False (with the message shown) when there is nothing to search for.
  bool PrepareSearch(TSearchPattern& pattern, bool withReplace);
  // The replace text as the plain text a replacement inserts, in the page of the last search.
  std::string Replacement(const TSearchPattern& pattern) const;
  // Searches from the selection or the caret and selects what it finds.
  bool FindFromSelection(TDocument& doc, const TSearchPattern& pattern);
  void ReportNotFound();
};
