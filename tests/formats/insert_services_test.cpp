// The readers behind inserting and pasting: damaged and clashing RTF from the clipboard, and the
// picture-file loaders on good and bad files.
#include "formats/insert_services.h"

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "foundation/streams.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/paste_source.h"
#include "document/run_buffer.h"
#include "document/styles.h"
#include "document/undo.h"
#include "formats/bitmap.h"
#include "formats/bmp.h"
#include "formats/codings.h"
#include "formats/gif.h"
#include "formats/png.h"
#include "tests/document/history_fixture.h"
#include "tests/support/fake_paste_source.h"
#include "tests/support/icon_file_maker.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"
#include "tests/support/write_file_maker.h"

namespace {

// Fills only the RTF slot of a fresh fake clipboard.
FakePasteSource RtfPasteSource(std::string rtf) {
  FakePasteSource source;
  source.Texts[FakePasteSource::Rtf] = std::move(rtf);
  return source;
}


// Members are built before the constructor body runs, so Saved copies the current services before
// InstallInsertServices replaces them for the test.
class InsertServicesTest : public ::testing::Test {
 protected:
  InsertServicesTest() {
    InstallInsertServices();
  }
  TScopedOverride<TInsertServices> Saved{InsertServices(), TInsertServices(InsertServices())};
  // Records the message boxes raised during a test. The tests read Boxes and Numbers from it.
  TScriptedDialogs Dialogs;
};

// Adds a style with every character and paragraph attribute cleared, so a bold carried over from a
// paste would show as a change. Returns the index AddStyle gives the new style.
int32_t AddStyle(TDocument& doc, const std::string& name) {
  auto* s = new TStyle(&doc.GetStyleList());
  s->Name = s->DisplayName = name;
  ClearCharFormatAttrs(s->CharFormat);
  ClearParFormatAttrs(s->ParFormat);
  return doc.GetStyleList().AddStyle(s);
}

TEST_F(InsertServicesTest, PastedRtfParagraphsTakeTheDocumentsStyleOfTheSameName) {
  TDocument doc(TDocumentKind::Headless);
  AddStyle(doc, "Normal");
  AddStyle(doc, "Body");
  const int32_t quote = AddStyle(doc, "Quote");
  // The RTF defines Quote as bold and uses \s1 and \s0, while the document's own Quote has no
  // attributes set.
  FakePasteSource clipboard = RtfPasteSource(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b Quote;}}"
      "\\pard\\s1 quoted\\par\\pard\\s0 plain\\par}");
  TPasteData data;
  ASSERT_TRUE(ReadPasteData(doc, clipboard, data, nullptr, 0, false));
  std::vector<TRunParagraph> pars;
  // The pasted run buffer is split into paragraphs with their formats, so each paragraph's style
  // index can be checked.
  ASSERT_TRUE(ScanRunBuffer(data.Text.Bytes(), data.Text.GetLength(), pars));
  ASSERT_GE(pars.size(), 2u);
  // Styles are matched by name, not by the RTF's number: \s1 maps to the document's Quote index.
  EXPECT_EQ(pars[0].Format[paStyle], quote);
  EXPECT_EQ(pars[1].Format[paStyle], 0);
  // The document's own definition stays: the pasted one was bold.
  EXPECT_NE(doc.GetStyleList().GetStyle(quote)->CharFormat[caBold], 1);
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(InsertServicesTest, DamagedPastedRtfGivesWhatWasReadAndAWarning) {
  TDocument doc(TDocumentKind::Headless);
  // Neither the bold group nor the outer group is ever closed.
  FakePasteSource clipboard = RtfPasteSource("{\\rtf1\\ansi first paragraph\\par second {\\b broken");
  TPasteData data;
  ASSERT_TRUE(ReadPasteData(doc, clipboard, data, nullptr, 0, false));
  EXPECT_NE(data.Text.View().find("first paragraph"), std::string_view::npos);
  // The paste still succeeds and raises exactly one message, the damaged-paste warning.
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgPastedTextDamaged});
}

// Writes a 24-bit w x h bitmap through WriteBitmapFile to memory and saves it to disk. Returning
// the path lets callers write and name the file in one expression.
std::string WriteBmp(const std::string& path, int w, int h) {
  TBitmap b(w, h, TPixelFormat::pf24bit);
  TMemoryStream out;
  WriteBitmapFile(out, b);
  SaveTextToFile(path, std::string_view(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size())));
  return path;
}

