/*
 * Keeps a private document that collects copied ranges. Append writes a range of another document
 * to RTF, loads it into a headless copy, imports its text and inserts it on a fresh paragraph at
 * the end of the bank's document, recording one undo operation. Clear deletes up to the final
 * paragraph mark as one operation, and PasteInto copies that same span into another document at
 * its caret. Reset puts a new windowed document holding a single paragraph mark in place of the
 * old one, calling DocumentGoing first; a failing Append or Clear falls back to Reset.
 */
#include "editor/clippy_bank.h"

#include <exception>
#include <string>

#include "foundation/flexible_string.h"
#include "foundation/message_numbers.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/undo.h"
#include "editor/clipboard_manager.h"

// The explicit length of 10 keeps the leading zero character, which a view built from a C string
// would stop at, giving an empty name.
const std::string_view ClippyBankPseudoName{"\0piggybank", 10};

namespace {

constexpr int32_t UndoTextInput = UndoNameCodeOf(msgTextInput);
constexpr int32_t UndoDeleteText = UndoNameCodeOf(msgDeleteText);

// The insert services' hook decides when it is set; otherwise the edit option does, and with no
// options loaded the answer is true.
bool SmartSpacing() {
  const TInsertServices& s = InsertServices();
  if (s.WiseCutPaste) return s.WiseCutPaste();
  return OptionsHolder ? OptionsHolder->Options.Edit.WiseCutPaste : true;
}

// Range of Source read back through RTF into a private headless copy; null when either failed.
std::unique_ptr<TDocument> CopyOfRange(TDocument& source, const TTextRange& range) {
  const TInsertServices& s = InsertServices();
  std::string rtf, error;
  // Either RTF hook being unset gives null, the same as a failed write.
  if (!s.WriteRtfRange || !s.LoadMemory || !s.WriteRtfRange(source, range, rtf)) return nullptr;
  auto copy = std::make_unique<TDocument>(TDocumentKind::Headless);
  if (s.LoadMemory(*copy, rtf, true, error) == TLoadResult::Failed) return nullptr;
  return copy;
}

// Pairs BeginUpdate with EndUpdate by scope, so the update bracket closes even when an insert
// throws.
class TUpdating {
 public:
  explicit TUpdating(TDocument& doc) : Doc_(doc) { Doc_.BeginUpdate(); }
  ~TUpdating() { Doc_.EndUpdate(); }

 private:
  TDocument& Doc_;
};

}  // namespace

TPiggyBank::TPiggyBank() { Reset(); }

TPiggyBank::~TPiggyBank() {
  if (!Document_) return;
  Document_->SetState(dsFreeFormOnDestroy, true);
  // The document itself is freed afterwards by the unique_ptr, once the callback has run.
  if (DocumentGoing) DocumentGoing(*Document_);
}

void TPiggyBank::Reset() {
  // Anything thrown by the callback or by freeing the old document is swallowed, so a fresh
  // document is made afterwards.
  try {
    if (Document_ && DocumentGoing) DocumentGoing(*Document_);
    Document_.reset();
  } catch (...) {
  }
  Document_ = std::make_unique<TDocument>(TDocumentKind::Windowed);
  Document_->SetState(dsClippyBank, true);
  if (const auto& templatePage = ClipboardServices().TemplatePageParams) {
    TPageParams page = Document_->GetPageParams();
    // The template hook may change the page parameters; they are applied only when it returns
    // true.
    if (templatePage(page)) Document_->SetPageParams(page, TPageLinesMode::DropLines);
  }
  // One paragraph holding only its mark.
  uint8_t mark[FormatTagSize];
  TFormatTag::Write(mark, tagSpecialChar, scParagraphEnd);
  Document_->GetParagraph(0)->SetEncodedText(std::string_view(reinterpret_cast<const char*>(mark), FormatTagSize));
}

bool TPiggyBank::IsEmpty() const {
  // Several paragraphs, or one with any text before its mark, count as content.
  if (Document_->GetParagraphCount() != 1) return false;
  const TFlexibleString& plain = Document_->GetParagraph(0)->PlainText;
  return plain.GetLength() == 1 && uint8_t(plain[0]) == scParagraphEnd;
}

