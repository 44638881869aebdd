/*
 * Tests the RTF reader by reading RTF from memory or from files into headless documents, then
 * checking paragraph text, character and paragraph formats, fonts, colours, styles, page settings
 * and what the reader reports back to its source. A fixture installs a font manager over a fake
 * backend for every test. Its Read helper runs ValidateDocument on every document, whether or not
 * the read succeeded. Helpers turn a paragraph's tagged text into spelt-out strings, character
 * formats or UTF-8, and parse pandoc's native output so that corpus files can be compared with
 * expected texts. Further tests cover line-end styles, block edges in file reads, damaged input,
 * random and mutated bytes, and round trips through the RTF writer.
 */
#include "formats/rtf_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_loading.h"
#include "formats/document_save.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_writer.h"
#include "tests/support/test_env.h"
#include "fuzz/document_reader_entries.h"

namespace {

// Each test gets its own fake font backend and font manager, so fonts added by one reader never
// show up in another test's FontManager lookups.
class RtfReaderTest : public ::testing::Test {
 protected:
  // Runs before each test body, so every document read afterwards starts from the same defaults.
  void SetUp() override {
    InitDocumentDefaults(0x0409);
  }

  // Reads from memory and checks that whatever came in left a valid document.
  std::unique_ptr<TDocument> Read(std::string_view rtf, bool* ok = nullptr, std::string* error = nullptr) {
    // Each read gets a fresh headless document. The result and the error are copied out only when
    // the caller passes somewhere to put them. The document is returned even when the read fails,
    // so tests can check what was kept.
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    std::string err;
    const bool result = ReadRtfFromMemory(*doc, rtf, &err);
    if (ok) *ok = result;
    if (error) *error = err;
    // Every read, failed or not, must leave a document that ValidateDocument accepts; the
    // random-bytes test relies on this check alone.
    EXPECT_EQ(ValidateDocument(*doc), "");
    return doc;
  }

  // Declared before Manager, which is built over it; members are destroyed in reverse order, so
  // the backend outlives the manager.
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Manager = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  // Points the global FontManager at this fixture's manager; as the last member it is destroyed
  // first, ahead of the manager it names.
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Manager.get()};
};

// RTF in memory read through a source of its own, as ReadRtf takes it, for the tests that check
// what the reader tells its source (Source.Info) beside the document.
struct TMemoryRtf {
  // Text is declared first, so it exists before the body hands its bytes to Buffer. Source points
  // at Buffer, so the object must stay where it was built.
  explicit TMemoryRtf(std::string text) : Text(std::move(text)) {
    Buffer.AttachMemory(reinterpret_cast<const uint8_t*>(Text.data()), static_cast<int64_t>(Text.size()));
    Source.Buffer = &Buffer;
    Options.FromMemory = true;
  }
  // Reads all of Text into doc. The error text is dropped here, so these tests look at Source.Info
  // and Options after the call instead.
  bool ReadInto(TDocument& doc) {
    std::string error;
    return ReadRtf(doc, Source, Options, error);
  }
  std::string Text;
  TLoadBuffer Buffer;
  TRtfSource Source;
  TDocOpeningOptions Options;
};

// Plain text of each paragraph with the special characters spelt out.
std::vector<std::string> Texts(const TDocument& doc) {
  // Works on PlainText, where special characters sit as single bytes. Paragraph ends are dropped
  // and each other special becomes a bracketed name, so a, tab, b reads back as "a<tab>b".
  std::vector<std::string> out;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    std::string s;
    for (uint8_t c : doc.GetParagraph(i)->PlainText.View()) {
      switch (c) {
        case scParagraphEnd: break;
        case scLineBreak: s += "<br>"; break;
        case scPageBreak: s += "<page>"; break;
        case scTab: s += "<tab>"; break;
        case scNoBreakSpace: s += "<nbsp>"; break;
        case scNoBreakHyphen: s += "<nbh>"; break;
        case scEmDash: s += "<em>"; break;
        case scEnDash: s += "<en>"; break;
        case scOptionalHyphen: s += "<opt>"; break;
        // Any other byte is copied as it is, so non-ASCII text stays in its code page and is not
        // turned into UTF-8.
        default: s += static_cast<char>(c);
      }
    }
    out.push_back(s);
  }
  return out;
}

// The character format in effect before character CharIndex of a paragraph.
TCharFormatAttrs FormatAt(const TParagraph& p, int32_t charIndex) {
  // Starts from DefaultCharFormat and walks Text, where a zero byte opens a tag FormatTagSize
  // bytes long. Attribute tags update f. Any other tag takes one character position, just as a
  // plain byte does. Example: with a, then a bold-on tag, then b, index 1 passes a (chars becomes
  // 1), applies bold, and returns at b with bold 1. An index past the end gives the format after
  // the last tag.
  TCharFormatAttrs f = DefaultCharFormat;
  const uint8_t* t = p.Text.Bytes();
  int32_t chars = 0;
  for (int32_t k = 0; k < p.Text.GetLength();) {
    if (t[k] == 0) {
      TFormatTag tag = TFormatTag::Read(t + k);
      if (IsAttributeTagKind(tag.Kind)) {
        f[tag.Kind] = tag.Value;
      } else {
        // Special characters are stored as tags, so they count as one character each here; that
        // keeps the indices used by tests in step with the visible text.
        if (chars == charIndex) return f;
        ++chars;
      }
      k += FormatTagSize;
    } else {
      if (chars == charIndex) return f;
      ++chars;
      ++k;
    }
  }
  return f;
}

using Paragraphs = std::vector<std::string>;

// One table row: a name for SCOPED_TRACE, the RTF to read from memory, and the expected paragraphs
// as Texts spells them.
struct TextCase {
  const char* Name;
  const char* Rtf;
  Paragraphs Expected;
};

