#include "document/format_steps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/byte_order.h"
#include "foundation/font_manager.h"
#include "document/document.h"
#include "document/engine_internal.h"
#include "document/format_ops.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/view.h"

namespace {

constexpr uint8_t SavedGroup = 29;
constexpr uint8_t SavedParEnd = 30;

void AppendFormatStepTag(std::string& out, uint8_t kind, int32_t value) {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, kind, value);
  out.append(reinterpret_cast<const char*>(tag), FormatTagSize);
}

// The font of family Family in the charset of font Charset's entry, so that text in another
// script keeps its script under a new face.
int32_t FontInCharsetOf(int32_t family, int32_t charsetFont) {
  if (!FontManager || family == ValueNotSet || charsetFont == ValueNotSet) return family;
  const int32_t n = FontManager->GetFontCount();
  if (family < 0 || family >= n || charsetFont < 0 || charsetFont >= n) return family;
  const int32_t found =
      FontManager->GetFontWithCharset(FontManager->GetFont(family).FontNumber, FontManager->GetFont(charsetFont).Charset);
  return found >= 0 ? found : family;
}

// Rewrites a paragraph's encoded text with the same characters, keeping its lines until the
// step lays it out again, and normalised.
void ReplaceTags(TParagraph& p, const std::string& text) {
  const bool laidOut = p.IsLaidOut();
  p.Text.SetText(text);
  p.NormalizeTags();
  p.SetLaidOut(laidOut);
}

// The character indices a scan must meet one at a time; the characters between go in one piece.
struct TSpecialChars {
  int32_t Marks[3];
  // Characters from C on that may go in one piece: up to the next special index.
  int32_t Span(int32_t c, int32_t available) const {
    int32_t take = available;
    for (int32_t m : Marks)
      if (m >= c && m - c < take) take = m - c;
    return take;
  }
};

}  // namespace

// --- Page setup and default language

void TChangePageParamsOperation::Run(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  {
    TStateGuard guard(doc);
    guard.Exclude(dsCaretTracking).Include(dsFreezeScroll).Include(dsNoZoomRepaint).Include(dsNoView);
    const TPageParams old = doc.GetPageParams();
    doc.SetPageParams(PageParams, TPageLinesMode::DropLines);
    PageParams = old;
    doc.GetTabManager().ResetEffectiveStops();
    doc.ApplyZoom(doc.GetZoomPercent());  // a zoom by page or width follows the new paper
    if (doc.DocView) doc.DocView->UpdateViewExtent();
  }
  update.FullRepaint = 1;
}

void TChangeDefLangOperation::Run(TDocUpdateInfo&) { std::swap(Language, Document.DefaultLanguageCoding); }

// --- Paragraph formats

int32_t TFormatParagraphsOperation::GetMemorySize() const {
  return int32_t(sizeof(*this) + Changes.capacity() * sizeof(TParSlotChange));
}

void TFormatParagraphsOperation::Run(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  if (Changes.empty()) return;
  bool placement = false;  // keep with next, keep intact, page break before or widow control
  bool onePar = true;
  for (TParSlotChange& c : Changes) {
    TParagraph& p = *doc.GetParagraph(c.Par);
    const int32_t was = p.Format[c.Slot];
    p.Format.Set(c.Slot, c.Value);
    c.Value = was;
    if (c.Slot >= paKeepWithNext && c.Slot <= paWidowControl) placement = true;
    if (c.Par != Changes.front().Par) onePar = false;
  }
  // The format shown for the caret's or the selection's paragraphs (buttons, menus, ruler)
  // follows the change, in place as after an undo or redo.
  const auto [low, high] = std::minmax_element(Changes.begin(), Changes.end(),
                                               [](const TParSlotChange& a, const TParSlotChange& b) { return a.Par < b.Par; });
  if (doc.HasSelection()) {
    if (doc.Selection.Start.Par <= high->Par && doc.Selection.End.Par >= low->Par)
      doc.GetCommonParFormat(doc.Selection, doc.CurrentParFormat, false);
  } else if (doc.Caret.Par >= low->Par && doc.Caret.Par <= high->Par) {
    doc.CurrentParFormat = doc.GetParagraph(doc.Caret.Par)->Format;
  }
  const int32_t first = Changes.front().Par;
  TParReformatingManager* queue = doc.ReformatingManager();
  if (onePar && !placement && queue) {
    queue->ReformatParagraph(first, 0, update);
    return;
  }
  SetRepaginateFrom(doc, update, first);
  int32_t last = -1;
  for (const TParSlotChange& c : Changes) {
    if (c.Par == last) continue;
    doc.GetParagraph(c.Par)->Reformat(TReformatMode::DropLines);
    last = c.Par;
  }
}

