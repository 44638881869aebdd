// Letters that the page of their font lacks: RTF Unicode characters, declared code pages, text
// files in other codings and in UTF-8 or UTF-16 keep every letter, and save back as they came.
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/format_detection.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_writer.h"
#include "formats/text_reader.h"
#include "tests/support/test_env.h"

namespace {

// Each paragraph's characters in UTF-8, every run read in the page of its font's charset.
std::vector<std::string> Letters(const TDocument& doc) {
  std::vector<std::string> out;
  // Without a coding manager, runs are read in page 1252.
  TLetterPlacer pages(CodingManager ? CodingManager->AnsiCodePage() : 1252);
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const uint8_t* t = p.Text.Bytes();
    const int32_t n = p.Text.GetLength();
    // A paragraph starts in the page of the default character format's font, until a font tag
    // changes it.
    int32_t page = pages.CodePageOfFont(DefaultCharFormat[caFont]);
    std::string s;
    for (int32_t k = 0; k < n;) {
      // A zero byte starts a format tag only when a whole tag still fits; otherwise it is read as
      // text.
      if (t[k] == 0 && k + FormatTagSize <= n) {
        const TFormatTag tag = TFormatTag::Read(t + k);
        if (tag.Kind == caFont) page = pages.CodePageOfFont(tag.Value);
        // Tabs and the two dashes are stored as tags, not bytes, so they are added here; all other
        // tags are skipped without output.
        if (tag.Kind == tagSpecialChar && tag.Value == scTab) s += "\t";
        if (tag.Kind == tagSpecialChar && tag.Value == scEmDash) s += "—";
        if (tag.Kind == tagSpecialChar && tag.Value == scEnDash) s += "–";
        k += FormatTagSize;
        continue;
      }
      // Each byte is converted on its own, in the page of the font in effect at that point.
      s += codepage::ToUtf8(std::string(1, static_cast<char>(t[k])), page);
      ++k;
    }
    out.push_back(s);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is flushed and closed at the end of the statement, before LoadDocument
// opens the file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes a byte-order mark, then one unit per BMP character and a surrogate pair for the rest:
// U+1F422 gives 0xF422, split as 0x3D and 0x22, so it becomes D83D DC22.
std::string Utf16(std::u32string_view text, bool bigEndian) {
  std::string out;
  auto unit = [&](char16_t u) {
    // bigEndian chooses which byte of each unit is written first.
    out.push_back(static_cast<char>(bigEndian ? u >> 8 : u & 0xFF));
    out.push_back(static_cast<char>(bigEndian ? u & 0xFF : u >> 8));
  };
  unit(0xFEFF);
  for (char32_t c : text) {
    if (c >= 0x10000) {
      unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(c));
    }
  }
  return out;
}

// A font manager and a coding manager for one system page, with the program's table file.
class LettersTest : public ::testing::TestWithParam<int> {
 protected:
  // The parameter is the system ANSI page; 1251 picks its own locale defaults and OEM page 866,
  // while any other value uses 437.
  void SetUp() override {
    const int ansi = GetParam();
    InitDocumentDefaults(ansi == 1251 ? 0x0419 : 0x0409);
    // Each manager is owned by the fixture and also published through a global pointer, which the
    // readers and writers use.
    Fonts = std::make_unique<TFontManager>(Backend, charsets::CharsetOfCodePage(ansi));
    FontManager = Fonts.get();
    Options = std::make_unique<TOptionsHolder>();
    OptionsHolder = Options.get();
    Codings = std::make_unique<TCodingManager>(ansi, ansi == 1251 ? 866 : 437);
    // The codings come from the program's table file in the source tree, so the coding names and
    // page lists are the real ones.
    Codings->LoadCodings({qmtest::SourceDir() + "/resources/data/Codings.qcc"});
    CodingManager = Codings.get();
    Services.Codings = Codings.get();
    // No file counts as removable.
    Services.IsRemovable = [](const std::string&) { return false; };
    // Each parameter gets its own temporary folder, so the two pages' runs do not share files.
    Dir = qmtest::MakeTempSubdir("letters" + std::to_string(ansi));
  }
  // The globals are cleared because the objects they point to are destroyed with the fixture.
  void TearDown() override {
    FontManager = nullptr;
    OptionsHolder = nullptr;
    CodingManager = nullptr;
  }