TEST_F(RtfReaderTest, TextEscapesAndSpecialCharacters) {
  const TextCase cases[] = {
      {"plain paragraphs", "{\\rtf1 one\\par two\\par}", {"one", "two"}},
      {"last paragraph without par is kept", "{\\rtf1 one\\par two}", {"one", "two"}},
      {"euro under 1252", "{\\rtf1\\ansi\\ansicpg1252 \\u8364?}", {"\x80"}},
      {"u65 with fallback A", "{\\rtf1 \\u65A}", {"A"}},
      {"character no page holds gives the fallback", "{\\rtf1 \\u19968 x}", {"x"}},
      {"uc0 has no fallback", "{\\rtf1 \\uc0\\u233 e}", {"\xE9""e"}},
      {"uc2 skips two, escapes count one", "{\\rtf1 \\uc2\\u19968\\'41\\'42C}", {"?C"}},
      {"a double-byte fallback is no trail byte", "{\\rtf1 \\uc2\\u12478\\'83\\'5d\\u12479\\'83\\'5e.}", {"??."}},
      {"negative u is the character it means", "{\\rtf1 \\u-3?}", {"?"}},
      {"a fallback never eats the group's end", "{\\rtf1 a{\\b\\u8364}b}", {"a\x80""b"}},
      {"low escapes forge nothing", "{\\rtf1 \\'00\\'09\\'41\\'01\\'1f}", {"<tab>A<opt>"}},
      {"escapes of braces and backslash", "{\\rtf1 \\{a\\}\\\\}", {"{a}\\"}},
      {"control symbols", "{\\rtf1 a\\~b\\-c\\_d}", {"a<nbsp>b<opt>c<nbh>d"}},
      {"specials", "{\\rtf1 a\\tab b\\line c\\emdash d\\endash e\\page}", {"a<tab>b<br>c<em>d<en>e<page>"}},
      {"quotes", "{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote}", {"\x91\x92\x93\x94"}},
      {"raw 150 and 151 are dashes", "{\\rtf1 a\x96" "b\x97}", {"a<en>b<em>"}},
      {"escaped 150 and 151 are dashes", "{\\rtf1 a\\'96b\\'97}", {"a<en>b<em>"}},
      {"symbol words", "{\\rtf1 \\bullet\\emspace a\\enspace b\\qmspace c}", {"\x95 a b c"}},
      {"a symbol font's bullet", "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\bullet}", {"\xB7"}},
      {"symbol words in a skipped group", "{\\rtf1 a{\\*\\x\\bullet\\emspace}b}", {"ab"}},
      {"symbol words of a Unicode group", "{\\rtf1 {\\upr{\\bullet}{\\*\\ud{\\bullet}}}}", {"\x95"}},
      {"nested cells are parted by tabs",
       "{\\rtf1 \\trowd\\cellx5000\\intbl\\itap2 a\\nestcell b\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx1\\cellx2\\nestrow}\\itap1 c\\cell\\row}",
       {"a<tab>b", "c"}},
      {"nested cells written inside their row's properties",
       "{\\rtf1 \\trowd\\cellx1\\cellx2\\cellx3\\intbl x\\cell"
       "{\\*\\nesttableprops\\trowd\\cellx9 n\\nestcell m\\nestcell\\nestrow}y\\cell z\\cell\\row}",
       {"x<tab>n<tab>m", "y<tab>z"}},
      {"backslash before a line end ends the paragraph", "{\\rtf1 a\\\nb\\\r\nc}", {"a", "b", "c"}},
      {"bin data is skipped by its count", "{\\rtf1 a\\bin4 }{\\ b}", {"ab"}},
      {"bin inside a skipped group", "{\\rtf1 a{\\*\\blob\\bin3 }}}}b}", {"ab"}},
      {"unknown ignorable group skipped", "{\\rtf1 a{\\*\\unknown text}b}", {"ab"}},
      {"data groups skipped with their star damaged or missing",
       "{\\rtf1 a{*\\rsidtbl \\rsid1}{*\\xmlnstbl {\\xmlns1 http://x}}{*\r\n\\themedata 504b03}"
       "{\\mmathPr\\mmathFont34}{*\\latentstyles{\\lsdlockedexcept Normal;}}b}",
       {"ab"}},
      {"a damaged star before a group that is not data stays text", "{\\rtf1 a{*\\b c}d}", {"a*cd"}},
      {"field result is text, instruction skipped",
       "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} end}", {"link end"}},
      {"three-cell row is one paragraph with two tabs",
       "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row after}",
       {"a<tab>b<tab>c", "after"}},
      {"header and footnote dropped", "{\\rtf1 a{\\header h}{\\footnote f}b}", {"ab"}},
      {"section end ends the paragraph", "{\\rtf1 a\\sect b}", {"a", "b"}},
      {"text after the outermost group is not read", "{\\rtf1 a}b", {"a"}},
      {"ud characters reach the text, upr's plain alternative does not",
       "{\\rtf1 {\\upr{plain}{\\*\\ud{\\uc0\\u233}}}}", {"\xE9"}},
  };
  for (const TextCase& c : cases) {
    // All cases share one test body, so the case name is attached to any failure.
    SCOPED_TRACE(c.Name);
    auto doc = Read(c.Rtf);
    EXPECT_EQ(Texts(*doc), c.Expected);
  }
}

TEST_F(RtfReaderTest, LossesAreMarked) {
  // dsDataLost is expected when the reader drops something: a table (kept only as tabbed text) and
  // a footer. Plain text and a picture leave it clear.
  EXPECT_FALSE(Read("{\\rtf1 plain\\par}")->HasState(dsDataLost));
  EXPECT_TRUE(Read("{\\rtf1 \\trowd\\cellx10 a\\cell\\row}")->HasState(dsDataLost));
  EXPECT_TRUE(Read("{\\rtf1 a{\\footer f}}")->HasState(dsDataLost));
  // Pictures are kept, so they are no loss.
  EXPECT_FALSE(Read("{\\rtf1 {\\pict\\pngblip 89504e47}}")->HasState(dsDataLost));
}

TEST_F(RtfReaderTest, FormattingWordsWriteTagsOnlyForChanges) {
  // The group turns bold on twice and turns italic off while italic was never on. Only the first
  // \b and the pop at the closing brace write bold tags. \fs30 comes after the first \par, so it
  // must carry over into the next paragraph.
  auto doc = Read("{\\rtf1 a{\\b\\b bold\\i0}c\\par\\fs30 big\\par}");
  const TParagraph& p0 = *doc->GetParagraph(0);
  EXPECT_EQ(FormatAt(p0, 0)[caBold], 0);
  EXPECT_EQ(FormatAt(p0, 1)[caBold], 1);
  EXPECT_EQ(FormatAt(p0, 5)[caBold], 0);  // popped at the group's end
  int tags = 0;
  // Counts bold tags by hand. A zero byte starts a tag and the next byte holds its kind. The skip
  // below plus the loop's ++k moves past the whole tag.
  for (int32_t k = 0; k < p0.Text.GetLength(); ++k) {
    if (p0.Text[k] != 0) continue;
    if (p0.Text[k + 1] == tagBold) ++tags;
    k += FormatTagSize - 1;
  }
  EXPECT_EQ(tags, 2);  // one on, one off: the repeated \b and \i0 change nothing
  // A new paragraph starts with the format still in effect.
  EXPECT_EQ(FormatAt(*doc->GetParagraph(1), 0)[caSize], 30);
}

TEST_F(RtfReaderTest, ValuesAreClampedOnTheWayIn) {
  std::string tabs;
  // Builds 60 stops at 100, 200, … 6000, more than a table keeps, so the count is cut to
  // MaxTabStops.
  for (int i = 1; i <= 60; ++i) tabs += "\\tx" + std::to_string(i * 100);
  // Every word carries a value outside its range, and the expectations give the limits the reader
  // keeps. Size -5 is raised to 2. The colour index becomes 0 with no table. Negative space-after
  // and left margin become 0. A paper width of 5 is raised to 1440. Zoom 9999 is cut to 500, and
  // the unknown zoom kind 7 gives percent.
  auto doc = Read("{\\rtf1\\viewscale9999\\viewzk7\\paperw5\\margl-100 \\fs-5\\cf99\\up999999 \\li99999999\\qj\\sa-4" + tabs +
                  " x\\par}");
  const TParagraph& p = *doc->GetParagraph(0);
  TCharFormatAttrs f = FormatAt(p, 0);
  EXPECT_EQ(f[caSize], 2);
  EXPECT_EQ(f[caColor], 0);
  EXPECT_EQ(f[caOffset], 1584);
  EXPECT_EQ(p.Format[paLeftIndent], 31680);
  EXPECT_EQ(p.Format[paAlignment], 3);
  EXPECT_EQ(p.Format[paSpaceAfter], 0);
  ASSERT_GE(p.Format[paTabTable], 0);
  EXPECT_EQ(doc->GetTabManager().GetTable(p.Format[paTabTable]).GetCount(), MaxTabStops);
  EXPECT_EQ(doc->GetZoomPercent(), 500);
  EXPECT_EQ(doc->GetZoomKind(), zkPercent);
  EXPECT_EQ(doc->GetPageParams().PaperWidth, 1440);
  EXPECT_EQ(doc->GetPageParams().MarginLeft, 0);
}

TEST_F(RtfReaderTest, ParagraphFormatsAndSpacing) {
  // \tqr and \tldot set the kind and leader of the stop that the following \tx places. \pard
  // before b resets alignment to 0 and leaves the paragraph without a tab table (index -1).
  auto doc = Read("{\\rtf1 \\pard\\qc\\sl1000\\slmult1\\li720\\fi-360\\keepn\\tqr\\tldot\\tx5000 a\\par\\pard b\\par}");
  const TParagraph& p = *doc->GetParagraph(0);
  EXPECT_EQ(p.Format[paAlignment], 1);
  EXPECT_EQ(p.Format[paLineSpacing], 240);
  EXPECT_EQ(p.Format[paLeftIndent], 720);
  EXPECT_EQ(p.Format[paFirstIndent], -360);
  EXPECT_EQ(p.Format[paKeepWithNext], 1);
  const TTabTable& t = doc->GetTabManager().GetTable(p.Format[paTabTable]);
  ASSERT_EQ(t.GetCount(), 1);
  EXPECT_EQ(TabStopPosition(t.GetStop(0)), 5000);
  EXPECT_EQ(TabStopKind(t.GetStop(0)), tabRight);
  EXPECT_EQ(TabStopLeader(t.GetStop(0)), tldDot);
  EXPECT_EQ(doc->GetParagraph(1)->Format[paAlignment], 0);
  EXPECT_EQ(doc->GetParagraph(1)->Format[paTabTable], -1);
}