// --- Character formats

TFormatTextOperation::TFormatTextOperation(TDocument& doc, const TTextRange& range, const TCharFormatAttrs& delta)
    : TSelfInvertingOperation(doc), Delta(delta), EndFormat(DefaultCharFormat) {
  TTextPosition s = range.Start, e = range.End;
  doc.ClampPosition(s);
  doc.ClampPosition(e);
  if (ComparePositions(e, s) < 0) std::swap(s, e);
  // Ends that fall on a paragraph boundary cover nothing of the paragraph beyond it.
  if (e.Par > s.Par && e.Pos == 0) {
    --e.Par;
    e.Pos = doc.GetParagraph(e.Par)->PlainText.GetLength();
  }
  if (s.Par < e.Par && s.Pos >= doc.GetParagraph(s.Par)->PlainText.GetLength()) {
    ++s.Par;
    s.Pos = 0;
  }
  FirstPar = s.Par;
  FirstPos = s.Pos;
  LastPar = e.Par;
  LastPos = e.Pos;
}

int32_t TFormatTextOperation::GetMemorySize() const { return int32_t(sizeof(*this)) + SavedTags.GetLength(); }

void TFormatTextOperation::Run(TDocUpdateInfo& update) {
  // The repagination is asked for while the lines still stand on their pages.
  TDocUpdateInfo pages = EmptyDocUpdateInfo;
  if (FirstPar != LastPar || !Document.ReformatingManager()) SetRepaginateFrom(Document, pages, FirstPar);
  if (Applied)
    Restore();
  else
    Apply();
  Applied = !Applied;
  Relayout(update);
  MergeUpdateInfo(pages, update);
  update = pages;
  // The format shown for a selection over this text (buttons, boxes, menus) follows the change;
  // a selection that only changes later is read again anyway.
  TDocument& doc = Document;
  if (doc.HasSelection() && doc.Selection.Start.Par <= LastPar && doc.Selection.End.Par >= FirstPar)
    doc.GetCommonCharFormat(doc.Selection, doc.CurrentCharFormat, false);
}

void TFormatTextOperation::Relayout(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  if (FirstPar == LastPar) {
    if (TParReformatingManager* q = doc.ReformatingManager()) {
      q->ReformatParagraph(FirstPar, 0, update);
      return;
    }
  }
  for (int32_t i = FirstPar; i <= LastPar; ++i) doc.GetParagraph(i)->Reformat(TReformatMode::DropLines);
}

