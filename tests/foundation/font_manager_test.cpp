// The font table, the font cache and the shared off-screen bitmap, on the fake font backend.
#include "foundation/font_manager.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/canvas_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/errors.h"
#include "foundation/kerning.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"

namespace {

// Each test gets a fake font backend and a manager built over it with the ANSI charset as the
// system charset; tests that add faces to the backend call Make again so a fresh manager
// enumerates them.
class FontManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(); }
  // The old manager is reset before the new one is constructed, so two managers over the same
  // backend never exist at once.
  void Make() {
    Manager.reset();
    Manager = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  }
  // Only Font and Bold are set; every other field keeps TFontFormat's defaults.
  TFontFormat Format(int32_t font, int32_t bold = 0) {
    TFontFormat f;
    f.Font = font;
    f.Bold = bold;
    return f;
  }
  // Registers the family name itself in charset 0 with linking off (ShorterNamesLinkOneWordLonger
  // shows that false stops a longer name from linking); tests use the returned index as a plain
  // sans entry.
  int32_t SansFamilyEntry() { return Manager->RegisterFont("Liberation Sans", 0, 0, false); }

  TFakeFontBackend Backend;
  // Declared after Backend, so it is destroyed before the backend it was constructed from.
  std::unique_ptr<TFontManager> Manager;
};

// The fake backend offers four families, one entry each; the default serif entry keeps the name
// Times New Roman with no family link, so its face name is that name and drawing it relies on
// substitution, as SubstitutionIsRecordedAndTheOriginalNameKept shows.
TEST_F(FontManagerTest, StartUpRegistersOneEntryPerFamilyAndKeepsTheDefaultsNames) {
  ASSERT_EQ(Manager->GetFamilyCount(), 4);
  EXPECT_EQ(Manager->GetFamilyNames(), (std::vector<std::string>{"Liberation Mono", "Liberation Sans", "Liberation Serif", "Symbol"}));
  const TRegisteredFont& serif = Manager->GetFont(Manager->DefaultSerifFont);
  EXPECT_EQ(serif.Name, "Times New Roman");
  EXPECT_FALSE(serif.HasFamily);
  EXPECT_EQ(serif.GetFaceName(*Manager), "Times New Roman");
  // "Symbol" is a symbol family: whatever charset is asked, its charset-2 entry answers.
  const TRegisteredFont& symbol = Manager->GetFont(Manager->SymbolFont);
  EXPECT_TRUE(symbol.HasFamily);
  EXPECT_EQ(symbol.Charset, charsets::SYMBOL_CHARSET);
  EXPECT_EQ(Manager->SymbolFont, Manager->FindFont("Symbol"));
}

TEST_F(FontManagerTest, ShorterNamesLinkOneWordLonger) {
  // A name links only when it is a family name plus exactly one more word, compared without case:
  // "Liberation Sans Bold" links, while "Liberation Sans Bold Italic" (two words more), the bare
  // prefix "Liberation" and an unknown name do not.
  struct Case { const char* name; bool linked; } cases[] = {
      {"Liberation Sans Bold", true}, {"liberation sans bold", true}, {"Liberation Sans Bold Italic", false},
      {"Liberation", false}, {"Nowhere", false}};
  for (const Case& c : cases) {
    const TRegisteredFont& f = Manager->GetFont(Manager->RegisterFont(c.name, 0, 0, true));
    EXPECT_EQ(f.HasFamily, c.linked) << c.name;
    // A linked name is the family's entry of that charset; an unlinked one keeps its own name.
    EXPECT_EQ(f.GetFaceName(*Manager), c.linked ? "Liberation Sans" : c.name);
  }
  // The same one-word-longer name registered with the last argument false gets no family link.
  EXPECT_FALSE(Manager->GetFont(Manager->RegisterFont("Liberation Sans Bold", 0, 0, false)).HasFamily);
}

