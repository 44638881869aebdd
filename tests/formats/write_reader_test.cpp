// The Windows Write reader: formats, fonts, tabs, headers and pictures of made files, the
// corpus's genuine Write files and its Word for MS-DOS files under the Write identifier, and
// damaged files that must load what they can and say so.
#include "formats/write_reader.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/rtf_reader_builder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"
#include "tests/support/write_file_maker.h"
#include "fuzz/document_reader_entries.h"

namespace {

namespace fs = std::filesystem;
using writefile::CharProps;
using writefile::ParProps;
using writefile::TWriteFileMaker;

// A character run as the text shows it: its characters (tab \t, page break \f, picture *) and format.
struct TShownRun {
  std::string Text;
  TCharFormatAttrs Format;
};

// Walks the paragraph's bytes from the default character format. A nonzero byte is a character. A
// zero byte starts a format tag of FormatTagSize bytes: attribute tags change the format of the
// characters after them, and picture, tab and page-break tags add their shown character. Any other
// tag is skipped. A new run starts only when the format differs from the last run's, so "Plain "
// followed by a bold tag and "bold" gives two runs. An empty paragraph gives no runs.
std::vector<TShownRun> Runs(const TParagraph& p) {
  std::vector<TShownRun> runs;
  // Attributes that no tag sets keep their default values in every run.
  TCharFormatAttrs f = DefaultCharFormat;
  const uint8_t* t = p.Text.Bytes();
  const int32_t n = p.Text.GetLength();
  auto put = [&](char c) {
    if (runs.empty() || !(runs.back().Format == f)) runs.push_back({"", f});
    runs.back().Text.push_back(c);
  };
  for (int32_t i = 0; i < n;) {
    if (t[i] != 0) {
      put(char(t[i++]));
      continue;
    }
    // The tag is read in place and the index moved past it; attribute tags add no character of
    // their own.
    const TFormatTag tag = TFormatTag::Read(t + i);
    i += FormatTagSize;
    if (IsAttributeTagKind(tag.Kind)) {
      f[tag.Kind] = tag.Value;
    } else if (tag.Kind == tagPicture) {
      put('*');
    } else if (tag.Kind == tagSpecialChar && tag.Value == scTab) {
      put('\t');
    } else if (tag.Kind == tagSpecialChar && tag.Value == scPageBreak) {
      put('\f');
    }
  }
  return runs;
}

// Joins the runs' texts and drops their formats, so tests can compare a paragraph's text including
// tabs, page breaks and pictures.
std::string Plain(const TParagraph& p) {
  std::string s;
  for (const TShownRun& r : Runs(p)) s += r.Text;
  return s;
}

// Each test gets a new font manager over the fake backend, installed as the global FontManager for
// the readers to use. The previous one is saved first and put back in TearDown, so no test's fonts
// leak into the next.
class WriteReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDocumentDefaults(0x0409);
    Fonts = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
    Saved = FontManager;
    FontManager = Fonts.get();
    // The load services point at this fixture's coding manager, and every path is reported as not
    // removable.
    Services.Codings = &Codings;
    Services.IsRemovable = [](const std::string&) { return false; };
  }
  void TearDown() override { FontManager = Saved; }

  // Loads the bytes as a Write file from disk (format detected), a whole document.
  std::unique_ptr<TDocument> Load(const std::string& bytes, bool expectRead = true) {
    // The counter gives each load its own temporary subdirectory, so several loads in one test
    // never share a file.
    const std::string path = qmtest::MakeTempSubdir("write_reader" + std::to_string(++Files)) + "/file.wri";
    SaveTextToFile(path, bytes);
    return LoadFile(path, expectRead);
  }
  // Format -1 leaves format detection to LoadDocument. When the read succeeds, the document must
  // be of the Write format and pass validation. The document is returned even when nothing was
  // read, so callers that expect failure can still inspect it.
  std::unique_ptr<TDocument> LoadFile(const std::string& path, bool expectRead = true) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    doc->SetState(dsWholeDocument, true);
    TDocOpeningOptions options;
    options.FileName = path;
    options.Format = -1;
    const bool read = LoadDocument(*doc, options, Services);
    // Names the path on failure and lets the test go on.
    EXPECT_EQ(read, expectRead) << path;
    if (read) {
      EXPECT_EQ(doc->Format, dfWrite);
      EXPECT_EQ(ValidateDocument(*doc), "");
    }
    CloseDocumentFile(*doc);
    return doc;
  }
  // Maps a font index from a run's format back to the manager's font name.
  std::string FontName(int32_t font) const { return Fonts->GetFont(font).Name; }

  // Fonts are created over this fake backend, which has no real system fonts.
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Fonts;
  TFontManager* Saved = nullptr;
  TCodingManager Codings;
  // Tests clear this before a load and then check its boxes or message numbers.
  TScriptedDialogs Dialogs;
  TDocLoadServices Services;
  // Counts the loads of the current test, for the temporary directory names.
  int Files = 0;
};

