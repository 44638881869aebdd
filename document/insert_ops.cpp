#include "document/insert_ops.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/file_system.h"
#include "foundation/dialog_services.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/format_ops.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/paste_source.h"
#include "document/run_buffer.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/update_info.h"

const char* const PictureKindExtensions[PictureKindCount] = {"bmp", "emf", "wmf", "jpg", "gif", "png",
                                                             "pcx", "tga", "ico", "cur", "ani"};

bool IsPictureFileName(const std::string& fileName) {
  const size_t dot = fileName.find_last_of("./");
  if (dot == std::string::npos || fileName[dot] != '.') return false;
  std::string ext = fileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (int k = 0; k < PictureKindCount; ++k)
    if (ext == PictureKindExtensions[k]) return true;
  return false;
}

namespace {

TFileStatus StatFromSystem(const std::string& fileName) {
  TFileStatus s;
  sysfiles::TFileInfo info;
  if (sysfiles::FileSystem().Info(fileName, info, true) != 0 || info.Kind == sysfiles::TFileKind::Missing) return s;
  s.Exists = true;
  s.Regular = info.Kind == sysfiles::TFileKind::Regular;
  s.Size = info.Size;
  return s;
}

bool SmartSpacingOn() {
  const TInsertServices& s = InsertServices();
  if (s.WiseCutPaste) return s.WiseCutPaste();
  return OptionsHolder ? OptionsHolder->Options.Edit.WiseCutPaste : true;
}

// Special codes turned back into the plain bytes they came from; 0: left out.
uint8_t PlainByteOfSpecial(uint8_t code) {
  switch (code) {
    case scPageBreak: return 12;
    case scTab: return 9;
    case scNoBreakSpace: return 11;
    case scNoBreakHyphen: return 14;
    case scEmDash: return 151;
    case scEnDash: return 150;
    case scOptionalHyphen: return 31;
    default: return 0;
  }
}

void AppendPlainParagraph(const TParagraph& p, bool withLineEnd, TFlexibleString& text) {
  std::string_view plain = p.PlainText.View();
  if (!plain.empty() && uint8_t(plain.back()) == scParagraphEnd) plain.remove_suffix(1);
  std::string out;
  out.reserve(plain.size() + 2);
  for (char ch : plain) {
    const uint8_t c = uint8_t(ch);
    if (c >= 32) {
      out.push_back(ch);
    } else if (uint8_t b = PlainByteOfSpecial(c)) {
      out.push_back(char(b));
    }
  }
  if (withLineEnd) out += "\r\n";
  text.AppendBytes(out.data(), int32_t(out.size()));
}

// Encoded text with object tags pointing at the objects' new ids; a tag whose object is gone is
// left out, so that the text never refers to an object nobody owns.
std::string RenumberObjectTags(std::string_view encoded, const std::unordered_map<int32_t, int32_t>& ids) {
  std::string out;
  out.reserve(encoded.size());
  size_t i = 0;
  while (i < encoded.size()) {
    if (encoded[i] != 0) {
      out.push_back(encoded[i++]);
      continue;
    }
    if (i + FormatTagSize > encoded.size()) break;  // a tag cut short
    const auto* p = reinterpret_cast<const uint8_t*>(encoded.data() + i);
    const TFormatTag tag = TFormatTag::Read(p);
    if (tag.Kind == tagPicture || tag.Kind == tagOleObject) {
      auto it = ids.find(tag.Value);
      if (it != ids.end()) {
        uint8_t bytes[FormatTagSize];
        TFormatTag::Write(bytes, tag.Kind, it->second, tag.Aux);
        out.append(reinterpret_cast<const char*>(bytes), FormatTagSize);
      }
    } else {
      out.append(encoded.substr(i, FormatTagSize));
    }
    i += FormatTagSize;
  }
  return out;
}

int32_t MapStyle(const TStyleList& target, const TStyleList& source, int32_t index) {
  if (index < 0 || index >= source.GetCount()) return 0;
  const TStyle* s = source.GetStyle(index);
  int32_t r = target.FindByName(s->Name);
  if (r < 0 && !s->DisplayName.empty()) r = target.FindByDisplayName(s->DisplayName);
  return r < 0 ? 0 : r;
}

struct TUpdateBracket {
  explicit TUpdateBracket(TDocument& d) : Doc(d) { Doc.BeginUpdate(); }
  ~TUpdateBracket() { Doc.EndUpdate(); }
  TDocument& Doc;
};

TTextRange CaretRange(const TDocument& doc) {
  TTextRange r;
  r.Start = r.End = doc.Caret;
  return r;
}

}  // namespace

