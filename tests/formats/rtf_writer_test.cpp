// The RTF and text writer: the bytes it writes, to memory and to files.
#include "formats/rtf_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/file_system_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/rtf_reader.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_env.h"

namespace {

// The string starts zeroed, and TFormatTag::Write packs the kind and value into its FormatTagSize
// bytes. Cells treats a zero byte as the start of a tag, so these tags stand out from text.
std::string Tag(int kind, int32_t value) {
  std::string s(FormatTagSize, '\0');
  TFormatTag::Write(reinterpret_cast<uint8_t*>(s.data()), static_cast<uint8_t>(kind), value);
  return s;
}

// Paragraph text in a short notation: "{P}" paragraph end, "{T}" tab, "{L}" line break, "{G}" page
// break, "{N}" no-break space, "{_}" no-break hyphen, "{H}" optional hyphen, "{=}" em dash, "{-}"
// en dash, "{(}" and "{)}" braces, "{X1}" a picture; "{b1}" sets an attribute (letter as below) to a value.
std::string Encode(std::string_view n) {
  std::string out;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] != '{') {
      out.push_back(n[i]);
      continue;
    }
    // Everything up to the next '}' is one token; i jumps to that brace, and the loop's ++i
    // resumes after it.
    const size_t close = n.find('}', i);
    const std::string body(n.substr(i + 1, close - i - 1));
    i = close;
    static const std::pair<const char*, int> specials[] = {
        {"P", scParagraphEnd}, {"T", scTab},           {"L", scLineBreak}, {"G", scPageBreak},
        {"N", scNoBreakSpace}, {"_", scNoBreakHyphen}, {"H", scOptionalHyphen}, {"=", scEmDash},
        {"-", scEnDash}};
    if (body == "(" || body == ")") {
      out.push_back(body == "(" ? '{' : '}');
      continue;
    }
    bool done = false;
    for (const auto& [name, code] : specials)
      if (body == name) {
        out += Tag(tagSpecialChar, code);
        done = true;
      }
    if (done) continue;
    // "X" and a number give a picture tag with that number as its value.
    if (body[0] == 'X') {
      out += Tag(tagPicture, std::stoi(body.substr(1)));
      continue;
    }
    const std::string letters = "fsbikuchpgolL";  // slot order of the character attributes
    // The letter's index is the tag kind: "{b1}" finds 'b' at 2 and gives Tag(2, 1), and "{s40}"
    // gives kind 1 with value 40.
    const size_t kind = letters.find(body[0]);
    // An unknown letter throws, so a mistyped notation fails the test at once.
    if (kind == std::string::npos) throw std::invalid_argument(body);
    out += Tag(static_cast<int>(kind), std::stoi(body.substr(1)));
  }
  return out;
}

class RtfWriterTest : public ::testing::Test {
 protected:
  // SetUp runs after the members are built, so the font, options and coding overrides are already
  // in place when the document is created.
  void SetUp() override {
    Codings.LoadBuiltInOnly();
    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
  }
  void TearDown() override { Doc.reset(); }

  // Replaces the document's paragraphs; each gets a paragraph end unless it has one.
  void SetParagraphs(const std::vector<std::string>& notations, bool endLast = true) {
    TQuickList& list = Doc->ParagraphList();
    // All but the first paragraph are taken out of the list and freed here.
    while (list.GetCount() > 1) {
      TParagraph* last = list.Get<TParagraph>(list.GetCount() - 1);
      list.Delete(list.GetCount() - 1);
      delete last;
    }
    // The first paragraph is reused and overwritten, so the document keeps at least one paragraph.
    TParagraph* par = Doc->GetParagraph(0);
    for (size_t i = 0; i < notations.size(); ++i) {
      if (i > 0) par = Doc->AddParagraph(par);
      std::string text = Encode(notations[i]);
      // A paragraph end is appended only when the notation has no "{P}" of its own.
      if ((i + 1 < notations.size() || endLast) && text.find(Tag(tagSpecialChar, scParagraphEnd)) == std::string::npos)
        text += Tag(tagSpecialChar, scParagraphEnd);
      par->SetEncodedText(text);
    }
  }

  // Writes into a TFlexibleString with ToMemory set. A null range means the whole document, and
  // success is 0.
  std::string ToMemory(int32_t format = dfRTF, const TSaveRange* range = nullptr, int32_t flags = 0) {
    TFlexibleString target;
    TDocSavingOptions o;
    o.ToMemory = true;
    o.Target = &target;
    o.Format = format;
    o.Flags = flags;
    o.Range = range ? *range : WholeDocumentRange(*Doc);
    EXPECT_EQ(WriteDocument(*Doc, o), 0);
    return target.ToString();
  }

  // The options name no target, so the file name goes on the document first; the return value is
  // WriteDocument's code, which the tests expect to be 0 or 2.
  uint8_t ToFile(const std::string& name, int32_t format = dfRTF, int32_t flags = 0) {
    Doc->FileName = name;
    TDocSavingOptions o;
    o.Format = format;
    o.Flags = flags;
    o.Range = WholeDocumentRange(*Doc);
    return WriteDocument(*Doc, o);
  }

  // The body: everything after the document settings' "\pard".
  std::string Body(const std::string& rtf) {
    // The first "\\pard" is taken, and +5 skips it. Searching only the body keeps words from the
    // header tables from matching by accident.
    const size_t at = rtf.find("\\pard");
    return at == std::string::npos ? rtf : rtf.substr(at + 5);
  }

  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  std::unique_ptr<TOptionsHolder> Options = std::make_unique<TOptionsHolder>();
  TCodingManager Codings;
  // Each test starts from the default writer environment and may change it freely.
  TScopedOverride<TWriterEnvironment> Environment{WriterEnvironment(), TWriterEnvironment()};
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Fonts.get()};
  TScopedOverride<TOptionsHolder*> OptionsInstalled{OptionsHolder, Options.get()};
  TScopedOverride<TCodingManager*> CodingsInstalled{CodingManager, &Codings};
  std::unique_ptr<TDocument> Doc;
};

TEST_F(RtfWriterTest, HeaderAndTablesComeFirstInTheirOrder) {
  SetParagraphs({"Hello"});
  Options->Options.LoadSave.CmpctFntClr = false;
  const std::string rtf = ToMemory();
  // rfind with position 0 can only match at 0, so this is a starts-with test.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deflang0{\\fonttbl{\\f0", 0), 0u) << rtf;
  const size_t font = rtf.find("{\\fonttbl"), colour = rtf.find("{\\colortbl;"),
               styles = rtf.find("{\\stylesheet"), info = rtf.find("{\\info"), body = rtf.find("\\plain");
  ASSERT_NE(colour, std::string::npos);
  EXPECT_LT(font, colour);
  EXPECT_LT(colour, styles);
  EXPECT_LT(styles, info);
  EXPECT_LT(info, body);
  EXPECT_NE(rtf.find("\\red0\\green0\\blue255;"), std::string::npos);
  EXPECT_NE(rtf.find("\\red192\\green192\\blue192;}"), std::string::npos);
  // The document closes with its brace and a CR LF.
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
}

