#include <exception>

#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/paste_source.h"
#include "document/tags.h"
#include "document/undo.h"
#include "foundation/options.h"

namespace {

bool IsPictureFormat(int32_t format) { return format == cfEnhMetafile || format == cfBitmap; }

bool IsTextFormat(const IPasteSource& source, int32_t format) {
  return format == cfText || format == cfUnicodeText || format == source.RichTextFormat();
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
    TDocument copy(true);
    copy.Format = rtf ? RtfDocFormat : FirstTextDocFormat;
    std::string error;
    const TLoadResult result = s.LoadMemory(copy, *bytes, rtf, error);
    if (result == TLoadResult::Failed) return false;
    copy.Format = rtf ? RtfDocFormat : FirstTextDocFormat;
    // Damaged rich text: what could be read goes in, and the user is told what was wrong.
    if (result == TLoadResult::Damaged && s.ShowMessage) s.ShowMessage(MsgBadDocument, error, false);
    data.ParMarkCount = copy.GetParagraphCount() - 1;
    ImportDocumentText(doc, copy, data.ParMarkCount, op, data.Text);
    data.Tagged = rtf;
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

  // A rectangular block goes in line by line at the caret's column; until that is built it is
  // pasted as ordinary text, one paragraph per block line.
  TPasteData data;
  try {
    if (!ReadPasteData(doc, *source, data, op, formatChoice, plain)) return;
  } catch (const std::exception&) {
    if (op && !op->IsEmpty()) throw;
    return;
  }
  if (data.Text.IsEmpty()) return;
  doc.PrepareInsertionFormats(doc.Caret, true);
  const uint8_t flags = SmartSpacingOption() && !source->IsNotWholeWords() && !source->IsRectangular() &&
                                !IsPictureFormat(data.FormatUsed)
                            ? efSmartSpacing
                            : 0;
  if (!data.Tagged) {
    TStateGuard states(doc);
    states.Include(dsLangFromClipboard);
    TypeText(doc, data.Text.View(), flags, update, op);
  } else {
    InsertText(doc, data.Text.View(), data.ParMarkCount, flags, update, op);
  }
}

// The collecting clipboard is not part of the engine yet: nothing to paste from it.
void PasteClippyBank(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {}