TEST_F(WriteReaderTest, FontsFormatsAndTabsImportAndHeadersAreLeftOut) {
  // Four paragraphs are built and three are expected, because the first has running-head
  // properties and is left out. Each run record is pushed right after its text, so its offset
  // marks the end of that text.
  TWriteFileMaker m;
  m.Fonts = {{0x20, "Arial"}, {0x30, "Courier New"}};
  // The sixth ParProps value gives the paragraph its running-head kind.
  m.AddParagraph("Page header", ParProps(0, 0, 0, 0, 240, 2));
  m.Text += "Plain ";
  // A run record with no properties; the expectation below reads it as font 0 of the table.
  m.CharRuns.push_back({m.Offset(), true, ""});
  m.Text += "bold";
  // Bold, font 1 of the table (Courier New) and size 28, as checked below.
  m.CharRuns.push_back({m.Offset(), false, CharProps(true, false, 1, 28)});
  m.Text += "\r\n";
  // Alignment 1, left indent 720, right 360, first-line -360 and spacing 360, matching the
  // expectations on the first kept paragraph.
  m.ParRuns.push_back({m.Offset(), false, ParProps(1, 720, 360, -360, 360)});
  m.Text += "x";
  // The fifth value is checked below as underline, together with the italic flag.
  m.CharRuns.push_back({m.Offset(), false, CharProps(false, true, 0, 24, true)});
  m.Text += "2";
  // The sixth value comes back as caScript 1.
  m.CharRuns.push_back({m.Offset(), false, CharProps(false, false, 0, 24, false, 6)});
  m.Text += "\tB\r\n";
  // Two tab stops: 720 left, and 2880 marked true, which is read as a decimal stop.
  m.ParRuns.push_back({m.Offset(), false, ParProps(0, 0, 0, 0, 240, 0, {{720, false}, {2880, true}})});
  // The third argument leaves this paragraph without properties; the last check reads it as the
  // default format.
  m.AddParagraph("end", "", true);
  m.CharRuns.push_back({m.Offset(), false, CharProps(false, false, 0, 24)});

  auto doc = Load(m.Build());
  // Three, not four: the running head is left out.
  ASSERT_EQ(doc->GetParagraphCount(), 3);
  // A well-formed file loads without any message box.
  EXPECT_TRUE(Dialogs.Boxes.empty());
  const int32_t courier = Fonts->FindFont("Courier New");
  const int32_t arial = Fonts->FindFont("Arial");

  const TParagraph& first = *doc->GetParagraph(0);
  std::vector<TShownRun> runs = Runs(first);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Text, "Plain ");
  // A run without properties has font 0 of the table.
  EXPECT_EQ(runs[0].Format[caFont], arial);
  EXPECT_EQ(runs[0].Format[caSize], 24);
  EXPECT_EQ(runs[1].Text, "bold");
  EXPECT_EQ(runs[1].Format[caFont], courier);
  EXPECT_EQ(runs[1].Format[caBold], 1);
  EXPECT_EQ(runs[1].Format[caSize], 28);
  EXPECT_EQ(first.Format[paAlignment], 1);
  EXPECT_EQ(first.Format[paLeftIndent], 720);
  EXPECT_EQ(first.Format[paRightIndent], 360);
  EXPECT_EQ(first.Format[paFirstIndent], -360);
  EXPECT_EQ(first.Format[paLineSpacing], 360);
  // A paragraph without tab stops has no tab table (-1).
  EXPECT_EQ(first.Format[paTabTable], -1);

  const TParagraph& second = *doc->GetParagraph(1);
  runs = Runs(second);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Text, "x");
  EXPECT_EQ(runs[0].Format[caFont], arial);
  EXPECT_EQ(runs[0].Format[caItalic], 1);
  EXPECT_EQ(runs[0].Format[caUnderline], 1);
  EXPECT_EQ(runs[1].Text, "2");
  EXPECT_EQ(runs[1].Format[caScript], 1);
  // The tab and the letter after it share a format, so they merge into one run.
  EXPECT_EQ(runs[2].Text, "\tB");
  const int32_t table = second.Format[paTabTable];
  ASSERT_GE(table, 0);
  const TTabTable& tabs = doc->GetTabManager().GetTable(table);
  ASSERT_EQ(tabs.GetCount(), 2);
  EXPECT_EQ(tabs.GetStop(0), MakeTabStop(720, tabLeft, tldNone));
  EXPECT_EQ(tabs.GetStop(1), MakeTabStop(2880, tabDecimal, tldNone));

  // bfprop FFFF: the default paragraph format, no tab table.
  EXPECT_EQ(Plain(*doc->GetParagraph(2)), "end");
  EXPECT_TRUE(doc->GetParagraph(2)->Format == DefaultParFormat);
}