TInsertServices& InsertServices() {
  static TInsertServices services = [] {
    TInsertServices s;
    s.StatFile = StatFromSystem;
    return s;
  }();
  return services;
}

void ImportDocumentText(TDocument& doc, TDocument& source, int32_t parCount, TOperation* op, TFlexibleString& text) {
  const int32_t count = source.GetParagraphCount();
  parCount = std::clamp(parCount, 0, count);
  if (source.Format >= FirstTextDocFormat) {
    for (int32_t i = 0; i < parCount; ++i) AppendPlainParagraph(*source.GetParagraph(i), true, text);
    if (parCount < count) AppendPlainParagraph(*source.GetParagraph(parCount), false, text);
    return;
  }

  TUpdateBracket bracket(doc);
  // The styles the whole paragraphs use join this document's list; a style of a name the list
  // has already keeps this document's definition.
  std::vector<int32_t> used;
  for (int32_t i = 0; i < parCount; ++i) {
    const int32_t s = source.GetParagraph(i)->Format[paStyle];
    if (s >= 0 && s < source.GetStyleList().GetCount() && std::find(used.begin(), used.end(), s) == used.end())
      used.push_back(s);
  }
  if (!used.empty()) {
    auto copy = std::make_unique<TStyleList>(&doc, &doc.GetTabManager());
    copy->Assign(doc.GetStyleList());
    TImportStylesInfo import(&source.GetStyleList());
    import.ToImport = used;
    copy->ImportStyles(import, nullptr);
    if (!import.Added.empty()) {
      auto info = std::make_shared<TFormatStyleListInfo>();
      info->NewStyleList = std::move(copy);
      info->StyleListChanged = true;
      TDocUpdateInfo update = EmptyDocUpdateInfo;
      FormatStyleList(doc, CaretRange(doc), info, update, op);
    }
  }

  // Every object changes owner; its tags follow it to its new id.
  std::unordered_map<int32_t, int32_t> ids;
  TObjectManager& from = source.GetObjectManager();
  TObjectManager& to = doc.GetObjectManager();
  while (!from.Objects().empty()) {
    TDocObject* o = from.Objects().front().get();
    const int32_t oldId = o->Id;
    std::unique_ptr<TDocObject> owned = from.ReleaseObject(o);
    ids[oldId] = to.AddObject(std::move(owned));
  }

  const TStyleList& target = doc.GetStyleList();
  const TTabManager& sourceTabs = source.GetTabManager();
  for (int32_t slot = 0; slot < CharAttrCount; ++slot) AppendFormatTag(text, uint8_t(slot), uint32_t(DefaultCharFormat[slot]));
  TRunBufferWriter writer(text);
  for (int32_t i = 0; i < parCount; ++i) {
    const TParagraph& p = *source.GetParagraph(i);
    TParFormatAttrs format = p.Format;
    format[paStyle] = MapStyle(target, source.GetStyleList(), format[paStyle]);
    const int32_t t = format[paTabTable];
    format[paTabTable] = t >= 0 && t < sourceTabs.GetCount() ? doc.GetTabManager().InternTable(sourceTabs.GetTable(t)) : -1;
    writer.AddParagraph(ids.empty() ? p.Text.View() : RenumberObjectTags(p.Text.View(), ids), format);
  }
  if (parCount < count) {
    const TParagraph& last = *source.GetParagraph(parCount);
    writer.AddUnfinished(ids.empty() ? last.Text.View() : RenumberObjectTags(last.Text.View(), ids));
  }
}

int32_t FinishedParagraphCount(const TDocument& copy) {
  const int32_t count = copy.GetParagraphCount();
  const TParagraph& last = *copy.GetParagraph(count - 1);
  const int32_t length = last.PlainText.GetLength();
  return length > 0 && last.PlainText[length - 1] == scParagraphEnd ? count : count - 1;
}