TEST_F(RtfWriterTest, CompactFontsAndColoursListOnlyWhatTheTextUses) {
  // A font is registered beyond the defaults, and its entry must carry its family, charset and
  // pitch words.
  const int32_t cyr = Fonts->RegisterFont("Liberation Serif", charsets::RUSSIAN_CHARSET, 18, false);
  ASSERT_GT(Fonts->GetFontCount(), 2);
  SetParagraphs({"plain {f" + std::to_string(cyr) + "}\xc0\xc1"});
  const std::string compact = ToMemory();
  EXPECT_EQ(compact.find("colortbl"), std::string::npos);
  EXPECT_NE(compact.find("{\\f" + std::to_string(cyr) + "\\froman\\fcharset204\\fprq2 Liberation Serif;}"),
            std::string::npos)
      << compact;
  // Counts the "{\\f" groups that are not "{\\fo", which skips the "{\\fonttbl" opener.
  int entries = 0;
  for (size_t at = compact.find("{\\f"); at != std::string::npos; at = compact.find("{\\f", at + 1))
    if (compact.compare(at, 4, "{\\fo") != 0) ++entries;
  EXPECT_EQ(entries, 2) << compact;  // the default font and the Cyrillic one

  // A colour attribute in the text is enough to make the compact writer emit the colour table.
  SetParagraphs({"{c6}red"});
  EXPECT_NE(ToMemory().find("{\\colortbl;"), std::string::npos);

  // With compact tables off, every registered font gets an entry and the colour table is written
  // even for plain text.
  Options->Options.LoadSave.CmpctFntClr = false;
  SetParagraphs({"plain"});
  const std::string full = ToMemory();
  EXPECT_NE(full.find("{\\colortbl;"), std::string::npos);
  for (int32_t i = 0; i < Fonts->GetFontCount(); ++i)
    EXPECT_NE(full.find("{\\f" + std::to_string(i) + "\\"), std::string::npos) << i;
}

TEST_F(RtfWriterTest, FormatRunsAreGroupedWhenTheNextRunRestoresThem) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a {b1}bold{b0} c", "a {\\b bold} c"},
      {"a {b1}{i1}both{b0}{i0} c", "a {\\b\\i both} c"},
      // Only part restored: written as plain changes.
      {"a {b1}{i1}x{b0}y", "a \\b\\i x\\b0 y"},
      {"{b1}bold to the end", "\\b bold to the end"},
      // A delimiter is due after a control word before plain text, even a digit.
      {"x{b1}1{b0}2", "x{\\b 1}2"},
      {"x{s40}big{s24}x", "x{\\fs40 big}x"},
      {"x{u1}u{u0} {k1}k{k0} {p1}up{p0}.", "x{\\ul u} {\\strike k} {\\super up}."},
      {"x{o3}r{o-2}l{o0}x", "x\\up6 r\\dn4 l\\up0 x"},
      {"x{g40}wide{g0}x", "x{\\expnd8\\expndtw40 wide}x"},
      {"x{h7}hi{h0} {c2}blue{c0}.", "x{\\highlight7 hi} {\\cf2 blue}."},
      // Tags before the first character are the paragraph's start format, written plainly.
      {"{i1}lead{i0} x", "\\i lead\\i0  x"},
  };
  for (const Case& c : cases) {
    SetParagraphs({c.text});
    // The body is searched rather than compared, so the start format and the final "\\par" do not
    // matter.
    const std::string body = Body(ToMemory());
    EXPECT_NE(body.find(c.expected), std::string::npos) << c.text << "\n" << body;
  }
}

// Each case is written twice. With SuperCmpctSave off, high bytes become \'hh escapes. With it on,
// they go out as raw bytes, which then need a space after a preceding control word ("\\b \xe9").
TEST_F(RtfWriterTest, SpecialCharactersAndEscapesInEveryMode) {
  struct Case {
    const char* text;
    const char* normal;
    const char* raw;
  } cases[] = {
      {"a{T}b", "a\\tab b", "a\\tab b"},
      {"a{L}b{G}c", "a\\line b\\page c", "a\\line b\\page c"},
      {"a{N}b{_}c{H}d", "a\\~b\\_c\\-d", "a\\~b\\_c\\-d"},
      {"a{=}b{-}c", "a\\emdash b\\endash c", "a\\emdash b\\endash c"},
      {"\\{(}{)}", "\\\\\\{\\}", "\\\\\\{\\}"},
      {"caf\xe9", "caf\\'e9", "caf\xe9"},
      // Dashes as bytes are escaped in every mode, so that a reader keeps them.
      {"x\x96y\x97z", "x\\'96y\\'97z", "x\\'96y\\'97z"},
      {"x\x01y", "x\\'01y", "x\\'01y"},
      {"x{b1}\xe9{b0}.", "x{\\b\\'e9}.", "x{\\b \xe9}."},
  };
  for (const Case& c : cases) {
    SetParagraphs({c.text});
    Options->Options.LoadSave.SuperCmpctSave = false;
    // The message recomputes the body only when the expectation fails.
    EXPECT_NE(Body(ToMemory()).find(c.normal), std::string::npos) << c.text << "\n" << Body(ToMemory());
    Options->Options.LoadSave.SuperCmpctSave = true;
    EXPECT_NE(Body(ToMemory()).find(c.raw), std::string::npos) << c.text << "\n" << Body(ToMemory());
  }
  // Paragraph ends: a word and a line end, or in raw-bytes mode a backslash before CR LF.
  SetParagraphs({"one", "two"});
  Options->Options.LoadSave.SuperCmpctSave = false;
  EXPECT_NE(ToMemory().find("one\\par\r\ntwo}"), std::string::npos);
  Options->Options.LoadSave.SuperCmpctSave = true;
  EXPECT_NE(ToMemory().find("one\\\r\ntwo}"), std::string::npos);
}

TEST_F(RtfWriterTest, DamagedTextWritesTheCharactersItHas) {
  // A tag of an unknown kind and a tag cut short at the end.
  std::string text = "ab" + Tag(40, 7) + "cd" + Tag(tagSpecialChar, scParagraphEnd) + std::string("\0\x02", 2);
  Doc->GetParagraph(0)->SetEncodedText(text);
  TSaveRange r;
  // A position past the paragraph's end stands for the end of the paragraph.
  r.EndPos = {0, 99};
  EXPECT_NE(Body(ToMemory(dfRTF, &r)).find("abcd\\par"), std::string::npos) << ToMemory(dfRTF, &r);
  EXPECT_EQ(ToMemory(dfAnsiText, &r), "abcd\r\n");
}

