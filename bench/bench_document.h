// A large generated document on fixed font widths, for the benchmarks that search or walk one:
// each benchmark fills it with text of its own, then it is paginated; its pages go with it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/tags.h"

inline void AppendFormatTag(std::string& s, int kind, int32_t value) {
  char t[FormatTagSize];
  TFormatTag::Write(reinterpret_cast<uint8_t*>(t), uint8_t(kind), value);
  s.append(t, FormatTagSize);
}

struct TBenchDocument {
  explicit TBenchDocument(const std::function<void(TDocument&)>& fill)
      : Fonts(std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET)) {
    InitDocumentDefaults(0x0409);
    SetDefaultFormatFonts(Fonts->DefaultSerifFont, Fonts->DefaultSansFont);
    Doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
    fill(*Doc);
    PaginateAll(*Doc);
  }
  ~TBenchDocument() {
    FreePages(*Doc);
    Doc.reset();
  }
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts;
  TKerningPairsManager Kerning;
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Fonts.get()};
  TScopedOverride<TKerningPairsManager*> KerningInstalled{KerningPairsManager, &Kerning};
  std::unique_ptr<TDocument> Doc;
};