void FitPictureToPage(const TDocument& doc, TDocObject& picture) {
  const TPageParams& pp = doc.GetPageParams();
  const int64_t textWidth = std::max<int64_t>(1, int64_t(pp.PaperWidth) - pp.MarginLeft - pp.MarginRight);
  const int64_t textHeight = std::max<int64_t>(1, int64_t(pp.PaperHeight) - pp.MarginTop - pp.MarginBottom);
  int64_t scale = 100;
  // A picture without a size (an empty metafile frame) is left at full size rather than divided by.
  if (picture.Width > 0) scale = std::min(scale, textWidth * 100 / picture.Width);
  if (picture.Height > 0) scale = std::min(scale, textHeight * 100 / picture.Height);
  scale = std::max<int64_t>(scale, 1);
  picture.ScaleX = picture.ScaleY = int32_t(scale);
}

void InsertSymbol(TDocument& doc, char code, const std::string& fontName, int32_t charset) {
  const TCharFormatAttrs remembered = doc.CurrentCharFormat;
  int32_t font = remembered[caFont];
  if (FontManager) font = FontManager->RegisterFont(fontName, charset, 0, false);
  TFlexibleString text;
  AppendFormatTag(text, tagFont, uint32_t(font));
  text.AppendByte(uint8_t(code));
  doc.NextUndoNameCode = UndoNameCodeOf(msgInsertSymbol);
  doc.ExecuteOperation(okInsertText, TInsertTextParams{text.View()});
  // Typing goes on in the format before the symbol. Set directly: an empty-range format
  // operation would take the word around the caret when formatting without a selection is on,
  // giving the symbol back the old font in a second undo step.
  SetTypingFormat(doc, remembered);
}

bool InsertPictureFile(TDocument& doc, const std::string& fileName, int kind) {
  TInsertServices& s = InsertServices();
  const TFileStatus st = s.StatFile ? s.StatFile(fileName) : StatFromSystem(fileName);
  if (!st.Exists) {
    ShowMsgBox(msgCannotOpenFile, {fileName}, TMsgKind::Error);
    return false;
  }
  if (kind < 0 || kind >= PictureKindCount) {
    kind = -1;
    const size_t dot = fileName.find_last_of("./");
    if (dot != std::string::npos && fileName[dot] == '.') {
      std::string ext = fileName.substr(dot + 1);
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      for (int k = 0; k < PictureKindCount; ++k)
        if (ext == PictureKindExtensions[k]) kind = k;
    }
  }
  // Bytes that carry a kind's signature are that kind, whatever the name or the chosen filter says.
  if (st.Regular && st.Size <= MaxInsertFileSize && s.PictureKindOfFile)
    if (const int signed_ = s.PictureKindOfFile(fileName); signed_ >= 0 && signed_ < PictureKindCount) kind = signed_;
  std::unique_ptr<TDocObject> picture;
  // The reason the user is given: the refusal of the loader of the file's own kind (by its
  // signature, else the one the user took it for).
  std::string why = !st.Regular ? "it is not a regular file"
                    : st.Size > MaxInsertFileSize ? "the file is too large for a picture"
                                                  : "no picture reader takes its data";
  try {
    // Not a regular file (a device, a pipe) is never handed to a loader, nor a file too large for one.
    if (st.Regular && st.Size <= MaxInsertFileSize && s.LoadPicture) {
      std::string refusal;
      if (kind >= 0) picture = s.LoadPicture(doc, fileName, kind, refusal);
      if (!picture && !refusal.empty()) why = refusal;
      for (int k = 0; k < PictureKindCount && !picture; ++k)
        if (k != kind) picture = s.LoadPicture(doc, fileName, k, refusal);
    }
    if (picture) {
      FitPictureToPage(doc, *picture);
      const int32_t id = doc.GetObjectManager().AddObject(std::move(picture));
      TFlexibleString text;
      AppendFormatTag(text, tagPicture, uint32_t(id));
      doc.NextUndoNameCode = UndoNameCodeOf(msgInsertPicture);
      try {
        doc.ExecuteOperation(okInsertText, TInsertTextParams{text.View()});
      } catch (...) {
        // The text never took the picture: it must not stay behind unreferenced.
        doc.NextUndoNameCode = -1;
        doc.GetObjectManager().DeleteObject(doc.GetObjectManager().Find(id));
        throw;
      }
      s.AddRecentPicture(fileName);
      return true;
    }
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
  }
  ShowMsgBoxReason(MsgPictureError, {fileName}, why, TMsgKind::Error);
  return false;
}

