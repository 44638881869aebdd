// Inserting files, pictures and pasted data: what reaches the text, where it is read from, and the
// files and data that are refused or only partly read.
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/paste_source.h"
#include "document/run_buffer.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/undo.h"
#include "tests/document/encoded_text.h"
#include "tests/support/fake_paste_source.h"
#include "tests/support/scripted_dialogs.h"

namespace {

using test_text::Encode;

// Appends copies of the last paragraph until index i exists, then replaces that paragraph's text,
// so the document must already hold at least one paragraph; any paragraphs past the list keep
// their text.
void Fill(TDocument& doc, std::initializer_list<std::string_view> pars) {
  int32_t i = 0;
  for (std::string_view p : pars) {
    while (doc.GetParagraphCount() <= i) doc.AddParagraph(doc.GetParagraph(doc.GetParagraphCount() - 1));
    doc.GetParagraph(i++)->SetEncodedText(Encode(p));
  }
}

// Returns the index the style list gives the new style, which the tests store in a paragraph's
// paStyle.
int32_t AddStyle(TDocument& doc, const std::string& name, int32_t bold) {
  auto* s = new TStyle(&doc.GetStyleList());
  s->Name = s->DisplayName = name;
  // Both attribute sets are cleared first, so bold is the only attribute the style defines.
  ClearCharFormatAttrs(s->CharFormat);
  ClearParFormatAttrs(s->ParFormat);
  s->CharFormat[caBold] = bold;
  return doc.GetStyleList().AddStyle(s);
}

// Returns the id the object manager gives the picture; the tests put this id into {X<id>} tags.
int32_t AddPicture(TDocument& doc, int32_t width, int32_t height) {
  auto p = std::make_unique<TDocPicture>(&doc);
  p->Width = width;
  p->Height = height;
  return doc.GetObjectManager().AddObject(std::move(p));
}

// The paragraphs of a run buffer after the leading format tags, each with its format record.
std::vector<TRunParagraph> Paragraphs(const TFlexibleString& text) {
  std::vector<TRunParagraph> out;
  // The check sits inside the helper, so a buffer that fails to scan fails the calling test while
  // the paragraphs scanned so far are still returned.
  EXPECT_TRUE(ScanRunBuffer(text.Bytes(), text.GetLength(), out));
  return out;
}
std::string_view TextOf(const TFlexibleString& buffer, const TRunParagraph& p) {
  return buffer.View().substr(size_t(p.TextOffset), size_t(p.TextLength));
}


// Replaces the insert services with lambdas that read the fake clipboard and the Disk and Contents
// maps, and record each load, so a test can see which path an insert took.
class PasteOpsTest : public ::testing::Test {
 protected:
  // Saved is declared before the other members, so it is built from a copy of the services before
  // this body replaces them.
  PasteOpsTest() {
    TInsertServices& s = InsertServices();
    s.WiseCutPaste = [] { return false; };
    s.Clipboard = [this] { return &Clipboard; };
    // A name missing from Disk gets a default-built status; the refusal test relies on this for
    // "/missing.rtf".
    s.StatFile = [this](const std::string& name) {
      auto it = Disk.find(name);
      return it == Disk.end() ? TFileStatus{} : it->second;
    };
    // "Memory" and "disk" contents are paragraphs in the test notation, one per line.
    s.LoadMemory = [this](TDocument& doc, std::string_view data, bool rtf, std::string& error) {
      ++MemoryLoads;
      // Empty data fails before anything is loaded, but the call is still counted.
      if (data.empty()) return TLoadResult::Failed;
      // "#cut" at the end stands for data that breaks off.
      const bool damaged = data.ends_with("#cut");
      // Removing four characters drops exactly "#cut": "good{P}\ncut#cut" loads as "good{P}" and
      // "cut" and is reported as Damaged with the message below.
      if (damaged) data.remove_suffix(4);
      LoadNotation(doc, data);
      doc.Format = rtf ? RtfDocFormat : FirstTextDocFormat;
      if (!damaged) return TLoadResult::Read;
      error = "unexpected end of data";
      return TLoadResult::Damaged;
    };
    // The error string is never set and every call reads. A name missing from Contents is added as
    // an empty string and loads one empty paragraph.
    s.LoadFile = [this](TDocument& doc, const std::string& name, int32_t format, std::string&) {
      LoadedFiles.push_back(name);
      LoadNotation(doc, Contents[name]);
      doc.Format = format;
      // The 100-wide picture lets the tests tell a copy read from disk apart from the open
      // document's 300-wide one.
      AddPicture(doc, 100, 100);  // every file on disk carries one picture of its own
      return TLoadResult::Read;
    };
  }