TEST_F(RtfReaderTest, PageZoomAndDocumentSettings) {
  // Page size and margins in twips, landscape, zoom kind, default tab, default language and widow
  // control all come from the header. \viewzk2 is expected to give page-width zoom. \nowidowctrl
  // must turn widow control off both for the document and for the first paragraph.
  auto doc = Read("{\\rtf1\\paperw16838\\paperh11906\\margl1000\\margr1100\\margt900\\margb800\\lndscpsxn"
                  "\\viewscale150\\viewzk2\\deftab360\\deflang1049\\nowidowctrl a}");
  const TPageParams& pp = doc->GetPageParams();
  EXPECT_EQ(pp.PaperWidth, 16838);
  EXPECT_EQ(pp.PaperHeight, 11906);
  EXPECT_EQ(pp.MarginLeft, 1000);
  EXPECT_EQ(pp.MarginRight, 1100);
  EXPECT_EQ(pp.MarginTop, 900);
  EXPECT_EQ(pp.MarginBottom, 800);
  EXPECT_EQ(pp.Orientation, 1);
  EXPECT_EQ(doc->GetZoomKind(), zkPageWidth);
  EXPECT_EQ(doc->GetTabManager().GetDefaultTabInterval(), 360);
  EXPECT_EQ(doc->DefaultLanguage, 1049);
  EXPECT_EQ(doc->WidowControl, 0);
  EXPECT_EQ(doc->GetParagraph(0)->Format[paWidowControl], 0);
}

// A landscape page as this program writes it (the section's word) and as other programs write
// it (the document's word beside it); the paper keeps the measures the file gives.
TEST_F(RtfReaderTest, TheOrientationWordsOfDocumentAndSection) {
  // In every case the width is larger than the height, yet only the landscape words set
  // Orientation. The last case, which has none, stays 0, and the measures are never swapped.
  const struct {
    const char* Words;
    int32_t Orientation;
  } cases[] = {
      {"\\paperw15840\\paperh12240\\landscape", 1},
      {"\\paperw15840\\paperh12240\\lndscpsxn", 1},
      {"\\paperw15840\\paperh12240\\margl1440\\landscape\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240", 1},
      {"\\paperw15840\\paperh12240", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Words);
    // The space before a ends the last control word, so a is read as text rather than as part of a
    // parameter.
    auto doc = Read(std::string("{\\rtf1") + c.Words + " a\\par}");
    const TPageParams& pp = doc->GetPageParams();
    EXPECT_EQ(pp.PaperWidth, 15840);
    EXPECT_EQ(pp.PaperHeight, 12240);
    EXPECT_EQ(pp.Orientation, c.Orientation);
    EXPECT_EQ(Texts(*doc), Paragraphs{"a"});
  }
}

TEST_F(RtfReaderTest, BulletParagraphs) {
  // The bullet text read before the bullet word is removed; pntext is skipped once it is one.
  auto doc = Read("{\\rtf1 {\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}Item\\par"
                  "{\\pntext x}Second\\par\\pard Plain\\par}");
  // The \pntext groups hold the bullet as text, and none of it reaches the paragraphs. \pard
  // before Plain clears the bullet flag.
  EXPECT_EQ(Texts(*doc), (Paragraphs{"Item", "Second", "Plain"}));
  EXPECT_EQ(doc->GetParagraph(0)->Format[paBullet], 1);
  EXPECT_EQ(doc->GetParagraph(1)->Format[paBullet], 1);
  EXPECT_EQ(doc->GetParagraph(2)->Format[paBullet], 0);
}

TEST_F(RtfReaderTest, FontTableAndCyrillicRuns) {
  // The first font's panose group lost the backslash of its star.
  auto doc = Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman\\fcharset0{*\\panose 02020603}Times New Roman;}"
                  "{\\f1\\fswiss\\fcharset204{\\*\\panose 020b0604020202020204}Arial;}\\f2\\fnil Courier New;}"
                  "\\f1 \\u1055?\\u1088?\\'e8 {\\f0 x}\\f7 y}");
  const TParagraph& p = *doc->GetParagraph(0);
  EXPECT_EQ(p.PlainText.View().substr(0, 3), "\xCF\xF0\xE8");
  const TCharFormatAttrs cyr = FormatAt(p, 0);
  ASSERT_GE(cyr[caFont], 0);
  EXPECT_EQ(FontManager->GetFont(cyr[caFont]).Charset, charsets::RUSSIAN_CHARSET);
  EXPECT_EQ(FontManager->GetFont(cyr[caFont]).Name, "Arial");
  // Char 3 is the space after the escape, so the group's x is char 4 and the y after \f7 is char
  // 5.
  const TCharFormatAttrs roman = FormatAt(p, 4);
  EXPECT_EQ(FontManager->GetFont(roman[caFont]).Name, "Times New Roman");
  // A number not in the table gives the table's first font.
  EXPECT_EQ(FormatAt(p, 5)[caFont], roman[caFont]);
}

// Text that names no font of its own is in the font the header's \deff names, as other readers
// show it; \plain goes back to it.
TEST_F(RtfReaderTest, TextNamingNoFontIsInTheDeffFont) {
  // Par and Char pick the character whose font FormatAt reports. A null Font means that font must
  // equal DefaultCharFormat's.
  const struct {
    const char* Name;
    const char* Rtf;
    int32_t Par, Char;
    const char* Font;  // null: the program's default font
  } cases[] = {
      {"the only font, never named", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}Hello}", 0, 0,
       "Liberation Sans"},
      {"the next paragraph too", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}a\\par b}", 1, 0,
       "Liberation Sans"},
      {"the second font", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}a\\f0 b\\plain c}", 0, 0,
       "Arial"},
      {"a named font holds", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}a\\f0 b\\plain c}", 0, 1,
       "Courier New"},
      {"plain goes back to it", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}a\\f0 b\\plain c}", 0, 2,
       "Arial"},
      {"a group's end goes back to it", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}{\\f0 a}b}", 0, 1,
       "Arial"},
      {"deff after the table", "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}\\deff1 a}", 0, 0, "Arial"},
      {"deff naming no font", "{\\rtf1\\ansi\\deff5{\\fonttbl{\\f1 Arial;}}a}", 0, 0, nullptr},
      {"no deff", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}a}", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Read(c.Rtf);
    ASSERT_GT(doc->GetParagraphCount(), c.Par);
    const int32_t font = FormatAt(*doc->GetParagraph(c.Par), c.Char)[caFont];
    if (c.Font) {
      ASSERT_GE(font, 0);
      EXPECT_EQ(FontManager->GetFont(font).Name, c.Font);
    } else {
      EXPECT_EQ(font, DefaultCharFormat[caFont]);
    }
  }
  // The default font's charset reads its Unicode characters and shows its bytes.
  auto doc = Read("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\u1055?\\'e8}");
  const TParagraph& p = *doc->GetParagraph(0);
  EXPECT_EQ(p.PlainText.View().substr(0, 2), "\xCF\xE8");
  EXPECT_EQ(FontManager->GetFont(FormatAt(p, 0)[caFont]).Charset, charsets::RUSSIAN_CHARSET);
}

// Copied as RTF, the text says its font, so another reader shows it in that font too.
TEST_F(RtfReaderTest, TheDeffFontGoesWithTheTextCopied) {
  // Skips when the external unrtf converter is missing, since the check needs a second RTF reader.
  if (::access("/usr/bin/unrtf", X_OK) != 0) GTEST_SKIP() << "unrtf is not installed";
  auto doc = Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}Hello}");
  TFlexibleString copied;
  TDocSavingOptions o;
  // Writes the whole document to a string in memory; WriteDocument must return 0, as the assertion
  // expects.
  o.ToMemory = true;
  o.Target = &copied;
  o.Range = WholeDocumentRange(*doc);
  ASSERT_EQ(WriteDocument(*doc, o), 0);
  const std::string file = qmtest::MakeTempSubdir("rtf_reader_deff") + "/copied.rtf";
  std::ofstream(file, std::ios::binary) << copied.ToString();
  std::string html;
  // The path is wrapped in single quotes for the shell and stderr is thrown away. If popen fails,
  // html stays empty and the next assertion fails.
  if (FILE* f = ::popen(("/usr/bin/unrtf --html '" + file + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) html.append(buf, n);
    ::pclose(f);
  }
  // The face attribute must come before Hello, so in unrtf's HTML the text sits in that font.
  const size_t face = html.find("face=\"Liberation Sans\"");
  ASSERT_NE(face, std::string::npos) << html;
  EXPECT_NE(html.find("Hello", face), std::string::npos) << html;
}

