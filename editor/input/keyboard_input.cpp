// The document window's keys: hot keys and two-stroke chords through the command system, the
// styles' own hot keys, caret movement and selection by keyboard with a remembered column,
// paging, typed characters in the code page of the keyboard's language, and the keys that end
// or change a mouse drag.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "foundation/events.h"
#include "foundation/font_manager.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/operations.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/styles.h"
#include "document/tags.h"
#include "document/view.h"
#include "formats/encryption.h"
#include "editor/command_ids.h"
#include "editor/input/document_input.h"
#include "editor/input/hit_test.h"

namespace {

// RememberedColumn holds this value while no column is remembered. The first Up, Down, Page Up or
// Page Down press fills it from the caret's X, and any other key except a modifier puts it back
// here.
constexpr int32_t NoColumn = int32_t(0x80000000u);

// Takes every key whose code lies from vk::Prior to vk::Down. Both the Shift extension in KeyDown
// and NavigationKey rely on this range.
bool IsNavigationKey(uint8_t k) { return k >= vk::Prior && k <= vk::Down; }
// With a selection and no Shift, these keys start from the selection's start and every other
// navigation key starts from its end.
bool IsBackwardKey(uint8_t k) { return k == vk::Prior || k == vk::Home || k == vk::Left || k == vk::Up; }
// Modifiers alone never make a hot-key word and never reset the remembered column.
bool IsModifierKey(uint8_t k) { return k == vk::Shift || k == vk::Control || k == vk::Menu; }
// The arrows are the navigation keys that do nothing with Alt held.
bool IsArrowKey(uint8_t k) { return k >= vk::Left && k <= vk::Down; }

// The ASCII characters that are not letters: typing them keeps the language of the text around.
bool IsNonLetter(uint8_t c) { return c < 65 || (c >= 91 && c <= 96) || (c >= 123 && c <= 127); }

// Fields other than the paragraph, the offset and the line hint keep TTextPosition's defaults.
TTextPosition At(int32_t par, int32_t pos, int32_t lineHint = 0) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  p.LineHint = lineHint;
  return p;
}

// Callers treat length − 1 as the last place a plain move may reach, before the paragraph's mark.
int32_t ParLen(const TDocument& doc, int32_t par) { return doc.GetParagraph(par)->PlainText.GetLength(); }

// The VCL-style shortcut the styles store: the key in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000.
uint16_t StyleShortcut(uint8_t shift, uint8_t key) {
  // For example, Shift and Ctrl with key 0x41 give 0x41 | 0x2000 | 0x4000 = 0x6041.
  uint16_t s = key;
  if (shift & ksShift) s |= 0x2000;
  if (shift & ksCtrl) s |= 0x4000;
  if (shift & ksAlt) s |= 0x8000;
  return s;
}

// The low 16 bits of the active layout are taken as its language. The result is 0 when there is no
// layout manager, and ConvertTyped then skips that step.
int32_t ActiveLayoutLanguage() {
  if (!LayoutManager) return 0;
  return int32_t(LayoutManager->GetActiveLayout() & 0xFFFF);
}

// Language 0, or a locale that reports no positive ANSI code page, falls back to code page 1252.
int CodePageOfLanguage(int32_t lang) {
  const int cp = lang ? GetLocaleAnsiCodePage(uint32_t(lang)) : 0;
  return cp > 0 ? cp : 1252;
}

// Byte is the character in the code page of Language. TextInput types Byte while Language is the
// typing language.
struct TTypedChar {
  uint8_t Byte = 0;
  int32_t Language = 0;
};

// The language typing takes for one character: the active layout's when its code page holds the
// character, else that of another installed layout, else a language of the first page that does.
bool ConvertTyped(char32_t c, TTypedChar& out) {
  // Succeeds only for a nonzero language whose code page maps the character. `out` is written only
  // on success, so a failed try leaves the earlier result alone.
  auto tryLanguage = [&](int32_t lang) {
    uint8_t b = 0;
    if (!lang || !codepage::CharToByte(c, CodePageOfLanguage(lang), b)) return false;
    out = {b, lang};
    return true;
  };
  // The search order is the active layout, then each installed layout in the manager's order, then
  // the fixed table. The first language that maps the character wins.
  if (tryLanguage(ActiveLayoutLanguage())) return true;
  if (LayoutManager)
    for (int i = 0; i < LayoutManager->GetCount(); ++i)
      if (tryLanguage(int32_t(LayoutManager->GetLayout(i).LangId()))) return true;
  // A language of each single-byte page, for characters no installed layout types.
  static constexpr int32_t PageLanguages[] = {0x0409, 0x0419, 0x0405, 0x0408, 0x041F, 0x040D, 0x0401, 0x0425, 0x042A, 0x041E};
  // The table's order decides which language a character gets when several of these pages hold it.
  for (int32_t lang : PageLanguages)
    if (tryLanguage(lang)) return true;
  // No reachable code page holds the character. TextInput counts it as lost and skips it.
  return false;
}

}  // namespace

