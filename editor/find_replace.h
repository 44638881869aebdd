// What the find and replace window does, without its widgets: the two histories, the search
// flags, and Find Next, Replace and Replace All on the active document. The window (and tests)
// fill the texts and flags and call the actions; the window itself goes through hooks, the
// messages by number through the dialog services (foundation/dialog_services.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/find_engine.h"

class TDocument;

class TFindReplaceModel {
 public:
  static constexpr int MaxHistory = 20;
  enum TLastCommand : uint8_t { lcFindNext = 0, lcReplaceNext = 1, lcReplaceAll = 3, lcNone = 4 };

  struct THooks {
    std::function<TDocument*()> ActiveDocument = [] { return nullptr; };
    // Shows the window on page Mode with the focus in the find box.
    std::function<void(uint8_t mode)> ShowWindow = [](uint8_t) {};
    std::function<bool()> WindowVisible = [] { return false; };
    std::function<void(int32_t event)> FireEvent = [](int32_t) {};
  };

  TFindReplaceModel();
  THooks Hooks;

  // The texts and options as the window's controls hold them; the texts and histories in UTF-8,
  // as typed: each search takes them into the code page of the text it searches.
  std::string FindText, ReplaceText;
  uint8_t SearchFlags = 0;  // TSearchFlag bits
  uint8_t Mode = 0;         // 0 the find page, 1 the replace page
  std::vector<std::string> FindHistory, ReplaceHistory;  // newest first

  uint8_t LastSearchCommand = lcNone;
  bool FindDone = false, ReplaceDone = false;

  // Shows the window on page Mode; the word at the caret becomes the find text when the option
  // asks for it and nothing is selected.
  void Show(uint8_t mode, bool findWordAtCursor);
  // 0 find next, 1 replace next, 2 the last of these again, 3 replace all; the window opens on
  // its page instead while that kind has not run yet.
  void ExecuteSearchCommand(uint8_t kind);
  void FindNext();
  void ReplaceNext();
  void ReplaceAll();

  // Nothing for an empty text; an equal entry (compared as the search compares) moves to the top,
  // otherwise the text goes on top and the oldest of a full history drops out.
  void AddToHistory(std::vector<std::string>& history, const std::string& text) const;

  // The page a search takes the texts into: the first of the caret's font's page, the system's
  // and the letter pages that holds the whole find text (the system's when none does).
  static int SearchCodePage(const TDocument* doc, const std::string& findText);

  // The histories and flags to and from the program's options (which keep them in the system's
  // code page).
  void LoadFromOptions();
  void SaveToOptions() const;

 private:
  // False (with the message shown) when there is nothing to search for.
  bool PrepareSearch(TSearchPattern& pattern, bool withReplace);
  // The replace text as the plain text a replacement inserts, in the page of the last search.
  std::string Replacement(const TSearchPattern& pattern) const;
  // Searches from the selection or the caret and selects what it finds.
  bool FindFromSelection(TDocument& doc, const TSearchPattern& pattern);
  void ReportNotFound();
};
