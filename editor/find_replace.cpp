/*
 * Runs Find Next, Replace and Replace All on the active document for the find and replace window's
 * model. Each action first goes through PrepareSearch, which compiles the find text, refuses an
 * empty pattern with a warning and puts the texts on top of their newest-first histories; a search
 * then starts at the selection or the caret and selects what it finds. Replace Next replaces the
 * selection only when the selection is itself a match, then searches on, while Replace All hands
 * the whole job to ReplaceAllMatches and reports the count. The Done flags and LastSearchCommand
 * set by every action decide whether a later ExecuteSearchCommand runs an action or opens the
 * window instead.
 */
#include "editor/find_replace.h"

#include <algorithm>

#include "foundation/events.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/par_point.h"
#include "document/text_position.h"
#include "document/view.h"

namespace {

// Message numbers for the hooks' ShowMessage and for LoadMsg and FormatMsg; UndoReplaceText names
// the undo step of one replacement.
constexpr int32_t MsgNoFindText = 2600;
constexpr int32_t MsgNotFound = 2620;
constexpr int32_t MsgReplaced = 2640;
constexpr int32_t UndoReplaceText = 360;

// Moves the caret (and the view) to Pos, leaving the selection as it is.
void PlaceCaret(TDocument& doc, TParPoint pos, bool centre) {
  TTextPosition p;
  p.Par = pos.Par;
  p.Pos = pos.Pos;
  doc.ClampPosition(p);
  // With a view the caret moves through it and is scrolled into sight, centred only when asked;
  // without a view only the document's caret fields are set.
  if (doc.DocView) {
    doc.DocView->MoveCaretTo(p, TCaretMoveFlags::None);
    doc.DocView->ScrollCaretIntoView(centre ? TScrollMode::Centre : TScrollMode::Minimal);
  } else {
    doc.Caret.Par = p.Par;
    doc.Caret.Pos = p.Pos;
  }
}

// True from the last paragraph's length minus one onward: with a last paragraph of length 5,
// positions 4 and later count. Replace Next does not replace a match that starts there.
bool AtFinalMark(const TDocument& doc, TParPoint p) {
  const int32_t last = doc.GetParagraphCount() - 1;
  return p.Par == last && p.Pos >= ParLength(doc, last) - 1;
}

}  // namespace

TFindReplaceModel::TFindReplaceModel() = default;

void TFindReplaceModel::AddToHistory(std::vector<std::string>& history, const std::string& text) const {
  if (text.empty()) return;
  const auto same = std::find_if(history.begin(), history.end(), [&](const std::string& entry) {
    // Entries are compared with the case sensitivity in force now, so with the flag off "Word" and
    // "word" count as one entry.
    return SameSearchText(entry, text, SearchFlags & sfCaseSensitive);
  });
  if (same != history.end()) {
    // The rotation moves the equal entry to the front and keeps the rest in order, with the stored
    // spelling: for A B C and a match at C it gives C A B.
    std::rotate(history.begin(), same, same + 1);
    return;
  }
  // A full history is cut to MaxHistory - 1 before the insert, so with 20 entries the oldest drops
  // out and the new text makes 20 again.
  if (int(history.size()) >= MaxHistory) history.resize(MaxHistory - 1);
  history.insert(history.begin(), text);
}

void TFindReplaceModel::LoadFromOptions() {
  if (!OptionsHolder) return;
  FindHistory = OptionsHolder->FindHistory;
  ReplaceHistory = OptionsHolder->ReplaceHistory;
  // Histories from the options are trimmed to MaxHistory, keeping the newest first entries.
  if (FindHistory.size() > MaxHistory) FindHistory.resize(MaxHistory);
  if (ReplaceHistory.size() > MaxHistory) ReplaceHistory.resize(MaxHistory);
  SearchFlags = uint8_t(OptionsHolder->FindTextFlags);
}

void TFindReplaceModel::SaveToOptions() const {
  if (!OptionsHolder) return;
  OptionsHolder->FindHistory = FindHistory;
  OptionsHolder->ReplaceHistory = ReplaceHistory;
  OptionsHolder->FindTextFlags = SearchFlags;
}

void TFindReplaceModel::Show(uint8_t mode, bool findWordAtCursor) {
  // Any non-zero mode means the replace page.
  Mode = mode ? 1 : 0;
  TDocument* doc = Hooks.ActiveDocument();
  if (findWordAtCursor && doc && !doc->HasSelection()) {
    TTextSpan word;
    doc->GetWordAt(doc->Caret, word);
    std::string text;
    if (word.Length > 0) doc->GetSpanText(word, text);
    // Characters with codes 0 to 31 are removed from the word, and the find text changes only when
    // something remains.
    std::erase_if(text, [](char c) { return uint8_t(c) <= 31; });
    if (!text.empty()) FindText = text;
  }
  Hooks.ShowWindow(Mode);
}

void TFindReplaceModel::ExecuteSearchCommand(uint8_t kind) {
  // Kind 2 is replaced by the last command, or by find next when none has run; the TLastCommand
  // values equal the kinds 0, 1 and 3, so the stored value can be switched on directly.
  if (kind == 2) kind = LastSearchCommand == lcNone ? lcFindNext : LastSearchCommand;
  switch (kind) {
    case 0:
      // Until an action of this kind has run once, the command opens the window on its page
      // instead of searching.
      if (!FindDone) return Show(0, false);
      return FindNext();
    case 1:
      if (!ReplaceDone) return Show(1, false);
      return ReplaceNext();
    case 3:
      if (!ReplaceDone) return Show(1, false);
      return ReplaceAll();
    default: return;
  }
}