// The header's font-table page is set to the page count, one past the last page, so no font table
// is found. Font index 1 of "mono" then falls back to the default font. "right" has no paragraph
// mark, yet its paragraph record still gives it right alignment.
TEST_F(WriteReaderTest, FontTablePastThePagesGivesNoFontsAndAnOpenLastParagraphKeepsItsFormat) {
  TWriteFileMaker m;
  m.Fonts = {{0x20, "Arial"}, {0x30, "Courier New"}};
  m.AddCharText("mono", CharProps(false, false, 1, 24));
  m.Text += "\r\nright";
  // Offset() - 5 is the end of "mono\r\n", just before the five letters of "right".
  m.ParRuns.push_back({m.Offset() - 5, false, ParProps(0)});
  m.ParRuns.push_back({m.Offset(), false, ParProps(2)});
  m.CharRuns.push_back({m.Offset(), false, CharProps(false, false, 0, 24)});
  std::string file = m.Build();
  // Pages are 128 bytes, so size / 128 is the page count.
  writefile::Put16(file, 28, uint16_t(file.size() / 128));  // pnFfntb = pnMac

  auto doc = Load(file);
  ASSERT_EQ(doc->GetParagraphCount(), 2);
  EXPECT_EQ(Runs(*doc->GetParagraph(0))[0].Format[caFont], DefaultCharFormat[caFont]);
  EXPECT_EQ(Plain(*doc->GetParagraph(1)), "right");
  EXPECT_EQ(doc->GetParagraph(1)->Format[paAlignment], 2);
}

// Fourteen tab stops fill the record, and four more bytes after it describe a fifteenth. Only the
// fourteen are read, the last at 14 × 360 = 5040.
TEST_F(WriteReaderTest, AnOverlayLongerThanItsRecordReadsOnlyFourteenTabs) {
  std::vector<writefile::TTab> tabs;
  for (int k = 1; k <= 14; ++k) tabs.push_back({uint16_t(k * 360), false});
  std::string props = ParProps(0, 0, 0, 0, 240, 0, tabs);
  props += std::string("\x88\x13\x00\x00", 4);  // a fifteenth entry at 5000 twips, past the record
  TWriteFileMaker m;
  m.AddParagraph("tabs", props);
  m.AddCharText("", CharProps(false, false, 0, 24));
  auto doc = Load(m.Build());
  const int32_t table = doc->GetParagraph(0)->Format[paTabTable];
  ASSERT_GE(table, 0);
  const TTabTable& t = doc->GetTabManager().GetTable(table);
  EXPECT_EQ(t.GetCount(), 14);
  EXPECT_EQ(t.GetStop(13), MakeTabStop(14 * 360, tabLeft, tldNone));
}