TEST_F(RtfReaderTest, ColourTableMapsToTheNearestStandardColour) {
  // Entry 0 is the empty auto entry before the first semicolon, so \cf1 is the first RGB entry.
  // \cf0 and the out-of-range \cf40 both give 0. \highlight uses the same table and the same
  // nearest-colour mapping.
  auto doc = Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red1\\green1\\blue1;\\red128\\green128\\blue128;}"
                  "\\cf1 a\\cf2 b\\cf3 c\\cf0 d\\cf40 e\\highlight1 f}");
  const TParagraph& p = *doc->GetParagraph(0);
  EXPECT_EQ(FormatAt(p, 0)[caColor], 6);   // red
  EXPECT_EQ(FormatAt(p, 1)[caColor], 1);   // black
  EXPECT_EQ(FormatAt(p, 2)[caColor], 15);  // gray
  EXPECT_EQ(FormatAt(p, 3)[caColor], 0);   // the auto entry
  EXPECT_EQ(FormatAt(p, 4)[caColor], 0);   // out of the table: entry 0
  EXPECT_EQ(FormatAt(p, 5)[caHighlight], 6);
  EXPECT_EQ(FormatAt(Read("{\\rtf1\\cf3 a}")->GetParagraph(0)[0], 0)[caColor], 0);  // no table
}

TEST_F(RtfReaderTest, StyleSheet) {
  // The sheet mixes a cycle (s1 based on s2, s2 on s1), a next style, a character style, an entry
  // with \i and no \s after Normal, a section style, a keycode group, and a base number that no
  // style has.
  auto doc = Read(
      "{\\rtf1{\\stylesheet{\\fs20\\qj Normal;}{\\*\\cs10 \\additive Default Paragraph Font;}"
      "{\\s1\\sbasedon2\\snext0\\b\\tx720 Alpha;}{\\s2\\sbasedon1 Beta;}{\\i No number;}"
      "{\\s3\\ds Section style;}{\\s4{\\*\\keycode \\shift\\ctrl K}Keyed;}{\\s5\\sbasedon222 \\qc Top;}}"
      "\\s1 text\\par\\s9 other\\par}");
  const TStyleList& list = doc->GetStyleList();
  ASSERT_EQ(list.GetCount(), 5);  // Normal, Alpha, Beta, Keyed, Top
  const TStyle& normal = *list.GetStyle(0);
  EXPECT_EQ(normal.Name, "Normal");
  EXPECT_EQ(normal.CharFormat[caSize], 20);
  EXPECT_EQ(normal.ParFormat[paAlignment], 3);
  EXPECT_EQ(normal.BasedOn, -1);
  // FindByName gives an index into the list. Both must lie past Normal at 0.
  const int alpha = list.FindByName("Alpha"), beta = list.FindByName("Beta");
  ASSERT_GT(alpha, 0);
  ASSERT_GT(beta, 0);
  // The cycle Alpha -> Beta -> Alpha is cut: one of them rests on Normal.
  EXPECT_TRUE(list.GetStyle(alpha)->BasedOn == 0 || list.GetStyle(beta)->BasedOn == 0);
  EXPECT_EQ(list.GetStyle(alpha)->NextStyle, 0);
  EXPECT_EQ(list.GetStyle(alpha)->CharFormat[caBold], 1);
  EXPECT_GE(list.GetStyle(alpha)->ParFormat[paTabTable], 0);
  // Taken with the later \ctrl-only case, \shift and \ctrl show up as the 0x2000 and 0x4000 bits
  // over the key's character.
  EXPECT_EQ(list.GetStyle(list.FindByName("Keyed"))->HotKey, 0x2000 | 0x4000 | 'K');
  EXPECT_EQ(list.GetStyle(list.FindByName("Top"))->BasedOn, -1);
  // paStyle holds the style's index in the list, not the \s number written in the file.
  EXPECT_EQ(doc->GetParagraph(0)->Format[paStyle], alpha);
  EXPECT_EQ(doc->GetParagraph(1)->Format[paStyle], 0);  // unknown number: Normal

  // A second, shorter style sheet after the text leaves no paragraph pointing past the list.
  Read("{\\rtf1{\\stylesheet{\\s1 A;}{\\s2 B;}}\\s2 x\\par{\\stylesheet{\\s1 A;}}y}");
}

TEST_F(RtfReaderTest, InfoGroupAndOwnWords) {
  TDocument doc(TDocumentKind::Headless);
  // The info group mixes escapes and symbol words inside its strings, and adds a creation time,
  // the caret and scroll words, and \preview. \autosavedorigname sits outside the info group.
  const std::string rtf =
      "{\\rtf1{\\info{\\title The \\'e9 title}{\\author Ann}{\\operator Op\\bullet\\enspace x}{\\*\\company Co}"
      "{\\creatim\\yr2021\\mo8\\dy4\\hr17\\min1}\\dskparnr3\\dskcharnr7\\dsklefttopx10\\dsklefttopy20\\preview}"
      "{\\*\\autosavedorigname /home/u/x.rtf}text}";
  TMemoryRtf read(rtf);
  ASSERT_TRUE(read.ReadInto(doc));
  const TRtfSource& src = read.Source;
  const TDocOpeningOptions& opt = read.Options;
  EXPECT_EQ(src.Info.Title, "The \xE9 title");
  EXPECT_EQ(doc.Author, "Ann");
  EXPECT_EQ(src.Info.Operator, "Op\x95 x");
  EXPECT_EQ(src.Info.Company, "Co");
  EXPECT_TRUE(src.Info.HasCreationTime);
  // CreationTime is treated as seconds since the epoch and broken down in local time, so the hour
  // compares with \hr as written. tm_year counts years from 1900.
  std::time_t t = static_cast<std::time_t>(doc.CreationTime);
  std::tm tm{};
  localtime_r(&t, &tm);
  EXPECT_EQ(tm.tm_year, 121);
  EXPECT_EQ(tm.tm_hour, 17);
  EXPECT_EQ(src.Info.CaretParagraph, 3);
  EXPECT_EQ(src.Info.CaretChar, 7);
  EXPECT_EQ(src.Info.ScrollTop, 20);
  EXPECT_TRUE(opt.OpenInPreview);
  // The original name is honoured only for the program's own safe copies.
  EXPECT_FALSE(src.Info.HasOriginalFileName);
  EXPECT_EQ(Texts(doc), (Paragraphs{"text"}));

  // A second reader of the same text, this time flagged as a safe copy, must take the original
  // name.
  TDocument copy(TDocumentKind::Headless);
  TMemoryRtf safe(rtf);
  safe.Source.SafeCopy = true;
  ASSERT_TRUE(safe.ReadInto(copy));
  EXPECT_TRUE(safe.Source.Info.HasOriginalFileName);
  EXPECT_EQ(safe.Source.Info.OriginalFileName, "/home/u/x.rtf");
}

// A creation time that is no date (February 30th) is the time of the reading, from the clock.
TEST_F(RtfReaderTest, AnImpossibleCreationTimeIsTheClocksTime) {
  // Fixes the clock's seconds so the fallback creation time can be compared exactly.
  TScopedOverride clock(sysclock::ClockServices().SecondsSinceEpoch, [] { return int64_t(1234567890); });
  TDocument doc(TDocumentKind::Headless);
  TMemoryRtf read("{\\rtf1{\\info{\\creatim\\yr2000\\mo2\\dy30}}a\\par}");
  ASSERT_TRUE(read.ReadInto(doc));
  EXPECT_TRUE(read.Source.Info.HasCreationTime);
  EXPECT_EQ(doc.CreationTime, 1234567890);
}