// Sets a typing language for the lifetime of the object. While it lives,
// EditEnvironment().KeyboardLanguage returns TypingLanguage_ when that is nonzero, else what the
// saved function returns, else 0.
class TDocumentInput::TTypingLanguageScope {
 public:
  TTypingLanguageScope(TDocumentInput& input, int32_t language)
      : Input_(input), Saved_(EditEnvironment().KeyboardLanguage) {
    Input_.TypingLanguage_ = language;
    // The lambda captures a copy of the saved function and a reference to the input. This keeps
    // the fallback working even though Saved_ is moved out in the destructor.
    EditEnvironment().KeyboardLanguage = [&input = Input_, saved = Saved_] {
      return input.TypingLanguage_ ? input.TypingLanguage_ : saved ? saved() : 0;
    };
  }
  // Restores the saved function and clears TypingLanguage_. TextInput makes one scope per
  // character, so each character starts again from the keyboard's own language.
  ~TTypingLanguageScope() {
    EditEnvironment().KeyboardLanguage = std::move(Saved_);
    Input_.TypingLanguage_ = 0;
  }
  // A copy would move Saved_ back a second time and leave an empty function installed, so copying
  // is deleted.
  TTypingLanguageScope(const TTypingLanguageScope&) = delete;
  TTypingLanguageScope& operator=(const TTypingLanguageScope&) = delete;

 private:
  TDocumentInput& Input_;
  std::function<int32_t()> Saved_;
};

// Typed text takes the language of the keyboard, and the same font family in that language's
// character set.
void InstallKeyboardTypingEnvironment() {
  TEditEnvironment& env = EditEnvironment();
  // Without a typing scope, typed text takes the active layout's language.
  env.KeyboardLanguage = [] { return ActiveLayoutLanguage(); };
  env.FontForLanguage = [](int32_t fontIndex, int32_t language) {
    // If there is no font manager or the index is out of range, the index is returned unchanged.
    if (!FontManager || fontIndex < 0 || fontIndex >= FontManager->GetFontCount()) return fontIndex;
    const int charset = GetLocaleCharset(uint32_t(language), true);
    // Looks for a font of the same FontNumber in the language's character set. A negative result
    // keeps the original font.
    const int32_t f = FontManager->GetFontWithCharset(FontManager->GetFont(fontIndex).FontNumber, charset);
    return f >= 0 ? f : fontIndex;
  };
  // The document is const here, but SetInsertionLanguage takes it non-const, hence the const_cast.
  // The attribute set's font and language entries are passed through.
  SelectionEnvironment().SetInsertionLanguage = [](const TDocument& doc, TCharFormatAttrs& f) {
    SetInsertionLanguage(const_cast<TDocument&>(doc), f[caFont], f[caLanguage], f[caFont]);
  };
}

// --- Hot keys

bool TDocumentInput::HandleHotKey(uint8_t shift, uint8_t key) {
  // AltGr is checked by the caller, from the key's own state.
  if (IsModifierKey(key) || key == 0) return false;
  // A single stroke packs the Shift/Ctrl/Alt bits (masked to 3 bits) in the low byte and the key
  // above them, e.g. shift 2 with key 0x4B gives 0x4B02. The second stroke of a chord keeps the
  // prefix's low 16 bits and puts its key at bit 16, e.g. then key 0x43 gives 0x434B02.
  uint32_t word;
  if (PendingChord_ && Host_.IsChordPrefix(PendingChord_))
    word = (PendingChord_ & 0xFFFF) | (uint32_t(key) << 16);
  else
    word = uint32_t(shift & 7) | (uint32_t(key) << 8);
  // The word is stored before execution so that a prefix stays pending for the next stroke.
  PendingChord_ = word;
  const bool consumed = ExecuteHotKey(word);
  // Cleared unless the word just fed is itself a chord prefix. A finished chord or a plain key
  // therefore never leaks into the next stroke.
  if (!Host_.IsChordPrefix(PendingChord_)) PendingChord_ = 0;
  return consumed;
}