TEST_F(FontManagerTest, OneNameTwoCharsetsShareTheFontNumber) {
  const int32_t western = Manager->RegisterFont("Liberation Serif", 0, 0, true);
  const int32_t cyrillic = Manager->RegisterFont("Liberation Serif", charsets::RUSSIAN_CHARSET, 0, true);
  // Two charsets of one name give two entries with one FontNumber; registering again in a charset
  // already present returns the existing entry, even when the name differs in case.
  EXPECT_NE(western, cyrillic);
  EXPECT_EQ(Manager->GetFont(western).FontNumber, Manager->GetFont(cyrillic).FontNumber);
  EXPECT_EQ(Manager->RegisterFont("LIBERATION SERIF", charsets::RUSSIAN_CHARSET, 0, true), cyrillic);
  // Outside the start-up enumeration the font is made in the system charset.
  EXPECT_EQ(Manager->GetFont(cyrillic).CreateCharset, charsets::ANSI_CHARSET);
  // but drawn in its own charset, whose page its bytes are in.
  TFontFormat format;
  format.Font = cyrillic;
  EXPECT_EQ(Manager->BuildLogFont(format).Charset, charsets::RUSSIAN_CHARSET);

  const int32_t number = Manager->GetFont(western).FontNumber;
  // GetFontWithCharset returns the existing entry for a number and charset, adds one when that
  // charset is missing (Greek here) and returns the same entry on the next request; an unknown
  // number gives -1.
  EXPECT_EQ(Manager->GetFontWithCharset(number, charsets::RUSSIAN_CHARSET), cyrillic);
  const int32_t greek = Manager->GetFontWithCharset(number, charsets::GREEK_CHARSET);
  EXPECT_EQ(Manager->GetFont(greek).Charset, charsets::GREEK_CHARSET);
  EXPECT_EQ(Manager->GetFontWithCharset(number, charsets::GREEK_CHARSET), greek);
  // A non-symbol family asked for charset 2 answers in its own charset; a symbol family always in 2.
  EXPECT_EQ(Manager->GetFont(Manager->GetFontWithCharset(number, charsets::SYMBOL_CHARSET)).Charset, 0);
  const int32_t symbolNumber = Manager->GetFont(Manager->SymbolFont).FontNumber;
  EXPECT_EQ(Manager->GetFontWithCharset(symbolNumber, charsets::GREEK_CHARSET), Manager->SymbolFont);
  EXPECT_EQ(Manager->GetFontWithCharset(12345, 0), -1);
}

// Dings is first enumerated as a plain face, so its entry is in charset 0; after the backend
// reports it as symbol-only and the fonts are refreshed, a Russian request adds exactly one entry,
// in the symbol charset with the same font number, and a Greek request returns that entry rather
// than adding another.
TEST_F(FontManagerTest, SymbolFamilyWithoutCharsetTwoEntryGetsOneInsteadOfRecursing) {
  TFakeFace dings = MakeFace("Dings", {0});
  Backend.AddFace(dings);
  Make();
  const int32_t plain = Manager->FindFont("Dings");
  dings.Charsets = {charsets::SYMBOL_CHARSET};
  Backend.AddFace(dings);  // the face turns out to be a symbol face
  // The refresh keeps the table, so the entry and font number found as plain survive it.
  Manager->RefreshFonts();
  const int32_t count = Manager->GetFontCount();
  const int32_t index = Manager->RegisterFont("Dings", charsets::RUSSIAN_CHARSET, 0, true);
  EXPECT_EQ(Manager->GetFontCount(), count + 1);
  EXPECT_EQ(Manager->GetFont(index).Charset, charsets::SYMBOL_CHARSET);
  EXPECT_EQ(Manager->GetFont(index).FontNumber, Manager->GetFont(plain).FontNumber);
  EXPECT_EQ(Manager->RegisterFont("Dings", charsets::GREEK_CHARSET, 0, true), index);
}