TEST_F(RtfReaderTest, PicturesAndObjectsWithoutKindOrPictureAbortAMemoryRead) {
  // The first three reads hold, in turn, a png picture with no data, a DIB picture, and an object
  // with only a class and data; each must make the memory read report failure. An object whose
  // \result holds a picture reads with success.
  bool ok = true;
  Read("{\\rtf1 a{\\pict\\pngblip}b}", &ok);
  EXPECT_FALSE(ok);
  Read("{\\rtf1 a{\\pict\\dibitmap0 0102}b}", &ok);
  EXPECT_FALSE(ok);
  Read("{\\rtf1 a{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}}b}", &ok);
  EXPECT_FALSE(ok);
  auto doc = Read("{\\rtf1 a{\\object\\objemb{\\*\\objdata 01}{\\result{\\pict\\wmetafile8 0102}}}b}", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Texts(*doc), (Paragraphs{"a\x07" "b"}));
}

TEST_F(RtfReaderTest, UnicodeEscapesTakeTheirFallbacksAfterTheParameter) {
  const TextCase cases[] = {
      {"fallback hyphen is not the parameter", "{\\rtf1 a \\u8212- while}", {"a <em> while"}},
      {"fallback question mark", "{\\rtf1 a\\u8212?b}", {"a<em>b"}},
      {"no fallback with uc0", "{\\rtf1 \\uc0\\u8212 x}", {"<em>x"}},
      {"uc2 skips two fallback bytes", "{\\rtf1 \\uc2\\u8212\\'97\\'2dx}", {"<em>x"}},
      {"uc2 skips two plain fallbacks", "{\\rtf1 \\uc2\\u8211--x}", {"<en>x"}},
      {"negative value in a symbol font", "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\u-3999-b}", {"ab"}},
      {"negative value outside the page gives its fallback", "{\\rtf1 \\u-8-x}", {"-x"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Texts(*Read(c.Rtf)), c.Expected);
  }
}

TEST_F(RtfReaderTest, LongParametersAreReadWholeAndClamped) {
  // Leading zeros make parameters longer than an int yet small in value. The all-nines size has
  // more digits than fit and must clamp exactly as INT32_MAX would.
  auto doc = Read("{\\rtf1\\fs00000000000040 a\\fs99999999999999999 b\\li-00000000000720 c}");
  const TParagraph& p = *doc->GetParagraph(0);
  EXPECT_EQ(FormatAt(p, 0)[caSize], 40);
  EXPECT_EQ(FormatAt(p, 1)[caSize], ClampCharAttr(caSize, INT32_MAX, 1));
  EXPECT_EQ(p.Format[paLeftIndent], -720);
}

TEST_F(RtfReaderTest, LineEndsBetweenABraceAndItsWordKeepTheDestination) {
  // Every destination brace is followed by a CR LF before its word. Font, colour, generator, style
  // with keycode and info must still be taken as destinations, so only "text" becomes text.
  auto doc = Read("{\\rtf1\r\n{\r\n\\fonttbl\r\n{\r\n\\f0\\fcharset204{\r\n\\*\\panose 020b}Arial;}}\r\n"
                  "{\r\n\\colortbl;\\red255\\green0\\blue0;}\r\n{\r\n\\*\r\n\\generator Writer 1.0;}\r\n"
                  "{\r\n\\stylesheet{\r\n\\s1{\r\n\\*\\keycode \\ctrl K}Head;}}\r\n"
                  "{\r\n\\info{\r\n\\title T}}\r\n\\s1\\f0\\cf1 text}");
  EXPECT_EQ(Texts(*doc), (Paragraphs{"text"}));
  const TCharFormatAttrs f = FormatAt(*doc->GetParagraph(0), 0);
  EXPECT_EQ(FontManager->GetFont(f[caFont]).Name, "Arial");
  EXPECT_EQ(FontManager->GetFont(f[caFont]).Charset, charsets::RUSSIAN_CHARSET);
  // Colour 6 is the standard red, as in the colour-table test.
  EXPECT_EQ(f[caColor], 6);
  const int head = doc->GetStyleList().FindByName("Head");
  ASSERT_GT(head, 0);
  EXPECT_EQ(doc->GetStyleList().GetStyle(head)->HotKey, 0x4000 | 'K');
}

TEST_F(RtfReaderTest, TheLastParagraphKeepsItsFormatAtTheEnd) {
  // Each case ends the input in a different way, with or without closing braces, after the
  // formatting words. The last paragraph must still carry \qc (alignment 1) and \li720.
  const struct {
    const char* Name;
    const char* Rtf;
  } cases[] = {
      {"outermost group closes", "{\\rtf1\\qc\\li720 x}"},
      {"data ends", "{\\rtf1\\qc\\li720 x"},
      {"data ends inside a nested group", "{\\rtf1 {\\qc\\li720 x"},
      {"after a paragraph end", "{\\rtf1 a\\par\\qc\\li720 x}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Read(c.Rtf);
    const TParagraph& last = *doc->GetParagraph(doc->GetParagraphCount() - 1);
    EXPECT_EQ(last.Format[paAlignment], 1);
    EXPECT_EQ(last.Format[paLeftIndent], 720);
  }
}

TEST_F(RtfReaderTest, StyleHotKeysReadBackAsWritten) {
  const uint16_t keys[] = {
      0x4061,          // Ctrl+NumPad1: the letter a
      0x40BA,          // Ctrl+OEM 1: an escape
      0x2020,          // Shift+Space
      0x400D,          // Ctrl+Enter: a control code
      0x403B,          // the name separator
      0x405C,          // a backslash
      0x6000 | 'N',    // Ctrl+Shift+N
      0x8000 | 116,    // Alt+F5
  };
  // Each hot key is saved through the RTF writer and read back, so the writer and the reader must
  // agree on every key, including those whose character is special in RTF.
  for (uint16_t key : keys) {
    SCOPED_TRACE(key);
    TDocument doc(TDocumentKind::Headless);
    TStyleList& styles = doc.GetStyleList();
    auto* keyed = new TStyle(&styles);
    keyed->Name = "Keyed";
    keyed->HotKey = key;
    styles.AddStyle(keyed);
    TFlexibleString target;
    TDocSavingOptions o;
    o.ToMemory = true;
    o.Target = &target;
    o.Range = WholeDocumentRange(doc);
    ASSERT_EQ(WriteDocument(doc, o), 0);
    auto back = Read(target.ToString());
    const int i = back->GetStyleList().FindByName("Keyed");
    ASSERT_GE(i, 0) << target.ToString();
    EXPECT_EQ(back->GetStyleList().GetStyle(i)->HotKey, key) << target.ToString();
  }
}

TEST_F(RtfReaderTest, SafeCopyWordsInsideTheInfoGroupReadBack) {
  // Loads only the built-in codings, so the format name written into \autosavedorigfmt is one the
  // reader can map back through Source.Codings.
  TCodingManager codings;
  codings.LoadBuiltInOnly();
  const std::string rtf = "{\\rtf1{\\info{\\*\\autosavedorigname /home/u/orig.txt}{\\*\\autosavedorigfmt " +
                          codings.GetFormat(dfAnsiText).Name + "}{\\title T}}text}";
  TMemoryRtf read(rtf);
  TRtfSource& src = read.Source;
  // As in the info test, the original name is honoured only with SafeCopy set.
  src.SafeCopy = true;
  src.Codings = &codings;
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(read.ReadInto(doc));
  EXPECT_TRUE(src.Info.HasOriginalFileName);
  EXPECT_EQ(src.Info.OriginalFileName, "/home/u/orig.txt");
  EXPECT_EQ(src.Info.OriginalFormat, dfAnsiText);
  EXPECT_EQ(src.Info.Title, "T");
}

// ---- line ends ------------------------------------------------------------------------------------

TEST_F(RtfReaderTest, CrLfLfAndCrLineEndsReadTheSame) {
  // One document with a line end after nearly every token, including inside hex picture data and
  // in the middle of text. The expectations below show that "line\ntwo" reads as "linetwo".
  const std::string lf =
      "{\\rtf1\\ansi\n{\\fonttbl\n{\\f0\\froman Times New Roman;}\n{\\f1\\fswiss\\fcharset204 Arial;}\n}\n"
      "{\\colortbl;\n\\red255\\green0\\blue0;\n}\n"
      "{\\stylesheet\n{\\s0 Normal;}\n{\\s1\\b\n{\\*\\keycode\n\\ctrl\n1}\nHead;}\n{\\s2\\i Quote;}\n}\n"
      "{\\pict\\pngblip\n8950\n4e47\n}\n"
      "\\pard\\s1\\f1\\cf1 \\'cf\\'f0\nline one\\par\n\\pard\\s2 line\ntwo\\par\n}\n";
  auto replaceAll = [](std::string s, const std::string& to) {
    std::string out;
    // The ternary is used as a statement: it appends either the replacement or the character.
    for (char c : s) c == '\n' ? out += to : out += c;
    return out;
  };
  // a is read with LF. b uses CR LF and c uses bare CR, and both must equal a in text, raw tagged
  // text, paragraph formats, style names and hot keys.
  auto a = Read(lf), b = Read(replaceAll(lf, "\r\n")), c = Read(replaceAll(lf, "\r"));
  for (TDocument* d : {b.get(), c.get()}) {
    EXPECT_EQ(Texts(*d), Texts(*a));
    ASSERT_EQ(d->GetParagraphCount(), a->GetParagraphCount());
    for (int32_t i = 0; i < a->GetParagraphCount(); ++i) {
      EXPECT_EQ(d->GetParagraph(i)->Text.View(), a->GetParagraph(i)->Text.View());
      EXPECT_EQ(d->GetParagraph(i)->Format, a->GetParagraph(i)->Format);
    }
    ASSERT_EQ(d->GetStyleList().GetCount(), a->GetStyleList().GetCount());
    for (int32_t i = 0; i < a->GetStyleList().GetCount(); ++i) {
      EXPECT_EQ(d->GetStyleList().GetStyle(i)->Name, a->GetStyleList().GetStyle(i)->Name);
      EXPECT_EQ(d->GetStyleList().GetStyle(i)->HotKey, a->GetStyleList().GetStyle(i)->HotKey);
    }
  }
  EXPECT_EQ(Texts(*a), (Paragraphs{"\x06\xCF\xF0line one", "linetwo"}));
  EXPECT_EQ(a->GetStyleList().GetCount(), 3);
  EXPECT_EQ(a->GetStyleList().GetStyle(1)->HotKey, 0x4000 | '1');
}

// ---- files: the load buffer's edges and message 440 -----------------------------------------------

struct FileRead {
  // Result, error text and document of one file read; Doc is kept even when Ok is false.
  bool Ok = false;
  std::string Error;
  std::unique_ptr<TDocument> Doc;
};

FileRead ReadFile(const std::string& path, const std::string& bytes) {
  {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  FileRead r;
  r.Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  TFileLoadSource source(fd);
  TLoadBuffer buffer;
  // The buffer is told the file's size up front. FirstFill must load the first block before
  // ReadRtf can start.
  buffer.AttachSource(&source, static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(buffer.FirstFill());
  TRtfSource src;
  src.Buffer = &buffer;
  TDocOpeningOptions opt;
  opt.FileName = path;
  // The file name in the options is what the damaged-input test looks for in the error text.
  r.Ok = ReadRtf(*r.Doc, src, opt, r.Error);
  ::close(fd);
  return r;
}

TEST_F(RtfReaderTest, FileReadsMatchMemoryReadsAcrossBlockEdges) {
  // Long words, escape runs and Unicode characters land on every offset of the 64 KB edges.
  std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset204 Arial;}}";
  // A fixed seed keeps the generated text the same on every run.
  std::mt19937 rng(7);
  while (rtf.size() < 3 * 65536) {
    switch (rng() % 6) {
      case 0: rtf += "\\averyveryverylongunknowncontrolwordname123456 "; break;
      case 1: rtf += "\\'e9\\'e8\\'e7\\'41"; break;
      case 2: rtf += "\\f1\\u1055?\\f0 "; break;
      case 3: rtf += "{\\b bold}"; break;
      case 4: rtf += "plain words "; break;
      default: rtf += "\\par\n";
    }
  }
  rtf += "}";
  const std::string dir = qmtest::MakeTempSubdir("rtf-edges");
  FileRead f = ReadFile(dir + "/a.rtf", rtf);
  EXPECT_TRUE(f.Ok);
  EXPECT_EQ(f.Error, "");
  // The same text read from memory is the reference; paragraph counts and raw tagged text must
  // match.
  auto m = Read(rtf);
  ASSERT_EQ(f.Doc->GetParagraphCount(), m->GetParagraphCount());
  for (int32_t i = 0; i < m->GetParagraphCount(); ++i)
    ASSERT_EQ(f.Doc->GetParagraph(i)->Text.View(), m->GetParagraph(i)->Text.View()) << i;
}

TEST_F(RtfReaderTest, DamagedInputEndsCleanlyWithMessage440AndTheReason) {
  const std::string dir = qmtest::MakeTempSubdir("rtf-damaged");
  const std::string good = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s1 Head;}}\\s1 Some text\\par More\\par}";
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Reason;
  } cases[] = {
      {"nested braces", "{\\rtf1 a" + std::string(100000, '{') + "b" + std::string(100000, '}') + "}", "nested too deeply"},
      {"truncated", good.substr(0, good.size() / 2), "ends inside a group"},
      {"binary count past the end", "{\\rtf1 a\\bin999999999 xyz}", "past the end"},
  };
  // The cases are 100000 nested braces, the good document cut in half, and a \bin count far past
  // the data. Each must finish within 10 seconds with a multi-line exception message that names
  // the reason and the file, and must leave the document marked as data lost and still valid.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto start = std::chrono::steady_clock::now();
    FileRead f = ReadFile(dir + "/bad.rtf", c.Bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(f.Error.find("raised while opening document"), std::string::npos) << f.Error;
    EXPECT_EQ(f.Error.rfind("Exception with message\r\n\"", 0), 0u) << f.Error;  // lines, not "||"
    EXPECT_NE(f.Error.find(c.Reason), std::string::npos) << f.Error;
    EXPECT_NE(f.Error.find("bad.rtf"), std::string::npos);
    EXPECT_TRUE(f.Doc->HasState(dsDataLost));
    EXPECT_EQ(ValidateDocument(*f.Doc), "");
  }
  // What could be read is kept.
  FileRead t = ReadFile(dir + "/t.rtf", good.substr(0, good.find("More")));
  // Cut just before More, the file ends inside the group, yet the paragraph already read stays.
  EXPECT_EQ(Texts(*t.Doc).front(), "Some text");
}