// The same picture is built twice. With mapping mode 8 it is kept as a metafile object. With 227,
// which the test handles as a bitmap, no object is kept and the document is marked as having lost
// data. Neither case shows a message box.
TEST_F(WriteReaderTest, MetafilePicturesAreKeptAndBitmapsAreDroppedAsLostData) {
  const std::string bits = "metafile bits, kept as they are";
  for (int mm : {8, 227}) {
    SCOPED_TRACE(mm);
    // Each iteration checks its own dialogs only.
    Dialogs.Clear();
    TWriteFileMaker m;
    m.AddParagraph("before", "", true);
    // Scale values 500 and 2000 in the picture header come back below as scales 50 and 200. The 16
    // in the paragraph properties marks the paragraph as a picture.
    m.AddParagraph(writefile::MetafilePicture(bits, 2880, 1440, mm, 500, 2000), ParProps(1, 0, 0, 0, 240, 16));
    m.AddParagraph("after", "", true);
    m.AddCharText("", CharProps(false, false, 0, 24));
    auto doc = Load(m.Build());
    EXPECT_TRUE(Dialogs.Boxes.empty());
    const auto& objects = doc->GetObjectManager().Objects();
    if (mm == 227) {
      EXPECT_TRUE(objects.empty());
      EXPECT_TRUE(doc->HasState(dsDataLost));
      // The dropped picture's paragraph still counts, so "after" stays third.
      ASSERT_EQ(doc->GetParagraphCount(), 3);
      EXPECT_EQ(Plain(*doc->GetParagraph(2)), "after");
      continue;
    }
    EXPECT_FALSE(doc->HasState(dsDataLost));
    ASSERT_EQ(doc->GetParagraphCount(), 3);
    EXPECT_EQ(Plain(*doc->GetParagraph(0)), "before");
    EXPECT_EQ(Plain(*doc->GetParagraph(1)), "*");
    EXPECT_EQ(doc->GetParagraph(1)->Format[paAlignment], 1);
    EXPECT_EQ(Plain(*doc->GetParagraph(2)), "after");
    ASSERT_EQ(objects.size(), 1u);
    const TDocObject& p = *objects.front();
    EXPECT_EQ(p.Width, 2880);
    EXPECT_EQ(p.Height, 1440);
    EXPECT_EQ(p.ScaleX, 50);
    EXPECT_EQ(p.ScaleY, 200);
    ASSERT_TRUE(p.Image);
    EXPECT_TRUE(p.Image->IsWinMetafile);
    EXPECT_EQ(p.Image->Kind, TStoredKind::Metafile);
    EXPECT_EQ(p.Image->MetafilePict.MappingMode, 8);
    EXPECT_EQ(p.Image->MetafilePict.XExt, 2000);
    EXPECT_EQ(p.Image->MetafilePict.YExt, 1000);
    // The metafile's bytes are stored unchanged.
    EXPECT_EQ(std::string(p.Image->StoredData.begin(), p.Image->StoredData.end()), bits);
  }
}

// Each damage loads the text that can be read, sets dsDataLost and is reported with message 440.
TEST_F(WriteReaderTest, DamagedFilesLoadWhatCanBeReadAndSaySo) {
  // One font, two paragraphs and one bold run spanning them; every case spoils a copy of this
  // file.
  TWriteFileMaker m;
  m.Fonts = {{0x20, "Arial"}};
  m.AddParagraph("first", ParProps(0));
  m.AddParagraph("second", ParProps(1));
  m.AddCharText("", CharProps(true, false, 0, 24));
  const std::string good = m.Build();
  const size_t charPage = 256;  // the text fits page 1; one character page, then two paragraph pages
  // The first paragraph page comes right after the character page.
  const size_t parPage = charPage + 128;
  struct Case {
    const char* Name;
    std::function<void(std::string&)> Spoil;
    bool TextKept;
  } cases[] = {
      {"overlay length 255", [&](std::string& f) { f[charPage + 10] = char(255); }, true},
      {"bfprop FFFE", [&](std::string& f) { writefile::Put16(f, parPage + 8, 0xFFFE); }, true},
      {"bfprop at the page's end", [&](std::string& f) { writefile::Put16(f, parPage + 8, 123); }, true},
      // Past the one real entry the page's bytes read as runs of their own (one a picture here).
      {"run count 200", [&](std::string& f) { f[parPage + 127] = char(200); }, false},
      {"text past the end", [&](std::string& f) { writefile::Put32(f, 14, 1u << 30); }, false},
      {"runs that go back", [&](std::string& f) { writefile::Put32(f, parPage + 128 + 4, 3); }, true},
      {"font entry past its page", [&](std::string& f) { writefile::Put16(f, f.size() - 128 + 2, 500); }, true},
      {"pages past the file", [&](std::string& f) { writefile::Put16(f, 96, 4000); }, true},
  };
  // Each case spoils a fresh copy and must give dsDataLost and exactly one message, number 440.
  // Cases whose damage reaches the text check only that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Dialogs.Clear();
    std::string file = good;
    c.Spoil(file);
    auto doc = Load(file);
    EXPECT_TRUE(doc->HasState(dsDataLost));
    EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{440});
    if (c.TextKept) {
      // In the kept cases, the first two paragraphs must still be whole and in order.
      ASSERT_GE(doc->GetParagraphCount(), 2);
      EXPECT_EQ(Plain(*doc->GetParagraph(0)), "first");
      EXPECT_EQ(Plain(*doc->GetParagraph(1)), "second");
    }
  }
}