void TFormatTextOperation::Apply() {
  SavedTags = TFlexibleString();
  for (int32_t par = FirstPar; par <= LastPar; ++par) {
    TParagraph& p = *Document.GetParagraph(par);
    if (!p.IsTagsNormalized()) {
      const bool laidOut = p.IsLaidOut();
      p.NormalizeTags();
      p.SetLaidOut(laidOut);
    }
    const int32_t chars = p.PlainText.GetLength();
    const int32_t a = par == FirstPar ? std::clamp(FirstPos, 0, chars) : 0;
    const int32_t b = par == LastPar ? std::clamp(LastPos, 0, chars) : chars;
    if (a >= b) continue;
    const bool isLast = par == LastPar;
    const uint8_t* t = p.Text.Bytes();
    const int32_t len = p.Text.GetLength();
    std::string out;
    out.reserve(size_t(len) + 2 * CharAttrCount * FormatTagSize);
    TCharFormatAttrs run = DefaultCharFormat;
    size_t endInsert = std::string::npos;
    bool header = false;
    int32_t group = -1;
    uint8_t kept = 0;  // original tags kept since the last character
    auto save = [&](int32_t c, uint8_t kind, int32_t v) {
      if (!header) {
        SavedTags.AppendDWord(uint32_t(par));
        header = true;
      }
      if (group != c) {
        SavedTags.AppendByte(SavedGroup);
        SavedTags.AppendDWord(uint32_t(c));
        group = c;
      }
      SavedTags.AppendByte(kind);
      SavedTags.AppendByte(kept);
      SavedTags.AppendDWord(uint32_t(v));
    };
    auto beforeChar = [&](int32_t c) {
      if (c == a)
        for (int s = 0; s < CharAttrCount; ++s)
          if (Delta[s] != ValueNotSet)
            AppendFormatStepTag(out, uint8_t(s), s == caFont ? FontInCharsetOf(Delta[s], run[caFont]) : Delta[s]);
      if (c == b && endInsert != std::string::npos) {
        std::string restore;
        for (int s = 0; s < CharAttrCount; ++s)
          if (Delta[s] != ValueNotSet) AppendFormatStepTag(restore, uint8_t(s), EndFormat[s]);
        out.insert(endInsert, restore);
      }
    };
    auto afterChar = [&](int32_t c) {
      if (c == b - 1) {
        endInsert = out.size();
        if (isLast) EndFormat = run;
      }
    };
    const TSpecialChars special{{a, b - 1, b}};
    int32_t c = 0, off = 0;
    while (off < len) {
      if (t[off] != 0) {
        const int32_t end = RunEnd(t, off, len);
        while (off < end) {
          const int32_t take = special.Span(c, end - off);
          if (take == 0) {
            beforeChar(c);
            out.push_back(char(t[off]));
            afterChar(c);
            ++c;
            ++off;
          } else {
            out.append(reinterpret_cast<const char*>(t + off), size_t(take));
            c += take;
            off += take;
          }
        }
        kept = 0;
        continue;
      }
      if (off + FormatTagSize > len) {  // a tag cut short stays as it is
        out.append(reinterpret_cast<const char*>(t + off), size_t(len - off));
        break;
      }
      const uint8_t kind = t[off + 1];
      if (IsAttributeTagKind(kind)) {
        const int32_t v = byteorder::LoadLEInt32(t + off + 3);
        if (Delta[kind] != ValueNotSet && c >= a && c < b) {
          save(c, kind, v);
          // A font inside the range keeps its charset under the new face.
          if (kind == caFont && c > a) AppendFormatStepTag(out, kind, FontInCharsetOf(Delta[caFont], v));
        } else if (Delta[kind] != ValueNotSet && c == b) {
          // It stays, but the tags restoring the end may make it redundant and normalisation
          // would take it: Undo puts it back from here.
          save(c, kind, v);
          out.append(reinterpret_cast<const char*>(t + off), FormatTagSize);
        } else {
          out.append(reinterpret_cast<const char*>(t + off), FormatTagSize);
          if (kept < 255) ++kept;
        }
        run[kind] = v;
      } else if (IsCharacterTagKind(kind)) {
        beforeChar(c);
        out.append(reinterpret_cast<const char*>(t + off), FormatTagSize);
        afterChar(c);
        ++c;
        kept = 0;
      } else {
        out.append(reinterpret_cast<const char*>(t + off), FormatTagSize);
        if (kept < 255) ++kept;
      }
      off += FormatTagSize;
    }
    if (header) SavedTags.AppendByte(SavedParEnd);
    ReplaceTags(p, out);
  }
}