// Answers the same question as HandleHotKey but with no side effects. AltGr is refused here, while
// HandleHotKey leaves that check to its caller. Any key is wanted while a chord prefix is pending.
bool TDocumentInput::WantsShortcut(const TKeyInput& key) {
  if (IsModifierKey(key.VirtualKey) || key.VirtualKey == 0 || key.AltGr) return false;
  if (PendingChord_ && Host_.IsChordPrefix(PendingChord_)) return true;
  const uint32_t word = uint32_t(key.Shift & 7) | (uint32_t(key.VirtualKey) << 8);
  return Host_.FindHotKeyCommand(word) > 0 || Host_.IsChordPrefix(word);
}

// Tries, in order, a command bound to the word, a chord prefix, and a style hot key (single
// strokes only). Whatever else remains with a second stroke is swallowed.
bool TDocumentInput::ExecuteHotKey(uint32_t word) {
  TDocument& doc = Doc_;
  bool consumed = false;
  const int32_t command = Host_.FindHotKeyCommand(word);
  if (command > 0) {
    Host_.ExecuteCommand(command);
    consumed = true;
  } else if (Host_.IsChordPrefix(word)) {
    consumed = true;  // the first stroke waits for the second
  } else if ((word >> 16) == 0) {
    // The word's shift bits and key are rebuilt into the form the style list compares against.
    const uint16_t shortcut = StyleShortcut(uint8_t(word & 7), uint8_t(word >> 8));
    TStyleList& styles = doc.GetStyleList();
    if (styles.IsHotKeyUsed(shortcut)) {
      TApplyStyleParams p;
      p.Range = doc.Selection;
      // With an empty selection the range collapses to the caret, so the style applies where the
      // caret stands.
      if (p.Range.IsEmpty()) p.Range.Start = p.Range.End = doc.Caret;
      p.StyleIndex = styles.FindByHotKey(shortcut);
      doc.ExecuteOperation(okApplyStyle, p);
      consumed = true;
    }
  } else {
    consumed = true;  // a chord that matches nothing is swallowed
  }
  // Only a consumed key stamps the command time.
  if (consumed) Host_.StampCommandTime();
  return consumed;
}

// --- Keys

void TDocumentInput::FeedKeyEntropy(uint8_t key, bool down) {
  // The key code goes into the pool on both press and release.
  TEncryptionManager& pool = GetEncryptionManager();
  pool.AddEntropy(key);
  if (!down) return;
  // The rhythm of typing: the time since the previous key-down, when it changed.
  const int64_t now = sysclock::MonotonicMilliseconds();
  // The gap is kept in 16 bits, e.g. 70000 ms becomes 70000 − 65536 = 4464.
  const uint16_t gap = uint16_t(now - LastKeyDownTime_);
  LastKeyDownTime_ = now;
  // A gap equal to the previous one adds nothing, so an unchanged rhythm adds no bytes.
  if (gap == LastKeyGap_) return;
  LastKeyGap_ = gap;
  pool.AddEntropy(uint8_t(gap));
  pool.AddEntropy(uint8_t(gap >> 8));
}

