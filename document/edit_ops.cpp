#include "document/edit_ops.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "foundation/char_tables.h"
#include "foundation/languages.h"
#include "foundation/letter_placer.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/format_ops.h"
#include "document/insert_delete_step.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/run_buffer.h"
#include "document/styles.h"
#include "document/tags.h"
#include "document/undo.h"

TEditEnvironment& EditEnvironment() {
  static TEditEnvironment environment;
  return environment;
}

namespace {

TTextPosition ToPosition(TParPoint p) {
  TTextPosition t;
  t.Par = p.Par;
  t.Pos = p.Pos;
  return t;
}

void AppendTag(std::string& text, uint8_t kind, int32_t value) {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, kind, value);
  text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
}

// Tags that set every slot of To (From null) or those in which To differs from From.
void AppendFormatTags(std::string& text, const TCharFormatAttrs& to, const TCharFormatAttrs* from) {
  for (int slot = 0; slot < CharAttrCount; ++slot)
    if (to[slot] != ValueNotSet && (!from || to[slot] != (*from)[slot])) AppendTag(text, uint8_t(slot), to[slot]);
}

void RecordEditStep(TOperation* op, std::unique_ptr<TSubOperation> step) {
  if (op) op->AddSubOperation(std::move(step));
}

void PlaceCaret(TDocument& doc, TDocUpdateInfo& update, TParPoint caret) {
  update.CaretPar = caret.Par;
  update.CaretPos = caret.Pos;
  update.CaretLine = ValueNotSet;
  // A document without a view keeps its caret here; a window's is placed again by ApplyUpdate.
  doc.Caret.Par = caret.Par;
  doc.Caret.Pos = caret.Pos;
}

void SetEditSelection(TDocUpdateInfo& update, TParPoint start, TParPoint end) {
  update.SelStartPar = start.Par;
  update.SelStartPos = start.Pos;
  update.SelEndPar = end.Par;
  update.SelEndPos = end.Pos;
}

void ClearUpdateSelection(TDocUpdateInfo& update) {
  SetEditSelection(update, {update.CaretPar, update.CaretPos}, {update.CaretPar, update.CaretPos});
}

// Merges a later step's record into the routine's; an update that did nothing leaves it alone.
void Fold(TDocUpdateInfo& target, const TDocUpdateInfo& source) { MergeUpdateInfo(target, source); }

bool ReplaceSelOption() { return OptionsHolder ? OptionsHolder->Options.Edit.ReplaceSel : true; }

// A selection gives way to the caret at its end.
TParPoint CollapseSelection(TDocument& doc) {
  if (doc.HasSelection()) {
    doc.Caret = doc.Selection.End;
    doc.ClearSelection(selNoRefresh);
  }
  TTextPosition c = doc.Caret;
  doc.ClampPosition(c);
  return {c.Par, c.Pos};
}

// A paragraph's format swapped with the one the step holds; the next run swaps it back.
class TParFormatSwap : public TSelfInvertingOperation {
 public:
  TParFormatSwap(TDocument& doc, int32_t par, const TParFormatAttrs& format)
      : TSelfInvertingOperation(doc), Par_(par), Format_(format) {}
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)); }

 protected:
  void Run(TDocUpdateInfo& update) override {
    TParagraph& p = *Document.GetParagraph(Par_);
    const TParFormatAttrs was = p.Format;
    p.Format = Format_;
    Format_ = was;
    SetRepaginateFrom(Document, update, Par_);
    p.Reformat(TReformatMode::DropLines);
  }

 private:
  int32_t Par_;
  TParFormatAttrs Format_;
};

