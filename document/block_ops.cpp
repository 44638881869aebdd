// Not built yet: each routine records nothing, so its operation is dropped.
#include "document/block_ops.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "document/document.h"
#include "document/edit_ops.h"
#include "document/format_ops.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/update_info.h"

void FormatRectBlock(TDocument& doc, const TBlockSelection& block, const TCharFormatAttrs& delta,
                     TDocUpdateInfo& update, TOperation* op) {}
void DeleteRectBlock(TDocument& doc, const TBlockSelection& block, TDocUpdateInfo& update, TOperation* op) {}
void CalculateRectBlock(TDocument& doc, const TBlockSelection& block, TDocUpdateInfo& update, TOperation* op) {}
void DragText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, uint8_t flags,
              TDocUpdateInfo& update, TOperation* op) {}
void DuplicateText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, uint8_t flags,
                   TDocUpdateInfo& update, TOperation* op) {}
void JoinParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op) {}
void SplitParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op) {}
namespace {

TParFormatAttrs EmptyParFormat() {
  TParFormatAttrs f{};
  ClearParFormatAttrs(f);
  return f;
}

TTextRange WholeParagraph(const TDocument& doc, int32_t par) {
  TTextRange r;
  r.Start.Par = r.End.Par = par;
  r.End.Pos = doc.GetParagraph(par)->PlainText.GetLength();
  return r;
}

}  // namespace

void ClickTypeFormatting(TDocument& doc, const TClickTypePlan& plan, TDocUpdateInfo& update, TOperation* op) {
  const int32_t par = plan.Par;
  auto target = [&] {
    // Every step but the first works on the planned paragraph, which must exist by then.
    if (par < 0 || par >= doc.GetParagraphCount()) throw std::out_of_range("Click & Type paragraph");
    return par;
  };
  for (const TClickTypeStep& step : plan.Steps) {
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    switch (step.Kind) {
      case ctsAddParagraphs: {
        if (step.Value <= 0) break;
        const int32_t last = doc.GetParagraphCount() - 1;
        TTextPosition at;
        at.Par = last;
        at.Pos = doc.GetParagraph(last)->PlainText.GetLength() - 1;
        doc.PrepareInsertionFormats(at, false);
        std::string text;
        for (int32_t i = 0; i < step.Value; ++i) text += "\r\n";
        InsertPlainTextAt(doc, text, {at.Par, at.Pos}, 0, u, op);
        doc.SetState(dsKeepCaretFormat, false);
        if (last + 1 < doc.GetParagraphCount()) {
          TTextRange fresh = WholeParagraph(doc, std::min(target(), doc.GetParagraphCount() - 1));
          fresh.Start.Par = last + 1;
          fresh.Start.Pos = 0;
          TDocUpdateInfo styled = EmptyDocUpdateInfo;
          ApplyStyle(doc, fresh, 0, true, styled, op);
          MergeUpdateInfo(u, styled);
          TParFormatAttrs noBullet = EmptyParFormat();
          noBullet[paBullet] = 0;
          TDocUpdateInfo bullets = EmptyDocUpdateInfo;
          FormatParagraphs(doc, fresh, noBullet, bullets, op);
          MergeUpdateInfo(u, bullets);
        }
        break;
      }
      case ctsSetAlignment:
      case ctsSetFirstIndent: {
        TParFormatAttrs delta = EmptyParFormat();
        delta[step.Kind == ctsSetAlignment ? paAlignment : paFirstIndent] = step.Value;
        FormatParagraphs(doc, WholeParagraph(doc, target()), delta, u, op);
        break;
      }
      case ctsInsertTab: {
        const int32_t p = target();
        TTextPosition at;
        at.Par = p;
        at.Pos = std::clamp(step.Value, 0, doc.GetParagraph(p)->PlainText.GetLength() - 1);
        doc.PrepareInsertionFormats(at, false);
        InsertPlainTextAt(doc, "\t", {at.Par, at.Pos}, 0, u, op);
        break;
      }
      case ctsClearTabsFrom:
      case ctsAddTabStop: {
        const TParagraph& p = *doc.GetParagraph(target());
        TTabManager& tabs = doc.GetTabManager();
        TTabTable table;
        const int32_t index = p.Format[paTabTable];
        if (index != ValueNotSet && index >= 0 && index < tabs.GetCount()) table.Assign(tabs.GetTable(index));
        if (step.Kind == ctsClearTabsFrom) {
          while (table.GetCount() > 0 && TabStopPosition(table.GetStop(table.GetCount() - 1)) >= step.Value)
            table.DeleteStop(table.GetCount() - 1);
        } else {
          table.DeleteAtPosition(step.Value);
          table.AddStop(MakeTabStop(step.Value, step.Value2, 0));
          table.Sort();
        }
        TFormatTabsParams change;
        change.DefaultTabInterval = tabs.GetDefaultTabInterval();
        change.TabTable = tabs.InternTable(table);
        change.Range = WholeParagraph(doc, target());
        // FormatTabs works on the caret's paragraph; after appended paragraphs that is no longer
        // the planned one, so the caret stands there for the call.
        const TTextPosition caret = doc.Caret;
        const TTextRange selection = doc.Selection;
        doc.Caret = TTextPosition{};
        doc.Caret.Par = target();
        doc.Selection.Start = doc.Selection.End = doc.Caret;
        try {
          FormatTabs(doc, change, u, op);
        } catch (...) {
          doc.Caret = caret;
          doc.Selection = selection;
          throw;
        }
        doc.Caret = caret;
        doc.Selection = selection;
        break;
      }
      case ctsSetCaretPos:
        update.CaretPar = target();
        update.CaretPos = step.Value;
        update.CaretLine = 0;
        continue;
      default: continue;  // kinds this program does not know are passed over
    }
    MergeUpdateInfo(update, u);
  }
  // Typing starts in the planned paragraph: a step that kept the caret where the click left it
  // (a format change after appended paragraphs) must not send it back there.
  if (!plan.Steps.empty() && par >= 0 && par < doc.GetParagraphCount() && update.CaretPar != par) {
    update.CaretPar = par;
    update.CaretPos = 0;
    update.CaretLine = 0;
  }
  // No selection afterwards: the caret alone stands where typing starts.
  update.SelStartPar = update.SelEndPar = update.CaretPar;
  update.SelStartPos = update.SelEndPos = update.CaretPos;
}