  // Loading happens from memory as RTF, for the whole document; a failed load or a non-empty
  // validation report is recorded, but the document is still returned.
  std::unique_ptr<TDocument> LoadRtf(const std::string& rtf) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    doc->SetState(dsWholeDocument, true);
    TDocOpeningOptions o;
    o.FromMemory = true;
    o.Data = rtf.data();
    o.DataSize = static_cast<int64_t>(rtf.size());
    o.Format = dfRTF;
    EXPECT_TRUE(LoadDocument(*doc, o, Services));
    EXPECT_EQ(ValidateDocument(*doc), "");
    return doc;
  }

  // The bytes are first written to a real file in Dir; a negative format means detection through
  // DocFormatAutodetect.
  std::unique_ptr<TDocument> LoadFile(const std::string& name, const std::string& bytes, int format = -1) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    doc->SetState(dsWholeDocument, true);
    TDocOpeningOptions o;
    o.FileName = Dir + "/" + name;
    WriteFile(o.FileName, bytes);
    o.Format = format < 0 ? Codings->DocFormatAutodetect() : format;
    EXPECT_TRUE(LoadDocument(*doc, o, Services));
    EXPECT_EQ(ValidateDocument(*doc), "");
    return doc;
  }

  // Writes the whole document into an in-memory target; a result of 0 counts as success.
  std::string Save(TDocument& doc, int32_t format) {
    TFlexibleString target;
    TDocSavingOptions o;
    o.ToMemory = true;
    o.Target = &target;
    o.Format = format;
    o.Range = WholeDocumentRange(doc);
    EXPECT_EQ(WriteDocument(doc, o), 0);
    return target.ToString();
  }

  // Saves back to the file the document came from, in its own format, and returns the file.
  std::string SaveBack(TDocument& doc) {
    // No target is given, so the writer uses the document's own file and its detected format and
    // encoding.
    TDocSavingOptions o;
    o.Format = doc.Format;
    o.Range = WholeDocumentRange(doc);
    EXPECT_EQ(WriteDocument(doc, o), 0);
    // The document's file is closed before it is read back from disk.
    CloseDocumentFile(doc);
    return ReadFile(doc.FileName);
  }

  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts;
  std::unique_ptr<TOptionsHolder> Options;
  std::unique_ptr<TCodingManager> Codings;
  TDocLoadServices Services;
  std::string Dir;
};

// Mixes Cyrillic, Greek and Polish letters with ASCII, so one Western font has to borrow several
// charsets.
const char* const Mixed = "Привет, Ελλάδα, Zażółć gęślą jaźń, and English.";

TEST_P(LettersTest, UnicodeEscapesInOneWesternFontKeepEveryLetterAndWriteBackTheSame) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\\f0 ";
  for (char32_t c : codepage::DecodeUtf8(Mixed)) {
    if (c < 128)
      rtf.push_back(static_cast<char>(c));
    else
      rtf += "\\u" + std::to_string(c > 32767 ? static_cast<int>(c) - 65536 : static_cast<int>(c)) + "?";
  }
  rtf += "\\par}";
  auto doc = LoadRtf(rtf);
  // Every letter must survive, even though the only declared font is Western.
  ASSERT_EQ(Letters(*doc)[0], Mixed);
  // The Russian, Greek and Polish runs went into the family under their own charsets.
  std::vector<int32_t> charsetsUsed;
  const TParagraph& p = *doc->GetParagraph(0);
  for (int32_t k = 0; k + FormatTagSize <= p.Text.GetLength();) {
    // Only a zero byte can start a tag; every other byte is skipped one at a time.
    if (p.Text.Bytes()[k] != 0) {
      ++k;
      continue;
    }
    const TFormatTag tag = TFormatTag::Read(p.Text.Bytes() + k);
    if (tag.Kind == caFont) {
      // Each borrowed font keeps the family name and differs only in charset.
      EXPECT_EQ(FontManager->GetFont(tag.Value).Name, "Times New Roman");
      charsetsUsed.push_back(FontManager->GetFont(tag.Value).Charset);
    }
    k += FormatTagSize;
  }
  for (int32_t cs : {charsets::RUSSIAN_CHARSET, charsets::GREEK_CHARSET, charsets::EASTEUROPE_CHARSET})
    EXPECT_NE(std::find(charsetsUsed.begin(), charsetsUsed.end(), cs), charsetsUsed.end()) << cs;

  const std::string written = Save(*doc, dfRTF);
  // The saved font table must declare each borrowed charset, so a reload picks the same pages.
  EXPECT_NE(written.find("\\fcharset204"), std::string::npos);
  EXPECT_NE(written.find("\\fcharset161"), std::string::npos);
  EXPECT_NE(written.find("\\fcharset238"), std::string::npos);
  auto again = LoadRtf(written);
  // Reloading the saved RTF must give the same letters, paragraph by paragraph.
  EXPECT_EQ(Letters(*again), Letters(*doc));
}