// A hot key takes the key before anything below, except when AltGr is down.
bool TDocumentInput::KeyDown(const TKeyInput& key) {
  if (!IsLive()) return false;
  TDocument& doc = Doc_;
  const uint8_t k = key.VirtualKey;
  FeedKeyEntropy(k, true);
  LastKeyCode_ = k;
  if (!key.AltGr && HandleHotKey(key.Shift, k)) return true;
  // Any key not taken as a hot key ends the Click & Type state. Without this, the next left click
  // would undo the Click & Type formatting.
  doc.SetState(dsClickTypeDone, false);

  // Keys that change a drag, end modes or open the menu.
  if (k == vk::Control) {
    // Ctrl during a text drag turns the move into a copy. Otherwise the pointer is refreshed as if
    // Ctrl were already held. Ctrl is never reported as consumed.
    if (Flags & dffTextDrag) {
      Flags |= dffDragCopies;
      SetCursorNumber(crDuplicateText);
      ShowDragStatus();
    } else {
      RefreshPointer(key.Shift | ksCtrl);
    }
    return false;
  }
  // Escape does the first applicable of these: cancel a drag mode, drop the mouse tool, leave
  // hide-all, leave preview. It is always consumed.
  if (k == vk::Escape) {
    Host_.StatusBarNormal();
    if (Flags & (dffTextDrag | dffDragSelecting | dffRectSelecting | dffPictureResize | dffHandDrag))
      CancelMode();
    else if (Host_.MouseTool() != mtNone)
      Host_.ExecuteCommand(cmd::MouseToolNone);
    else if (Host_.HideAll())
      Host_.ExecuteCommand(cmd::HideAll);
    else if (doc.InPreviewMode())
      Host_.ExecuteCommand(cmd::Preview);
    UpdateCaretWanted();
    return true;
  }
  if (k == vk::Apps) {
    // The menu opens at one third of the client width and height, converted to screen coordinates.
    const TViewPoint g = Window_.ClientToScreen({Window_.ClientWidth() / 3, Window_.ClientHeight() / 3});
    Host_.PopupMenu({"CLIPBOARDMENU", "TEXTFORMATMENU"}, {g.X, g.Y});
    return true;
  }
  // Only the first press, not auto-repeat, fires the event and sets the flag. CharInput warns on
  // the next typed character and then clears the flag.
  if ((k == vk::Capital || k == vk::NumLock) && !key.AutoRepeat) {
    if (!Host_.IsEventDisabled(evTypeDefaultKey)) Host_.FireEvent(k == vk::Capital ? evTypeCapsLock : evTypeNumLock);
    Flags |= k == vk::Capital ? dffCapsLockPressed : dffNumLockPressed;
    return false;
  }

  const bool alt = key.Shift & ksAlt;
  // Only Shift with a navigation key extends. dffKeyExtending is set just for the NavigationKey
  // call and cleared below.
  const bool extend = (key.Shift & ksShift) && IsNavigationKey(k);
  if (extend) Flags |= dffKeyExtending;
  if (!alt) {
    // Vertical and paging keys keep a remembered column or seed it from the caret. Every other
    // non-modifier key forgets both the column and the paging reference. With Alt held neither
    // changes.
    if (k == vk::Prior || k == vk::Next || k == vk::Up || k == vk::Down) {
      if (RememberedColumn == NoColumn) RememberedColumn = doc.Caret.X;
    } else if (!IsModifierKey(k)) {
      RememberedColumn = NoColumn;
      PagingReference_ = {};
    }
  }
  bool consumed = false;
  // Alt with an arrow is left unhandled. Alt with Home, End, Page Up or Page Down still moves.
  if (IsNavigationKey(k) && !(alt && IsArrowKey(k))) consumed = NavigationKey(key, extend);
  // The paging reference survives only a run of Page Up/Page Down presses.
  if (k != vk::Prior && k != vk::Next) PagingReference_ = {};
  Flags &= ~dffKeyExtending;
  return consumed;
}

// Only releasing Ctrl matters. A text drag goes back to moving, otherwise the pointer is refreshed
// with Ctrl removed.
void TDocumentInput::KeyUp(const TKeyInput& key) {
  if (!IsLive()) return;
  FeedKeyEntropy(key.VirtualKey, false);
  if (key.VirtualKey != vk::Control) return;
  if (Flags & dffTextDrag) {
    Flags &= ~dffDragCopies;
    SetCursorNumber(crDragText);
    ShowDragStatus();
  } else {
    RefreshPointer(key.Shift & ~ksCtrl);
  }
}

// The pointer takes the shape of what lies under it with the keys now held (Ctrl over an address
// shows the finger), though the mouse did not move.
void TDocumentInput::RefreshPointer(uint8_t keys) {
  // During drag selection, block selection, resize or hand drag, those modes set the pointer
  // themselves.
  if (Flags & (dffDragSelecting | dffRectSelecting | dffPictureResize | dffHandDrag)) return;
  if (const std::optional<TViewPoint> p = Window_.PointerPosition()) UpdateCursor(p->X, p->Y, keys);
}