TEST_F(InsertServicesTest, PictureLoadersAcceptTheirOwnKindAndRefuseOthersCleanly) {
  const std::string dir = qmtest::MakeTempSubdir("insert_pictures");
  const std::string bmp = WriteBmp(dir + "/small.bmp", 40, 20);
  const std::string junk = dir + "/junk.png";
  // 300 repeated bytes that carry no picture signature.
  SaveTextToFile(junk, std::string(300, '\x5a'));
  TDocument doc(TDocumentKind::Headless);

  auto picture = LoadPictureFile(doc, bmp, 0);
  ASSERT_TRUE(picture);
  // The picture's size is its pixel size, taken as layout units and converted to twips.
  EXPECT_EQ(picture->Width, doc.LayoutToTwips(40));
  EXPECT_EQ(picture->Height, doc.LayoutToTwips(20));
  ASSERT_TRUE(picture->Image);
  EXPECT_EQ(picture->Image->Kind, TStoredKind::Bitmap);
  EXPECT_FALSE(picture->Image->StoredData.empty());
  // An explicit kind tries only that loader: every kind refuses the junk, and every kind except 0
  // refuses the BMP. InsertPictureFile, tested further down, falls back to the other loaders
  // instead.
  for (int kind = 0; kind < PictureKindCount; ++kind) {
    EXPECT_FALSE(LoadPictureFile(doc, junk, kind)) << kind;
    if (kind != 0) {
      EXPECT_FALSE(LoadPictureFile(doc, bmp, kind)) << kind;
    }
  }
}

TEST_F(InsertServicesTest, GifIconAndCursorFilesInsertAsPngPictures) {
  using namespace iconfile;
  const std::string dir = qmtest::MakeTempSubdir("insert_gif_icons");
  TBitmap frame(4, 2, TPixelFormat::pf24bit);
  // Column 0 gets one colour; the other three columns get the colour marked transparent below.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) frame.SetPixel(x, y, x == 0 ? 0x0000FF : 0x00FF00);
  TGIFImage gif;
  gif.Assign(frame);
  gif.Frame(0).TransparentColor = 0x00FF00;
  TMemoryStream gifBytes;
  gif.SaveToStream(gifBytes);
  auto save = [&](const std::string& name, const std::string& bytes) {
    SaveTextToFile(dir + "/" + name, bytes);
    return dir + "/" + name;
  };
  const auto solid = [](uint32_t c) { return [c](int, int) { return TMadePixel{c}; }; };
  // A 16-pixel cursor image, which the cases below expect to come out as 32 x 32.
  const std::string cursor = IconFile(2, {{16, DibImage(16, 16, 4, solid(0xFF0000))}});
  // Kinds 4, 8, 9 and 10 are the explicit loader numbers this test uses for the GIF, icon, cursor
  // and animated-cursor files.
  struct Case {
    std::string File;
    int Kind;
    int Width, Height;
    TColorRef At00, At10;
  } cases[] = {
      // The transparent colour shows white, as the picture would through a metafile.
      {save("t.gif", std::string(reinterpret_cast<const char*>(gifBytes.Memory()), size_t(gifBytes.Size()))), 4, 4, 2,
       0x0000FF, 0xFFFFFF},
      {save("i.ico", IconFile(1, {{8, DibImage(8, 8, 4, solid(0xFFFFFF))}})), 8, 8, 8, 0xFFFFFF, 0xFFFFFF},
      {save("c.cur", cursor), 9, 32, 32, 0xFF0000, 0xFF0000},
      {save("a.ani", AnimatedCursor({cursor}, {0})), 10, 32, 32, 0xFF0000, 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    TDocument doc(TDocumentKind::Headless);
    auto picture = LoadPictureFile(doc, c.File, c.Kind);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width, doc.LayoutToTwips(c.Width));
    EXPECT_EQ(picture->Height, doc.LayoutToTwips(c.Height));
    ASSERT_TRUE(picture->Image);
    EXPECT_EQ(picture->Image->Kind, TStoredKind::Bitmap);
    // StoredData holds PNG bytes even though the stored kind is Bitmap, so it is decoded as PNG
    // here.
    TPNGImage png;
    TBytesViewStream in(picture->Image->StoredData.data(), picture->Image->StoredData.size());
    png.LoadFromStream(in);
    EXPECT_EQ(png.Pixel(0, 0), c.At00);
    EXPECT_EQ(png.Pixel(1, 0), c.At10);
    // By extension, through the whole insert.
    Dialogs.Clear();
    TDocument target(TDocumentKind::Windowed);
    // PictureKindByExtension picks the loader from the file name. Exactly one object must be
    // inserted, with no message raised.
    InsertPictureFile(target, c.File, PictureKindByExtension);
    EXPECT_EQ(target.GetObjectManager().Objects().size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes.empty());
  }
}

