/*
 * Runs find next, replace next and replace all on the document the ActiveDocument hook returns.
 * Each action starts with PrepareSearch. It picks a code page that holds the whole find text,
 * compiles the pattern in it, records the texts in the histories and checks that a document is
 * active. The action then searches from the selection or caret, and selects or replaces what it
 * finds. FindDone and ReplaceDone make ExecuteSearchCommand open the window instead until that
 * kind has run once, and LastSearchCommand lets RepeatLast repeat whichever ran last. Histories
 * are UTF-8 in memory and are converted from and to the system page by Load and Remembered.
 */
#include "dialogs/find_replace.h"

#include <algorithm>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/case_folding.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/font_manager.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/par_point.h"
#include "document/text_position.h"
#include "document/undo.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "editor/reveal_text.h"

namespace {

constexpr int32_t MsgNoFindText = msgPleaseSpecifyTextTo;
constexpr int32_t MsgNotFound = msgNoOtherInstanceOf;
constexpr int32_t MsgReplaced = msgSearchCompleteReplacedOccurrences;
constexpr int32_t UndoReplaceText = UndoNameCodeOf(msgReplaceText);

// True from the last paragraph's final position (its length minus one) onward; ReplaceNext never
// replaces a selection that starts there.
bool AtFinalMark(const TDocument& doc, TParPoint p) {
  const int32_t last = doc.GetParagraphCount() - 1;
  return p.Par == last && p.Pos >= ParLength(doc, last) - 1;
}

// The page of the bytes of the font at Pos.
int PageAt(const TDocument& doc, const TTextPosition& pos) {
  TCharFormatAttrs f;
  doc.GetCharFormatAt(pos, f);
  const int32_t font = f[caFont];
  // With no font manager, or a font index outside its list, the system page is used; a default
  // charset also maps to it, and a page the converter does not support becomes 1252.
  if (!FontManager || font < 0 || font >= FontManager->GetFontCount()) return SystemCodePage;
  const int32_t charset = FontManager->GetFont(font).Charset;
  const int page = charset == charsets::DEFAULT_CHARSET ? SystemCodePage : charsets::CodePageOfCharset(charset);
  return codepage::IsSupported(page) ? page : 1252;
}

// Without case sensitivity both texts are decoded and compared code point by code point after
// FoldCase, so texts with different code point counts never match.
bool SameTexts(const std::string& a, const std::string& b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  const std::u32string x = codepage::DecodeUtf8(a), y = codepage::DecodeUtf8(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                    [](char32_t p, char32_t q) { return casefolding::FoldCase(p) == casefolding::FoldCase(q); });
}

}  // namespace

std::optional<TFindReplacePage> FindReplacePageOfCommand(int32_t command) {
  switch (command) {
    case cmd::Find: return TFindReplacePage::Find;
    case cmd::Replace: return TFindReplacePage::Replace;
    default: return std::nullopt;
  }
}

std::optional<TSearchCommand> SearchCommandOfCommand(int32_t command) {
  switch (command) {
    case cmd::FindNext: return TSearchCommand::FindNext;
    case cmd::ReplaceNext: return TSearchCommand::ReplaceNext;
    case cmd::RepeatLastSearch: return TSearchCommand::RepeatLast;
    case cmd::ReplaceAllNext: return TSearchCommand::ReplaceAll;
    default: return std::nullopt;
  }
}

TFindReplaceModel::TFindReplaceModel() = default;

// Compares under the current case flag: with case ignored, adding "foo" while "Foo" is listed
// moves "Foo" to the top and keeps its spelling.
void TFindReplaceModel::AddToHistory(std::vector<std::string>& history, const std::string& text) const {
  if (text.empty()) return;
  const auto same = std::find_if(history.begin(), history.end(), [&](const std::string& entry) {
    return SameTexts(entry, text, SearchFlags & sfCaseSensitive);
  });
  if (same != history.end()) {
    // Moves the matching entry to the front; the entries before it each shift down one, and the
    // rest keep their places.
    std::rotate(history.begin(), same, same + 1);
    return;
  }
  // A full history of 20 is cut to 19 before the insert, dropping the oldest entries at the end.
  if (int(history.size()) >= MaxHistory) history.resize(MaxHistory - 1);
  history.insert(history.begin(), text);
}

// Stored entries are in the system page and are converted to UTF-8; only the first MaxHistory are
// taken, and the flags are cut to 8 bits.
void TFindReplaceModel::Load(const TFindReplaceRemembered& remembered) {
  auto fromOptions = [](const std::vector<std::string>& stored) {
    std::vector<std::string> out;
    for (const std::string& entry : stored) {
      if (out.size() >= MaxHistory) break;
      out.push_back(codepage::ToUtf8(entry, SystemCodePage));
    }
    return out;
  };
  FindHistory = fromOptions(remembered.FindHistory);
  ReplaceHistory = fromOptions(remembered.ReplaceHistory);
  SearchFlags = uint8_t(remembered.SearchFlags);
}