// The range as DeleteRange takes it: ends after a mark move past it, the last mark stays, and a
// range that removes whole paragraphs to the document's end ends at the paragraph count.
void NormaliseRange(const TDocument& doc, TParPoint& start, TParPoint& end, TEditFlags flags) {
  const int32_t count = doc.GetParagraphCount();
  ClampParPoint(doc, start);
  ClampParPoint(doc, end);
  if (Before(end, start)) std::swap(start, end);
  if (start.Pos >= ParLength(doc, start.Par)) {
    if (start.Par + 1 < count) start = {start.Par + 1, 0};
    else start.Pos = ParLength(doc, start.Par) - 1;
  }
  if (end.Pos >= ParLength(doc, end.Par)) {
    if (end.Par + 1 < count) {
      end = {end.Par + 1, 0};
    } else if ((HasFlag(flags, TEditFlags::WholeParagraphs)) && start.Pos == 0 && start.Par > 0) {
      end = {count, 0};
    } else {
      end.Pos = ParLength(doc, end.Par) - 1;
    }
  }
  if (Before(end, start)) end = start;
}

// DeleteRange's work; returns where the caret goes.
TParPoint DeleteNormalised(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, TDocUpdateInfo& update,
                           TOperation* op) {
  const int32_t count = doc.GetParagraphCount();
  TTextRange range;
  range.Start = ToPosition(start);
  range.End = ToPosition(end);
  if (start == end) {
    doc.SaveDeletionFormats(range);
    doc.InsertionFormats[4] = doc.InsertionFormats[3];
    PlaceCaret(doc, update, start);
    return start;
  }
  // The joined paragraph keeps the format of the paragraph the deletion starts inside.
  if (!(HasFlag(flags, TEditFlags::NoParFormatCarry)) && end.Par > start.Par && end.Par < count && start.Pos > 0) {
    const TParFormatAttrs& first = doc.GetParagraph(start.Par)->Format;
    if (!(doc.GetParagraph(end.Par)->Format == first)) {
      auto carry = std::make_unique<TParFormatSwap>(doc, end.Par, first);
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      carry->Redo(u);
      Fold(update, u);
      RecordEditStep(op, std::move(carry));
    }
  }
  if (end.Par >= count) range.End = ToPosition({count - 1, ParLength(doc, count - 1) - 1});
  doc.SaveDeletionFormats(range);
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  auto step = DeleteTextStep(doc, start.Par, start.Pos, end.Par, end.Pos, u, !(HasFlag(flags, TEditFlags::NotOwner)));
  Fold(update, u);
  RecordEditStep(op, std::move(step));

  TParPoint caret = start;
  if (caret.Par >= doc.GetParagraphCount()) {
    caret.Par = doc.GetParagraphCount() - 1;
    caret.Pos = ParLength(doc, caret.Par) - 1;
  }
  if (HasFlag(flags, TEditFlags::SmartSpacing)) {
    TSpaceAdjustment r;
    TDocUpdateInfo su = EmptyDocUpdateInfo;
    AdjustSpacesAt(doc, caret, r, su, op);
    if (r.Added || r.RemovedBefore || r.RemovedAfter) Fold(update, su);
    caret.Pos -= r.RemovedBefore;
  }
  PlaceCaret(doc, update, caret);
  ClearUpdateSelection(update);
  return caret;
}

// The formats around a replacement once the old text is gone: before it the text's own (at a
// paragraph's start the default format, in effect before the paragraph's leading tags, where the
// replacement goes), after it the format that followed the old text.
void StartReplacementFormats(TDocument& doc, TParPoint at) {
  TCharFormatAttrs* f = doc.InsertionFormats;
  if (at.Pos == 0) f[0] = DefaultCharFormat;
  else doc.GetCharFormatAt(ToPosition(at), f[0]);
  f[1] = f[4];
}

}  // namespace

uint16_t ClassifyBoundary(const TDocument& doc, TParPoint at) {
  using namespace chartables;
  const TParagraph& p = *doc.GetParagraph(at.Par);
  const int32_t length = p.PlainText.GetLength();
  // A point past the text is at the paragraph's mark.
  at.Pos = std::clamp(at.Pos, 0, std::max(length - 1, 0));
  uint8_t before = 1, after = 2;
  if (at.Pos > 0) {
    const uint8_t c = p.PlainText[at.Pos - 1];
    before = c == ' ' ? 0 : NoSpaceAfterChars[c] ? 1 : NoSpaceBeforeChars[c] ? 2 : 3;
  }
  if (at.Pos < length - 1) {
    const uint8_t c = p.PlainText[at.Pos];
    after = c == ' ' ? 0 : NoSpaceBeforeChars[c] ? 2 : NoSpaceAfterChars[c] ? 1 : 3;
  }
  return uint16_t(before | after << 8);
}