TEST_F(InsertServicesTest, InsertPictureFileTriesEveryLoaderAndReportsAFileNoneReads) {
  const std::string dir = qmtest::MakeTempSubdir("insert_picture_file");
  // A valid BMP saved under a name that no loader claims.
  const std::string misnamed = WriteBmp(dir + "/picture.dat", 16, 16);
  const std::string junk = dir + "/junk.png";
  SaveTextToFile(junk, std::string(300, '\x5a'));
  // The file's own kind is tried and then the other loaders, so a misnamed BMP is still inserted.
  // Junk gives MsgPictureError and a missing file gives msgCannotOpenFile, and neither inserts
  // anything.
  struct Case {
    std::string File;
    int Kind;
    size_t Objects;
    std::vector<int32_t> Messages;
  } cases[] = {
      {misnamed, PictureKindByExtension, 1, {}},
      {misnamed, 5, 1, {}},  // said to be PNG: the other loaders are tried
      {junk, PictureKindByExtension, 0, {MsgPictureError}},
      {dir + "/absent.bmp", 0, 0, {msgCannotOpenFile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    Dialogs.Clear();
    TDocument doc(TDocumentKind::Windowed);
    InsertPictureFile(doc, c.File, c.Kind);
    EXPECT_EQ(doc.GetObjectManager().Objects().size(), c.Objects);
    EXPECT_EQ(Dialogs.Numbers(), c.Messages);
  }
}

// A picture no loader takes is reported with its file name and the reason its own kind's loader
// gave, not a bare "aborted".
TEST_F(InsertServicesTest, ARefusedPictureIsReportedWithItsFileAndItsReason) {
  const std::string dir = qmtest::MakeTempSubdir("refused_pictures");
  // Little-endian, zeros past the fourth byte.
  auto le = [](std::string& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(i < 4 ? char(uint8_t(v >> (8 * i))) : '\0');
  };
  // An RLE bitmap of 8,513 x 24,864 pixels whose data are a few row ends.
  std::string rle = "BM";
  // File header: eight zero bytes for the size and reserved fields, then the data offset 62 =
  // 14-byte file header + 40-byte info header + two 4-byte palette entries. Info header: width
  // 8513, height 24864, one plane, 8 bits per pixel.
  le(rle, 0, 8), le(rle, 54 + 8, 4), le(rle, 40, 4), le(rle, 8513, 4), le(rle, 24864, 4), le(rle, 1, 2), le(rle, 8, 2);
  // Compression 1 (RLE8), then twelve zero bytes for image size and resolution, two palette
  // colours used, none important, and the two palette entries as zeros.
  le(rle, 1, 4), le(rle, 0, 12), le(rle, 2, 4), le(rle, 0, 4), le(rle, 0, 8);
  // Pixel data: 20 end-of-line codes (00 00) and one end-of-bitmap code (00 01), which are the 42
  // bytes the expected reason counts.
  rle += std::string(40, '\0') + std::string("\0\1", 2);
  // A GIF whose one frame declares 41,203 x 6,500 pixels for four pixels of data.
  std::string gif = "GIF89a";
  // Logical screen of 41203 x 6500. Flag 0x80 announces a global colour table of two entries,
  // which are the six bytes that follow.
  le(gif, 41203, 2), le(gif, 6500, 2), gif += std::string("\x80\0\0", 3), gif += std::string(6, '\x7f');
  // Image descriptor: ',' then left and top 0, the same size, and no local colour table.
  gif += ',', le(gif, 0, 4), le(gif, 41203, 2), le(gif, 6500, 2), gif += '\0';
  const uint8_t four[4] = {0, 1, 1, 0};
  for (uint8_t b : GifEncodePixels(four, 4, 1, 1)) gif += char(b);
  gif += ';';
  // A PCX header that declares 65,535 x 65,535 pixels of 8 bits.
  std::string pcx(128, '\0');
  // Manufacturer 10, version 5, RLE encoding 1, 8 bits per pixel and one plane. Bytes 66 and 67
  // set the bytes per line to 65535.
  pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
  for (size_t at : {9, 11, 66, 67}) pcx[at] = '\xff';
  // Xmax and Ymax become 0xFFFE while Xmin and Ymin stay 0, so width and height are 0xFFFE - 0 + 1
  // = 65535.
  pcx[8] = pcx[10] = '\xfe';
  std::string cut;
  {
    TBitmap small(16, 16, TPixelFormat::pf24bit);
    TMemoryStream out;
    WriteBitmapFile(out, small);
    // Keeps only the first half of a valid 16 x 16 BMP, so the header promises more data than the
    // file holds.
    cut.assign(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size() / 2));
  }
  struct Case {
    std::string Name, Bytes, Reason;
    int Kind = PictureKindByExtension;  // else the kind of the open dialog's filter
  } cases[] = {
      {"huge.bmp", rle, "8513 x 24864 pixels are far more than its 42 bytes of data can describe"},
      {"huge.gif", gif, "41203 x 6500 pixels is far more than its"},
      {"cut.bmp", cut, "its data end before the picture does"},
      {"huge.pcx", pcx, "its 65535 x 65535 pixels are more than this program takes in one picture"},
      {"junk.png", std::string(300, 'Z'), "it is not a PNG file"},
      {"junk.xyz", std::string(300, 'Z'), "no picture reader takes its data"},
      // A file whose bytes carry another kind's signature: that reader's reason, not the last
      // reader's nor that of the kind its name or the chosen filter suggests.
      {"gif-named.bmp", gif, "41203 x 6500 pixels is far more than its"},
      {"gif-named.dat", gif, "41203 x 6500 pixels is far more than its"},
      {"gif-chosen-as-bitmap.gif", gif, "41203 x 6500 pixels is far more than its", 0},
      {"png-named.gif", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'Z'), "its data end before the picture does"},
  };
  // A separate recorder for this test, cleared before each case.
  TScriptedDialogs dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir + "/" + c.Name;
    SaveTextToFile(file, c.Bytes);
    dialogs.Clear();
    TDocument doc(TDocumentKind::Windowed);
    InsertPictureFile(doc, file, c.Kind);
    EXPECT_TRUE(doc.GetObjectManager().Objects().empty());
    // Each refusal raises exactly one MsgPictureError. Its only argument is the full path, and its
    // reason contains the case's text.
    ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{MsgPictureError});
    EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{file});
    EXPECT_NE(dialogs.Boxes[0].Reason.find(c.Reason), std::string::npos) << dialogs.Boxes[0].Reason;
  }
}