bool TFindReplaceModel::PrepareSearch(TSearchPattern& pattern, bool withReplace) {
  if (!FindText.empty()) CompilePattern(FindText, pattern);
  // A text of unknown codes compiles to nothing; searching for nothing would match everywhere.
  if (FindText.empty() || pattern.Compiled.empty()) {
    Hooks.ShowWindow(Mode);
    Hooks.ShowMessage(MsgNoFindText, LoadMsg(MsgNoFindText), mkWarning);
    return false;
  }
  // Histories are updated before the active document is checked, so they change even when no
  // document is open.
  AddToHistory(FindHistory, FindText);
  if (withReplace) AddToHistory(ReplaceHistory, ReplaceText);
  return Hooks.ActiveDocument() != nullptr;
}

void TFindReplaceModel::ReportNotFound() {
  Hooks.ShowMessage(MsgNotFound, FormatMsg(MsgNotFound, {FindText}), mkInformation);
}

bool TFindReplaceModel::FindFromSelection(TDocument& doc, const TSearchPattern& pattern) {
  const bool backward = SearchFlags & sfBackward;
  // A forward search starts at the selection's end and a backward one just before its start, so
  // the match now selected is not found again.
  const TTextPosition from = doc.HasSelection() ? (backward ? doc.Selection.Start : doc.Selection.End) : doc.Caret;
  TParPoint start{from.Par, from.Pos};
  if (backward) start = PointBefore(start);
  const TFoundText found = SearchText(doc, pattern, start, SearchFlags);
  // The selection is cleared before the result is known, so a search that finds nothing also drops
  // it.
  doc.ClearSelection();
  if (!found.Found) {
    ReportNotFound();
    return false;
  }
  // The first placement scrolls to the match's start, centred only while the window is visible;
  // the caret then ends at the match's end with the anchor at its start.
  PlaceCaret(doc, found.Start, Hooks.WindowVisible());
  doc.SetSelection(found.Start.Par, found.Start.Pos, found.End.Par, found.End.Pos);
  doc.SelectionAnchor = doc.Selection.Start;
  PlaceCaret(doc, found.End, false);
  Hooks.FireEvent(evTextFound);
  return true;
}

void TFindReplaceModel::FindNext() {
  TSearchPattern pattern;
  if (PrepareSearch(pattern, false)) FindFromSelection(*Hooks.ActiveDocument(), pattern);
  // FindDone and LastSearchCommand are set even when PrepareSearch failed, so the next repeat
  // skips opening the window.
  FindDone = true;
  LastSearchCommand = lcFindNext;
}

void TFindReplaceModel::ReplaceNext() {
  TSearchPattern pattern;
  if (PrepareSearch(pattern, true)) {
    TDocument& doc = *Hooks.ActiveDocument();
    const bool backward = SearchFlags & sfBackward;
    if (doc.HasSelection()) {
      const TParPoint selStart{doc.Selection.Start.Par, doc.Selection.Start.Pos};
      const TParPoint selEnd{doc.Selection.End.Par, doc.Selection.End.Pos};
      // Whether the selection is a match is asked forward from its start in either direction: a
      // backward search from just after the start would begin a paragraph too early for a pattern
      // with a paragraph mark, and would find an overlapping match that starts one further on.
      const TFoundText found = SearchText(doc, pattern, selStart, uint8_t(SearchFlags & ~sfBackward));
      // Only a selection that is exactly a match, start and end, is replaced; any other selection
      // is left and the search simply moves on.
      if (found.Found && found.Start == selStart && found.End == selEnd && !AtFinalMark(doc, selStart)) {
        const std::string plain = CompileReplacement(ReplaceText);
        doc.PrepareInsertionFormats(doc.Caret, false);
        // The undo name is set for this one operation and reset to -1 right after it.
        doc.NextUndoNameCode = UndoReplaceText;
        doc.ExecuteOperation(okReplaceText, TReplaceTextParams{selStart, selEnd, plain, 0});
        doc.NextUndoNameCode = -1;
        // After a backward replace the caret stands at the replaced text's start with no
        // selection, so the following backward search begins before it.
        if (backward) {
          doc.ClearSelection();
          PlaceCaret(doc, selStart, false);
        }
      }
    }
    // The next match is searched for whether or not anything was replaced.
    FindFromSelection(doc, pattern);
  }
  ReplaceDone = true;
  LastSearchCommand = lcReplaceNext;
}

void TFindReplaceModel::ReplaceAll() {
  TSearchPattern pattern;
  if (PrepareSearch(pattern, true)) {
    TDocument& doc = *Hooks.ActiveDocument();
    // The count decides the message: 3 replacements report 3, and 0 reports the find text as not
    // found.
    const int32_t count = ReplaceAllMatches(doc, pattern, CompileReplacement(ReplaceText), SearchFlags);
    if (count > 0)
      Hooks.ShowMessage(MsgReplaced, FormatMsg(MsgReplaced, {count}), mkInformation);
    else
      ReportNotFound();
  }
  ReplaceDone = true;
  LastSearchCommand = lcReplaceAll;
}
