#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "foundation/dialog_services.h"
#include "foundation/options.h"
#include "document/clippy_bank_paste.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/paste_source.h"
#include "document/run_buffer.h"
#include "document/tags.h"
#include "document/undo.h"

namespace {

bool IsPictureFormat(int32_t format) { return format == cfEnhMetafile || format == cfBitmap; }

// The source's first text format is text too, whatever else it names (a dropped link).
bool IsTextFormat(const IPasteSource& source, int32_t format) {
  return format == cfText || format == cfUnicodeText || format == source.RichTextFormat() ||
         (format >= 0 && format == source.GetFirstTextFormat());
}

// Open and Close around the whole paste, however it ends.
class TOpenClipboard {
 public:
  explicit TOpenClipboard(IPasteSource& source) : Source_(source) { Source_.Open(); }
  ~TOpenClipboard() { Source_.Close(); }

 private:
  IPasteSource& Source_;
};

bool SmartSpacingOption() {
  const TInsertServices& s = InsertServices();
  if (s.WiseCutPaste) return s.WiseCutPaste();
  return OptionsHolder ? OptionsHolder->Options.Edit.WiseCutPaste : true;
}

// The lines of a rectangular block as text to insert: tagged text of each line in its own format
// (Tagged), or each line's plain text. A last empty line is the block's final paragraph end.
std::vector<std::string> BlockLines(const TPasteData& data) {
  std::vector<std::string> lines;
  const std::string_view text = data.Text.View();
  if (!data.Tagged) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      lines.emplace_back(text.substr(start, end - start));
      start = end + 2;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  std::vector<TRunParagraph> pars;
  ScanRunBuffer(data.Text.Bytes(), data.Text.GetLength(), pars);  // a cut-short buffer gives what it has
  std::string defaults;
  for (int32_t slot = 0; slot < CharAttrCount; ++slot) {
    uint8_t tag[FormatTagSize];
    TFormatTag::Write(tag, uint8_t(slot), DefaultCharFormat[slot]);
    defaults.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  }
  for (const TRunParagraph& p : pars) {
    std::string_view encoded = text.substr(size_t(p.TextOffset), size_t(p.TextLength));
    if (encoded.size() >= size_t(FormatTagSize)) {
      const auto* tail = reinterpret_cast<const uint8_t*>(encoded.data() + encoded.size() - FormatTagSize);
      const TFormatTag t = TFormatTag::Read(tail);
      if (tail[0] == 0 && t.Kind == tagSpecialChar && uint8_t(t.Value) == scParagraphEnd)
        encoded.remove_suffix(FormatTagSize);
    }
    // Each paragraph's text starts from the default format; a line of nothing but tags is empty.
    const bool hasChars = CountPlainChars(reinterpret_cast<const uint8_t*>(encoded.data()), int32_t(encoded.size())) > 0;
    lines.push_back(hasChars ? defaults + std::string(encoded) : std::string());
  }
  return lines;
}

// A rectangular block goes in line by line at the caret's x: into the caret's line and the lines
// below it, then into new paragraphs at the end of the document.
void PasteBlockLines(TDocument& doc, const std::vector<std::string>& lines, bool plain, TEditFlags plainFlags,
                     TDocUpdateInfo& update, TOperation* op) {
  TStateGuard states(doc);
  states.Include(dsNoScrollToCaret).Exclude(dsCaretTracking);
  if (plain) states.Include(dsLangFromClipboard);
  doc.ClearSelection(selNoRefresh);
  TTextPosition caret = doc.Caret;
  doc.ClampPosition(caret);
  int32_t par = caret.Par;
  TParagraph* p = doc.GetParagraph(par);
  if (!p->IsLaidOut()) p->Reformat(TReformatMode::LayOut);
  int32_t firstLine = std::max(0, p->FindLine(caret.Pos, caret.LineHint, 0));
  int32_t x = 0;
  if (p->GetLineCount() > 0) {
    const TParLine& line = *p->GetLine(firstLine);
    x = line.GetCharX(std::clamp(caret.Pos - line.PlainOffset, 0, line.CharCount));
  }
  TParPoint lastEnd{caret.Par, caret.Pos};
  size_t next = 0;
  while (next < lines.size()) {
    if (par >= doc.GetParagraphCount()) {
      // Past the document's end: a new paragraph for the lines still to come.
      const int32_t last = doc.GetParagraphCount() - 1;
      TTextPosition at;
      at.Par = last;
      at.Pos = ParLength(doc, last) - 1;
      doc.PrepareInsertionFormats(at, false);
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      InsertPlainTextAt(doc, "\r", {at.Par, at.Pos}, TEditFlags::None, u, op);
      MergeUpdateInfo(update, u);
      par = last + 1;
      firstLine = 0;
    }
    p = doc.GetParagraph(par);
    if (!p->IsLaidOut()) p->Reformat(TReformatMode::LayOut);
    // Where each line of the paragraph takes its part, measured before any goes in.
    std::vector<int32_t> places;
    for (int32_t l = firstLine; l < std::max(1, p->GetLineCount()) && next + places.size() < lines.size(); ++l) {
      if (p->GetLineCount() == 0) {
        places.push_back(0);
        break;
      }
      const TParLine& line = *p->GetLine(l);
      places.push_back(std::min(line.PlainOffset + line.CharAtX(x), ParLength(doc, par) - 1));
    }
    int32_t inserted = 0;
    for (int32_t place : places) {
      const std::string& text = lines[next++];
      if (text.empty()) continue;
      const TParPoint at{par, place + inserted};
      TTextPosition pos;
      pos.Par = at.Par;
      pos.Pos = at.Pos;
      doc.PrepareInsertionFormats(pos, false);
      const int32_t before = ParLength(doc, par);
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      if (plain) {
        TCharFormatAttrs& f = doc.InsertionFormats[2];
        SetInsertionLanguage(doc, f[caFont], f[caLanguage], f[caFont]);
        InsertPlainTextAt(doc, text, at, plainFlags, u, op);
      } else {
        InsertTextAt(doc, text, at, TEditFlags::None, 0, u, op);
      }
      MergeUpdateInfo(update, u);
      inserted += ParLength(doc, par) - before;
      lastEnd = {par, place + inserted};
    }
    ++par;
    firstLine = 0;
  }
  // The caret after the last part, nothing selected.
  update.CaretPar = lastEnd.Par;
  update.CaretPos = lastEnd.Pos;
  update.CaretLine = ValueNotSet;
  update.SelStartPar = update.SelEndPar = lastEnd.Par;
  update.SelStartPos = update.SelEndPos = lastEnd.Pos;
  doc.Caret.Par = lastEnd.Par;
  doc.Caret.Pos = lastEnd.Pos;
}

}  // namespace