TEST_F(FontManagerTest, SecondRequestForTheSameFormatReturnsTheCachedFont) {
  TRecordingCanvas canvas;
  const TFontFormat f = Format(SansFamilyEntry());
  // IntoCanvas makes or finds the cached font and also selects it into the canvas; the shared
  // font's Key records the requested height.
  Manager->SelectFont(f, -16, &canvas, TSelectFontFlags::IntoCanvas);
  const TSharedFont* first = Manager->GetCurrentSharedFont();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Key.Size, -16);
  EXPECT_EQ(canvas.SelectedFont(), first->Font.get());
  const int created = Backend.CreateCount();

  Manager->SelectFont(f, -16, &canvas, TSelectFontFlags::IntoCanvas);  // the current one: nothing new, not counted
  EXPECT_EQ(Manager->GetCurrentSharedFont(), first);
  EXPECT_EQ(first->UseCount, 1);
  // The canvas saw one SelectFont, so re-selecting the current font into it issues nothing.
  EXPECT_EQ(canvas.Count(TCanvasOpKind::SelectFont), 1);

  // The bold variant is a second cached font and the only new one the backend creates here; the
  // plain font is then no longer current, so asking for it again searches the list and counts a
  // use.
  Manager->SelectFont(Format(f.Font, 1), -16, &canvas, TSelectFontFlags::IntoCanvas);
  Manager->SelectFont(f, -16, &canvas, TSelectFontFlags::None);  // found in the list: counted
  EXPECT_EQ(Manager->GetCurrentSharedFont(), first);
  EXPECT_EQ(first->UseCount, 2);
  // With flags None the font is only made current, not put into a canvas, so FontSelected stays
  // false until the IntoCanvas request below.
  EXPECT_FALSE(Manager->FontSelected);
  Manager->SelectFont(f, -16, &canvas, TSelectFontFlags::IntoCanvas);
  EXPECT_TRUE(Manager->FontSelected);
  EXPECT_EQ(canvas.SelectedFont(), first->Font.get());
  EXPECT_EQ(Backend.CreateCount(), created + 1);
}

TEST_F(FontManagerTest, TheFortyFirstFontDropsTenAndKeepsTheLast) {
  const int32_t font = SansFamilyEntry();
  for (int i = 1; i <= 40; ++i) Manager->SelectFont(Format(font), -i, nullptr, TSelectFontFlags::None);
  ASSERT_EQ(Manager->GetSharedFontCount(), 40);
  EXPECT_EQ(Manager->GetSharedFont(39).Key.Size, -1);  // the first made is last
  // The forty-first font goes to position 0 and ten are dropped: old positions 0..28 (heights
  // 40..12) move to 1..29, heights 11..2 go, and height 1 stays last at 30, so 40 + 1 - 10 = 31.
  Manager->SelectFont(Format(font), -41, nullptr, TSelectFontFlags::None);
  ASSERT_EQ(Manager->GetSharedFontCount(), 31);
  EXPECT_EQ(Manager->GetSharedFont(0).Key.Size, -41);
  EXPECT_EQ(Manager->GetCurrentSharedFont(), &Manager->GetSharedFont(0));
  EXPECT_EQ(Manager->GetSharedFont(29).Key.Size, -12);  // positions 0..28 stayed: heights 40..12
  EXPECT_EQ(Manager->GetSharedFont(30).Key.Size, -1);
  // The dropped ones are made again when asked for.
  const int created = Backend.CreateCount();
  // Height 5 was among the dropped, so the backend creates one font for it again.
  Manager->SelectFont(Format(font), -5, nullptr, TSelectFontFlags::None);
  EXPECT_EQ(Backend.CreateCount(), created + 1);
}

// Times New Roman is not a face of the fake backend, which answers with Liberation Serif; the
// manager records that pair once.
TEST_F(FontManagerTest, SubstitutionIsRecordedAndTheOriginalNameKept) {
  const int32_t serif = Manager->DefaultSerifFont;
  Manager->SelectFont(Format(serif), -16, nullptr, TSelectFontFlags::None);
  EXPECT_EQ(Manager->GetCurrentSharedFont()->Font->FaceName(), "Liberation Serif");
  ASSERT_EQ(Manager->Substitutions().size(), 1u);
  EXPECT_EQ(Manager->Substitutions()[0], (std::pair<std::string, std::string>{"Times New Roman", "Liberation Serif"}));
  // Lookup ignores case; a name never substituted answers with itself.
  EXPECT_EQ(Manager->GetSubstituteFace("times new roman"), "Liberation Serif");
  EXPECT_EQ(Manager->GetSubstituteFace("Unknown Face"), "Unknown Face");
  // Later fonts of that name ask for the face used, so nothing more is recorded.
  Manager->SelectFont(Format(serif), -20, nullptr, TSelectFontFlags::None);
  EXPECT_EQ(Manager->BuildLogFont(Format(serif)).Face, "Liberation Serif");
  EXPECT_EQ(Manager->Substitutions().size(), 1u);
  EXPECT_EQ(Manager->GetFont(serif).Name, "Times New Roman");

  // A font for paper records nothing; the first recorded face keeps answering.
  Backend.AddSubstitution("Odd Face", "Liberation Mono");
  const int32_t odd = Manager->RegisterFont("Odd Face", 0, 0, false);
  Manager->SelectFont(Format(odd), -16, nullptr, TSelectFontFlags::ForPrinter);
  EXPECT_EQ(Manager->Substitutions().size(), 1u);
  Manager->SelectFont(Format(odd), -17, nullptr, TSelectFontFlags::None);
  EXPECT_EQ(Manager->GetSubstituteFace("Odd Face"), "Liberation Mono");
}