// With a selection and no Alt, the caret is first put at the selection's active end, and the key
// then moves from there.
bool TDocumentInput::NavigationKey(const TKeyInput& key, bool extend) {
  TDocument& doc = Doc_;
  const uint8_t k = key.VirtualKey;
  const bool ctrl = key.Shift & ksCtrl;
  const bool hadSelection = doc.HasSelection();
  // With Alt the caret moves from where it stands.
  if (hadSelection && !(key.Shift & ksAlt)) {
    const TTextRange sel = doc.Selection;
    TTextPosition active;
    // When not extending, backward keys start from the selection's start and the others from its
    // end. When extending, the active end is whichever end is not the anchor.
    if (!extend) active = IsBackwardKey(k) ? sel.Start : sel.End;
    else active = SamePlace(sel.Start, doc.SelectionAnchor) ? sel.End : sel.Start;
    const TTextPosition caret = doc.Caret;
    // Also counts the place after a paragraph's mark and the next paragraph's offset 0 as the same
    // place. This avoids a needless relocation between them.
    auto samePlace = [&](const TTextPosition& a, const TTextPosition& b) {
      if (SamePlace(a, b)) return true;
      // The place after a paragraph mark is the next paragraph's start.
      auto isEnd = [&](const TTextPosition& p, const TTextPosition& q) {
        return p.Par + 1 == q.Par && q.Pos == 0 && p.Pos >= ParLen(doc, p.Par);
      };
      return isEnd(a, b) || isEnd(b, a);
    };
    // The caret is placed without scrolling, and the selection stays.
    if (!samePlace(caret, active)) PlaceCaretAtAnchor(active);
    // Collapsing a selection forgets the column, so the next vertical move starts from the new
    // caret.
    if (!extend) {
      RememberedColumn = NoColumn;
      PagingReference_ = {};
    }
  }
  TTextPosition caret = doc.Caret;
  const int32_t lastPar = doc.GetParagraphCount() - 1;
  const TParagraph& par = *doc.GetParagraph(caret.Par);
  const int32_t len = ParLen(doc, caret.Par);
  // Lays the paragraph out when it has no lines yet and clamps the index. It returns null only
  // when layout still gives no line, and callers then consume the key without moving.
  auto lineOf = [&](const TParagraph& p, int32_t i) -> const TParLine* {
    if (p.GetLineCount() == 0) const_cast<TParagraph&>(p).Reformat(TReformatMode::LayOut);
    if (p.GetLineCount() == 0) return nullptr;
    return p.GetLine(std::clamp(i, 0, p.GetLineCount() - 1));
  };
  const TParLine* line = lineOf(par, caret.Line);
  // moveOnly is !extend. The lambda always reports the key as consumed.
  auto move = [&](const TTextPosition& to) {
    MoveCaretBy(to, !extend);
    return true;
  };
  // Before the last paragraph's final mark; a paragraph of length 0 clamps to 0.
  const TTextPosition docEnd = At(lastPar, std::max(0, ParLen(doc, lastPar) - 1));
  switch (k) {
    case vk::Home:
      if (ctrl) return move(At(0, 0));
      if (!line) return true;
      // The line index goes along as the hint, so an offset shared with the previous line's end
      // lands on this line.
      return move(At(caret.Par, line->PlainOffset, line->GetIndex()));
    case vk::End: {
      if (ctrl) return move(docEnd);
      if (!line) return true;
      // On the last line, or on a line ending in a break, End stops before the mark or break. For
      // example, offset 10 with 6 characters gives 16 − 1 = 15.
      int32_t end = line->PlainOffset + line->CharCount;
      if (line->CharCount > 0 && (line->IsLastLine() || line->EndsWithBreak())) --end;
      return move(At(caret.Par, end, line->GetIndex()));
    }
    case vk::Left: {
      // The block above has already put the caret at the selection's start, so this only clears
      // the selection there.
      if (hadSelection && !extend) return move(doc.Caret);
      TStateGuard guard(doc);
      guard.Include(dsTypingScroll);
      if (ctrl) {
        TTextPosition r;
        doc.FindPrevWordStart(caret, r);
        return move(r);
      }
      if (caret.Pos > 0) return move(At(caret.Par, caret.Pos - 1, caret.Line));
      // From a paragraph's start the caret goes before the previous paragraph's mark. Its line
      // hint INT32_MAX lies past any line index.
      if (caret.Par > 0) return move(At(caret.Par - 1, std::max(0, ParLen(doc, caret.Par - 1) - 1), INT32_MAX));
      return true;
    }
    case vk::Right: {
      if (hadSelection && !extend) return move(doc.Caret);
      TStateGuard guard(doc);
      guard.Include(dsTypingScroll);
      if (ctrl) {
        TTextPosition r;
        doc.FindNextWordStart(caret, r);
        return move(r);
      }
      // A plain Right stops at len − 1, before the mark.
      if (caret.Pos < len - 1) {
        TTextPosition to = At(caret.Par, caret.Pos + 1, caret.Line);
        // After a page break the caret belongs to the next line.
        if (!extend && par.PlainText[caret.Pos] == scPageBreak) to.LineHint = caret.Line + 1;
        return move(to);
      }
      // Only extending may step onto len, which puts the mark into the selection.
      if (extend && caret.Pos == len - 1) return move(At(caret.Par, len, caret.Line));
      // Extending from past the mark continues at offset 1 of the next paragraph; otherwise the
      // caret goes to offset 0.
      if (caret.Par < lastPar) return move(At(caret.Par + 1, extend && caret.Pos >= len ? 1 : 0));
      return true;
    }
    case vk::Up: {
      // Ctrl+Up goes to the paragraph's start, or to the previous paragraph's start when the caret
      // is already at offset 0.
      if (ctrl) {
        if (caret.Pos > 0) return move(At(caret.Par, 0));
        return move(At(std::max(0, caret.Par - 1), 0));
      }
      if (!line) return true;
      const TParLine* target = nullptr;
      if (line->GetIndex() > 0) target = lineOf(par, line->GetIndex() - 1);
      else if (caret.Par > 0) {
        const TParagraph& prev = *doc.GetParagraph(caret.Par - 1);
        target = lineOf(prev, prev.GetLineCount() - 1);
      }
      // With no line above, extending selects up to the document start; a plain move does nothing.
      if (!target) return extend ? move(At(0, 0)) : true;
      // Moving (not extending) keeps the target off a final mark or break.
      return move(ColumnPosition(*target, caret, !extend));
    }
    case vk::Down: {
      if (ctrl) {
        if (caret.Par < lastPar) return move(At(caret.Par + 1, 0));
        return move(docEnd);
      }
      if (!line) return true;
      const TParLine* target = nullptr;
      if (line->GetIndex() + 1 < par.GetLineCount()) target = lineOf(par, line->GetIndex() + 1);
      else if (caret.Par < lastPar) target = lineOf(*doc.GetParagraph(caret.Par + 1), 0);
      // With no line below, extending reaches past the last paragraph's mark.
      if (!target) return extend ? move(At(lastPar, ParLen(doc, lastPar))) : true;
      return move(ColumnPosition(*target, caret, !extend));
    }
    case vk::Prior:
    case vk::Next: {
      const bool down = k == vk::Next;
      if (!ctrl) {
        PageKey(down, extend);
        return true;
      }
      const int32_t page = std::max(0, caret.Page);
      int32_t to = down ? page + 1 : page - 1;
      // When the next page is not made yet, one more page is paginated, unless pagination is
      // finished or suspended.
      if (down && to >= doc.GetPageCount() && !doc.HasState(dsPaginatedToEnd) && !doc.HasState(dsPaginationSuspended)) {
        const int32_t n = doc.GetPageCount();
        Paginate(doc, n, n, n);
      }
      // Ctrl+Page Up on the first page goes to the document's start.
      if (!down && page == 0) return move(At(0, 0));
      to = std::clamp(to, 0, doc.GetPageCount() - 1);
      const TPage* p = GetPage(doc, to);
      if (!p || p->GetSliceCount() == 0) return true;
      const TPageSlice& s = p->GetSlice(0);
      const TParLine* first = lineOf(*s.Paragraph, s.FirstLine);
      // The caret goes to the first line of the page's first slice, and that page's top is
      // scrolled to.
      move(At(s.Paragraph->Index, first ? first->PlainOffset : 0, s.FirstLine));
      View_.ScrollTo({View_.ScrollPos.X, View_.GetPageRect(to).Top});
      return true;
    }
    default: return false;
  }
}