TEST_P(LettersTest, EscapesAndDeclaredPagesGiveTheirLetters) {
  struct Case {
    const char* name;
    std::string rtf;
    const char* letters;
  } cases[] = {
      {"em dash and euro stay in the Western page", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 a\\u8212?\\u8364?}",
       "a—€"},
      {"Hebrew and Turkish letters find their pages",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\u1488?\\u1489? \\u287?\\u305?}", "אב ğı"},
      {"a letter no page holds is the fallback", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\u19968 x}",
       "x"},
      {"after a borrowed letter the text is in its own font again",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\u1046?\\'e9t\\'e9}", "Жété"},
      {"a Cyrillic font's escape stays in it", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\u1046?\\'c6}",
       "ЖЖ"},
      {"fonts without a charset take the declared page",
       "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fcharset1 Arial;}}\\f0 \\'cf\\'f0\\'e8 \\f1\\'e2\\'e5\\'f2}",
       "При вет"},
      {"an explicit Western font keeps its page under a declared 1251",
       "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'e9t\\'e9}", "été"},
      {"Mac Cyrillic is read as Mac Cyrillic",
       "{\\rtf1\\mac\\ansicpg10007{\\fonttbl{\\f0\\fnil Arial;}}\\f0 \\'8f\\'f0\\'e8\\'a0}", "При†"},
      {"Mac Roman is read as Mac Roman", "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0\\fnil Arial;}}\\f0 \\'8e\\'9f\\'a5}",
       "éü•"},
      {"an OEM page is read as that page", "{\\rtf1\\ansi\\ansicpg866{\\fonttbl{\\f0\\fnil Arial;}}\\f0 \\'8f\\'e0\\'a8}",
       "При"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = LoadRtf(c.rtf);
    EXPECT_EQ(Letters(*doc)[0], c.letters);
    auto again = LoadRtf(Save(*doc, dfRTF));
    EXPECT_EQ(Letters(*again)[0], c.letters);
  }
}

TEST_P(LettersTest, Utf8FilesRoundTripByteForByte) {
  const std::string cases[] = {
      std::string("Русский текст\nZażółć gęślą jaźń\n\nEnglish — with a dash\tand a tab\n"),
      std::string("\xEF\xBB\xBF") + "С меткой порядка байтов\r\nи строкой CR LF",
      std::string("Ελληνικά\rμε CR"),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    auto doc = LoadFile("u.txt", text);
    // The file must be taken as text in a Unicode encoding, not in a coding.
    EXPECT_EQ(doc->Format, dfAnsiText);
    EXPECT_NE(doc->TextEncoding, teCoding);
    // The byte-order mark is not a letter, so it is removed before the expected paragraphs are
    // split.
    const std::string body = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
    EXPECT_EQ(Letters(*doc), SplitTextIntoParagraphs(body));
    // Saving back must restore the mark and each line end (LF, CR LF or CR) byte for byte.
    EXPECT_EQ(SaveBack(*doc), text);
  }
}

TEST_P(LettersTest, Utf16FilesWithAMarkLoadTheirLettersAndSaveBackTheSame) {
  const std::u32string text = U"Привет, мир\r\nŻółw 🐢 and Ελλάδα\r\n";
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    const std::string bytes = Utf16(text, bigEndian);
    auto doc = LoadFile("w.txt", bytes);
    // The encoding follows the mark's byte order.
    EXPECT_EQ(doc->TextEncoding, bigEndian ? teUtf16BE : teUtf16LE);
    // The turtle has no page: it alone is lost.
    EXPECT_EQ(Letters(*doc), (std::vector<std::string>{"Привет, мир", "Żółw ? and Ελλάδα", ""}));
    EXPECT_EQ(SaveBack(*doc), Utf16(U"Привет, мир\r\nŻółw ? and Ελλάδα\r\n", bigEndian));
  }
  // A cut-off last character is replaced, not read past the end.
  auto odd = LoadFile("odd.txt", Utf16(U"ab", false) + "c");
  // Three bytes leave half a unit at the end; it becomes "?".
  EXPECT_EQ(Letters(*odd), (std::vector<std::string>{"ab?"}));
}