// The -128 font's 256 widths each equal the fake backend's unit width scaled to height 128, and
// its ascent and descent are scaled the same way from the fake face's metrics.
TEST_F(FontManagerTest, WidthTablesAreTakenAtTheRequestedEightfoldHeight) {
  const TFontFormat f = Format(SansFamilyEntry());
  Manager->SelectFont(f, -16, nullptr, TSelectFontFlags::None);
  // Copied by value, so the small font's widths stay as read after the next SelectFont changes the
  // cache.
  const TSharedFont small = *Manager->GetCurrentSharedFont();
  Manager->SelectFont(f, -16 * 8, nullptr, TSelectFontFlags::None);
  const TSharedFont& big = *Manager->GetCurrentSharedFont();
  const auto units = TFakeFontBackend::ProportionalWidths();
  bool finer = false;
  for (int c = 0; c < 256; ++c) {
    ASSERT_EQ(big.Widths[c], FakeScale(units[c], 128)) << c;
    // finer turns true once any character's width differs from eight times the -16 font's rounded
    // width.
    finer |= big.Widths[c] != 8 * small.Widths[c];
  }
  EXPECT_TRUE(finer);  // rounded once at the large height, not eight times the rounded width
  EXPECT_EQ(big.Ascent, FakeScale(905, 128));
  EXPECT_EQ(big.Descent, FakeScale(212, 128));
}

// BuildLogFont reads Bold 1 as weight 700 and an unset Bold as 400; Italic 0x101 counts as set
// because only its low byte, 0x01, is read; an unset Underline reads as off.
TEST_F(FontManagerTest, LogFontTakesLowBytesAndDefaultsForBadSlots) {
  TFontFormat f = Format(SansFamilyEntry(), 1);
  f.Size = -40;
  f.Italic = 0x101;
  f.Underline = TFontManager::ValueNotSet;
  f.StrikeOut = 1;
  const TFontDescription d = Manager->BuildLogFont(f);
  EXPECT_EQ(d.Face, "Liberation Sans");
  EXPECT_EQ(d.Height, -40);
  EXPECT_EQ(d.Weight, 700);
  EXPECT_TRUE(d.Italic);
  EXPECT_FALSE(d.Underline);
  EXPECT_TRUE(d.StrikeOut);
  EXPECT_EQ(Manager->BuildLogFont(Format(TFontManager::ValueNotSet, TFontManager::ValueNotSet)).Weight, 400);

  // A slot naming no entry (a damaged file) gets the default face instead of reading past the table.
  EXPECT_EQ(Manager->BuildLogFont(Format(999999)).Face, "Times New Roman");
  EXPECT_EQ(Manager->BuildLogFont(Format(-7)).Face, "Times New Roman");

  // A 40-character name is cut to its first 31 characters in the description's face.
  const std::string longName(40, 'x');
  EXPECT_EQ(Manager->BuildLogFont(Format(Manager->RegisterFont(longName, 0, 0, false))).Face, std::string(31, 'x'));
  // ScriptSize keeps the sign of the size: 24 gives 16 and -24 gives -16.
  EXPECT_EQ(TFontManager::ScriptSize(24), 16);
  EXPECT_EQ(TFontManager::ScriptSize(-24), -16);
}