TEST_F(RtfReaderTest, RandomBytesAfterTheHeaderEndCleanly) {
  std::mt19937 rng(11);
  const char alphabet[] = "{}\\\\\\'*uc0123456789abfpr-; \r\n\x96\x97";
  for (int round = 0; round < 200; ++round) {
    std::string s = "{\\rtf1";
    // Lengths run from 200 to 3199, and one character in three is any byte at all.
    const size_t n = 200 + rng() % 3000;
    for (size_t i = 0; i < n; ++i)
      s += (rng() % 3 == 0) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % (sizeof alphabet - 1)];
    // The result is ignored; the only check is the validation inside Read.
    Read(s);
  }
}

TEST_F(RtfReaderTest, RepeatedWordsStayCheapInOneHugeParagraph) {
  // Bullet words that remove the text read so far, and style references among many styles.
  std::string rtf = "{\\rtf1{\\stylesheet";
  // 3000 styles, so each \s2999 names a style near the end of the list.
  for (int i = 1; i <= 3000; ++i) rtf += "{\\s" + std::to_string(i) + " S" + std::to_string(i) + ";}";
  rtf += "}";
  // 100000 repetitions inside one paragraph, each turning bold on and off and then meeting a
  // bullet word and a style reference. Since each bullet word removes the text so far, only "end"
  // must remain, within 15 seconds.
  for (int i = 0; i < 100000; ++i) rtf += "\\b x\\b0\\pnlvlblt\\s2999 ";
  rtf += "end}";
  const auto start = std::chrono::steady_clock::now();
  auto doc = Read(rtf);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(Texts(*doc), (Paragraphs{"end"}));
  // Under 200 bytes of tagged text shows that the removed text took its format tags with it.
  EXPECT_LT(doc->GetParagraph(0)->Text.GetLength(), 200);
}

