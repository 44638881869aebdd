// The document defaults, and the fake font backend installed as the program's fonts and kerning
// pairs, for one benchmark that reads and lays out documents.
#pragma once
#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "foundation/services.h"
#include "document/formats.h"

struct TBenchDefaultsFirst {
  TBenchDefaultsFirst() { InitDocumentDefaults(0x0409); }
};
struct TBenchFonts : TBenchDefaultsFirst {
  TFakeFontBackend Backend;
  TFontManager Manager{Backend, charsets::ANSI_CHARSET};
  TKerningPairsManager Kerning;
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, &Manager};
  TScopedOverride<TKerningPairsManager*> KerningInstalled{KerningPairsManager, &Kerning};
};