TEST_F(FontManagerTest, SetFontByNameAsksBeforeUnknownNames) {
  std::vector<int32_t> asked;
  bool answer = true;
  // Warn is overridden for this test only, recording each message number and answering with the
  // current value of answer.
  TScopedOverride warn(FontManagerServices().Warn, [&](int32_t message, const std::string&) {
    asked.push_back(message);
    return answer;
  });
  int32_t index = TFontManager::ValueNotSet;
  // An empty name with an unset index is accepted without a question and changes nothing.
  EXPECT_TRUE(Manager->SetFontByName(index, ""));
  EXPECT_EQ(index, TFontManager::ValueNotSet);

  index = Manager->DefaultSansFont;
  // An empty name for an entry already set is refused and the index kept; this raises the first
  // recorded question.
  EXPECT_FALSE(Manager->SetFontByName(index, ""));
  EXPECT_EQ(index, Manager->DefaultSansFont);

  answer = false;
  // An unknown name is asked about before it is registered: a no leaves the index alone, a yes
  // registers a new entry under that name; these two requests give the two later questions.
  EXPECT_FALSE(Manager->SetFontByName(index, "Nowhere Face"));
  EXPECT_EQ(index, Manager->DefaultSansFont);

  answer = true;
  EXPECT_TRUE(Manager->SetFontByName(index, "Nowhere Face"));
  EXPECT_EQ(Manager->GetFont(index).Name, "Nowhere Face");
  EXPECT_EQ(asked, (std::vector<int32_t>{2540, 2560, 2560}));

  asked.clear();
  // A name the backend knows as a family is taken without any question.
  EXPECT_TRUE(Manager->SetFontByName(index, "Liberation Mono"));
  EXPECT_EQ(Manager->GetFont(index).GetFaceName(*Manager), "Liberation Mono");
  EXPECT_TRUE(asked.empty());
}

// RefreshFonts empties the shared-font cache, the substitution records, the current font and the
// installed kerning manager's sets, keeps every table entry, and calls AfterRefresh once.
TEST_F(FontManagerTest, RefreshEmptiesTheCachesAndKeepsTheTable) {
  TKerningPairsManager kerning;
  // Installed through the global only for this test, so the refresh reaches this kerning manager.
  TScopedOverride installed(KerningPairsManager, &kerning);
  const TFontFormat f = Format(Manager->DefaultSansFont);
  Manager->SelectFont(f, -16, nullptr, TSelectFontFlags::None);
  kerning.SelectKerningPairs(f, -16, *Manager->GetCurrentSharedFont()->Font);
  int refreshed = 0;
  TScopedOverride after(FontManagerServices().AfterRefresh, [&] { ++refreshed; });
  const int32_t fonts = Manager->GetFontCount();
  Manager->RefreshFonts();
  EXPECT_EQ(Manager->GetSharedFontCount(), 0);
  EXPECT_TRUE(Manager->Substitutions().empty());
  EXPECT_EQ(Manager->GetCurrentSharedFont(), nullptr);
  EXPECT_EQ(kerning.GetSetCount(), 0);
  EXPECT_EQ(kerning.GetCurrentKerningPairs(), nullptr);
  EXPECT_EQ(Manager->GetFontCount(), fonts);
  EXPECT_EQ(refreshed, 1);
}

TEST(ServiceBitmapTest, ResizeClampsToTheMaximaAndZeroReleases) {
  TRecordingCanvasFactory factory;
  TServiceBitmap bitmap(factory);
  // Pointed at a local bitmap and set back to null at the end, so no later test sees a pointer to
  // it once it is gone.
  ServiceBitmap = &bitmap;
  bitmap.MaxWidth = 800;
  bitmap.MaxHeight = 600;
  // Width 2000 is clamped to MaxWidth 800; height 100 is under MaxHeight and kept.
  ResizeServiceBitmap(2000, 100);
  ASSERT_TRUE(bitmap.HasBitmap());
  EXPECT_EQ(bitmap.Canvas().Width(), 800);
  EXPECT_EQ(bitmap.Canvas().Height(), 100);
  ResizeServiceBitmap(0, 100);
  EXPECT_FALSE(bitmap.HasBitmap());
  EXPECT_EQ(bitmap.Canvas().Width(), 1);  // drawing still has somewhere to go
  ServiceBitmap = nullptr;
}

// Bitmaps whose pixels are a fixed picture: red, green, blue, white in the top row, black below.
class TPictureCanvas : public TRecordingCanvas {
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // Every pixel starts opaque black and at most the first four pixels of row 0 are overwritten, so
  // a narrower bitmap takes only part of the picture.
  TImageData Snapshot() const override {
    TImageData image{Width(), Height(), std::vector<uint32_t>(size_t(Width()) * Height(), 0xFF000000u)};
    const uint32_t top[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int x = 0; x < Width() && x < 4; ++x) image.Pixels[size_t(x)] = top[x];
    return image;
  }
};
class TPictureFactory : public ICanvasFactory {
 public:
  // Every bitmap made here is a TPictureCanvas, so captured DIB bits come from the fixed picture.
  std::unique_ptr<ICanvas> CreateBitmap(int32_t w, int32_t h) override {
    return std::make_unique<TPictureCanvas>(w, h, 96, TCanvasKind::Bitmap);
  }
};