void TDocumentInput::PageKey(bool down, bool extend) {
  TDocument& doc = Doc_;
  const TRect area = View_.TextArea();
  const TPoint o = View_.TextAreaOrigin();
  // The reference is made once per run of paging keys. It is the caret rectangle in window
  // coordinates when the caret lies inside the text area. Otherwise it is a band 10 px inside the
  // top edge (up) or the bottom edge (down), at the caret's X.
  if (PagingReference_.IsEmpty()) {
    const int32_t cx = View_.CaretX - View_.ScrollPos.X + o.X, cy = View_.CaretY - View_.ScrollPos.Y + o.Y;
    const int32_t w = std::max(1, View_.CaretWidth), h = std::max(1, View_.CaretHeight);
    const TRect caret{cx, cy, cx + w, cy + h};
    if (cy >= area.Top && cy + h <= area.Bottom && cx >= area.Left && cx < area.Right)
      PagingReference_ = caret;
    else if (!down)
      PagingReference_ = {cx, area.Top + 10, cx + w, area.Top + 10 + h};
    else
      PagingReference_ = {cx, area.Bottom - 10 - h, cx + w, area.Bottom - 10};
  }
  // The step is 90 % of the text area's height, e.g. 600 gives 540. Going up it never exceeds the
  // current scroll offset.
  int32_t d = int32_t(std::lround(0.9 * area.Height()));
  if (!down) d = std::min(d, View_.ScrollPos.Y);
  if (down) {
    // Paging below the pages made makes more first.
    while (View_.ScrollPos.Y + View_.ClientHeight() + d > View_.ViewExtent.Y && !doc.HasState(dsPaginatedToEnd) &&
           !doc.HasState(dsPaginationSuspended)) {
      const int32_t n = doc.GetPageCount();
      Paginate(doc, n, n, n);
      if (doc.GetPageCount() <= n) break;
    }
    // The step shrinks to the distance the clamped scroll can really go.
    TPoint limit{View_.ScrollPos.X, View_.ScrollPos.Y + d};
    View_.ClampScrollPos(limit);
    d = limit.Y - View_.ScrollPos.Y;
  }
  const int32_t lastPar = doc.GetParagraphCount() - 1;
  // A step of zero means the view is already at its top or bottom, so the caret goes to the
  // document's start or end.
  if (d <= 0) {
    // At the top or the bottom of the view: the document's start or end.
    MoveCaretBy(down ? At(lastPar, std::max(0, ParLen(doc, lastPar) - 1)) : At(0, 0), !extend);
    return;
  }
  const int32_t x = (PagingReference_.Left + PagingReference_.Right) / 2;
  // The hit point is the reference's centre moved by the step. The view then scrolls by the same
  // step, so the caret keeps the reference's place in the window.
  const int32_t y = (PagingReference_.Top + PagingReference_.Bottom) / 2 + (down ? d : -d);
  const THitTestInfo hit = HitTest(View_, x, y);
  if (hit.Zone != hzNoPage) {
    TStateGuard guard(doc);
    // Caret tracking, object selection and scroll-to-caret are held off, so the scroll below alone
    // decides what is shown.
    guard.Exclude(dsCaretTracking).Include(dsNoObjectSelect).Include(dsNoScrollToCaret);
    MoveCaretBy(hit.Pos, !extend);
  }
  View_.ScrollTo({View_.ScrollPos.X, View_.ScrollPos.Y + (down ? d : -d)});
  View_.SetSystemCaretPos();
}