void TFormatTextOperation::Restore() {
  // The saved tags by paragraph, in the order they stood.
  struct TSaved {
    int32_t Char;
    uint8_t Kind;
    uint8_t Kept;  // tags that stayed in the text stood before it, since the character before
    int32_t Value;
  };
  std::vector<std::pair<int32_t, std::vector<TSaved>>> saved;
  {
    const uint8_t* s = SavedTags.Bytes();
    const int32_t n = SavedTags.GetLength();
    int32_t i = 0;
    while (i + 4 <= n) {
      saved.emplace_back(byteorder::LoadLEInt32(s + i), std::vector<TSaved>());
      i += 4;
      int32_t c = 0;
      while (i < n && s[i] != SavedParEnd) {
        if (s[i] == SavedGroup) {
          if (i + 5 > n) break;
          c = byteorder::LoadLEInt32(s + i + 1);
          i += 5;
        } else {
          if (i + 6 > n) break;
          saved.back().second.push_back({c, s[i], s[i + 1], byteorder::LoadLEInt32(s + i + 2)});
          i += 6;
        }
      }
      ++i;
    }
  }
  size_t next = 0;
  for (int32_t par = FirstPar; par <= LastPar; ++par) {
    TParagraph& p = *Document.GetParagraph(par);
    const int32_t chars = p.PlainText.GetLength();
    const int32_t a = par == FirstPar ? std::clamp(FirstPos, 0, chars) : 0;
    const int32_t b = par == LastPar ? std::clamp(LastPos, 0, chars) : chars;
    if (a >= b) continue;
    static const std::vector<TSaved> none;
    while (next < saved.size() && saved[next].first < par) ++next;
    const std::vector<TSaved>& mine = next < saved.size() && saved[next].first == par ? saved[next].second : none;
    const bool endTags = par == LastPar && b < chars;
    const uint8_t* t = p.Text.Bytes();
    const int32_t len = p.Text.GetLength();
    std::string out;
    out.reserve(size_t(len) + (mine.size() + CharAttrCount) * FormatTagSize);
    size_t k = 0;
    uint8_t kept = 0;
    size_t endInsert = std::string::npos;
    // The saved tags of character C that stood before the Kept-th tag still there (all with Final).
    auto flushSaved = [&](int32_t c, bool final) {
      while (k < mine.size() && mine[k].Char < c) ++k;
      while (k < mine.size() && mine[k].Char == c && (final || mine[k].Kept <= kept)) {
        AppendFormatStepTag(out, mine[k].Kind, mine[k].Value);
        ++k;
      }
    };
    auto beforeChar = [&](int32_t c) {
      if (c == b && endTags && endInsert != std::string::npos) {
        std::string restore;
        for (int s = 0; s < CharAttrCount; ++s)
          if (Delta[s] != ValueNotSet) AppendFormatStepTag(restore, uint8_t(s), EndFormat[s]);
        out.insert(endInsert, restore);
      }
      flushSaved(c, true);
    };
    auto afterChar = [&](int32_t c) {
      if (c == b - 1) endInsert = out.size();
      kept = 0;
    };
    int32_t c = 0, off = 0;
    while (off < len) {
      if (t[off] != 0) {
        const int32_t end = RunEnd(t, off, len);
        while (off < end) {
          const int32_t nextSaved = k < mine.size() ? mine[k].Char : -1;
          const TSpecialChars special{{nextSaved, b - 1, b}};
          const int32_t take = special.Span(c, end - off);
          if (take == 0) {
            beforeChar(c);
            out.push_back(char(t[off]));
            afterChar(c);
            ++c;
            ++off;
          } else {
            out.append(reinterpret_cast<const char*>(t + off), size_t(take));
            c += take;
            off += take;
            kept = 0;
          }
        }
        continue;
      }
      if (off + FormatTagSize > len) {
        out.append(reinterpret_cast<const char*>(t + off), size_t(len - off));
        break;
      }
      const uint8_t kind = t[off + 1];
      if (IsAttributeTagKind(kind) && Delta[kind] != ValueNotSet && c >= a && c <= b) {
        // Tags of the changed kinds inside the range are this step's own: they go.
      } else if (IsCharacterTagKind(kind)) {
        beforeChar(c);
        out.append(reinterpret_cast<const char*>(t + off), FormatTagSize);
        afterChar(c);
        ++c;
      } else {
        flushSaved(c, false);
        out.append(reinterpret_cast<const char*>(t + off), FormatTagSize);
        if (kept < 255) ++kept;
      }
      off += FormatTagSize;
    }
    ReplaceTags(p, out);
  }
}

// --- Tabs

TFormatTabsOperation::~TFormatTabsOperation() = default;

int32_t TFormatTabsOperation::GetMemorySize() const {
  return int32_t(sizeof(*this)) + (Nested ? Nested->GetMemorySize() : 0);
}

void TFormatTabsOperation::Run(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  TTabManager& tabs = doc.GetTabManager();
  if (tabs.GetDefaultTabInterval() != DefaultTabInterval) {
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    SetRepaginateFrom(doc, part, 0);
    MergeUpdateInfo(update, part);
    const int32_t old = tabs.GetDefaultTabInterval();
    tabs.SetDefaultTabInterval(DefaultTabInterval);
    DefaultTabInterval = old;
    tabs.ResetEffectiveStops();
    InvalidateParagraphLayouts(doc);
  }
  if (Done) {
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    Nested->Redo(part);
    MergeUpdateInfo(update, part);
  } else if (TabTable != ValueNotSet) {
    Nested = std::make_unique<TOperation>(doc, 0);
    TParFormatAttrs delta;
    ClearParFormatAttrs(delta);
    delta[paTabTable] = TabTable;
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    FormatParagraphs(doc, Range, delta, part, Nested.get());
    MergeUpdateInfo(update, part);
    Done = true;
  }
}