// Through the dispatcher into a windowed document with its history.
class PasteIntoDocumentTest : public ::testing::Test, public HistoryFixture {
 protected:
  // WiseCutPaste answers false, so pastes run with that option off, and the clipboard is the
  // fixture's fake source.
  PasteIntoDocumentTest() {
    InstallInsertServices();
    InsertServices().WiseCutPaste = [] { return false; };
    InsertServices().Clipboard = [this] { return &Clipboard; };
  }
  // Deletes objects from the back one at a time, re-reading the list after each DeleteObject,
  // until none remain.
  ~PasteIntoDocumentTest() {
    TObjectManager& objects = Doc->GetObjectManager();
    while (!objects.Objects().empty()) objects.DeleteObject(objects.Objects().back().get());
  }
  // One string per paragraph, with the paragraph-end character dropped so the expected texts can
  // leave it out.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Doc->GetParagraphCount(); ++i) {
      std::string t = Doc->GetParagraph(i)->PlainText.ToString();
      if (!t.empty() && t.back() == char(scParagraphEnd)) t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  // Bases and members are built before the constructor body, so Saved copies the services before
  // they are installed and overridden.
  TScopedOverride<TInsertServices> Saved{InsertServices(), TInsertServices(InsertServices())};
  FakePasteSource Clipboard;
  TScriptedDialogs Dialogs;
};