void AdjustSpacesAt(TDocument& doc, TParPoint at, TSpaceAdjustment& result, TDocUpdateInfo& update, TOperation* op) {
  result = {};
  // The other seam's adjustment can take the blanks at the end of this seam's paragraph, leaving
  // the seam past its text: it is then at the mark.
  at.Pos = std::clamp(at.Pos, 0, std::max(doc.GetParagraph(at.Par)->PlainText.GetLength() - 1, 0));
  auto closes = [](int c) { return c == 2 || c == 3; };
  auto opens = [](int c) { return c == 1 || c == 3; };
  const uint16_t here = ClassifyBoundary(doc, at);
  if (closes(here & 0xFF) && opens(here >> 8)) {
    doc.PrepareInsertionFormats(ToPosition(at), false);
    InsertPlainTextAt(doc, " ", at, TEditFlags::None, update, op);
    result.Added = 1;
    return;
  }
  const TParagraph& p = *doc.GetParagraph(at.Par);
  const int32_t last = p.PlainText.GetLength() - 1;  // the mark
  int32_t before = 0, after = 0;
  while (at.Pos - before > 0 && p.PlainText[at.Pos - before - 1] == ' ') ++before;
  while (at.Pos + after < last && p.PlainText[at.Pos + after] == ' ') ++after;
  if (before + after == 0) return;
  const int outer = ClassifyBoundary(doc, {at.Par, at.Pos - before}) & 0xFF;
  const int inner = ClassifyBoundary(doc, {at.Par, at.Pos + after}) >> 8;
  if (closes(outer) && opens(inner)) (before == 0 ? after : before) -= 1;
  if (before + after == 0) return;
  result.RemovedBefore = before;
  result.RemovedAfter = after;
  DeleteRange(doc, {at.Par, at.Pos - before}, {at.Par, at.Pos + after}, TEditFlags::None, update, op);
}

void SetInsertionLanguage(TDocument& doc, int32_t fontIndex, int32_t& language, int32_t& font) {
  if (doc.HasState(dsLangKeep)) return;
  const TEditEnvironment& env = EditEnvironment();
  int32_t lang = doc.HasState(dsLangFromClipboard)    ? env.ClipboardLanguage()
                 : doc.HasState(dsLangSystemDefault) ? env.SystemLanguage()
                                                      : env.KeyboardLanguage();
  if (doc.DefaultLanguageCoding) lang = doc.DefaultLanguageCoding;
  if (!lang) return;
  language = lang & 0xFFFF;
  font = env.FontForLanguage ? env.FontForLanguage(fontIndex, language) : fontIndex;
}

void InsertTextAt(TDocument& doc, std::string_view text, TParPoint at, TEditFlags flags, int32_t parMarkCount,
                  TDocUpdateInfo& update, TOperation* op) {
  (void)parMarkCount;  // the step counts the boundaries of the text itself
  // The restoring tags go straight into the step's text: a long paste is copied once.
  std::string restoring;
  if (!(HasFlag(flags, TEditFlags::EndsWithRestoringTags))) AppendFormatTags(restoring, doc.InsertionFormats[1], nullptr);
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  auto step = InsertTextStep(doc, at.Par, at.Pos, text, u, !(HasFlag(flags, TEditFlags::NotOwner)), restoring);
  const TParPoint end{step->EndPar, step->EndPos};
  Fold(update, u);
  RecordEditStep(op, std::move(step));

  if (!(HasFlag(flags, TEditFlags::SmartSpacing))) {
    PlaceCaret(doc, update, end);
    if (HasFlag(flags, TEditFlags::SelectAfter)) SetEditSelection(update, at, end);
    else ClearUpdateSelection(update);
    return;
  }
  TSpaceAdjustment r1, r2;
  TDocUpdateInfo u1 = EmptyDocUpdateInfo, u2 = EmptyDocUpdateInfo;
  AdjustSpacesAt(doc, end, r1, u1, op);
  const bool secondSeam = !(at.Par == end.Par && at.Pos >= end.Pos - r1.RemovedBefore);
  if (secondSeam) AdjustSpacesAt(doc, at, r2, u2, op);
  if (r1.Added || r1.RemovedBefore || r1.RemovedAfter) Fold(update, u1);
  if (r2.Added || r2.RemovedBefore || r2.RemovedAfter) Fold(update, u2);
  TParPoint caret{end.Par, end.Pos + r1.Added - r1.RemovedBefore};
  if (at.Par == end.Par) caret.Pos += r2.Added - r2.RemovedBefore - r2.RemovedAfter;
  PlaceCaret(doc, update, caret);
  if (HasFlag(flags, TEditFlags::SelectAfter)) {
    const TParPoint selEnd{caret.Par, caret.Pos - r1.Added};
    const TParPoint selStart = secondSeam ? TParPoint{at.Par, at.Pos + r2.Added - r2.RemovedBefore} : selEnd;
    SetEditSelection(update, selStart, selEnd);
  } else {
    ClearUpdateSelection(update);
  }
}