// The position is resolved without the keyboard-extension flag, and the caret moves without
// clearing the selection or scrolling.
void TDocumentInput::PlaceCaretAtAnchor(TTextPosition pos) {
  TStateGuard guard(Doc_);
  guard.Include(dsNoScrollToCaret);
  View_.LocatePosition(pos, false);
  View_.MoveCaretTo(pos, TCaretMoveFlags::None);
}

void TDocumentInput::MoveCaretBy(TTextPosition pos, bool moveOnly) {
  TDocument& doc = Doc_;
  // The position is located with the keyboard-extension state, before the caret moves to it.
  View_.LocatePosition(pos, ExtendingByKeyboard());
  if (moveOnly) {
    View_.MoveCaretTo(pos, TCaretMoveFlags::ClearSelection | TCaretMoveFlags::SamePlaceRefresh);
    return;
  }
  const bool had = doc.HasSelection();
  // Without a selection the caret becomes the anchor.
  if (!had) doc.SelectionAnchor = doc.Caret;
  const TTextPosition anchor = doc.SelectionAnchor;
  doc.SetSelection(anchor.Par, anchor.Pos, pos.Par, pos.Pos);
  // The anchor is written back after SetSelection, so it stays the fixed end whichever way the
  // range runs.
  doc.SelectionAnchor = anchor;
  // If extending has shrunk the selection to nothing, the position is located again as a plain
  // caret place.
  if (had && !doc.HasSelection()) View_.LocatePosition(pos, false);
  View_.MoveCaretTo(pos, TCaretMoveFlags::None);
  // The interface refreshes only when the document goes from having a selection to having none, or
  // back.
  if (had != doc.HasSelection()) Host_.InvalidateUI();
}