  // Splits data at each '\n' and puts each part into the next paragraph, growing the document as
  // Fill does.
  static void LoadNotation(TDocument& doc, std::string_view data) {
    int32_t i = 0;
    size_t start = 0;
    // The loop runs while start <= size, so a trailing newline yields one more empty paragraph:
    // "unsaved{P}\n" gives "unsaved{P}" and "". After the last part, start becomes size + 1 and
    // the loop ends.
    while (start <= data.size()) {
      size_t end = data.find('\n', start);
      if (end == std::string_view::npos) end = data.size();
      while (doc.GetParagraphCount() <= i) doc.AddParagraph(doc.GetParagraph(doc.GetParagraphCount() - 1));
      doc.GetParagraph(i++)->SetEncodedText(Encode(data.substr(start, end - start)));
      start = end + 1;
    }
  }

  TScopedOverride<TInsertServices> Saved{InsertServices(), TInsertServices(InsertServices())};
  FakePasteSource Clipboard;
  TScriptedDialogs Shown;
  std::map<std::string, TFileStatus> Disk;
  std::map<std::string, std::string> Contents;
  std::vector<std::string> LoadedFiles;
  int MemoryLoads = 0;
};

// Both documents define "Quote" differently. The imported paragraph must point to the target's
// index, and the target's non-bold definition must stay.
TEST_F(PasteOpsTest, ImportedStylesMapByNameAndKeepTheTargetsDefinitionOnAClash) {
  TDocument target(TDocumentKind::Headless), source(TDocumentKind::Headless);
  AddStyle(target, "Normal", 0);
  const int32_t targetQuote = AddStyle(target, "Quote", 0);
  AddStyle(source, "Normal", 0);
  AddStyle(source, "Body", 0);
  const int32_t sourceQuote = AddStyle(source, "Quote", 1);  // the same name, another definition
  Fill(source, {"one{P}", "two{P}", "tail"});
  source.GetParagraph(0)->Format[paStyle] = sourceQuote;
  source.GetParagraph(1)->Format[paStyle] = 0;

  TFlexibleString text;
  // The count 2 matches the source paragraphs that end in {P}. The third paragraph, "tail", comes
  // back with Finished false.
  ImportDocumentText(target, source, 2, nullptr, text);
  const auto pars = Paragraphs(text);
  ASSERT_EQ(pars.size(), 3u);
  EXPECT_EQ(pars[0].Format[paStyle], targetQuote);
  EXPECT_EQ(pars[1].Format[paStyle], 0);
  EXPECT_FALSE(pars[2].Finished);
  EXPECT_EQ(TextOf(text, pars[2]), Encode("tail"));
  EXPECT_EQ(target.GetStyleList().GetStyle(targetQuote)->CharFormat[caBold], 0);
  // The source is not rewritten: its paragraph still names its own style.
  EXPECT_EQ(source.GetParagraph(0)->Format[paStyle], sourceQuote);
}

// The two pictures already in the target mean the moved picture cannot keep an id without
// checking; the expected tag is built from the id it ends up with.
TEST_F(PasteOpsTest, ImportMovesObjectsAndRenumbersTheirTags) {
  TDocument target(TDocumentKind::Headless), source(TDocumentKind::Headless);
  AddPicture(target, 10, 10);
  AddPicture(target, 10, 10);
  const int32_t id = AddPicture(source, 50, 60);
  Fill(source, {"a{X" + std::to_string(id) + "}b{P}", ""});

  TFlexibleString text;
  ImportDocumentText(target, source, 1, nullptr, text);
  // The object is moved, not shared: the source holds nothing afterwards, and the object points to
  // the target.
  EXPECT_TRUE(source.GetObjectManager().Objects().empty());
  ASSERT_EQ(target.GetObjectManager().Objects().size(), 3u);
  const TDocObject* moved = target.GetObjectManager().Objects().back().get();
  EXPECT_EQ(moved->Width, 50);
  EXPECT_EQ(moved->Document, &target);
  const auto pars = Paragraphs(text);
  ASSERT_FALSE(pars.empty());
  EXPECT_TRUE(TextOf(text, pars[0]).ends_with(Encode("a{X" + std::to_string(moved->Id) + "}b{P}")));
}

// The target already interns another table, so the source's index cannot be reused as it stands.
// The check compares the stops, not the index.
TEST_F(PasteOpsTest, ImportInternsTabTablesInTheTarget) {
  TDocument target(TDocumentKind::Headless), source(TDocumentKind::Headless);
  TTabTable other, stops;
  other.AddStop(MakeTabStop(100, 0, 0));
  stops.AddStop(MakeTabStop(720, 0, 0));
  stops.AddStop(MakeTabStop(1440, 1, 0));
  target.GetTabManager().InternTable(other);
  const int32_t sourceTable = source.GetTabManager().InternTable(stops);
  Fill(source, {"x{T}y{P}", ""});
  source.GetParagraph(0)->Format[paTabTable] = sourceTable;

  TFlexibleString text;
  ImportDocumentText(target, source, 1, nullptr, text);
  const auto pars = Paragraphs(text);
  ASSERT_FALSE(pars.empty());
  const int32_t t = pars[0].Format[paTabTable];
  ASSERT_GE(t, 0);
  ASSERT_LT(t, target.GetTabManager().GetCount());
  // Both stops must arrive: 720 and 1440, the second with its own kind.
  EXPECT_EQ(target.GetTabManager().GetTable(t), stops);
}

// For a text-format source, {T}, {-}, {N} and {G} become single bytes and each {P} becomes CR LF.
// The unfinished last paragraph gets no line end.
TEST_F(PasteOpsTest, TextSourceGivesPlainTextWithSpecialCharactersTurnedBack) {
  TDocument target(TDocumentKind::Headless), source(TDocumentKind::Headless);
  source.Format = FirstTextDocFormat;
  Fill(source, {"a{T}b{-}{P}", "c{N}d{G}{P}", "end"});
  TFlexibleString text;
  ImportDocumentText(target, source, 2, nullptr, text);
  EXPECT_EQ(text.ToString(), "a\tb\x96\r\nc\x0b" "d\x0c\r\nend");
}

// The usable area is 10000 by 14000. The expected scale is the smallest of 100, 100*10000/width
// and 100*14000/height, with a zero side skipped. For example, 40000x28000 gives min(25, 50) = 25,
// and 0x70000 gives 14000/70000 = 20.
TEST_F(PasteOpsTest, FitPictureToPageScalesEquallyAndNeverAboveFullSize) {
  TDocument doc(TDocumentKind::Headless);
  TPageParams pp = doc.GetPageParams();
  pp.PaperWidth = 12000;
  pp.PaperHeight = 16000;
  pp.MarginLeft = pp.MarginRight = 1000;   // 10000 wide
  pp.MarginTop = pp.MarginBottom = 1000;   // 14000 high
  doc.SetPageParams(pp, TPageLinesMode::KeepLines);
  struct Case {
    int32_t Width, Height, Scale;
  } cases[] = {
      {5000, 5000, 100},    // fits
      {20000, 1000, 50},    // too wide
      {1000, 28000, 50},    // too high
      {40000, 28000, 25},   // both: the tighter axis decides
      {0, 0, 100},          // no size: left alone instead of divided by
      {0, 70000, 20},
  };
  // Both axes always get the same scale, checked separately so a broken axis shows.
  for (const Case& c : cases) {
    TDocPicture p(&doc);
    p.Width = c.Width;
    p.Height = c.Height;
    FitPictureToPage(doc, p);
    EXPECT_EQ(p.ScaleX, c.Scale) << c.Width << "x" << c.Height;
    EXPECT_EQ(p.ScaleY, c.Scale) << c.Width << "x" << c.Height;
  }
}

// The file is open in another window with unsaved edits. The insert still reads it from disk
// through LoadFile, and the open document's text and picture stay as they were.
TEST_F(PasteOpsTest, InsertingAFileOpenElsewhereReadsAFreshCopyAndLeavesTheOpenOneAlone) {
  TDocument open(TDocumentKind::Windowed), active(TDocumentKind::Windowed);
  open.FileName = "/docs/report.rtf";
  const int32_t picture = AddPicture(open, 300, 300);
  AddStyle(open, "Normal", 0);
  Fill(open, {"open {X" + std::to_string(picture) + "}{P}", "edited, not saved"});
  const std::string before0 = open.GetParagraph(0)->Text.ToString();
  // This entry is what makes StatFile find the file; Contents supplies what LoadFile reads.
  Disk["/docs/report.rtf"] = {true, true, 40};
  Contents["/docs/report.rtf"] = "from disk{P}\nlast";
  InsertServices().FindOpenDocument = [&](const std::string& name) { return name == open.FileName ? &open : nullptr; };

  InsertFile(active, "/docs/report.rtf", RtfDocFormat);
  EXPECT_EQ(LoadedFiles, std::vector<std::string>{"/docs/report.rtf"});
  EXPECT_EQ(open.GetParagraph(0)->Text.ToString(), before0);
  ASSERT_EQ(open.GetObjectManager().Objects().size(), 1u);
  EXPECT_EQ(open.GetObjectManager().Find(picture)->Width, 300);
  // The copy's own picture came over, not the open document's.
  ASSERT_EQ(active.GetObjectManager().Objects().size(), 1u);
  EXPECT_EQ(active.GetObjectManager().Objects()[0]->Width, 100);
  // No message box is expected on this path.
  EXPECT_TRUE(Shown.Boxes.empty());
}

// With no Disk entry for the name, the open document is written to RTF and read back through
// LoadMemory once, and no file is loaded.
TEST_F(PasteOpsTest, InsertingAnOpenDocumentWithoutAFileGoesThroughACopyInMemory) {
  TDocument open(TDocumentKind::Windowed), active(TDocumentKind::Windowed);
  open.FileName = "/docs/new.rtf";
  AddPicture(open, 300, 300);
  Fill(open, {"unsaved{P}", ""});
  InsertServices().FindOpenDocument = [&](const std::string& name) { return name == open.FileName ? &open : nullptr; };
  TDocument* written = nullptr;
  InsertServices().WriteRtf = [&](TDocument& doc, std::string& rtf) {
    written = &doc;
    rtf = "unsaved{P}\n";
    return true;
  };

  InsertFile(active, "/docs/new.rtf", RtfDocFormat);
  EXPECT_EQ(written, &open);
  EXPECT_EQ(MemoryLoads, 1);
  // Writing the copy leaves the open document's picture in place.
  EXPECT_EQ(open.GetObjectManager().Objects().size(), 1u);
  EXPECT_TRUE(LoadedFiles.empty());
}

// Each case starts from cleared Disk, dialogs and load list. Each must show one error box naming
// the file, load nothing, leave the text as it was and record no operation.
TEST_F(PasteOpsTest, FilesThatCannotBeInsertedAreRefusedAndNothingChanges) {
  struct Case {
    const char* Name;
    std::optional<TFileStatus> Status;
    int32_t Message;
  } cases[] = {
      {"/missing.rtf", std::nullopt, msgCannotOpenFile},
      {"/dev/zero", TFileStatus{true, false, 0}, MsgBadDocument},
      {"/huge.rtf", TFileStatus{true, true, MaxInsertFileSize + 1}, MsgBadDocument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Disk.clear();
    Shown.Clear();
    LoadedFiles.clear();
    // Only a case with a status gets a Disk entry, so "/missing.rtf" stays unknown to StatFile.
    if (c.Status) Disk[c.Name] = *c.Status;
    TDocument active(TDocumentKind::Windowed);
    Fill(active, {"keep{P}", ""});
    InsertFile(active, c.Name, RtfDocFormat);
    EXPECT_TRUE(LoadedFiles.empty());
    ASSERT_EQ(Shown.Numbers(), std::vector<int32_t>{c.Message});
    EXPECT_EQ(Shown.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(Shown.Boxes[0].Args.back(), c.Name);
    EXPECT_EQ(active.GetParagraphCount(), 2);
    EXPECT_EQ(active.GetParagraph(0)->Text.ToString(), Encode("keep{P}"));
    EXPECT_EQ(active.OperationManager()->GetCount(), 0);
  }
}

// The clipboard offers plain text first and Rtf second. Format 0 asks for no format, AsText limits
// the choice to plain text, and a format not on offer falls back to the preferred one.
TEST_F(PasteOpsTest, PasteReadsTheFormatAskedForOrTheBestOnOffer) {
  Clipboard.Texts = {{cfText, "plain"}, {FakePasteSource::Rtf, "rich"}};
  struct Case {
    int32_t Format;
    bool AsText;
    int32_t Used;
    bool Tagged;
  } cases[] = {
      {0, false, FakePasteSource::Rtf, true},          // rich text wins even after plain text
      {0, true, cfText, false},                      // plain only
      {cfText, false, cfText, false},                // chosen
      {cfUnicodeText, false, FakePasteSource::Rtf, true},  // not on offer: the preferred one
  };
  for (const Case& c : cases) {
    TDocument doc(TDocumentKind::Headless);
    TPasteData data;
    // The fake clipboard holds only texts here, so a read must succeed for every case.
    ASSERT_TRUE(ReadPasteData(doc, Clipboard, data, nullptr, c.Format, c.AsText));
    EXPECT_EQ(data.FormatUsed, c.Used) << c.Format;
    EXPECT_EQ(data.Tagged, c.Tagged) << c.Format;
  }
}

// The fake loader cuts off the data, yet the part read before the break is kept. Its one paragraph
// mark is counted, and a warning carries the loader's message.
TEST_F(PasteOpsTest, DamagedPastedRtfInsertsWhatWasReadAndSaysSo) {
  Clipboard.Texts = {{FakePasteSource::Rtf, "good{P}\ncut#cut"}};
  TDocument doc(TDocumentKind::Headless);
  TPasteData data;
  ASSERT_TRUE(ReadPasteData(doc, Clipboard, data, nullptr, 0, false));
  EXPECT_EQ(data.ParMarkCount, 1);
  EXPECT_NE(data.Text.View().find(Encode("good{P}")), std::string_view::npos);
  ASSERT_EQ(Shown.Numbers(), std::vector<int32_t>{MsgPastedTextDamaged});
  EXPECT_EQ(Shown.Boxes[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(Shown.Boxes[0].Args, std::vector<std::string>{"unexpected end of data"});
}

// A picture 100000 wide is far wider than the page, so it must come back scaled below 100 on both
// axes alike. The pasted text is then only its object tag.
TEST_F(PasteOpsTest, PastedPictureIsScaledToThePageAndRegistered) {
  Clipboard.Picture = [](TDocument& doc) {
    auto p = std::make_unique<TDocPicture>(&doc);
    p->Width = 100000;
    p->Height = 1000;
    return p;
  };
  TDocument doc(TDocumentKind::Headless);
  TPasteData data;
  ASSERT_TRUE(ReadPasteData(doc, Clipboard, data, nullptr, 0, false));
  ASSERT_EQ(doc.GetObjectManager().Objects().size(), 1u);
  const TDocObject& p = *doc.GetObjectManager().Objects()[0];
  EXPECT_LT(p.ScaleX, 100);
  EXPECT_EQ(p.ScaleX, p.ScaleY);
  EXPECT_EQ(data.Text.ToString(), Encode("{X" + std::to_string(p.Id) + "}"));
}

// The default fake clipboard offers nothing. The paste must still open and close it once and
// record no operation.
TEST_F(PasteOpsTest, NothingOnTheClipboardPastesNothingAndClosesIt) {
  TDocument doc(TDocumentKind::Windowed);
  Fill(doc, {"abc{P}", ""});
  doc.ExecuteOperation(okPaste, TPasteParams{});
  EXPECT_EQ(Clipboard.Opened, 1);
  EXPECT_EQ(Clipboard.Closed, 1);
  EXPECT_EQ(doc.OperationManager()->GetCount(), 0);
}

}  // namespace