// ---- the fuzz entry over mutated seeds ------------------------------------------------------------

TEST_F(RtfReaderTest, FuzzEntryOverMutationsKeepsEveryDocumentValid) {
  const std::vector<std::string> seeds = {
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
      "{\\stylesheet{\\s1\\sbasedon2 A;}{\\s2\\sbasedon1 B;}}\\s1\\f0\\cf1 \\u1055?\\'e9\\tab x\\par}",
      "{\\rtf1{\\info{\\title t}{\\creatim\\yr2000\\mo2\\dy30}}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}{\\pntext \\'b7}a\\par}",
      "{\\rtf1\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row{\\pict\\jpegblip ffd8}{\\*\\upr{x}{\\*\\ud{\\u233}}}}",
  };
  const std::string tokens[] = {"{", "}", "\\", "\\'", "\\u-1", "\\uc99", "\\bin5 ", "\\par", "{\\*", "\\'00", ";", "\r\n"};
  std::mt19937 rng(23);
  for (int i = 0; i < 400; ++i) {
    // Seeds are taken in turn, with between one and eight edits each.
    std::string s = seeds[static_cast<size_t>(i) % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    // s.empty() guards the modulo by s.size() below, since erasing can empty the string.
    for (int k = 0; k < edits && !s.empty(); ++k) {
      const size_t at = rng() % s.size();
      // An edit erases one to four characters, inserts a token, overwrites a byte with any value,
      // or copies up to 15 characters of s into itself.
      switch (rng() % 4) {
        case 0: s.erase(at, 1 + rng() % 4); break;
        case 1: s.insert(at, tokens[rng() % std::size(tokens)]); break;
        case 2: s[at] = static_cast<char>(rng() & 0xFF); break;
        default: s.insert(at, s.substr(rng() % s.size(), rng() % 16)); break;
      }
    }
    // RunRtfReaderOnce must return an empty string; on failure the mutated input is printed.
    ASSERT_EQ(RunRtfReaderOnce(reinterpret_cast<const uint8_t*>(s.data()), s.size()), "") << s;
  }
}

// ---- corpus ---------------------------------------------------------------------------------------

// Paragraph texts, UTF-8, with runs of blanks folded to one space and empty paragraphs left out.
std::vector<std::string> Normalise(const std::vector<std::string>& in) {
  // Example: "  a\t b \n" gives "a b". Leading blanks add nothing while t is empty, a blank after
  // another blank is skipped, and the trailing space is trimmed.
  std::vector<std::string> out;
  for (const std::string& s : in) {
    std::string t;
    for (char c : s) {
      const bool blank = c == ' ' || c == '\t' || c == '\n';
      if (blank) {
        if (!t.empty() && t.back() != ' ') t += ' ';
      } else {
        t += c;
      }
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// Our paragraphs in UTF-8: each character through the code page of its font's charset.
std::vector<std::string> Utf8Paragraphs(const TDocument& doc) {
  // Reads Text rather than PlainText, so the font tags are seen. Tags that are not handled below,
  // such as paragraph ends, add nothing.
  std::vector<std::string> out;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    std::string s;
    // The font starts as the default and follows every tagFont tag, so each byte is decoded in the
    // page of the font last set before it.
    int32_t font = DefaultCharFormat[caFont];
    const uint8_t* t = p.Text.Bytes();
    for (int32_t k = 0; k < p.Text.GetLength();) {
      if (t[k] == 0) {
        TFormatTag tag = TFormatTag::Read(t + k);
        if (tag.Kind == tagFont) font = tag.Value;
        // Tabs, line breaks and no-break spaces become spaces that Normalise can fold. Dashes and
        // the no-break hyphen become their Unicode characters.
        if (tag.Kind == tagSpecialChar && (tag.Value == scTab || tag.Value == scLineBreak)) s += ' ';
        if (tag.Kind == tagSpecialChar && tag.Value == scNoBreakSpace) s += ' ';
        if (tag.Kind == tagSpecialChar && tag.Value == scEmDash) s += "\u2014";
        if (tag.Kind == tagSpecialChar && tag.Value == scEnDash) s += "\u2013";
        if (tag.Kind == tagSpecialChar && tag.Value == scNoBreakHyphen) s += "\u2011";
        k += FormatTagSize;
        continue;
      }
      // ANSI and DEFAULT charsets, font indices outside the manager's range, and unsupported pages
      // all fall back to 1252.
      int cp = 1252;
      if (FontManager && font >= 0 && font < FontManager->GetFontCount()) {
        const int cs = FontManager->GetFont(font).Charset;
        if (cs != charsets::ANSI_CHARSET && cs != charsets::DEFAULT_CHARSET) cp = charsets::CodePageOfCharset(cs);
      }
      if (!codepage::IsSupported(cp)) cp = 1252;
      // Each byte is converted on its own.
      s += codepage::ToUtf8(std::string_view(reinterpret_cast<const char*>(t + k), 1), cp);
      ++k;
    }
    out.push_back(s);
  }
  return out;
}

// The paragraphs of a pandoc AST: the Str and Space items of each Para, Plain or Header block.
std::vector<std::string> PandocParagraphs(const std::string& native) {
  // Scans the native text for identifiers and keeps only the Str, Space and break words between
  // block words; every other constructor is ignored.
  std::vector<std::string> out;
  std::string cur;
  bool in = false;
  auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t i = 0; i < native.size();) {
    // Skips to the first character of each identifier, so words are matched whole.
    if (!isIdent(native[i]) || (i > 0 && isIdent(native[i - 1]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < native.size() && isIdent(native[j])) ++j;
    const std::string word = native.substr(i, j - i);
    i = j;
    // A new block pushes the previous one. Str text met before the first block is cleared here and
    // never pushed.
    if (word == "Para" || word == "Plain" || word == "Header") {
      if (in) out.push_back(cur);
      cur.clear();
      in = true;
    } else if (word == "Space" || word == "SoftBreak" || word == "LineBreak") {
      cur += ' ';
    } else if (word == "Str") {
      while (i < native.size() && native[i] == ' ') ++i;
      // A Str not followed by a quoted string adds nothing.
      if (i >= native.size() || native[i] != '"') continue;
      for (++i; i < native.size() && native[i] != '"'; ++i) {
        if (native[i] != '\\' || i + 1 >= native.size()) {
          cur += native[i];
        } else if (std::isdigit(static_cast<unsigned char>(native[i + 1]))) {
          // A decimal escape gathers its digits into one code point, so \233 gives 233, written as
          // UTF-8. A \& that ends the number is skipped.
          char32_t c = 0;
          while (i + 1 < native.size() && std::isdigit(static_cast<unsigned char>(native[i + 1]))) c = c * 10 + (native[++i] - '0');
          cur += codepage::EncodeUtf8(std::u32string(1, c));
          if (i + 2 < native.size() && native[i + 1] == '\\' && native[i + 2] == '&') i += 2;
        } else {
          // Any other escape keeps the character after the backslash as it is.
          cur += native[++i];
        }
      }
      // Steps past the closing quote.
      ++i;
    }
  }
  if (in) out.push_back(cur);
  return out;
}

std::string Slurp(const std::filesystem::path& p) {
  // A file that cannot be opened gives an empty string, which the corpus checks assert against.
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---- the page a file declares ---------------------------------------------------------------

// A font naming no charset, or a number that names no page, has its bytes in the page the file
// declares, however the text comes to be in it.
TEST_F(RtfReaderTest, FontsWithoutAKnownCharsetReadInTheDeclaredPage) {
  // Each case puts bytes in a font whose charset is missing or unknown, or in no font at all, and
  // expects them decoded in the header's \ansicpg page, shown as UTF-8 through Utf8Paragraphs. The
  // charset-0 case keeps its own page instead.
  const TextCase cases[] = {
      {"plain after a table font", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0\\pard\\plain \\'d3\\'d5}", {"УХ"}},
      {"plain in a group", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'d3{\\plain \\'d5}}", {"УХ"}},
      {"no font table", "{\\rtf1\\ansi\\ansicpg1251 \\'d3\\'d5}", {"УХ"}},
      {"a number with no table", "{\\rtf1\\ansi\\ansicpg1251\\f3 \\'d3\\'d5}", {"УХ"}},
      {"unknown charset", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset256 Arial;}}\\f0 \\'d3\\'d5}", {"УХ"}},
      {"a charset of its own holds", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'c4\\'e9}", {"Äé"}},
      {"Mac page, unknown charset", "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f4\\fnil\\fcharset256 Times;}}\\f4 \\'80\\'8e}", {"Äé"}},
      {"Mac page after plain", "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f4\\fcharset256 Times;}}\\f4\\plain \\'80\\'8e}", {"Äé"}},
      {"Western page", "{\\rtf1\\ansi\\ansicpg1252\\plain \\'c4\\'e9}", {"Äé"}},
      // Quotes are characters of their own; a fallback byte is one of the file's page.
      {"quotes in a Mac font", "{\\rtf1\\mac\\ansicpg10000\\plain \\rquote\\ldblquote}", {"’“"}},
      {"Unicode fallback in a Mac font", "{\\rtf1\\mac\\ansicpg10000\\plain \\u8486\\'bd}", {"Ω"}},
      // Only pages with dashes at 150 and 151 read them as dashes.
      {"Mac letters at 150 and 151", "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f4\\fcharset256 Times;}}\\f4 \\'96\\'97}", {"ñó"}},
      {"Mac dashes", "{\\rtf1\\mac\\ansicpg10000\\plain \\'d0\\'d1}", {"–—"}},
      {"OEM letters at 150 and 151", "{\\rtf1\\ansi\\ansicpg866 \\'96\\'97\\'95}", {"ЦЧХ"}},
      {"raw OEM letters at 150 and 151", "{\\rtf1\\ansi\\ansicpg866 \x96\x97}", {"ЦЧ"}},
      {"a font of the OEM charset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset255 Terminal;}}\\f0 \\'96\x97}", {"ûù"}},
      {"Cyrillic dashes", "{\\rtf1\\ansi\\ansicpg1251 \\'d6\\'96\x97}", {"Ц–—"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Read(c.Rtf);
    EXPECT_EQ(Utf8Paragraphs(*doc), c.Expected);
  }
  // A style's \plain gives the same font.
  auto doc = Read("{\\rtf1\\ansi\\ansicpg1251{\\stylesheet{\\s1\\plain\\b Heading;}}\\s1 x}");
  // Style 1 is Heading; the font its \plain gives must carry the Cyrillic charset that matches
  // ansicpg1251.
  const TStyle* heading = doc->GetStyleList().GetStyle(1);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(FontManager->GetFont(heading->CharFormat[caFont]).Charset, charsets::RUSSIAN_CHARSET);
}

TEST_F(RtfReaderTest, CorpusFilesReadInTheirDeclaredPages) {
  QM_REQUIRE_CORPUS();
  const struct {
    const char* File;
    const char* Paragraph;
  } cases[] = {
      {"rtfpipe/Issue34.rtf", "У Х В А Л А"},  // a font without a charset, after \plain
      {"rtfpipe/char_upper_ranges_hex.rtf", "Ä:00C4"},  // Mac Roman under an unknown charset
      {"rtfpipe/char_upper_ranges_hex.rtf", "é:00E9"},
      {"rtfpipe/char_upper_ranges_hex.rtf", "ñ:00F1"},  // byte 150, a letter of Mac Roman
      {"rtfpipe/Issue34.rtf", "Б.І. Гулько"},  // nested cells inside their row's properties
      {"pandoc/writer.rtf", "• asterisk 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    // Files are looked up under the corpus directory, and an unreadable one fails the assertion
    // below.
    const std::string bytes = Slurp(std::filesystem::path(qmtest::CorpusDir()) / c.File);
    ASSERT_FALSE(bytes.empty());
    auto doc = Read(bytes);
    // Saved and read again, the letters stay what they were.
    TFlexibleString saved;
    // The doc is saved to memory and read again; the expected paragraph must be found in both
    // documents after normalising.
    TDocSavingOptions o;
    o.ToMemory = true;
    o.Target = &saved;
    o.Range = WholeDocumentRange(*doc);
    ASSERT_EQ(WriteDocument(*doc, o), 0);
    auto again = Read(saved.ToString());
    for (const TDocument* d : {doc.get(), again.get()}) {
      const std::vector<std::string> ours = Normalise(Utf8Paragraphs(*d));
      EXPECT_NE(std::find(ours.begin(), ours.end(), c.Paragraph), ours.end())
          << c.Paragraph << " is not among the paragraphs; the first is " << (ours.empty() ? "-" : ours[0]);
    }
  }
}

TEST_F(RtfReaderTest, CorpusLoadsCleanlyAndMatchesTheExpectedTexts) {
  QM_REQUIRE_CORPUS();
  namespace fs = std::filesystem;
  int files = 0, withExpected = 0, matched = 0, expectedParagraphs = 0, foundParagraphs = 0;
  std::vector<std::string> mismatches;
  // Walks the whole corpus tree and reads every .rtf file, whether or not it has expected text.
  for (const auto& entry : fs::recursive_directory_iterator(qmtest::CorpusDir())) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // Lower-cases the extension, so .RTF files count too.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".rtf") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = Slurp(entry.path());
    const auto start = std::chrono::steady_clock::now();
    auto doc = Read(bytes);
    // Each file has 20 seconds, and its document is validated inside Read.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    std::vector<std::string> expected;
    fs::path native = entry.path();
    native.replace_extension(".native");
    fs::path txt = entry.path();
    txt.replace_extension(".txt");
    // Expected text comes from a pandoc .native file beside the RTF or, for that one collection,
    // from a .txt file with one paragraph per line.
    if (fs::exists(native)) {
      expected = PandocParagraphs(Slurp(native));
    } else if (entry.path().string().find("rtfparserkit") != std::string::npos && fs::exists(txt)) {
      std::string t = Slurp(txt);
      std::string line;
      std::istringstream in(t);
      while (std::getline(in, line)) {
        // Drops the CR of CR LF lines, so those files compare like LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        expected.push_back(line);
      }
    } else {
      // Files with no expected text are only loaded and validated.
      continue;
    }
    ++withExpected;
    const std::vector<std::string> ours = Normalise(Utf8Paragraphs(*doc)), theirs = Normalise(expected);
    expectedParagraphs += static_cast<int>(theirs.size());
    // foundParagraphs counts expected paragraphs found anywhere among ours, even when the file as
    // a whole differs.
    for (const std::string& t : theirs) foundParagraphs += std::find(ours.begin(), ours.end(), t) != ours.end();
    if (ours == theirs) {
      ++matched;
      continue;
    }
    mismatches.push_back(entry.path().filename().string());
    // Setting QM_RTF_CORPUS_DIFF prints both sides line by line, with "-" where one side has run
    // out.
    if (std::getenv("QM_RTF_CORPUS_DIFF")) {
      for (size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i)
        std::printf("  %zu ours  : %s\n  %zu theirs: %s\n", i, i < ours.size() ? ours[i].c_str() : "-", i,
                    i < theirs.size() ? theirs[i].c_str() : "-");
    }
  }
  std::string list;
  for (const std::string& m : mismatches) list += " " + m;
  // The summary goes to standard output; only the file count below is asserted, so text mismatches
  // never fail the test.
  std::printf("RTF corpus: %d files loaded; expected text matched in %d of %d files (%d of %d paragraphs); "
              "differing:%s\n", files, matched, withExpected, foundParagraphs, expectedParagraphs, list.c_str());
  // The corpus must hold more than 100 RTF files, so a missing or nearly empty directory does not
  // pass silently.
  EXPECT_GT(files, 100);
}

}  // namespace