TFindReplaceRemembered TFindReplaceModel::Remembered() const {
  auto toOptions = [](const std::vector<std::string>& history) {
    std::vector<std::string> out;
    for (const std::string& entry : history) out.push_back(codepage::FromUtf8(entry, SystemCodePage));
    return out;
  };
  return {toOptions(FindHistory), toOptions(ReplaceHistory), SearchFlags};
}

// Candidates, in order: the page of the font at the selection start (or the caret), the system
// page, then each letter page. The first page that takes the find text without loss wins. With no
// document the list starts at the system page.
int TFindReplaceModel::SearchCodePage(const TDocument* doc, const std::string& findText) {
  std::vector<int> pages;
  if (doc) pages.push_back(PageAt(*doc, doc->HasSelection() ? doc->Selection.Start : doc->Caret));
  pages.push_back(SystemCodePage);
  pages.insert(pages.end(), std::begin(charsets::LetterPages), std::end(charsets::LetterPages));
  for (const int page : pages) {
    bool lossless = false;
    codepage::FromUtf8(findText, page, '?', &lossless);
    if (lossless) return page;
  }
  return SystemCodePage;
}

void TFindReplaceModel::Show(TFindReplacePage page, bool findWordAtCursor) {
  Mode = page;
  TDocument* doc = Hooks.ActiveDocument();
  if (findWordAtCursor && doc && !doc->HasSelection()) {
    TTextSpan word;
    doc->GetWordAt(doc->Caret, word);
    std::string text;
    if (word.Length > 0) doc->GetSpanText(word, text);
    // Drops control bytes (0 to 31) from the word's text before it becomes the find text.
    std::erase_if(text, [](char c) { return uint8_t(c) <= 31; });
    TTextPosition first = word.Start;
    ++first.Pos;  // the format of the word's first character
    // The word's bytes are in its font's page, so they are converted from that page; an empty word
    // leaves FindText as it was.
    if (!text.empty()) FindText = codepage::ToUtf8(text, PageAt(*doc, first));
  }
  Hooks.ShowWindow(Mode);
}

void TFindReplaceModel::ExecuteSearchCommand(TSearchCommand command) {
  // RepeatLast before any search has run acts as FindNext.
  if (command == TSearchCommand::RepeatLast) command = LastSearchCommand.value_or(TSearchCommand::FindNext);
  switch (command) {
    case TSearchCommand::FindNext:
      // Until the first find next has run, the command only opens the Find page; FindNext then
      // sets FindDone, so later commands search.
      if (!FindDone) return Show(TFindReplacePage::Find, false);
      return FindNext();
    case TSearchCommand::ReplaceNext:
      if (!ReplaceDone) return Show(TFindReplacePage::Replace, false);
      return ReplaceNext();
    case TSearchCommand::ReplaceAll:
      if (!ReplaceDone) return Show(TFindReplacePage::Replace, false);
      return ReplaceAll();
    default: return;
  }
}

bool TFindReplaceModel::PrepareSearch(TSearchPattern& pattern, bool withReplace) {
  if (!FindText.empty()) {
    // The find text is converted into the page the document's bytes most likely use, and that page
    // is kept in the pattern so the replacement uses it too.
    const int page = SearchCodePage(Hooks.ActiveDocument(), FindText);
    CompilePattern(codepage::FromUtf8(FindText, page), pattern);
    pattern.CodePage = page;
  }
  // A text of unknown codes compiles to nothing; searching for nothing would match everywhere.
  if (FindText.empty() || pattern.Compiled.empty()) {
    Hooks.ShowWindow(Mode);
    ShowMsgBox(MsgNoFindText, {}, TMsgKind::Warning);
    return false;
  }
  // The histories take the texts as soon as there is something to search for, even when no
  // document is active.
  AddToHistory(FindHistory, FindText);
  if (withReplace) AddToHistory(ReplaceHistory, ReplaceText);
  // False with no active document, after the histories are updated and with no message shown.
  return Hooks.ActiveDocument() != nullptr;
}

std::string TFindReplaceModel::Replacement(const TSearchPattern& pattern) const {
  // A pattern without a page (CodePage 0) converts the replacement in the system page.
  return CompileReplacement(codepage::FromUtf8(ReplaceText, pattern.CodePage ? pattern.CodePage : SystemCodePage));
}