namespace {

// The file's paragraphs in a headless document of their own. An open document of that name gives
// its current text (through RTF in memory) when it is backed by its file or nothing is on disk, so
// that unsaved edits are what goes in; otherwise the file is read afresh. Never the open document
// itself, whose pictures an import would carry away.
std::unique_ptr<TDocument> LoadPrivateCopy(const std::string& fileName, int32_t format) {
  TInsertServices& s = InsertServices();
  const TFileStatus st = s.StatFile ? s.StatFile(fileName) : StatFromSystem(fileName);
  auto copy = std::make_unique<TDocument>(TDocumentKind::Headless);
  std::string error;
  TLoadResult result = TLoadResult::Failed;
  TDocument* open = s.FindOpenDocument(fileName);
  if (open && (open->FileHandle || !st.Exists)) {
    std::string rtf;
    if (!s.WriteRtf || !s.LoadMemory || !s.WriteRtf(*open, rtf)) return nullptr;
    result = s.LoadMemory(*copy, rtf, true, error);
    copy->Format = open->Format < FirstTextDocFormat ? open->Format : RtfDocFormat;
  } else if (st.Exists) {
    if (!st.Regular) {
      ShowMsgBox(MsgBadDocument, {"Not a regular file", fileName}, TMsgKind::Error);
      return nullptr;
    }
    if (st.Size > MaxInsertFileSize) {
      ShowMsgBox(MsgBadDocument, {"The file is larger than 1 GB", fileName}, TMsgKind::Error);
      return nullptr;
    }
    if (!s.LoadFile) return nullptr;
    result = s.LoadFile(*copy, fileName, format, error);
  } else {
    ShowMsgBox(msgCannotOpenFile, {fileName}, TMsgKind::Error);
    return nullptr;
  }
  if (result == TLoadResult::Failed) return nullptr;
  if (result == TLoadResult::Damaged && !error.empty()) ShowMsgBox(MsgBadDocument, {error, fileName}, TMsgKind::Warning);
  return copy;
}

}  // namespace

void InsertFile(TDocument& doc, const std::string& fileName, int32_t format) {
  std::unique_ptr<TDocument> source = LoadPrivateCopy(fileName, format);
  if (!source) return;

  // Every paragraph that ends with its mark goes in whole, the file's last one too when the file
  // ended its last line; only a last line without an end goes in without a mark.
  const int32_t count = source->GetParagraphCount();
  const std::string_view lastPlain = source->GetParagraph(count - 1)->PlainText.View();
  const int32_t whole = !lastPlain.empty() && uint8_t(lastPlain.back()) == scParagraphEnd ? count : count - 1;

  TOperationManager* history = doc.OperationManager();
  auto op = std::make_unique<TOperation>(doc, 280);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  try {
    TFlexibleString text;
    ImportDocumentText(doc, *source, whole, op.get(), text);
    if (text.IsEmpty()) return;
    TUpdateBracket bracket(doc);
    TStateGuard states(doc);
    states.Include(dsLangSystemDefault);
    doc.PrepareInsertionFormats(doc.Caret, true);
    const TEditFlags flags = SmartSpacingOn() ? TEditFlags::SmartSpacing : TEditFlags::None;
    if (source->Format < FirstTextDocFormat)
      InsertText(doc, text.View(), whole, flags, update, op.get());
    else
      TypeText(doc, text.View(), flags, update, op.get());
  } catch (...) {
    TDocUpdateInfo undo = EmptyDocUpdateInfo;
    try {
      op->Undo(undo);
    } catch (...) {
    }
    undo.FullRepaint = 1;
    if (history) history->ApplyUpdate(undo);
    throw;
  }
  if (op->IsEmpty()) return;
  if (history) {
    history->ApplyUpdate(update);
    history->AddOperation(std::move(op));
  }
  InsertServices().AddRecentFile(fileName);
}
