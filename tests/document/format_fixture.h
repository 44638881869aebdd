// A windowed document with history for the formatting steps and routines: operations go through
// the dispatcher, and paragraph texts read back in the notation of encoded_text.h.
#pragma once
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/format_ops.h"
#include "document/format_steps.h"
#include "document/operations.h"
#include "tests/document/history_fixture.h"

class FormatFixture : public HistoryFixture {
 public:
  FormatFixture() { Group = false; }
  // A fresh document of the same page setup, for the next case of a table.
  void Renew() {
    const TPageParams pp = Doc->GetPageParams();
    View.reset();
    FreePages(*Doc);
    Doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
    Doc->SetPageParams(pp, TPageLinesMode::KeepLines);
    View = std::make_unique<TDocumentView>(*Doc, &Host);
    History().GroupUndo = [this] { return Group; };
  }
  void FillPars(const std::vector<std::string_view>& pars) {
    for (size_t i = 0; i < pars.size(); ++i) {
      while (Doc->GetParagraphCount() <= int32_t(i)) Doc->AddParagraph(Doc->GetParagraph(Doc->GetParagraphCount() - 1));
      Par(int32_t(i)).SetEncodedText(test_text::Encode(pars[i]));
    }
    InvalidateParagraphLayouts(*Doc);
    FreePages(*Doc);
    PaginateAll(*Doc);
    View->SetCaret(0, 0, 0, TCaretMoveFlags::None);
  }
  static TTextRange Range(int32_t sp, int32_t spos, int32_t ep, int32_t epos) {
    TTextRange r;
    r.Start.Par = sp;
    r.Start.Pos = spos;
    r.End.Par = ep;
    r.End.Pos = epos;
    return r;
  }
  static TCharFormatAttrs CharDelta(int slot, int32_t value) {
    TCharFormatAttrs d;
    ClearCharFormatAttrs(d);
    d[slot] = value;
    return d;
  }
  static TParFormatAttrs ParDelta(int slot, int32_t value) {
    TParFormatAttrs d;
    ClearParFormatAttrs(d);
    d[slot] = value;
    return d;
  }

  void FormatText(const TTextRange& r, const TCharFormatAttrs& d) { Doc->ExecuteOperation(okFormatText, TFormatTextParams{r, d}); }
  void Bold(const TTextRange& r) { FormatText(r, CharDelta(caBold, 1)); }

  // A paragraph's encoded text in the notation: "{b1}" and so on; slots without a letter as
  // "{#slot:value}".
  std::string Notation(int32_t par) const {
    const TParagraph& p = *Doc->GetParagraph(par);
    const uint8_t* t = p.Text.Bytes();
    std::string s;
    for (int32_t i = 0; i < p.Text.GetLength();) {
      if (t[i] != 0) {
        s += char(t[i++]);
        continue;
      }
      const TFormatTag tag = TFormatTag::Read(t + i);
      i += FormatTagSize;
      static const char letters[] = "fsbikuch??o?l";
      if (tag.Kind == tagSpecialChar && tag.Value == scParagraphEnd) s += "{P}";
      else if (tag.Kind == tagSpecialChar) s += "{S" + std::to_string(tag.Value) + "}";
      else if (tag.Kind <= tagLanguage && letters[tag.Kind] != '?')
        s += "{" + std::string(1, letters[tag.Kind]) + std::to_string(tag.Value) + "}";
      else s += "{#" + std::to_string(tag.Kind) + ":" + std::to_string(tag.Value) + "}";
    }
    return s;
  }
  std::string AllNotation() const {
    std::string s;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) s += (i ? "|" : "") + Notation(i);
    return s;
  }
  TCharFormatAttrs FormatAt(int32_t par, int32_t pos) const {
    // The format of character Pos itself (GetCharFormatAt reads the character before).
    TCharFormatAttrs f;
    Doc->GetParagraphCharFormatAt(*Doc->GetParagraph(par), pos + 1, f);
    return f;
  }
  // Whether every paragraph's text is already in its normalised form.
  bool AllNormalised() const {
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      const TParagraph& p = *Doc->GetParagraph(i);
      TParagraph copy(Doc.get());
      copy.Text.SetBytes(p.Text.Bytes(), p.Text.GetLength());
      copy.UpdatePlainText();
      copy.NormalizeTags();
      if (copy.Text.GetLength() != p.Text.GetLength() ||
          std::memcmp(copy.Text.Bytes(), p.Text.Bytes(), size_t(p.Text.GetLength())) != 0)
        return false;
    }
    return true;
  }
};