TTextPosition TDocumentInput::ColumnPosition(const TParLine& line, const TTextPosition& pos, bool moveOnly) {
  int32_t last = line.CharCount;
  // A move (not an extension) may not land on a last line's mark or a line's break.
  if (moveOnly && line.CharCount > 0 && (line.IsLastLine() || line.EndsWithBreak())) last = line.CharCount - 1;
  if (RememberedColumn == NoColumn) RememberedColumn = pos.X;
  const int32_t column = RememberedColumn;
  int32_t k = 0;
  while (k < last && line.GetRawCharX(k) < column) ++k;
  // The distances are taken in 64 bits, so the subtraction cannot overflow.
  if (k > 0 && std::abs(int64_t(column) - line.GetRawCharX(k - 1)) < std::abs(int64_t(line.GetRawCharX(k)) - column)) --k;
  return At(line.Paragraph->Index, line.PlainOffset + k, line.GetIndex());
}

// --- Characters

void TDocumentInput::TextInput(const std::u32string& text) {
  // Control characters below 32 are skipped. Each character is converted on its own, so one string
  // can type in several languages.
  bool lost = false;
  for (char32_t c : text) {
    if (c < 32) continue;
    TTypedChar typed;
    if (!ConvertTyped(c, typed)) {
      lost = true;
      continue;
    }
    const TTypingLanguageScope language(*this, typed.Language);
    CharInput(typed.Byte);
  }
  // At most one beep and one status message per call, however many characters were lost.
  if (lost && IsLive()) {
    if (const auto& beep = EditEnvironment().MessageBeep) beep();
    Host_.ShowStatusMessage(LoadMsg(MsgCharsNotTypable));
  }
}

// Dropped when the window is not live and for control codes below 32.
void TDocumentInput::CharInput(uint8_t code) {
  if (!IsLive() || code < 32) return;
  TDocument& doc = Doc_;
  auto sounds = [&](int32_t event) { return Host_.EventHasSound(event) && !Host_.IsEventDisabled(event); };
  // One warning at most, and it takes the key sound's place.
  bool muted = false;
  // Caps Lock warns on any character; Num Lock warns only on digits.
  const bool lockWarning = (Flags & dffCapsLockPressed) || ((Flags & dffNumLockPressed) && code >= '0' && code <= '9');
  // A warning plays to its end: the key sounds that follow do not cut it short.
  if (lockWarning) {
    if (sounds(evTypeCapsNumLockWarning)) {
      Host_.FireEvent(evTypeCapsNumLockWarning);
      LetSoundFinish();
      muted = true;
    }
  } else if (!doc.HasSelection() && NearLineEnd() && sounds(evTypeEndOfLineWarning)) {
    Host_.FireEvent(evTypeEndOfLineWarning);
    LetSoundFinish();
    muted = true;
  }
  // The lock flags are cleared after any character, so each lock press warns once.
  Flags &= ~(dffCapsLockPressed | dffNumLockPressed);
  TStateGuard guard(doc);
  guard.Include(dsTypingScroll);
  // Non-letters keep the surrounding text's language.
  if (IsNonLetter(code)) guard.Include(dsLangKeep);
  const char ch = char(code);
  // The byte goes in as a one-character string.
  doc.ExecuteOperation(okTypeText, TTypeTextParams{std::string_view(&ch, 1)});
  if (!muted && !Host_.IsEventDisabled(evTypeDefaultKey)) {
    // Space, digits and letters have their own events, with upper and lower case sharing one. Each
    // falls back to the default key event when it has no sound.
    int32_t sound = 0;
    if (code == ' ') sound = evTypeSpace;
    else if (code >= '0' && code <= '9') sound = evTypeKey0 + (code - '0');
    else if (code >= 'A' && code <= 'Z') sound = evTypeKeyA + (code - 'A');
    else if (code >= 'a' && code <= 'z') sound = evTypeKeyA + (code - 'a');
    Host_.FireEvent(sound && Host_.EventHasSound(sound) ? sound : evTypeDefaultKey);
  }
  // After a typed character, LastKeyCode_ no longer holds the key that produced it.
  LastKeyCode_ = 0;
}

// Reports true only for alignment values 0 and 3, or ValueNotSet.
bool TDocumentInput::NearLineEnd() const {
  const TDocument& doc = Doc_;
  const TParagraph& par = *doc.GetParagraph(doc.Caret.Par);
  const int32_t align = par.Format[paAlignment];
  if (align != 0 && align != 3 && align != ValueNotSet) return false;
  constexpr int32_t WarningDistance = 200 * 8;  // layout pixels, in eighths
  // For example, line width 4800 and caret X 3300 leave 1500 < 1600, so the warning sounds.
  return par.LineWidth() > 0 && par.LineWidth() - doc.Caret.X < WarningDistance;
}
