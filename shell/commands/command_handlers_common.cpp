/*
 * Small editing helpers shared by the group handlers. They type text at the caret under a state
 * guard, read the WiseCut&Paste option, measure a paragraph without its mark, delete the selection
 * with smart spacing when allowed, and place the caret through the view when one exists.
 */
#include "shell/commands/command_handlers.h"

#include <algorithm>

#include "foundation/options.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/paragraph.h"
#include "document/view.h"

namespace command_handlers {

void TypeChars(TDocument& doc, std::string_view text, TEditFlags flags, bool keepLanguage) {
  TStateGuard guard(doc);
  if (keepLanguage) guard.Include(dsLangKeep);
  doc.ExecuteOperation(okTypeText, TTypeTextParams{text, flags});
}

bool WiseCutPaste(TCommandManager& cm) { return cm.Options().Edit.WiseCutPaste; }

int32_t TextLength(const TDocument& doc, int32_t par) {
  // PlainText holds the mark, so a length of 5 gives 4. The max keeps an empty text at 0 rather
  // than -1.
  return std::max(0, doc.GetParagraph(par)->PlainText.GetLength() - 1);
}

namespace {
// A run of blanks inside one paragraph: smart spacing would put one back.
bool IsBlankRun(const TDocument& doc, const TTextRange& r) {
  if (r.Start.Par != r.End.Par) return false;
  const TFlexibleString& text = doc.GetParagraph(r.Start.Par)->PlainText;
  // The scan stops at the text's end, so an End past the text checks only the characters that
  // exist. An empty range counts as blank.
  for (int32_t i = r.Start.Pos; i < r.End.Pos && i < text.GetLength(); ++i)
    if (text[i] != ' ') return false;
  return true;
}
}  // namespace

void DeleteSelection(TCommandManager& cm, TDocument& doc) {
  const TTextRange r = doc.Selection;
  TEditFlags flags = TEditFlags::WholeParagraphs;
  // Smart spacing is used only for whole-word ranges that are not just blanks.
  if (WiseCutPaste(cm) && doc.IsWholeWordRange(r) && !IsBlankRun(doc, r)) flags |= TEditFlags::SmartSpacing;
  doc.ExecuteOperation(okDeleteText, TDeleteTextParams{{r.Start.Par, r.Start.Pos}, {r.End.Par, r.End.Pos}, flags});
}

void PlaceCaret(TDocument& doc, int32_t par, int32_t pos) {
  if (doc.DocView) {
    doc.DocView->SetCaret(par, pos, 0, TCaretMoveFlags::None);
  } else {
    doc.Caret.Par = par;
    doc.Caret.Pos = pos;
  }
}

}  // namespace command_handlers