void InsertPlainTextAt(TDocument& doc, std::string_view text, TParPoint at, TEditFlags flags, TDocUpdateInfo& update,
                       TOperation* op) {
  const TCharFormatAttrs* f = doc.InsertionFormats;
  std::string tagged;
  tagged.reserve(text.size() + 2 * FormatTagSize);
  AppendFormatTags(tagged, f[2], &f[0]);
  // Unicode text: each letter in the page of the insertion font, or in the same family under a
  // charset that holds it; each paragraph starts in the insertion font again.
  const bool unicode = HasFlag(flags, TEditFlags::UnicodeText);
  std::u32string letters;
  TLetterPlacer placer(SystemCodePage);
  TCharFormatAttrs shown = f[2];
  if (unicode) {
    letters = codepage::DecodeUtf8(text);
    placer.SetBase(f[2][caFont]);
  }
  const size_t count = unicode ? letters.size() : text.size();
  const auto charAt = [&](size_t i) -> char32_t { return unicode ? letters[i] : char32_t(uint8_t(text[i])); };
  int32_t chars = 0, marks = 0;
  auto lineEnd = [](char32_t c) { return c == '\r' || c == '\n'; };
  for (size_t i = 0; i < count; ++i) {
    const char32_t c = charAt(i);
    uint8_t b = uint8_t(c);
    if (unicode && c >= 128 && placer.Place(c, '?', b)) {
      const TCharFormatAttrs before = shown;
      shown[caFont] = placer.Shown();
      AppendFormatTags(tagged, shown, &before);
    }
    if (lineEnd(c)) {
      AppendTag(tagged, tagSpecialChar, scParagraphEnd);
      tagged.push_back(char(RunParagraphEnd));
      // CR LF and LF CR are one line end; CR CR and LF LF are two.
      if (i + 1 < count && lineEnd(charAt(i + 1)) && charAt(i + 1) != c) ++i;
      placer.SetBase(f[2][caFont]);
      shown = f[2];
      AppendFormatTags(tagged, f[2], &DefaultCharFormat);
      ++marks;
      ++chars;
    } else if (const uint8_t special = CharToSpecialChar(b)) {
      AppendTag(tagged, tagSpecialChar, special);
      ++chars;
    } else if (b > 31) {
      tagged.push_back(char(b));
      ++chars;
    }
  }
  // Nothing to insert still says where the caret goes and that no selection is left: a
  // replacement by nothing would otherwise keep the removed text's selection.
  if (chars == 0) {
    PlaceCaret(doc, update, at);
    ClearUpdateSelection(update);
    return;
  }
  if (placer.Unplaced() > 0) doc.SetState(dsCharsReplaced, true);
  AppendFormatTags(tagged, f[1], &shown);
  InsertTextAt(doc, tagged, at, WithoutFlag(flags, TEditFlags::UnicodeText) | TEditFlags::EndsWithRestoringTags, marks, update, op);
}