// A paragraph adds only the differences from the previous one while nothing has to be switched
// off. Paragraph b loses \keepn, so it begins with \pard and repeats \qc. Paragraph c only adds
// \sb120. Paragraph d loses the centring, so it starts again from \pard.
TEST_F(RtfWriterTest, ParagraphFormatsAreWrittenAgainstTheCloserReference) {
  SetParagraphs({"a", "b", "c", "d", "e"});
  TTabTable tabs;
  tabs.AddStop(MakeTabStop(1440, tabCenter, tldDot));
  tabs.AddStop(MakeTabStop(2880, tabBar, tldNone));
  tabs.AddStop(MakeTabStop(4320, tabDecimal, tldUnderline));
  const int32_t table = Doc->GetTabManager().InternTable(tabs);
  Doc->GetParagraph(0)->Format[paAlignment] = 1;
  Doc->GetParagraph(0)->Format[paKeepWithNext] = 1;
  Doc->GetParagraph(1)->Format = Doc->GetParagraph(0)->Format;
  Doc->GetParagraph(1)->Format[paKeepWithNext] = 0;  // switched off: only a reset does that
  Doc->GetParagraph(2)->Format = Doc->GetParagraph(1)->Format;
  Doc->GetParagraph(2)->Format[paSpaceBefore] = 120;
  Doc->GetParagraph(3)->Format[paTabTable] = table;
  Doc->GetParagraph(3)->Format[paLineSpacing] = 360;
  Doc->GetParagraph(4)->Format[paBullet] = 1;
  const std::string body = Body(ToMemory());
  EXPECT_NE(body.find("\\qc\\keepn a\\par"), std::string::npos) << body;
  EXPECT_NE(body.find("\\pard\\qc b\\par"), std::string::npos) << body;
  EXPECT_NE(body.find("\\par\r\n\\sb120 c\\par"), std::string::npos) << body;
  // Line spacing takes its \slmult from the default paragraph format. Each tab stop is written as
  // kind, leader and position, and a bar stop is written as \tb alone.
  EXPECT_NE(body.find("\\pard\\sl360\\slmult" + std::to_string(DefaultParFormat[paLineSpacingMultiple]) +
                      "\\tqc\\tldot\\tx1440\\tb2880\\tqdec\\tlul\\tx4320 d\\par"),
            std::string::npos)
      << body;
  // The bullet text uses the symbol font, or font 0 when SymbolFont is negative, followed by the
  // bullet byte and a tab.
  EXPECT_NE(body.find("\\pard{\\pntext\\f" + std::to_string(std::max(0, Fonts->SymbolFont)) +
                      " \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("{\\pntxtb \\'b7}}e"), std::string::npos) << body;
}

// Only the slots a style sets are written after its name. BasedOn and NextStyle appear only for
// the second style. A ';' in a name is escaped as \'3b because ';' ends the entry.
TEST_F(RtfWriterTest, StyleSheetCarriesInheritanceHotKeysAndSetSlotsOnly) {
  TStyleList& styles = Doc->GetStyleList();
  auto* normal = new TStyle(&styles);
  normal->Name = "Normal";
  normal->HotKey = 0x6000 | 'N';  // Ctrl+Shift+N
  normal->CharFormat[caSize] = 20;
  normal->ParFormat[paSpaceAfter] = 60;
  styles.AddStyle(normal);
  auto* heading = new TStyle(&styles);
  heading->Name = "Head;ing";
  heading->BasedOn = 0;
  heading->NextStyle = 0;
  heading->HotKey = 0x8000 | 116;  // Alt+F5
  heading->CharFormat[caBold] = 1;
  styles.AddStyle(heading);
  SetParagraphs({"x"});
  const std::string rtf = ToMemory();
  EXPECT_NE(rtf.find("{\\stylesheet{\\s0{\\*\\keycode \\shift\\ctrl N}\\fs20\\sa60 Normal;}"), std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\s1{\\*\\keycode \\alt \\fn5}\\sbasedon0\\snext0\\b Head\\'3bing;}}"), std::string::npos)
      << rtf;
}

// With every setting at its default, none of these words appear. Setting values then appear in one
// fixed order; MarginTop stays at its default, so no \margt is written.
TEST_F(RtfWriterTest, DocumentSettingsOnlyWhenNotAtTheirDefaults) {
  SetParagraphs({"x"});
  Doc->WidowControl = 0;
  std::string rtf = ToMemory();
  for (const char* word : {"viewscale", "viewzk", "deftab", "paperw", "paperh", "margl", "margt", "lndscpsxn",
                           "\\widowctrl", "creatim"})
    EXPECT_EQ(rtf.find(word), std::string::npos) << word;
  // Widow control off is said outright: readers differ in what its absence means.
  EXPECT_NE(rtf.find("\\nowidowctrl"), std::string::npos);
  TPageParams pp = Doc->GetPageParams();
  pp.PaperWidth = 11906;
  pp.PaperHeight = 16838;
  pp.MarginLeft = 1134;
  pp.MarginBottom = 567;
  pp.Orientation = 1;
  Doc->SetPageParams(pp, TPageLinesMode::KeepLines);
  Doc->GetTabManager().SetDefaultTabInterval(567);
  Doc->SetZoom(150);
  Doc->WidowControl = 1;
  Doc->Author = "Ann";
  Doc->CreationTime = 1700000000;
  // The creation time has to come out as a \creatim group with year words, and the author as an
  // \author group.
  rtf = ToMemory();
  EXPECT_NE(rtf.find("\\viewscale150\\deftab567\\paperw11906\\paperh16838\\margl1134\\margb567\\lndscpsxn\\widowctrl"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\creatim\\yr2023"), std::string::npos);
  EXPECT_NE(rtf.find("{\\author Ann}"), std::string::npos);
}

// The write leaves preview: the view zoom of 150 is written, no \viewzk is written, and \preview
// is added. Afterwards the document is back in preview with its zoom of 50 and the whole-page
// kind.
TEST_F(RtfWriterTest, PrintPreviewIsLeftForTheWriteAndEnteredAgain) {
  SetParagraphs({"x"});
  Doc->SetZoom(150);
  TDocViewSettings preview;
  preview.ZoomPercent = 50;
  preview.ZoomKind = zkWholePage;
  Doc->SetPreviewMode(true, preview);
  const std::string rtf = ToMemory();
  EXPECT_NE(rtf.find("\\preview}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\viewscale150"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\viewzk"), std::string::npos) << rtf;
  EXPECT_TRUE(Doc->InPreviewMode());
  EXPECT_EQ(Doc->GetZoomPercent(), 50);
  EXPECT_EQ(Doc->GetZoomKind(), zkWholePage);
}

TEST_F(RtfWriterTest, RangeWritesStartAndEndWhereAsked) {
  SetParagraphs({"first {b1}bold{b0} text", "second", "third line"});
  TSaveRange r;
  // Positions count characters, not tag bytes: "first bo" is 8 characters, so the range begins at
  // "ld", already bold.
  r.StartPos = {0, 8};   // inside "bold": the bold format is in effect from the start
  r.EndPos = {2, 5};
  const std::string body = Body(ToMemory(dfRTF, &r));
  // EndPos {2, 5} ends inside "third", so no "\\par" follows it.
  EXPECT_NE(body.find("\\b ld\\b0  text\\par\r\nsecond\\par\r\nthird}"), std::string::npos) << body;
  EXPECT_EQ(body.find("first"), std::string::npos);
  EXPECT_EQ(ToMemory(dfAnsiText, &r), "ld text\r\nsecond\r\nthird");
  // A start after a paragraph's end takes nothing of it, not even its break.
  r.StartPos = {0, 16};
  EXPECT_EQ(ToMemory(dfAnsiText, &r), "second\r\nthird");
  EXPECT_NE(Body(ToMemory(dfRTF, &r)).find(" second\\par"), std::string::npos) << ToMemory(dfRTF, &r);
  EXPECT_EQ(Body(ToMemory(dfRTF, &r)).find("\\par\r\n\\par"), std::string::npos);
  // Characters 2 and 3 of "second".
  r.StartPos = {1, 2};
  r.EndPos = {1, 4};
  EXPECT_EQ(ToMemory(dfAnsiText, &r), "co");
  // Ends given the wrong way round are taken in order; ends outside the document are clamped.
  r.StartPos = {1, 4};
  r.EndPos = {1, 2};
  EXPECT_EQ(ToMemory(dfAnsiText, &r), "co");
  r.StartPos = {-3, -1};
  r.EndPos = {99, 99};
  // Negative positions clamp to the start and 99 clamps to the end; this range takes the last
  // paragraph end as well, unlike a whole-document write.
  EXPECT_EQ(ToMemory(dfAnsiText, &r), "first bold text\r\nsecond\r\nthird line\r\n");
}

TEST_F(RtfWriterTest, TextWriterSpecialsFlatteningAndCodings) {
  SetParagraphs({"a{T}b{L}c{G}d{N}e{_}f{H}g{=}h{-}i{X1}j\x02k", "end"});
  // Tab becomes \t, line break and paragraph end become CR LF, page break becomes \f, no-break
  // space becomes a space and no-break hyphen a '-'. The optional hyphen and byte 0x02 vanish,
  // dashes become 0x97 and 0x96, and a picture becomes a space.
  EXPECT_EQ(ToMemory(dfAnsiText), "a\tb\r\nc\fd e-fg\x97h\x96i j" "k\r\nend");
  // With dsoFlattenBreaks, breaks and tabs become spaces, and every hyphen and dash, the optional
  // hyphen included, becomes '-'.
  EXPECT_EQ(ToMemory(dfAnsiText, nullptr, dsoFlattenBreaks), "a b c d e-f-g-h-i jk end");
  // The DOS coding: the flush converts from ANSI; what it cannot hold comes out as its table says.
  const int dos = TCodingManager::CodingToFormat(1);
  SetParagraphs({"\xe9t\xe9 \x80"});
  const std::string converted = ToMemory(dos);
  ASSERT_EQ(converted.size(), 5u);
  EXPECT_EQ(converted[0], static_cast<char>(Codings.GetCoding(1).FromAnsi[0xE9]));
  EXPECT_EQ(static_cast<uint8_t>(converted[0]), 0x82);  // é in code page 437
  EXPECT_EQ(converted.substr(1, 3), "t\x82 ");
  EXPECT_EQ(converted[4], static_cast<char>(Codings.GetCoding(1).FromAnsi[0x80]));
  // A coding that does not exist is refused.
  TFlexibleString target;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &target;
  // CodingCount() is one past the last index, so this names a coding that is not loaded.
  o.Format = TCodingManager::CodingToFormat(Codings.CodingCount());
  EXPECT_EQ(WriteDocument(*Doc, o), 2);
}

// A successful file write clears the modified, new-document and saving states and calls AfterSave
// once.
TEST_F(RtfWriterTest, FilesAreReplacedWholeAndEndAsTheirFormatWants) {
  const std::string dir = qmtest::MakeTempSubdir("rtf_writer_files");
  SetParagraphs({"one", ""});  // the last paragraph is empty
  Doc->SetModified(true);
  Doc->SetState(dsNewDocument, true);
  int saved = 0;
  WriterEnvironment().AfterSave = [&](TDocument&, bool) { ++saved; };
  ASSERT_EQ(ToFile(dir + "/a.rtf"), 0);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(dir + "/a.rtf", bytes));
  EXPECT_NE(bytes.find("one\\par\r\n\\par}"), std::string::npos) << bytes;
  EXPECT_FALSE(Doc->IsModified());
  EXPECT_FALSE(Doc->HasState(dsNewDocument));
  EXPECT_FALSE(Doc->HasState(dsSaving));
  EXPECT_EQ(saved, 1);

  // A text file ends without a line break.
  SetParagraphs({"one", "two"});
  ASSERT_EQ(ToFile(dir + "/a.txt", dfAnsiText), 0);
  ASSERT_TRUE(ReadFileBytes(dir + "/a.txt", bytes));
  EXPECT_EQ(bytes, "one\r\ntwo");
  // A normal save switches the document's format to the format written.
  EXPECT_EQ(Doc->Format, dfAnsiText);

  // A copy leaves the document's state alone.
  Doc->SetModified(true);
  // dsoKeepModified writes a copy, so both the modified flag and the document's format, text from
  // the previous write, stay as they were.
  ASSERT_EQ(ToFile(dir + "/copy.txt", dfRTF, dsoKeepModified), 0);
  EXPECT_TRUE(Doc->IsModified());
  EXPECT_EQ(Doc->Format, dfAnsiText);

  // A failed write asks, and cancelling leaves the old file untouched.
  for (const auto& fault : qmtest::WriteFaults()) {
    for (const int32_t format : {dfRTF, dfAnsiText}) {
      SCOPED_TRACE(std::string(fault.Name) + (format == dfRTF ? " (RTF)" : " (text)"));
      sysfiles::TScopedFakeFileSystem fake;
      fault.Arm(fake.Fs);
      std::vector<int> asked;
      std::vector<std::string> reasons;
      WriterEnvironment().AskRetry = [&](int message, const std::string&, const std::string& reason) {
        asked.push_back(message);
        reasons.push_back(reason);
        return asked.size() < 2;
      };
      Doc->SetModified(true);
      EXPECT_EQ(ToFile(dir + "/a.txt", format), 2);
      EXPECT_EQ(asked, (std::vector<int>{250, 250}));
      // The question says what went wrong, as the system put it.
      for (const std::string& reason : reasons)
        EXPECT_NE(reason.find(std::strerror(fault.Errno)), std::string::npos) << reason;
      EXPECT_TRUE(Doc->IsModified());
      ASSERT_TRUE(ReadFileBytes(dir + "/a.txt", bytes));
      // The text file written earlier must still hold its old bytes.
      EXPECT_EQ(bytes, "one\r\ntwo");
    }
  }
  // No target, no file name, import-only formats: refused.
  Doc->FileName.clear();
  TDocSavingOptions o;
  EXPECT_EQ(WriteDocument(*Doc, o), 2);
  o.ToMemory = true;
  EXPECT_EQ(WriteDocument(*Doc, o), 2);
  TFlexibleString target;
  o.Target = &target;
  o.Format = dfWord;
  EXPECT_EQ(WriteDocument(*Doc, o), 2);
}

// Info fields are escaped like body text: braces get a backslash, a backslash is doubled, high
// bytes and ';' become \'hh. Loading the file back must restore every field and the language
// coding.
TEST_F(RtfWriterTest, DocumentInformationAndLanguageCodingSurviveSavingAndLoading) {
  SetParagraphs({"text"});
  Doc->Title = "Report {draft}";
  Doc->Subject = "caf\xe9 \\ notes";
  Doc->Author = "An author nobody logs in as";
  Doc->Keywords = "one;two";
  Doc->Comments = "first line";
  Doc->Company = "Velmora";
  Doc->Operator = "Somebody";
  Doc->DefaultLanguageCoding = 0x0419;
  const std::string dir = qmtest::MakeTempSubdir("rtf_writer_info");
  ASSERT_EQ(ToFile(dir + "/info.rtf"), 0);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(dir + "/info.rtf", bytes));
  const size_t info = bytes.find("{\\info");
  ASSERT_NE(info, std::string::npos) << bytes;
  // The info group runs from "{\\info" up to the first "\\pard".
  const std::string group = bytes.substr(info, bytes.find("\\pard") - info);
  for (const char* part : {"{\\*\\company Velmora}", "{\\title Report \\{draft\\}}",
                           "{\\subject caf\\'e9 \\\\ notes}", "{\\keywords one\\'3btwo}", "{\\doccomm first line}"})
    EXPECT_NE(group.find(part), std::string::npos) << part << " in " << group;
  EXPECT_LT(group.find("\\company"), group.find("\\title"));
  EXPECT_LT(group.find("\\author"), group.find("\\keywords"));

  // Whoever saves becomes the operator; without a user name the old one stays.
  const std::string user = GetWindowsUserName();
  // The saved document and the one loaded back must both carry this operator.
  const std::string expectedOperator = user.empty() ? "Somebody" : user;
  TDocument back(TDocumentKind::Headless);
  TDocOpeningOptions o;
  o.FileName = dir + "/info.rtf";
  o.Format = dfRTF;
  TDocLoadServices services;
  services.Codings = &Codings;
  // Supplied because LoadDocument takes its services from the caller.
  services.IsRemovable = [](const std::string&) { return false; };
  ASSERT_TRUE(LoadDocument(back, o, services));
  EXPECT_EQ(back.Title, Doc->Title);
  EXPECT_EQ(back.Subject, Doc->Subject);
  EXPECT_EQ(back.Author, Doc->Author);
  EXPECT_EQ(back.Keywords, Doc->Keywords);
  EXPECT_EQ(back.Comments, Doc->Comments);
  EXPECT_EQ(back.Company, Doc->Company);
  EXPECT_EQ(back.DefaultLanguageCoding, 0x0419);
  EXPECT_EQ(back.Operator, expectedOperator);
  EXPECT_EQ(Doc->Operator, expectedOperator);
}

TEST_F(RtfWriterTest, EncryptedFormatNeedsItsPiecesAndEncryptsAllButTheHeader) {
  SetParagraphs({"caf\xe9 {b1}x"});
  TFlexibleString target;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &target;
  o.Format = dfEncrypted;
  o.Range = WholeDocumentRange(*Doc);
  // Without the header, encryption and digest hooks the format is refused and the target stays
  // empty.
  EXPECT_EQ(WriteDocument(*Doc, o), 2);  // never written in the clear
  EXPECT_EQ(target.GetLength(), 0);

  auto& env = WriterEnvironment();
  env.WriteEncryptedHeader = [](const TDocument&) { return std::string(EncryptedHeaderSize, 'H'); };
  // The test cipher XORs each byte with one fixed value, so applying it again restores the text.
  env.EncryptBuffer = [](uint8_t* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i) p[i] ^= 0x5A;
  };
  env.ComputeDigest = [] {
    std::array<uint8_t, 16> d;
    d.fill(0x11);
    return d;
  };
  ASSERT_EQ(WriteDocument(*Doc, o), 0);
  std::string bytes = target.ToString();
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(bytes.substr(0, EncryptedHeaderSize), std::string(EncryptedHeaderSize, 'H'));
  // Everything after the header is decrypted, including the digest. After that the body must begin
  // "{\\rtf1", the last 16 bytes must be the digest, and high bytes must appear raw.
  for (size_t i = EncryptedHeaderSize; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
  EXPECT_EQ(bytes.compare(EncryptedHeaderSize, 6, "{\\rtf1"), 0);
  EXPECT_EQ(bytes.substr(bytes.size() - 16), std::string(16, '\x11'));
  EXPECT_NE(bytes.find("caf\xe9 "), std::string::npos);  // raw bytes
}

}  // namespace

// ---- Other programs read our files -----------------------------------------------------------

namespace {

// The ASCII words of a text, in order.
std::vector<std::string> Words(const std::string& text) {
  // Any byte that is not an ASCII letter or digit ends a word, so "caf\xe9" gives "caf". Converter
  // output can then be compared regardless of spacing, punctuation and accents.
  std::vector<std::string> words;
  std::string w;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      w.push_back(c);
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// Runs a converter on a file of ours and returns what it printed; the path is our own temporary
// one, quoted for the shell.
std::string RunConverter(const std::string& command) {
  // Collects everything the command prints until end of file. If popen fails the result is empty,
  // and the exit status is not checked.
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

TEST_F(RtfWriterTest, OtherProgramsReadTheSameText) {
  // The test runs only when at least one converter is at its fixed path. The expected words come
  // from this writer's own text output.
  const bool haveUnrtf = ::access("/usr/bin/unrtf", X_OK) == 0;
  const bool havePandoc = ::access("/usr/bin/pandoc", X_OK) == 0 && ::access("/usr/bin/iconv", X_OK) == 0;
  if (!haveUnrtf && !havePandoc) GTEST_SKIP() << "neither unrtf nor pandoc is installed";
  const std::string dir = qmtest::MakeTempSubdir("rtf_writer_others");
  SetParagraphs({"Plain words {b1}and bold{b0} with {i1}italic {u1}under{u0}{i0} text",
                 "Second {f1}paragraph{f0} has a{T}tab, braces {(}x{)} and back\\slash",
                 "caf\xe9 ends {c6}here{c0} 2026", ""});
  TTabTable tabs;
  tabs.AddStop(MakeTabStop(2000, tabRight, tldDot));
  Doc->GetParagraph(1)->Format[paTabTable] = Doc->GetTabManager().InternTable(tabs);
  Doc->GetParagraph(2)->Format[paAlignment] = 1;
  const std::vector<std::string> expected = Words(ToMemory(dfAnsiText));
  // Both the escaped and the raw-byte RTF are written to files and given to each converter
  // present.
  for (bool raw : {false, true}) {
    Options->Options.LoadSave.SuperCmpctSave = raw;
    const std::string file = dir + (raw ? "/raw.rtf" : "/plain.rtf");
    ASSERT_EQ(ToFile(file), 0);
    if (haveUnrtf) {
      std::string text = RunConverter("/usr/bin/unrtf --text '" + file + "' 2>/dev/null");
      // unrtf --text prints a header before a dashed rule; words are compared from the rule
      // onward, and the rule itself holds none.
      const size_t rule = text.find("-----------------\n");
      ASSERT_NE(rule, std::string::npos) << text;
      EXPECT_EQ(Words(text.substr(rule)), expected) << "unrtf, raw " << raw << "\n" << text;
    }
    if (havePandoc) {
      // pandoc prints UTF-8; the expected words are in the document's code page.
      const std::string text =
          RunConverter("/usr/bin/pandoc -f rtf -t plain '" + file + "' 2>/dev/null | /usr/bin/iconv -f UTF-8 -t CP1252");
      ASSERT_FALSE(text.empty()) << "pandoc printed nothing";
      EXPECT_EQ(Words(text), expected) << "pandoc, raw " << raw << "\n" << text;
    }
  }
}

// ---- Round trip through the RTF reader -------------------------------------------------------

// The characters of a paragraph with the character format in effect at each.
struct TCharCell {
  uint8_t Code;
  TCharFormatAttrs Format;
  bool operator==(const TCharCell&) const = default;
};

// A zero byte starts a tag. Attribute tags change the running format, and other tags become a cell
// with their plain code. A tag cut short at the end stops the scan. The paragraph end is dropped
// unless keepEnd is set, in which case it takes the default format.
std::vector<TCharCell> Cells(const TParagraph& par, bool keepEnd = false) {
  std::vector<TCharCell> cells;
  TCharFormatAttrs f = DefaultCharFormat;
  const uint8_t* p = par.Text.Bytes();
  const uint8_t* e = p + par.Text.GetLength();
  while (p < e) {
    if (*p != 0) {
      cells.push_back({*p++, f});
      continue;
    }
    if (e - p < FormatTagSize) break;
    const TFormatTag t = TFormatTag::Read(p);
    p += FormatTagSize;
    if (IsAttributeTagKind(t.Kind)) f[t.Kind] = t.Value;
    else cells.push_back({PlainCodeOfTag(t.Kind, t.Value), f});
  }
  // The paragraph end carries no format of its own.
  if (!cells.empty() && cells.back().Code == scParagraphEnd) {
    if (keepEnd) cells.back().Format = DefaultCharFormat;
    else cells.pop_back();
  }
  return cells;
}

// Readable form: characters, with the slots that change before them as [slot=value].
std::string Describe(const std::vector<TCharCell>& cells) {
  // Only slots that differ from the previous cell are shown, by slot number: a bold 'a' after
  // plain text reads "[2=1]a". Bytes outside 32 to 126 are shown as "<code>".
  std::string out;
  TCharFormatAttrs f = DefaultCharFormat;
  for (const TCharCell& c : cells) {
    for (int s = 0; s < CharAttrCount; ++s)
      if (c.Format[s] != f[s]) out += "[" + std::to_string(s) + "=" + std::to_string(c.Format[s]) + "]";
    f = c.Format;
    if (c.Code >= 32 && c.Code < 127) out.push_back(static_cast<char>(c.Code));
    else out += "<" + std::to_string(c.Code) + ">";
  }
  return out;
}

std::vector<TTabStop> StopsOf(TDocument& doc, int32_t table) {
  std::vector<TTabStop> stops;
  // An index outside the manager, such as -1 for no table, gives an empty list, so "no table"
  // compares equal to an empty one.
  if (table < 0 || table >= doc.GetTabManager().GetCount()) return stops;
  const TTabTable& t = doc.GetTabManager().GetTable(table);
  for (int32_t i = 0; i < t.GetCount(); ++i) stops.push_back(t.GetStop(i));
  return stops;
}

// A random document: every special character, every character and paragraph attribute, styles
// based on each other with hot keys, tab tables and page settings.
class TRandomDocument {
 public:
  // The same seed gives the same document.
  TRandomDocument(TDocument& doc, uint32_t seed, int32_t fontCount) : Doc(doc), Rng(seed), FontCount(fontCount) {}

  // Pick(n) is Rng() % n, so n must be positive; the result is in [0, n).
  int Pick(int n) { return static_cast<int>(Rng() % static_cast<uint32_t>(n)); }

  // Sizes are even, from 8 to 86. Colours run from 0 to 16, and script from 0 to 2. Spacing is 0
  // or -100 to 199, offset 0 or -10 to 10, and kerning 0 or 16 to 46. The remaining slot takes one
  // of five fixed language codes.
  int32_t AttrValue(int slot) {
    switch (slot) {
      case caFont: return Pick(FontCount);
      case caSize: return 8 + 2 * Pick(40);
      case caBold:
      case caItalic:
      case caStrike:
      case caUnderline: return Pick(2);
      case caColor:
      case caHighlight: return Pick(17);
      case caScript: return Pick(3);
      case caSpacing: return Pick(2) ? 0 : -100 + Pick(300);
      case caOffset: return Pick(2) ? 0 : -10 + Pick(21);
      case caKerning: return Pick(2) ? 0 : 16 + 2 * Pick(16);
      default: {
        static const int32_t langs[] = {1033, 1049, 1031, 1036, 2057};
        return langs[Pick(5)];
      }
    }
  }

  void Fill() {
    TTabManager& tabs = Doc.GetTabManager();
    std::vector<int32_t> tables;
    // Three tables of 1 to 5 stops, each stop 100 to 1599 beyond the last, so positions strictly
    // increase; the interned ids are kept for the paragraphs.
    for (int t = 0; t < 3; ++t) {
      TTabTable table;
      int32_t pos = 0;
      for (int i = 0, n = 1 + Pick(5); i < n; ++i) {
        pos += 100 + Pick(1500);
        const int kind = Pick(5);
        // A bar stop has no leader.
        table.AddStop(MakeTabStop(pos, kind, kind == tabBar ? 0 : Pick(4)));
      }
      table.Sort();
      tables.push_back(tabs.InternTable(table));
    }
    // The interval is either 720 or 360 to 1059.
    tabs.SetDefaultTabInterval(Pick(2) ? 720 : 360 + Pick(700));
    TPageParams pp = Doc.GetPageParams();
    if (Pick(2)) {
      pp.PaperWidth = 11906;
      pp.PaperHeight = 16838;
      pp.MarginLeft = 1000 + Pick(1000);
      pp.MarginTop = 500 + Pick(1000);
      pp.Orientation = Pick(2);
    }
    Doc.SetPageParams(pp, TPageLinesMode::KeepLines);
    Doc.WidowControl = static_cast<uint8_t>(Pick(2));

    TStyleList& styles = Doc.GetStyleList();
    const int styleCount = 1 + Pick(5);
    for (int i = 0; i < styleCount; ++i) {
      auto* s = new TStyle(&styles);
      s->Name = i == 0 ? "Normal" : "Style " + std::to_string(i) + (Pick(2) ? " {x}\\" : "");
      // Style i can only be based on an earlier style, so there are no inheritance cycles; style 0
      // has none.
      s->BasedOn = i == 0 ? -1 : Pick(i);
      s->NextStyle = Pick(styleCount);
      // Normal keeps its standard hot key, which a reader gives it anyway.
      if (i == 0) s->HotKey = 0x6000 | 'N';
      else if (Pick(2)) s->HotKey = static_cast<uint16_t>((Pick(2) ? 0x4000 : 0x8000) | (Pick(2) ? 'A' + Pick(26) : 112 + Pick(12)));
      for (int slot = 0; slot < CharAttrCount; ++slot)
        if (Pick(4) == 0) s->CharFormat[slot] = AttrValue(slot);
      if (Pick(2)) s->ParFormat[paLeftIndent] = Pick(1440);
      if (Pick(2)) s->ParFormat[paAlignment] = Pick(4);
      if (Pick(3) == 0) s->ParFormat[paSpaceAfter] = Pick(240);
      if (Pick(3) == 0) s->ParFormat[paKeepWithNext] = 1;
      styles.AddStyle(s);
    }

    static const uint8_t specials[] = {scLineBreak, scPageBreak, scTab, scNoBreakSpace, scNoBreakHyphen,
                                       scEmDash, scEnDash, scOptionalHyphen};
    TParagraph* par = Doc.GetParagraph(0);
    const int parCount = 1 + Pick(12);
    for (int pi = 0; pi < parCount; ++pi) {
      if (pi > 0) par = Doc.AddParagraph(par);
      // Each paragraph starts from the defaults with the document's widow control, which is
      // sometimes inverted below. A spacing of 360 goes with multiple 1, and 300 with 0.
      TParFormatAttrs f = DefaultParFormat;
      f[paWidowControl] = Doc.WidowControl;
      if (Pick(2)) f[paFirstIndent] = -360 + Pick(1080);
      if (Pick(2)) f[paLeftIndent] = Pick(1440);
      if (Pick(3) == 0) {
        f[paLineSpacing] = Pick(2) ? 360 : 300;
        f[paLineSpacingMultiple] = f[paLineSpacing] == 360 ? 1 : 0;
      }
      if (Pick(2)) f[paRightIndent] = Pick(720);
      f[paAlignment] = Pick(4);
      f[paKeepWithNext] = Pick(4) == 0;
      f[paKeepIntact] = Pick(4) == 0;
      f[paPageBreakBefore] = Pick(6) == 0;
      if (Pick(4) == 0) f[paWidowControl] = !Doc.WidowControl;
      if (Pick(2)) f[paSpaceBefore] = Pick(240);
      if (Pick(2)) f[paSpaceAfter] = Pick(240);
      f[paStyle] = Pick(styleCount);
      f[paTabTable] = Pick(2) ? -1 : tables[static_cast<size_t>(Pick(3))];
      f[paBullet] = Pick(5) == 0;
      par->Format = f;

      std::string text;
      TCharFormatAttrs current = DefaultCharFormat;
      // Up to 59 items. Of the 20 values of r, 3 give attribute changes, 2 special characters, 2
      // characters that need escaping, 2 high bytes and 11 printable ASCII.
      for (int i = 0, n = Pick(60); i < n; ++i) {
        const int r = Pick(20);
        if (r < 3) {
          // A run of attribute changes (only real changes, as normalised text has), always followed
          // by a character.
          for (int k = 0, m = 1 + Pick(3); k < m; ++k) {
            const int slot = Pick(CharAttrCount);
            const int32_t v = AttrValue(slot);
            // Unchanged values are skipped, so the text matches what the reader produces and the
            // comparison can be exact.
            if (v == current[slot]) continue;
            current[slot] = v;
            text += Tag(slot, v);
          }
          text.push_back('a' + static_cast<char>(Pick(26)));
        } else if (r < 5) {
          text += Tag(tagSpecialChar, specials[Pick(8)]);
        } else if (r < 7) {
          static const char tricky[] = "\\{};0123456789 -";
          text.push_back(tricky[Pick(static_cast<int>(sizeof tricky) - 1)]);
        } else if (r < 9) {
          int c = 128 + Pick(128);
          // Bytes 150 and 151 become 0xE9, so dashes appear only as special characters.
          if (c == 150 || c == 151) c = 0xE9;
          text.push_back(static_cast<char>(c));
        } else {
          text.push_back(static_cast<char>(32 + Pick(95)));
        }
      }
      // Every paragraph ends explicitly, the last one included.
      text += Tag(tagSpecialChar, scParagraphEnd);
      par->SetEncodedText(text);
    }
  }

 private:
  TDocument& Doc;
  std::mt19937 Rng;
  int32_t FontCount;
};

// Without a final paragraph end (memory) the last paragraph keeps the reader's format.
void ExpectSameDocument(TDocument& a, TDocument& b, const std::string& what, bool lastFormat) {
  int32_t count = a.GetParagraphCount();
  // Without a final paragraph end an empty last paragraph leaves nothing to read.
  if (!lastFormat && count > 1 && Cells(*a.GetParagraph(count - 1)).empty() && b.GetParagraphCount() == count - 1)
    --count;
  ASSERT_EQ(count, b.GetParagraphCount()) << what;
  for (int32_t i = 0; i < count; ++i) {
    const TParagraph& pa = *a.GetParagraph(i);
    const TParagraph& pb = *b.GetParagraph(i);
    EXPECT_EQ(Describe(Cells(pa)), Describe(Cells(pb))) << what << " paragraph " << i;
    // The last paragraph's format is left out unless the caller says it survives.
    if (i == count - 1 && !lastFormat) continue;
    for (int s = 0; s < ParAttrCount; ++s) {
      // Table ids may differ between documents, so the stops are compared instead.
      if (s == paTabTable) continue;
      EXPECT_EQ(pa.Format[s], pb.Format[s]) << what << " paragraph " << i << " slot " << s;
    }
    EXPECT_EQ(StopsOf(a, pa.Format[paTabTable]), StopsOf(b, pb.Format[paTabTable])) << what << " paragraph " << i;
  }
  TStyleList& sa = a.GetStyleList();
  TStyleList& sb = b.GetStyleList();
  ASSERT_EQ(sa.GetCount(), sb.GetCount()) << what;
  for (int32_t i = 0; i < sa.GetCount(); ++i) {
    const TStyle& x = *sa.GetStyle(i);
    const TStyle& y = *sb.GetStyle(i);
    EXPECT_EQ(x.Name, y.Name) << what;
    EXPECT_EQ(x.BasedOn, y.BasedOn) << what << " style " << i;
    EXPECT_EQ(x.NextStyle, y.NextStyle) << what << " style " << i;
    EXPECT_EQ(x.HotKey, y.HotKey) << what << " style " << i;
    EXPECT_EQ(x.CharFormat, y.CharFormat) << what << " style " << i;
    EXPECT_EQ(x.ParFormat, y.ParFormat) << what << " style " << i;
  }
  EXPECT_EQ(a.GetPageParams().PaperWidth, b.GetPageParams().PaperWidth) << what;
  EXPECT_EQ(a.GetPageParams().PaperHeight, b.GetPageParams().PaperHeight) << what;
  EXPECT_EQ(a.GetPageParams().MarginLeft, b.GetPageParams().MarginLeft) << what;
  EXPECT_EQ(a.GetPageParams().MarginTop, b.GetPageParams().MarginTop) << what;
  EXPECT_EQ(a.GetPageParams().Orientation, b.GetPageParams().Orientation) << what;
  EXPECT_EQ(a.GetTabManager().GetDefaultTabInterval(), b.GetTabManager().GetDefaultTabInterval()) << what;
  EXPECT_EQ(a.WidowControl, b.WidowControl) << what;
}

TEST_F(RtfWriterTest, RandomDocumentsSurviveWritingAndReadingInEveryMode) {
  Fonts->RegisterFont("Liberation Serif", charsets::RUSSIAN_CHARSET, 18, false);
  const std::string dir = qmtest::MakeTempSubdir("rtf_writer_roundtrip");
  // 60 seeds times 4 modes, each with a new document. Only the file mode passes lastFormat as
  // true, and the first failure prints the RTF and stops.
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    for (int mode = 0; mode < 4; ++mode) {
      // 0 memory, 1 file, 2 raw bytes, 3 full font and colour tables
      Options->Options.LoadSave.SuperCmpctSave = mode == 2;
      Options->Options.LoadSave.CmpctFntClr = mode != 3;
      Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
      TRandomDocument(*Doc, seed, Fonts->GetFontCount()).Fill();
      std::string rtf;
      if (mode == 1) {
        ASSERT_EQ(ToFile(dir + "/rt.rtf"), 0);
        ASSERT_TRUE(ReadFileBytes(dir + "/rt.rtf", rtf));
      } else {
        rtf = ToMemory();
      }
      TDocument back(TDocumentKind::Headless);
      std::string error;
      const std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode);
      ASSERT_TRUE(ReadRtfFromMemory(back, rtf, &error)) << what << ": " << error;
      ExpectSameDocument(*Doc, back, what, mode == 1);
      if (HasFailure()) {
        ADD_FAILURE() << rtf;
        return;
      }
    }
  }
}

// Every character of paragraphs [FirstPar, LastPar] from (FirstPar, First) up to (LastPar, End),
// paragraph ends included (with no format of their own).
std::vector<TCharCell> RangeCells(TDocument& doc, const TSaveRange& r) {
  // Pos indexes the cells, paragraph ends included. A start past the end of a paragraph takes
  // nothing from it, and an end past the last cell takes the whole paragraph.
  std::vector<TCharCell> out;
  for (int32_t pi = r.StartPos.Par; pi <= r.EndPos.Par; ++pi) {
    const std::vector<TCharCell> cells = Cells(*doc.GetParagraph(pi), true);
    const size_t first = pi == r.StartPos.Par ? static_cast<size_t>(r.StartPos.Pos) : 0;
    const size_t end = pi == r.EndPos.Par ? static_cast<size_t>(r.EndPos.Pos) : cells.size();
    for (size_t i = first; i < end && i < cells.size(); ++i) out.push_back(cells[i]);
  }
  return out;
}

TEST_F(RtfWriterTest, RandomRangesStartAndEndWhereAsked) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    TRandomDocument random(*Doc, seed, Fonts->GetFontCount());
    random.Fill();
    TSaveRange r;
    // Positions run up to the cell count + 1: the cell count itself is the paragraph end, since
    // Cells drops it, and one more lies past it.
    r.StartPos.Par = random.Pick(Doc->GetParagraphCount());
    r.EndPos.Par = r.StartPos.Par + random.Pick(Doc->GetParagraphCount() - r.StartPos.Par);
    r.StartPos.Pos = random.Pick(static_cast<int>(Cells(*Doc->GetParagraph(r.StartPos.Par)).size()) + 2);
    r.EndPos.Pos = random.Pick(static_cast<int>(Cells(*Doc->GetParagraph(r.EndPos.Par)).size()) + 2);
    // Within one paragraph the positions are ordered here, so that RangeCells sees a valid range.
    if (r.StartPos.Par == r.EndPos.Par && r.EndPos.Pos < r.StartPos.Pos) std::swap(r.StartPos.Pos, r.EndPos.Pos);
    const std::string rtf = ToMemory(dfRTF, &r);
    TDocument back(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(back, rtf));
    TSaveRange all;
    // INT32_MAX as the end takes every cell of the last paragraph read back, its end included.
    all.EndPos = {back.GetParagraphCount() - 1, INT32_MAX};
    EXPECT_EQ(Describe(RangeCells(back, all)), Describe(RangeCells(*Doc, r))) << "seed " << seed << "\n" << rtf;
    // The text writer takes the same characters.
    std::string expected;
    // Codes 32 and above are copied as they are. Specials map as the text writer maps them, and
    // any other code adds nothing.
    for (const TCharCell& c : RangeCells(*Doc, r)) {
      if (c.Code >= 32) expected.push_back(static_cast<char>(c.Code));
      else if (c.Code == scParagraphEnd || c.Code == scLineBreak) expected += "\r\n";
      else if (c.Code == scTab) expected += "\t";
      else if (c.Code == scPageBreak) expected += "\f";
      else if (c.Code == scNoBreakSpace) expected += " ";
      else if (c.Code == scNoBreakHyphen) expected += "-";
      else if (c.Code == scEmDash) expected += "\x97";
      else if (c.Code == scEnDash) expected += "\x96";
    }
    EXPECT_EQ(ToMemory(dfAnsiText, &r), expected) << "seed " << seed;
    if (HasFailure()) return;
  }
}

// En and em dash specials must be read back as the same specials in both escaped and raw-byte
// mode.
TEST_F(RtfWriterTest, DashesSurviveEveryMode) {
  for (int mode = 0; mode < 2; ++mode) {
    Options->Options.LoadSave.SuperCmpctSave = mode == 1;
    SetParagraphs({"en{-}em{=}"});
    TDocument back(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(back, ToMemory()));
    EXPECT_EQ(Describe(Cells(*back.GetParagraph(0))), Describe(Cells(*Doc->GetParagraph(0)))) << mode;
  }
}

}  // namespace