TEST_F(PasteIntoDocumentTest, RtfWithClashingStylesKeepsTheDocumentsStylesAndUndoesWhole) {
  AddStyle(*Doc, "Normal");
  const int32_t quote = AddStyle(*Doc, "Quote");
  Fill({"ab{P}"});
  PlaceCaret(0, 1);
  Clipboard.Texts[FakePasteSource::Rtf] =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b Quote;}{\\s2 Body;}}"
      "\\pard\\s1 quoted\\par\\pard\\s2 body\\par\\pard\\s0 tail}";
  // The caret sits between a and b, so the first pasted paragraph joins a and the last one joins
  // b.
  Doc->ExecuteOperation(okPaste, TPasteParams{});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"aquoted", "body", "tailb"}));
  // Body, which the document lacked, is added. Quote keeps its index and does not become bold.
  const int32_t body = Doc->GetStyleList().FindByName("Body");
  ASSERT_GE(body, 0);
  EXPECT_EQ(Par(1).Format[paStyle], body);
  EXPECT_EQ(Doc->GetStyleList().FindByName("Quote"), quote);
  EXPECT_NE(Doc->GetStyleList().GetStyle(quote)->CharFormat[caBold], 1);

  // One undo removes the pasted text and the added Body style together.
  History().Undo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
  EXPECT_EQ(Doc->GetStyleList().FindByName("Body"), -1);
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(PasteIntoDocumentTest, DamagedRtfIsPastedAsFarAsItReads) {
  Fill({"{P}"});
  // Neither the bold group nor the outer group is ever closed.
  Clipboard.Texts[FakePasteSource::Rtf] = "{\\rtf1\\ansi kept\\par also {\\b cut";
  Doc->ExecuteOperation(okPaste, TPasteParams{});
  ASSERT_GE(Doc->GetParagraphCount(), 1);
  EXPECT_EQ(Texts()[0], "kept");
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgPastedTextDamaged});
  // The damaged paste is still recorded as an undoable step.
  EXPECT_TRUE(History().CanUndo());
}

TEST_F(PasteIntoDocumentTest, InsertingAFileOpenInAnotherWindowReadsItFromDiskAndLeavesThatWindowAlone) {
  const std::string dir = qmtest::MakeTempSubdir("insert_open_file");
  const std::string path = dir + "/other.rtf";
  SaveTextToFile(path, "{\\rtf1\\ansi saved one\\par saved two}");
  // An open window on the same path, whose paragraph is edited and holds a picture object.
  TDocument other(TDocumentKind::Windowed);
  other.FileName = path;
  auto picture = std::make_unique<TDocPicture>(&other);
  picture->Width = picture->Height = 500;
  const int32_t id = other.GetObjectManager().AddObject(std::move(picture));
  // {X<id>} places the object in the text. The saved file on disk has neither the object nor the
  // word edited.
  other.GetParagraph(0)->SetEncodedText(test_text::Encode("edited {X" + std::to_string(id) + "}{P}"));
  const std::string before = other.GetParagraph(0)->Text.ToString();
  // The insert finds this document open under the same path.
  InsertServices().FindOpenDocument = [&](const std::string& name) { return name == path ? &other : nullptr; };

  Fill({"<>{P}"});
  PlaceCaret(0, 1);
  InsertFile(*Doc, path, dfRTF);
  // The disk's two paragraphs land between < and >, not the open window's edited text.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"<saved one", "saved two>"}));
  EXPECT_EQ(other.GetParagraph(0)->Text.ToString(), before);
  ASSERT_NE(other.GetObjectManager().Find(id), nullptr);
  EXPECT_EQ(other.GetObjectManager().Objects().size(), 1u);
  History().Undo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"<>"});
}