// The picture's size field is set far past the file, and ReadWriteData is called directly on the
// memory image. It must report the file as damaged, give a description of the damage, keep no
// object, and still leave a valid document.
TEST_F(WriteReaderTest, PicturesCutShortAreLeftOutAndReported) {
  TWriteFileMaker m;
  m.AddParagraph(writefile::MetafilePicture("bits", 1440, 1440), ParProps(0, 0, 0, 0, 240, 16));
  m.AddParagraph("text", "", true);
  m.AddCharText("", CharProps(false, false, 0, 24));
  std::string file = m.Build();
  // The picture begins the text, which starts at page 1, byte 128.
  writefile::Put32(file, 128 + 32, 0x7FFFFFFF);  // cbSize
  TDocument doc(TDocumentKind::Headless);
  TDocOpeningOptions options;
  options.FromMemory = true;
  std::string damage;
  EXPECT_EQ(ReadWriteData(doc, reinterpret_cast<const uint8_t*>(file.data()), file.size(), options, damage),
            TWriteReadResult::Damaged);
  EXPECT_FALSE(damage.empty());
  EXPECT_TRUE(doc.GetObjectManager().Objects().empty());
  EXPECT_EQ(ValidateDocument(doc), "");
}

TEST_F(WriteReaderTest, GenuineWriteFilesOfTheCorpusKeepTheirTextAndFormats) {
  // Skipped when the corpus is not present.
  QM_REQUIRE_CORPUS();
  for (const char* name : {"works3-export-write30-various.wri", "works3-export-write31-various.wri"}) {
    SCOPED_TRACE(name);
    Dialogs.Clear();
    auto doc = LoadFile(qmtest::CorpusDir() + "/libwps-reference/wri/" + name);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    // Returns the first paragraph whose text matches exactly. A missing one is recorded as a
    // failure and returns null, so only its own checks are skipped.
    auto find = [&](const std::string& text) -> const TParagraph* {
      for (int32_t i = 0; i < doc->GetParagraphCount(); ++i)
        if (Plain(*doc->GetParagraph(i)) == text) return doc->GetParagraph(i);
      ADD_FAILURE() << "no paragraph " << text;
      return nullptr;
    };
    ASSERT_GT(doc->GetParagraphCount(), 20);
    // Paragraph 1, the text after the first paragraph mark.
    EXPECT_EQ(Plain(*doc->GetParagraph(1)), "Just before this sentance was the first carriage return.");
    struct Expect {
      const char* Text;
      int Slot;
      int32_t Value;
    } expects[] = {
        {"This line is bold.", caBold, 1},
        {"This line is italicized.", caItalic, 1},
        {"This line is underlined.", caUnderline, 1},
        {"This line is superscript.", caScript, 1},
        {"This line is subscript.", caScript, 2},
        {"This line is Times New Roman 14.", caSize, 28},
        {"This line is Times New Roman 6.", caSize, 12},
    };
    for (const Expect& e : expects) {
      SCOPED_TRACE(e.Text);
      const TParagraph* p = find(e.Text);
      if (!p) continue;
      const std::vector<TShownRun> runs = Runs(*p);
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(runs[0].Format[e.Slot], e.Value);
    }
    // The font is checked by name, since font indices depend on the manager.
    if (const TParagraph* p = find("This line is Arial.")) {
      EXPECT_EQ(FontName(Runs(*p)[0].Format[caFont]), "Arial");
    }
    if (const TParagraph* p = find("This line is bold.")) {
      EXPECT_EQ(FontName(Runs(*p)[0].Format[caFont]), "Times New Roman");
    }
  }
}

