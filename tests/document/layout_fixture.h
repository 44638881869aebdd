// A headless document on the fake font backend with a face of fixed widths: every character 8
// layout pixels wide (64 eighths) at 12 points, ascent 13 and descent 3 pixels, "AV" kerned by 4
// pixels. The text width is 1440 twips: twelve characters to a line.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/line_breaking.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "tests/document/encoded_text.h"

class LayoutFixture {
 public:
  explicit LayoutFixture(int32_t textWidthTwips = 1440, int32_t printableTwips = 0) {
    InitDocumentDefaults(0x0409);
    FixedFont = Fonts->RegisterFont("Fixed", 0, 0, false);
    SetDefaultFormatFonts(FixedFont, FixedFont);
    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    TPageParams pp = Doc->GetPageParams();
    pp.MarginLeft = pp.MarginRight = 1800;
    pp.PaperWidth = textWidthTwips + 3600;
    if (printableTwips > 0) {
      pp.MarginTop = pp.MarginBottom = 720;
      pp.PaperHeight = printableTwips + 1440;
    }
    Doc->SetPageParams(pp, TPageLinesMode::KeepLines);
    // The first paragraph made by the document stays; tests fill it or add more.
  }
  ~LayoutFixture() {
    FreePages(*Doc);
    Doc.reset();
  }

  TParagraph& Par(int32_t i = 0) { return *Doc->GetParagraph(i); }
  // Paragraph i gets the encoded text of the notation and is laid out.
  TParagraph& Layout(std::string_view notation, int32_t i = 0) { return LayoutEncoded(test_text::Encode(notation), i); }
  TParagraph& LayoutEncoded(const std::string& encoded, int32_t i = 0) {
    while (Doc->GetParagraphCount() <= i) Doc->AddParagraph(Doc->GetParagraph(Doc->GetParagraphCount() - 1));
    TParagraph& p = Par(i);
    p.SetEncodedText(encoded);
    p.Reformat(TReformatMode::LayOut);
    return p;
  }
  // The lines as their plain characters: '#' paragraph end, '>' tab, '~' optional hyphen, '_'
  // no-break space, '/' line break, '!' page break, '-' also for an en dash.
  static std::string Shown(const TParagraph& p, const TParLine& l) {
    std::string s;
    for (int32_t k = 0; k < l.CharCount; ++k) {
      const uint8_t c = p.PlainText[l.PlainOffset + k];
      switch (c) {
        case scParagraphEnd: s += '#'; break;
        case scTab: s += '>'; break;
        case scOptionalHyphen: s += '~'; break;
        case scNoBreakSpace: s += '_'; break;
        case scLineBreak: s += '/'; break;
        case scPageBreak: s += '!'; break;
        case scEnDash: s += '-'; break;
        default: s += char(c);
      }
    }
    return s;
  }
  static std::string Lines(const TParagraph& p) {
    std::string s;
    for (int32_t i = 0; i < p.GetLineCount(); ++i) s += (i ? "|" : "") + Shown(p, *p.GetLine(i));
    return s;
  }

  static TFakeFontBackend& AddFixedFace(TFakeFontBackend& backend) {
    TFakeFace face = MakeFace("Fixed");
    face.Widths.fill(500);
    face.Widths[0] = 0;
    face.Ascent = 800;
    face.Descent = 200;
    face.Kerning = {{'A', 'V', -250}};
    backend.AddFace(face);
    return backend;
  }

  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts = std::make_unique<TFontManager>(AddFixedFace(Backend), charsets::ANSI_CHARSET);
  TKerningPairsManager Kerning;

 private:
  TScopedOverride<TFontManager*> FontsInstalled_{FontManager, Fonts.get()};
  TScopedOverride<TKerningPairsManager*> KerningInstalled_{KerningPairsManager, &Kerning};

 public:
  std::unique_ptr<TDocument> Doc;
  int32_t FixedFont = 0;
};