void TFindReplaceModel::ReportNotFound() {
  // The text searched for is quoted as typed, in UTF-8.
  ShowMsgBoxUtf8(MsgNotFound, {FindText}, TMsgKind::Information);
}

bool TFindReplaceModel::FindFromSelection(TDocument& doc, const TSearchPattern& pattern) {
  const bool backward = SearchFlags & sfBackward;
  // Forward searches start at the selection's end and backward ones just before its start, so the
  // current match is not found again.
  const TTextPosition from = doc.HasSelection() ? (backward ? doc.Selection.Start : doc.Selection.End) : doc.Caret;
  TParPoint start{from.Par, from.Pos};
  if (backward) start = PointBefore(start);
  const TFoundText found = SearchText(doc, pattern, start, SearchFlags);
  // The selection is cleared whether or not a match is found.
  doc.ClearSelection();
  if (!found.Found) {
    ReportNotFound();
    return false;
  }
  // The match is centred while the window is shown and scrolled as little as possible otherwise,
  // then kept clear of the window's frame.
  const TRect match =
      RevealRange(doc, found.Start, found.End, Hooks.WindowVisible() ? TScrollMode::Centre : TScrollMode::Minimal);
  KeepClearOfWindow(doc, match, Hooks.WindowFrame());
  Hooks.FireEvent(evTextFound);
  return true;
}

void TFindReplaceModel::FindNext() {
  TSearchPattern pattern;
  if (PrepareSearch(pattern, false)) FindFromSelection(*Hooks.ActiveDocument(), pattern);
  // Set even when PrepareSearch fails, so the next FindNext command searches (and shows its
  // message) instead of only opening the window.
  FindDone = true;
  LastSearchCommand = TSearchCommand::FindNext;
}

void TFindReplaceModel::ReplaceNext() {
  TSearchPattern pattern;
  if (PrepareSearch(pattern, true)) {
    TDocument& doc = *Hooks.ActiveDocument();
    const bool backward = SearchFlags & sfBackward;
    // A replacement is made only when the selection is exactly one match; otherwise the search
    // simply moves on.
    if (doc.HasSelection()) {
      const TParPoint selStart{doc.Selection.Start.Par, doc.Selection.Start.Pos};
      const TParPoint selEnd{doc.Selection.End.Par, doc.Selection.End.Pos};
      // Whether the selection is a match is asked forward from its start in either direction: a
      // backward search from just after the start would begin a paragraph too early for a pattern
      // with a paragraph mark, and would find an overlapping match that starts one further on.
      const TFoundText found = SearchText(doc, pattern, selStart, uint8_t(SearchFlags & ~sfBackward));
      // A selection that starts at the document's final mark is not replaced; the search below
      // still moves on from it.
      if (found.Found && found.Start == selStart && found.End == selEnd && !AtFinalMark(doc, selStart)) {
        const std::string plain = Replacement(pattern);
        // The undo name is set only around this one operation and reset to -1 after it, so later
        // operations are not named as a replacement.
        doc.PrepareInsertionFormats(doc.Caret, false);
        doc.NextUndoNameCode = UndoReplaceText;
        doc.ExecuteOperation(okReplaceText, TReplaceTextParams{selStart, selEnd, plain});
        doc.NextUndoNameCode = -1;
        // Backward, the caret goes to the start of the replacement, so the next search, which
        // starts just before it, does not meet the inserted text.
        if (backward) {
          doc.ClearSelection();
          PlaceCaretAt(doc, selStart, TScrollMode::Minimal);
        }
      }
    }
    // Runs whether or not a replacement was made, selecting the next match.
    FindFromSelection(doc, pattern);
  }
  ReplaceDone = true;
  LastSearchCommand = TSearchCommand::ReplaceNext;
}

void TFindReplaceModel::ReplaceAll() {
  TSearchPattern pattern;
  if (PrepareSearch(pattern, true)) {
    TDocument& doc = *Hooks.ActiveDocument();
    // ReplaceAllMatches returns how many it replaced; that count picks between the count message
    // and the not-found message.
    const int32_t count = ReplaceAllMatches(doc, pattern, Replacement(pattern), SearchFlags);
    if (count > 0 && doc.DocView) {
      // The last replacement is where the caret stands: on the screen, not under the window.
      doc.DocView->ScrollCaretIntoView(TScrollMode::Minimal);
      KeepClearOfWindow(doc, CaretBoxOf(doc), Hooks.WindowFrame());
    }
    if (count > 0)
      ShowMsgBox(MsgReplaced, {count}, TMsgKind::Information);
    else
      ReportNotFound();
  }
  ReplaceDone = true;
  LastSearchCommand = TSearchCommand::ReplaceAll;
}