// Word for MS-DOS writes the Write identifier with no page count and lays out its text and
// property pages as Write does: its text starts after the header, its running heads are left out,
// and the property bit that marks a Write picture and its automatic (negative) line spacing keep the
// paragraph as text with single spacing. Its tab stops have all kinds and leaders.
TEST_F(WriteReaderTest, WordForDosFilesUnderTheWriteIdentifierReadAsTextWithTheirFormats) {
  // Rhc is the running-head value of the "box" paragraph, and LineSpacing is that of "Body".
  // WantSpacing and WantStop are what the reader should make of them.
  struct Case {
    const char* Name;
    bool Dos;
    int Rhc, LineSpacing;
    std::vector<std::string> Want;
    int32_t WantSpacing;
    TTabStop WantStop;
  } cases[] = {
      {"Word for MS-DOS: the bit is no picture", true, 16, -80, {"Body", "box", "end"}, 240,
       MakeTabStop(1440, tabRight, tldDot)},
      {"Word for MS-DOS: a running head", true, 2, 240, {"Body", "end"}, 240, MakeTabStop(1440, tabRight, tldDot)},
      {"Write: a running head", false, 4, 360, {"Body", "end"}, 360, MakeTabStop(1440, tabDecimal, tldNone)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriteFileMaker m;
    // The Word for MS-DOS files are built without a font table.
    m.FontTable = !c.Dos;
    // This running head is left out in every case, so "Body" is always paragraph 0.
    m.AddParagraph("Page 1", ParProps(0, 0, 0, 0, 240, 4));
    std::string bodyProps = ParProps(0, 720, 0, -360, c.LineSpacing, 0, {{1440, false}});
    // The same tab byte reads as right with a dot leader under Word for MS-DOS, but as decimal
    // with no leader under Write.
    bodyProps[22 + 2] = 2 | 1 << 3;  // right, dotted
    m.AddParagraph("Body", bodyProps);
    m.AddParagraph("box", ParProps(0, 0, 0, 0, 240, c.Rhc));
    m.AddParagraph("end", "", true);
    m.AddCharText("", CharProps(true, false, 0, 24));
    std::string file = m.Build();
    if (c.Dos) {
      // The page-count field is cleared and a name is written into the header, as the Word for
      // MS-DOS cases need.
      writefile::Put16(file, 96, 0);
      std::memcpy(&file[0x1E], "NORMAL.STY", 10);
    }
    auto doc = Load(file);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < doc->GetParagraphCount(); ++i) texts.push_back(Plain(*doc->GetParagraph(i)));
    EXPECT_EQ(texts, c.Want);
    const TParagraph& body = *doc->GetParagraph(0);
    EXPECT_EQ(body.Format[paLeftIndent], 720);
    EXPECT_EQ(body.Format[paFirstIndent], -360);
    EXPECT_EQ(body.Format[paLineSpacing], c.WantSpacing);
    ASSERT_GE(body.Format[paTabTable], 0);
    EXPECT_EQ(doc->GetTabManager().GetTable(body.Format[paTabTable]).GetStop(0), c.WantStop);
    // The one bold run spans all the text, so the body starts bold.
    EXPECT_EQ(Runs(body).at(0).Format[caBold], 1);
    EXPECT_FALSE(doc->HasState(dsDataLost));
  }
}

// Word for MS-DOS wrote its text in the OEM code page: its letters become the same letters of the
// font's page (or of a variant of the font), and what no page of the program holds, such as
// line-drawing characters, becomes "?", as in a text file of that page. A Write file's bytes stay.
TEST_F(WriteReaderTest, WordForDosTextIsReadInTheOemCodePage) {
  // The same bytes are loaded twice: once with the page count cleared, as Word for MS-DOS writes
  // it, and once as Write.
  for (bool dos : {true, false}) {
    SCOPED_TRACE(dos ? "Word for MS-DOS" : "Write");
    TWriteFileMaker m;
    m.FontTable = !dos;
    m.AddParagraph("caf\x82 \x9B \xDA\xC4\xBF", ParProps(0));
    std::string file = m.Build();
    // A cleared page count makes the file read as Word for MS-DOS, and so in the OEM page.
    if (dos) writefile::Put16(file, 96, 0);
    auto doc = Load(file);
    EXPECT_EQ(Plain(*doc->GetParagraph(0)), dos ? "caf\xE9 \xA2 ???" : "caf\x82 \x9B \xDA\xC4\xBF");
  }
}