bool TPiggyBank::Append(TDocument& source, const TTextRange& range) {
  std::unique_ptr<TDocument> copy = CopyOfRange(source, range);
  if (!copy) return false;
  TDocument& doc = *Document_;
  TOperationManager* history = doc.OperationManager();
  try {
    auto op = std::make_unique<TOperation>(doc, UndoTextInput);
    TDocUpdateInfo update = EmptyDocUpdateInfo;
    TFlexibleString text;
    // Counted on the copy before the import, then handed to InsertTextAt.
    const int32_t pars = FinishedParagraphCount(*copy);
    ImportDocumentText(doc, *copy, pars, op.get(), text);
    copy.reset();
    if (text.IsEmpty()) return false;
    {
      TUpdating updating(doc);
      doc.ClearSelection();
      // The new text starts a paragraph of its own at the end, wherever the user left the caret
      // in the Zevara Vido's window.
      int32_t last = doc.GetParagraphCount() - 1;
      // ParLength includes the mark, so above 1 means the last paragraph has text: for "ab" plus
      // mark (length 3) a break goes in at Pos 2, and the new text lands in the empty paragraph
      // that follows.
      if (ParLength(doc, last) > 1) {
        TTextPosition end;
        end.Par = last;
        end.Pos = ParLength(doc, last) - 1;
        doc.PrepareInsertionFormats(end, false);
        TDocUpdateInfo u = EmptyDocUpdateInfo;
        InsertPlainTextAt(doc, "\r", {end.Par, end.Pos}, TEditFlags::None, u, op.get());
        MergeUpdateInfo(update, u);
        last = doc.GetParagraphCount() - 1;
      }
      TTextPosition at;
      at.Par = last;
      at.Pos = ParLength(doc, last) - 1;
      doc.Caret = at;
      doc.PrepareInsertionFormats(at, false);
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      InsertTextAt(doc, text.View(), {at.Par, at.Pos}, SmartSpacing() ? TEditFlags::SmartSpacing : TEditFlags::None, pars, u, op.get());
      MergeUpdateInfo(update, u);
    }
    // An operation that recorded nothing means no change, so history gets nothing and true is not
    // returned.
    if (op->IsEmpty()) return false;
    // Without an operation manager the edit stays but cannot be undone.
    if (history) {
      history->ApplyUpdate(update);
      history->AddOperation(std::move(op));
    }
    doc.SetState(dsChangedSinceAutosave, true);
    return true;
  } catch (const std::exception&) {
    // What the Zevara Vido held is given up rather than left half changed.
    Reset();
    return false;
  }
}

void TPiggyBank::Clear() {
  if (IsEmpty()) return;
  TDocument& doc = *Document_;
  TOperationManager* history = doc.OperationManager();
  try {
    auto op = std::make_unique<TOperation>(doc, UndoDeleteText);
    TDocUpdateInfo update = EmptyDocUpdateInfo;
    const int32_t last = doc.GetParagraphCount() - 1;
    {
      TUpdating updating(doc);
      doc.ClearSelection();
      // The range ends before the last paragraph's mark, so that mark remains.
      DeleteRange(doc, {0, 0}, {last, ParLength(doc, last) - 1}, TEditFlags::None, update, op.get());
    }
    if (history) {
      history->ApplyUpdate(update);
      history->AddOperation(std::move(op));
    }
    doc.SetState(dsChangedSinceAutosave, true);
  } catch (const std::exception&) {
    Reset();
  }
}

void TPiggyBank::PasteInto(TDocument& target, TOperation* op, TDocUpdateInfo& update) {
  // Reset first, so a failed copy or empty text leaves the caller an empty update.
  update = EmptyDocUpdateInfo;
  TTextRange whole;
  Document_->GetWholeDocumentRange(whole);
  // The final paragraph mark stays behind.
  const int32_t last = Document_->GetParagraphCount() - 1;
  whole.End.Par = last;
  whole.End.Pos = ParLength(*Document_, last) - 1;
  std::unique_ptr<TDocument> copy = CopyOfRange(*Document_, whole);
  if (!copy) return;
  TFlexibleString text;
  const int32_t pars = FinishedParagraphCount(*copy);
  ImportDocumentText(target, *copy, pars, op, text);
  copy.reset();
  if (text.IsEmpty()) return;
  // The update bracket stays open until the function returns, covering the insert.
  TUpdating updating(target);
  target.PrepareInsertionFormats(target.Caret, true);
  InsertText(target, text.View(), pars, SmartSpacing() ? TEditFlags::SmartSpacing : TEditFlags::None, update, op);
}