void DeleteRange(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, TDocUpdateInfo& update,
                 TOperation* op) {
  NormaliseRange(doc, start, end, flags);
  DeleteNormalised(doc, start, end, flags, update, op);
}

void ReplaceRangeTagged(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, int32_t parMarkCount,
                        std::string_view text, TDocUpdateInfo& update, TOperation* op) {
  NormaliseRange(doc, start, end, flags);
  const TParPoint at = start;
  DeleteNormalised(doc, start, end, WithoutFlag(flags, TEditFlags::SmartSpacing), update, op);
  StartReplacementFormats(doc, at);
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  InsertTextAt(doc, text, at, flags, parMarkCount, u, op);
  Fold(update, u);
}

void ReplaceRange(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, std::string_view text,
                  TDocUpdateInfo& update, TOperation* op) {
  NormaliseRange(doc, start, end, flags);
  const TParPoint at = start;
  DeleteNormalised(doc, start, end, WithoutFlag(flags, TEditFlags::SmartSpacing), update, op);
  StartReplacementFormats(doc, at);
  TCharFormatAttrs* f = doc.InsertionFormats;
  // The replacement takes the format of the first replaced character, with the highlight typed.
  const int32_t highlight = f[2][caHighlight];
  f[2] = f[3];
  f[2][caHighlight] = highlight;
  SetInsertionLanguage(doc, f[2][caFont], f[2][caLanguage], f[2][caFont]);
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  InsertPlainTextAt(doc, text, at, flags, u, op);
  Fold(update, u);
}

void InsertText(TDocument& doc, std::string_view text, int32_t parMarkCount, TEditFlags flags, TDocUpdateInfo& update,
                TOperation* op) {
  if (doc.HasSelection() && ReplaceSelOption()) {
    const TTextRange sel = doc.Selection;
    ReplaceRangeTagged(doc, {sel.Start.Par, sel.Start.Pos}, {sel.End.Par, sel.End.Pos}, flags, parMarkCount, text,
                       update, op);
    return;
  }
  const TParPoint caret = CollapseSelection(doc);
  InsertTextAt(doc, text, caret, flags, parMarkCount, update, op);
}

void TypeText(TDocument& doc, std::string_view text, TEditFlags flags, TDocUpdateInfo& update, TOperation* op) {
  if (doc.HasSelection() && ReplaceSelOption()) {
    const TTextRange sel = doc.Selection;
    ReplaceRange(doc, {sel.Start.Par, sel.Start.Pos}, {sel.End.Par, sel.End.Pos}, flags, text, update, op);
    return;
  }
  const TParPoint caret = CollapseSelection(doc);
  doc.PrepareInsertionFormats(doc.Caret, true);
  const bool beforeMark = caret.Pos < ParLength(doc, caret.Par) - 1;
  InsertPlainTextAt(doc, text, caret, flags, update, op);
  const TParPoint after{update.CaretPar, update.CaretPos};

  if (text.size() == 1 && uint8_t(text[0]) >= 32 && beforeMark && !doc.HasState(dsNoOverwrite) &&
      EditEnvironment().OverwriteMode()) {
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    DeleteRange(doc, after, {after.Par, after.Pos + 1}, flags, u, op);
    Fold(update, u);
  }

  // Enter at a paragraph's end: the new paragraph takes the style that follows its own.
  if (text == "\r" && ParLength(doc, after.Par) == 1) {
    TStyleList& styles = doc.GetStyleList();
    const int32_t style = doc.GetParagraph(after.Par)->Format[paStyle];
    if (style >= 0 && style < styles.GetCount()) {
      const int32_t next = styles.GetStyle(style)->NextStyle;
      if (next >= 0 && next != style && next < styles.GetCount()) {
        TTextRange range;
        range.Start = range.End = ToPosition(after);
        TDocUpdateInfo u = EmptyDocUpdateInfo;
        ApplyStyle(doc, range, next, true, u, op);
        Fold(update, u);
        PlaceCaret(doc, update, after);
        ClearUpdateSelection(update);
        doc.SetState(dsKeepCaretFormat, false);
      }
    }
  }
}