// The first section's properties give the page: its size and, from where the text starts and how
// much of the page it takes, the margins. Word for MS-DOS has one byte more before them.
TEST_F(WriteReaderTest, TheSectionPropertiesGiveThePageSizeAndMargins) {
  struct Case {
    const char* Name;
    bool Dos;
    std::vector<uint16_t> Sep;  // page height and width, first page number, top, text height, left, text width
    TPageParams Want;
  } cases[] = {
      {"Write, A4", false, {16838, 11906, 0xFFFF, 1134, 14570, 1418, 9070}, {}},
      {"Word for MS-DOS", true, {16840, 12191, 0xFFFF, 1418, 14004, 1418, 9355}, {}},
      {"text larger than the page", false, {15840, 12240, 0xFFFF, 1440, 15000, 1800, 8640}, {}},
      {"only the page height given", false, {14400}, {}},
  };
  auto want = [](int32_t w, int32_t h, int32_t l, int32_t r, int32_t t, int32_t b) {
    TPageParams p;
    p.PaperWidth = w, p.PaperHeight = h, p.MarginLeft = l, p.MarginRight = r, p.MarginTop = t, p.MarginBottom = b;
    return p;
  };
  cases[0].Want = want(11906, 16838, 1418, 1418, 1134, 1134);
  cases[1].Want = want(12191, 16840, 1418, 1418, 1418, 1418);
  cases[2].Want = want(12240, 15840, 1800, 1800, 1440, 1440);  // the defaults
  cases[3].Want = want(12240, 14400, 1800, 1800, 1440, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriteFileMaker m;
    m.FontTable = !c.Dos;
    m.AddParagraph("text", ParProps(0));
    std::string file = m.Build();
    // The index of the first page appended below: the section properties page.
    const uint32_t sepPage = uint32_t(file.size() / 128);
    std::string sep(128, '\0'), table(128, '\0'), pages(128, '\0');
    // The fields start one byte later for Word for MS-DOS.
    const size_t first = c.Dos ? 3 : 2;
    for (size_t k = 0; k < c.Sep.size(); ++k) writefile::Put16(sep, first + 2 * k, c.Sep[k]);
    // Length byte: 7 Write fields give 2 − 1 + 14 = 15; 7 Word for MS-DOS fields give 16.
    sep[0] = char(first - 1 + 2 * c.Sep.size());
    // A one-entry section table: its first entry covers the text and points to the byte offset of
    // the section page.
    writefile::Put16(table, 0, 1);
    writefile::Put32(table, 4, uint32_t(m.Text.size()));
    writefile::Put32(table, 10, sepPage * 128);
    file += sep + table + pages;
    // The three header fields point, in order, at the appended section page, table page and blank
    // page.
    for (uint32_t k = 0; k < 3; ++k) writefile::Put16(file, 22 + 2 * k, sepPage + k);
    // The page count is the new total for Write and 0 for Word for MS-DOS.
    writefile::Put16(file, 96, c.Dos ? 0 : uint32_t(file.size() / 128));
    auto doc = Load(file);
    const TPageParams page = doc->GetPageParams();
    EXPECT_EQ(page.PaperWidth, c.Want.PaperWidth);
    EXPECT_EQ(page.PaperHeight, c.Want.PaperHeight);
    EXPECT_EQ(page.MarginLeft, c.Want.MarginLeft);
    EXPECT_EQ(page.MarginRight, c.Want.MarginRight);
    EXPECT_EQ(page.MarginTop, c.Want.MarginTop);
    EXPECT_EQ(page.MarginBottom, c.Want.MarginBottom);
  }
}