bool ReadPasteData(TDocument& doc, IPasteSource& source, TPasteData& data, TOperation* op, int32_t format,
                   bool asText) {
  data.ParMarkCount = 0;
  if (asText)
    format = source.GetFirstTextFormat();
  else if (format == 0 || !source.IsFormatAvailable(format))
    format = source.GetPreferredPasteFormat();
  data.FormatUsed = format;

  if (IsTextFormat(source, format)) {
    std::optional<std::string> bytes = source.ReadText(format);
    const TInsertServices& s = InsertServices();
    if (!bytes || !s.LoadMemory) return false;
    const bool rtf = format == source.RichTextFormat();
    // UTF-8 passes the text reader byte for byte: only ASCII bytes make line ends and controls.
    TDocument copy(TDocumentKind::Headless);
    copy.Format = rtf ? RtfDocFormat : FirstTextDocFormat;
    std::string error;
    const TLoadResult result = s.LoadMemory(copy, *bytes, rtf, error);
    if (result == TLoadResult::Failed) return false;
    copy.Format = rtf ? RtfDocFormat : FirstTextDocFormat;
    // Damaged rich text: what could be read goes in, and the user is told what was wrong.
    if (result == TLoadResult::Damaged) ShowMsgBox(MsgPastedTextDamaged, {error}, TMsgKind::Warning);
    if (copy.HasState(dsCharsReplaced)) source.ReportReplacedChars();
    data.ParMarkCount = rtf ? FinishedParagraphCount(copy) : copy.GetParagraphCount() - 1;
    ImportDocumentText(doc, copy, data.ParMarkCount, op, data.Text);
    data.Tagged = rtf;
    data.Unicode = format == cfUnicodeText;
    return true;
  }

  std::unique_ptr<TDocObject> picture = source.ReadPicture(doc, format);
  if (!picture) return false;
  FitPictureToPage(doc, *picture);
  const int32_t id = doc.GetObjectManager().AddObject(std::move(picture));
  AppendFormatTag(data.Text, tagPicture, uint32_t(id));
  data.Tagged = true;
  return true;
}

void Paste(TDocument& doc, bool plainOnly, int32_t formatChoice, TDocUpdateInfo& update, TOperation* op) {
  IPasteSource* source = InsertServices().Clipboard ? InsertServices().Clipboard() : nullptr;
  if (!source) return;
  TOpenClipboard open(*source);
  bool plain;
  if (plainOnly && source->GetFirstTextFormat() >= 0)
    plain = true;
  else if (formatChoice == 0)
    plain = source->GetPasteKind() == pkText;
  else
    plain = formatChoice == cfText || formatChoice == cfUnicodeText;

  TPasteData data;
  try {
    if (!ReadPasteData(doc, *source, data, op, formatChoice, plain)) return;
  } catch (const std::exception&) {
    if (op && !op->IsEmpty()) throw;
    return;
  }
  if (data.Text.IsEmpty()) return;
  const TEditFlags unicode = data.Unicode ? TEditFlags::UnicodeText : TEditFlags::None;
  // Letters of Unicode text that no page holds go in as "?", and the user is told.
  TStateGuard replaced(doc);
  replaced.Exclude(dsCharsReplaced);
  doc.PrepareInsertionFormats(doc.Caret, true);
  if (source->IsRectangular() && !IsPictureFormat(data.FormatUsed)) {
    PasteBlockLines(doc, BlockLines(data), !data.Tagged, unicode, update, op);
  } else {
    const TEditFlags flags = SmartSpacingOption() && !source->IsNotWholeWords() && !source->IsRectangular() &&
                                  !IsPictureFormat(data.FormatUsed)
                              ? TEditFlags::SmartSpacing
                              : TEditFlags::None;
    if (!data.Tagged) {
      TStateGuard states(doc);
      states.Include(dsLangFromClipboard);
      TypeText(doc, data.Text.View(), flags | unicode, update, op);
    } else {
      InsertText(doc, data.Text.View(), data.ParMarkCount, flags, update, op);
    }
  }
  if (doc.HasState(dsCharsReplaced)) source->ReportReplacedChars();
}

// The Zevara Vido belongs to the program around the engine.
void PasteClippyBank(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {
  if (const auto& paste = ClippyBankPasteHook()) paste(doc, update, op);
}

std::function<void(TDocument&, TDocUpdateInfo&, TOperation*)>& ClippyBankPasteHook() {
  static std::function<void(TDocument&, TDocUpdateInfo&, TOperation*)> hook;
  return hook;
}