TEST_P(LettersTest, TextInAnotherCodingKeepsItsLettersAndSavesBackUnchanged) {
  struct Case {
    const char* coding;
    int page;
    const char* text;
  } cases[] = {
      {"KOI8-R", codepage::CP_KOI8_R, "Съешь же ещё этих мягких французских булок\r\nда выпей чаю"},
      {"DOS Cyrillic (866)", 866, "Съешь же ещё этих мягких французских булок\r\nда выпей чаю"},
      {"Windows Central European (1250)", 1250, "Příliš žluťoučký kůň úpěl ďábelské ódy\r\nZażółć gęślą jaźń"},
      {"Windows Greek (1253)", 1253, "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία\r\nκαι άλλα"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coding);
    // The coding is found by its table name, and the last match wins.
    int coding = -1;
    for (int i = 0; i < Codings->CodingCount(); ++i)
      if (Codings->GetCoding(i).Name == c.coding) coding = i;
    // The name must be found, and at an index above 0.
    ASSERT_GT(coding, 0);
    // The file holds the text encoded in that page, not UTF-8.
    const std::string bytes = codepage::FromUtf8(c.text, c.page);
    // Asked for, not detected: a short Greek text scores as well in ISO 8859-7.
    auto doc = LoadFile("c.txt", bytes, TCodingManager::CodingToFormat(coding));
    ASSERT_EQ(doc->Format, TCodingManager::CodingToFormat(coding));
    EXPECT_EQ(Letters(*doc), SplitTextIntoParagraphs(c.text));
    // Saving back must give the original bytes unchanged.
    EXPECT_EQ(SaveBack(*doc), bytes);
  }
}

// The third argument tells whether the bytes are the whole text. A sequence cut off at the end of
// a block still counts as UTF-8, but the same cut at the end of the text does not.
TEST(TextEncodingDetection, MarksAndValidUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
    int encoding;
  } cases[] = {
      {"ASCII alone is no Unicode text", "plain words", true, teCoding},
      {"UTF-8 letters", "Привет", true, teUtf8},
      {"UTF-8 mark", "\xEF\xBB\xBFx", true, teUtf8Bom},
      {"UTF-16 LE mark", "\xFF\xFEx\0", true, teUtf16LE},
      {"UTF-16 BE mark", "\xFE\xFF\0x", true, teUtf16BE},
      {"a 1251 text is not UTF-8", codepage::FromUtf8("Привет", 1251), true, teCoding},
      {"a 1252 text is not UTF-8", "caf\xE9 cr\xE8me", true, teCoding},
      {"overlong form", "a\xC0\xAF", true, teCoding},
      {"surrogate", "a\xED\xA0\x80", true, teCoding},
      {"past U+10FFFF", "a\xF4\x90\x80\x80", true, teCoding},
      {"lone continuation byte", "a\x80", true, teCoding},
      {"sequence cut by the block's end", "\xD0\x9F\xD1", false, teUtf8},
      {"sequence cut by the text's end", "\xD0\x9F\xD1", true, teCoding},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectTextEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()),
                                 c.complete),
              c.encoding)
        << c.name;
  }
  // Detection gives ANSI text for a Unicode text, whatever the coding weights say.
  TCodingManager m(1252, 437);
  m.LoadCodings({qmtest::SourceDir() + "/resources/data/Codings.qcc"});
  const std::string utf8 = "Это текст в UTF-8";
  TFormatProbe probe;
  probe.Head = reinterpret_cast<const uint8_t*>(utf8.data());
  probe.HeadCount = static_cast<int>(utf8.size());
  // DataSize equals HeadCount, so the head holds the whole text.
  probe.DataSize = probe.HeadCount;
  // Valid UTF-8 must come out as ANSI text, whatever scores the codings would give it.
  EXPECT_EQ(DetectFormatBySignature(probe, m), dfAnsiText);
}

// Every TEST_P runs once with system page 1252 and once with 1251.
INSTANTIATE_TEST_SUITE_P(SystemPages, LettersTest, ::testing::Values(1252, 1251));

}  // namespace