TEST_F(PasteIntoDocumentTest, AnInsertedFileKeepsEveryLineEndItHas) {
  const std::string dir = qmtest::MakeTempSubdir("insert_text_file");
  // A trailing line end leaves > on a paragraph of its own, and a missing one joins the last line
  // to >. \xEF\xBB\xBF is the UTF-8 byte order mark and \xFF\xFE the UTF-16 little-endian one;
  // neither shows in the text.
  struct Case {
    std::string Text;
    std::vector<std::string> Paragraphs;
  } cases[] = {
      {"one\r\ntwo\r\n", {"<one", "two", ">"}},
      {"one\r\ntwo", {"<one", "two>"}},
      {"one\n\ntwo\n", {"<one", "", "two", ">"}},
      {"\r\n", {"<", ">"}},
      {"one\r\n\r\n", {"<one", "", ">"}},
      {"one\rtwo\r", {"<one", "two", ">"}},
      {"one\n", {"<one", ">"}},
      {"\xEF\xBB\xBFone\r\n", {"<one", ">"}},
      {std::string("\xFF\xFEo\0n\0e\0\r\0\n\0", 12), {"<one", ">"}},
      // The line end split between two blocks of the load buffer.
      {std::string(65535, 'a') + "\r\n", {"<" + std::string(65535, 'a'), ">"}},
  };
  // n gives every file a distinct name across all case, format and option combinations.
  int n = 0;
  // Each text goes through dfAnsiText and format -1, with and without WiseCutPaste, and must read
  // the same each time.
  for (const Case& c : cases)
    for (const int32_t format : {int32_t(dfAnsiText), int32_t(-1)})
      for (const bool smart : {false, true}) {
        SCOPED_TRACE(c.Text + " format " + std::to_string(format) + (smart ? " smart" : ""));
        InsertServices().WiseCutPaste = [smart] { return smart; };
        const std::string path = dir + "/text" + std::to_string(++n) + ".txt";
        SaveTextToFile(path, c.Text);
        Fill({"<>{P}"});
        PlaceCaret(0, 1);
        InsertFile(*Doc, path, format);
        EXPECT_EQ(Texts(), c.Paragraphs);
        // Each insert undoes in one step back to <>.
        History().Undo();
        EXPECT_EQ(Texts(), std::vector<std::string>{"<>"});
      }
  // Formatted files: the last paragraph mark the file has is kept, none is added.
  writefile::TWriteFileMaker write;
  // A Write file with two paragraphs, each ending in a paragraph mark, then an empty run of
  // character text.
  write.AddParagraph("one", "", true);
  write.AddParagraph("two", "", true);
  write.AddCharText("", writefile::CharProps(false, false, 0, 24));
  // The RTF with a final \par and the Write file leave > on a paragraph of its own. The RTF
  // without a final \par joins two and >.
  const struct {
    std::string File;
    int32_t Format;
    std::vector<std::string> Paragraphs;
  } formatted[] = {
      {"{\\rtf1\\ansi one\\par two\\par}", dfRTF, {"<one", "two", ">"}},
      {"{\\rtf1\\ansi one\\par two}", dfRTF, {"<one", "two>"}},
      {write.Build(), dfWrite, {"<one", "two", ">"}},
  };
  for (const auto& c : formatted) {
    SCOPED_TRACE(c.Format);
    const std::string path = dir + "/doc" + std::to_string(++n);
    SaveTextToFile(path, c.File);
    Fill({"<>{P}"});
    PlaceCaret(0, 1);
    InsertFile(*Doc, path, c.Format);
    EXPECT_EQ(Texts(), c.Paragraphs);
    History().Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"<>"});
  }
  // None of the inserts in either loop raises a message.
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

}  // namespace

namespace {

// The override copies the services before InstallInsertServices runs. The history fixture is built
// only after the services are set up.
TEST(PastedRtf, AFinalParagraphEndBreaksTheParagraphInsteadOfGoingInAsACharacter) {
  TScopedOverride<TInsertServices> saved{InsertServices(), TInsertServices(InsertServices())};
  InstallInsertServices();
  InsertServices().WiseCutPaste = [] { return false; };
  FakePasteSource clipboard = RtfPasteSource("{\\rtf1\\ansi abc\\par}");
  // The lambda captures the local clipboard by reference, which stays alive to the end of the
  // test.
  InsertServices().Clipboard = [&] { return &clipboard; };
  HistoryFixture f;
  f.Fill({"xyz{P}"});
  f.Doc->ExecuteOperation(okPaste, TPasteParams{});
  // With no caret placed, the paste goes before xyz. The final \par ends the abc paragraph instead
  // of going in as a character.
  EXPECT_EQ(f.Text(), "abc/xyz");
  f.History().Undo();
  // Undo restores the single original paragraph.
  EXPECT_EQ(f.Text(), "xyz");
}

}  // namespace
