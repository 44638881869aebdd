// A windowed document with its history and deferred re-layout, a view on the fake host and small
// pages (twelve characters to a line, six lines to a page), edited through the insert and delete
// steps the way the dispatcher does: step, ApplyUpdate, AddOperation.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/fake/view_host_fake.h"
#include "foundation/services.h"
#include "document/insert_delete_step.h"
#include "document/pages.h"
#include "document/painting.h"
#include "document/reformat_queue.h"
#include "document/undo.h"
#include "document/view.h"
#include "tests/document/layout_fixture.h"

class HistoryFixture : public LayoutFixture {
 public:
  HistoryFixture() : LayoutFixture(1440, 1440) {
    const TPageParams pp = Doc->GetPageParams();
    Doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
    Doc->SetPageParams(pp, TPageLinesMode::KeepLines);
    View = std::make_unique<TDocumentView>(*Doc, &Host);
    Host.OnPaint = [this] {
      View->SetUpdateRegion(View->TextArea());
      View->PaintView(Host.Canvas);
    };
    History().GroupUndo = [this] { return Group; };
  }
  ~HistoryFixture() {
    View.reset();
    FreePages(*Doc);
  }

  TOperationManager& History() { return *Doc->OperationManager(); }
  TParReformatingManager& Queue() { return *Doc->ReformatingManager(); }

  // Paragraphs from notation ("abc{P}" each), laid out and paginated.
  void Fill(std::initializer_list<std::string_view> pars) {
    int32_t i = 0;
    for (std::string_view p : pars) {
      while (Doc->GetParagraphCount() <= i) Doc->AddParagraph(Doc->GetParagraph(Doc->GetParagraphCount() - 1));
      Par(i++).SetEncodedText(test_text::Encode(p));
    }
    InvalidateParagraphLayouts(*Doc);
    FreePages(*Doc);
    PaginateAll(*Doc);
    View->SetCaret(0, 0, 0, TCaretMoveFlags::None);
  }

  void PlaceCaret(int32_t par, int32_t pos) { View->SetCaret(par, pos, 0, TCaretMoveFlags::None); }

  // One operation of one step, committed with the caret after it at (CaretPar, CaretPos).
  void Commit(std::unique_ptr<TSubOperation> step, TDocUpdateInfo& u, int32_t caretPar, int32_t caretPos,
              TOperation* op) {
    op->AddSubOperation(std::move(step));
    u.CaretPar = caretPar;
    u.CaretPos = caretPos;
    History().ApplyUpdate(u);
  }
  // Text (undo-text notation, '|' a paragraph boundary) typed at the caret.
  void Type(std::string_view notation) {
    auto op = std::make_unique<TOperation>(*Doc, 220);
    const TTextPosition c = Doc->Caret;
    TDocUpdateInfo u;
    auto step = InsertTextStep(*Doc, c.Par, c.Pos, test_text::Encode(notation), u);
    const int32_t endPar = step->EndPar, endPos = step->EndPos;
    Commit(std::move(step), u, endPar, endPos, op.get());
    History().AddOperation(std::move(op));
  }
  void TypeEach(std::string_view chars) {
    for (char c : chars) Type(std::string(1, c));
  }
  // The range deleted, the caret left at its start.
  void Delete(int32_t startPar, int32_t startPos, int32_t endPar, int32_t endPos) {
    auto op = std::make_unique<TOperation>(*Doc, 320);
    TDocUpdateInfo u;
    auto step = DeleteTextStep(*Doc, startPar, startPos, endPar, endPos, u);
    Commit(std::move(step), u, startPar, startPos, op.get());
    History().AddOperation(std::move(op));
  }
  void Backspace() {
    const TTextPosition c = Doc->Caret;
    if (c.Pos > 0) Delete(c.Par, c.Pos - 1, c.Par, c.Pos);
    else if (c.Par > 0) Delete(c.Par - 1, Par(c.Par - 1).PlainText.GetLength() - 1, c.Par, 0);
  }

  // The paragraphs' characters without their marks, joined by '/'.
  std::string Text() const {
    std::string s;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      const TParagraph& p = *Doc->GetParagraph(i);
      if (i) s += '/';
      for (int32_t k = 0; k + 1 < p.PlainText.GetLength(); ++k) s += char(p.PlainText[k]);
    }
    return s;
  }
  // Every paragraph's encoded text and format, for byte-for-byte comparisons.
  std::string Bytes() const {
    std::string s;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      const TParagraph& p = *Doc->GetParagraph(i);
      s.append(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength()));
      s.append(reinterpret_cast<const char*>(p.Format.Get().Values), sizeof p.Format.Get().Values);
      s += '\x1d';
    }
    return s;
  }

  TFakeViewHost Host{400, 1000};
  std::unique_ptr<TDocumentView> View;
  bool Group = true;

 private:
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place_{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size_{PaginationHooks().AfterPagination, SizeViewAfterPagination};
};