TEST(DIBBitmapTest, HeaderPaletteAndBottomUpRows) {
  TPictureFactory factory;
  // Reads four header bytes at a byte offset; memcpy avoids an unaligned read.
  auto at = [](const TDIBBitmap& dib, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, dib.BitmapInfo().data() + offset, 4);
    return v;
  };
  TDIBBitmap wide(factory, 32);  // becomes 24
  EXPECT_EQ(wide.BitsPerPixel(), 24);
  wide.Width = 5;
  wide.Height = 2;
  wide.UpdateBitmap();
  EXPECT_EQ(at(wide, 0), 40u);
  EXPECT_EQ(at(wide, 4), 5u);
  EXPECT_EQ(at(wide, 8), 2u);
  // The value at offset 12 holds the plane count in its low half and bits per pixel in its high
  // half.
  EXPECT_EQ(at(wide, 12), 1u | (24u << 16));  // one plane, 24 bits
  // Five pixels at 3 bytes are 15 bytes, rounded up to the next multiple of 4: 16.
  EXPECT_EQ(wide.RowBytes(), 16);
  {
    // A picture one row high but very wide: the row size must not overflow on the way.
    TDIBBitmap row(factory, 24);
    row.Width = 1 << 27;
    row.Height = 1;
    // 2^27 pixels at 24 bits are 3,221,225,472 bits, beyond a signed 32-bit int, while the
    // expected 3 x 2^27 = 402,653,184 bytes fits.
    EXPECT_EQ(row.RowBytes(), 3 << 27);
  }
  wide.CaptureBits();
  const std::vector<uint8_t>& bits = wide.Bits();
  // Two rows of 16 bytes each.
  ASSERT_EQ(bits.size(), 32u);
  // The top row is stored last, blue first.
  EXPECT_EQ(std::vector<uint8_t>(bits.begin() + 16, bits.begin() + 25),
            (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0}));
  // The bottom row, stored first, is black.
  EXPECT_EQ(bits[0], 0);

  TDIBBitmap mono(factory, 1);
  EXPECT_EQ(at(mono, 40), 0u);         // black
  EXPECT_EQ(at(mono, 44), 0x00FFFFFFu);  // white
  mono.Width = 4;
  mono.Height = 1;
  mono.UpdateBitmap();
  mono.CaptureBits();
  // Pixels fill a byte from its high bit down, so the fourth pixel is bit 4: 0x10.
  EXPECT_EQ(mono.Bits()[0], 0x10);  // only the white pixel (fourth) is set

  TDIBBitmap sixteen(factory, 4);
  sixteen.Width = 4;
  sixteen.Height = 1;
  sixteen.UpdateBitmap();
  sixteen.CaptureBits();
  // Each byte holds two pixels, the first in the high nibble: 9 and 10 make 0x9A.
  EXPECT_EQ(sixteen.Bits()[0], 0x9A);  // bright red 9, bright green 10
  EXPECT_EQ(sixteen.Bits()[1], 0xCF);  // bright blue 12, white 15

  // A zero width drops both the canvas and the captured bits.
  sixteen.Width = 0;
  sixteen.UpdateBitmap();
  EXPECT_EQ(sixteen.Canvas(), nullptr);
  EXPECT_TRUE(sixteen.Bits().empty());
  // For 32768 x 32768 pixels UpdateBitmap throws EOutOfMemory rather than returning.
  sixteen.Width = 1 << 15;
  sixteen.Height = 1 << 15;
  EXPECT_THROW(sixteen.UpdateBitmap(), EOutOfMemory);
}

// SetScreenDevice stores the font backend and bitmap factory; the screen DC takes its pixels per
// inch from the font backend, and once both are cleared GetScreenDC throws std::logic_error.
TEST(ScreenDeviceTest, KeepsTheBackendsAndTheirResolution) {
  TFakeFontBackend fonts;
  fonts.SetResolution(120, 144);
  TRecordingCanvasFactory bitmaps;
  SetScreenDevice(&fonts, &bitmaps);
  EXPECT_EQ(GetScreenDC().Fonts, &fonts);
  EXPECT_EQ(GetScreenDC().LogPixelsX, 120);
  EXPECT_EQ(GetScreenDC().LogPixelsY, 144);
  SetScreenDevice(nullptr, nullptr);
  EXPECT_THROW(GetScreenDC(), std::logic_error);
}

}  // namespace