TEST_F(WriteReaderTest, TheCorpusWordForDosFileKeepsItsTitleAndIndentsWithoutItsRunningHeads) {
  QM_REQUIRE_CORPUS();
  auto doc = LoadFile(qmtest::CorpusDir() + "/poi/wri/MSWriteOld.wri");
  ASSERT_GT(doc->GetParagraphCount(), 500);
  EXPECT_EQ(Plain(*doc->GetParagraph(0)), "ETSI/TC GSM");
  EXPECT_EQ(doc->GetParagraph(0)->Format[paLineSpacing], 240);
  const TParagraph* title = nullptr;
  const TParagraph* annex = nullptr;
  int boxes = 0;
  for (int32_t i = 0; i < doc->GetParagraphCount(); ++i) {
    const TParagraph& p = *doc->GetParagraph(i);
    const std::string text = Plain(p);
    EXPECT_EQ(text.find("version 3.3.2 : January 1991"), std::string::npos) << "a running head in the body: " << text;
    // rfind with position 0 tests for a prefix.
    if (text.rfind("Title :", 0) == 0 && !title) title = &p;
    if (text.rfind("\tA1.\tANNEX 1", 0) == 0 && !annex) annex = &p;
    if (text.rfind("\t\t???", 0) == 0) ++boxes;
  }
  ASSERT_NE(title, nullptr);
  const std::vector<TShownRun> runs = Runs(*title);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0].Format[caBold], 0);
  EXPECT_EQ(runs[1].Text.rfind("Recommendation GSM 03.20", 0), 0u);
  EXPECT_EQ(runs[1].Format[caBold], 1);
  EXPECT_EQ(runs[1].Format[caSize], 32);
  ASSERT_NE(annex, nullptr);
  // A hanging indent: the first line goes back to the left margin.
  EXPECT_EQ(annex->Format[paLeftIndent], 4536);
  EXPECT_EQ(annex->Format[paFirstIndent], -4536);
  EXPECT_GT(boxes, 10);  // the drawn diagrams stay text, their lines as "?"
  EXPECT_TRUE(doc->GetObjectManager().Objects().empty());
  EXPECT_FALSE(doc->HasState(dsDataLost));
  // An A4 page with margins of 2.5 cm.
  const TPageParams page = doc->GetPageParams();
  EXPECT_EQ(page.PaperWidth, 12191);
  EXPECT_EQ(page.PaperHeight, 16840);
  EXPECT_EQ(page.MarginLeft, 1418);
  EXPECT_EQ(page.MarginBottom, 1418);
}

// Every cut and many single-byte changes of every Write-identified file of the corpus end in a
// valid document.
TEST_F(WriteReaderTest, CutAndFlippedCorpusFilesEndInValidDocuments) {
  // Inputs are one made file (a picture paragraph, then a text paragraph with a tab) and every
  // file of three corpus directories.
  QM_REQUIRE_CORPUS();
  std::vector<std::string> files;
  for (const char* dir : {"libwps-reference/wri", "poi/wri", "tika/wri"})
    for (const auto& e : fs::directory_iterator(qmtest::CorpusDir() + "/" + dir)) files.push_back(e.path().string());
  TWriteFileMaker m;
  m.Fonts = {{0x20, "Arial"}};
  m.AddParagraph(writefile::MetafilePicture("bits", 1440, 1440), ParProps(0, 0, 0, 0, 240, 16));
  m.AddParagraph("text", ParProps(1, 0, 0, 0, 240, 0, {{720, false}}));
  m.AddCharText("", CharProps(true, false, 0, 24));
  std::vector<std::string> inputs = {m.Build()};
  for (const std::string& f : files) {
    std::string bytes;
    // Files are read up to 1 << 24 bytes.
    ASSERT_TRUE(ReadFileBytes(f, bytes, 1 << 24));
    // A zero page count is given a value so the file is detected as Write, the case these loads
    // cover.
    if (uint8_t(bytes[96]) == 0 && uint8_t(bytes[97]) == 0) bytes[96] = char(bytes.size() / 128);  // as Write
    inputs.push_back(bytes);
  }
  uint32_t seed = 12345;
  // A fixed seed makes the same flips on every run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const std::string& input : inputs) {
    // About 40 cuts per input, always including length 0. A 5120-byte file is cut every 128 bytes,
    // at 0, 128, … 5120. Inputs under 40 bytes are cut at every length.
    for (size_t cut = 0; cut <= input.size(); cut += std::max<size_t>(1, input.size() / 40)) {
      // Reads only the first cut bytes; an empty string means the document came out valid.
      const std::string problem = RunWriteReaderOnce(reinterpret_cast<const uint8_t*>(input.data()), cut);
      ASSERT_EQ(problem, "") << "cut at " << cut;
    }
    // 400 spoilt copies per input, each with four bytes overwritten.
    for (int k = 0; k < 400; ++k) {
      std::string spoilt = input;
      // One draw picks the position from its bits above 8, and the next gives the byte value from
      // bits 16 and up.
      for (int j = 0; j < 4; ++j) spoilt[(next() >> 8) % spoilt.size()] = char(next() >> 16);
      const std::string problem = RunWriteReaderOnce(reinterpret_cast<const uint8_t*>(spoilt.data()), spoilt.size());
      ASSERT_EQ(problem, "") << "flip " << k;
    }
  }
}

}  // namespace
