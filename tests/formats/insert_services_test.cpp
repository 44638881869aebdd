// The readers behind inserting and pasting: damaged and clashing RTF from the clipboard, and the
// picture-file loaders on good and bad files.
#include "formats/insert_services.h"

#include <gtest/gtest.h>

#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/paragraph.h"
#include "document/paste_source.h"
#include "document/run_buffer.h"
#include "document/styles.h"
#include "formats/bitmap.h"
#include "formats/bmp.h"
#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "foundation/streams.h"
#include "tests/support/test_env.h"

namespace {

class RtfOnClipboard : public IPasteSource {
 public:
  static constexpr int32_t Rtf = 0xC100;
  explicit RtfOnClipboard(std::string data) : Data(std::move(data)) {}
  std::string Data;
  void Open() override {}
  void Close() override {}
  int32_t RichTextFormat() const override { return Rtf; }
  bool IsFormatAvailable(int32_t f) const override { return f == Rtf; }
  TPasteKind GetPasteKind() const override { return pkRTF; }
  int32_t GetFirstTextFormat() const override { return -1; }
  int32_t GetPreferredPasteFormat() const override { return Rtf; }
  bool IsRectangular() const override { return false; }
  bool IsNotWholeWords() const override { return false; }
  uint32_t GetTextLocale() const override { return 0; }
  std::optional<std::string> ReadText(int32_t) override { return Data; }
  std::unique_ptr<TDocObject> ReadPicture(TDocument&, int32_t) override { return nullptr; }
};

class InsertServicesTest : public ::testing::Test {
 protected:
  InsertServicesTest() {
    InstallInsertServices();
    InsertServices().ShowMessage = [this](int32_t id, const std::string&, bool) { Shown.push_back(id); };
  }
  TScopedOverride<TInsertServices> Saved{InsertServices(), TInsertServices(InsertServices())};
  std::vector<int32_t> Shown;
};

int32_t AddStyle(TDocument& doc, const std::string& name) {
  auto* s = new TStyle(&doc.GetStyleList());
  s->Name = s->DisplayName = name;
  ClearCharFormatAttrs(s->CharFormat);
  ClearParFormatAttrs(s->ParFormat);
  return doc.GetStyleList().AddStyle(s);
}

TEST_F(InsertServicesTest, PastedRtfParagraphsTakeTheDocumentsStyleOfTheSameName) {
  TDocument doc(true);
  AddStyle(doc, "Normal");
  AddStyle(doc, "Body");
  const int32_t quote = AddStyle(doc, "Quote");
  RtfOnClipboard clipboard(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b Quote;}}"
      "\\pard\\s1 quoted\\par\\pard\\s0 plain\\par}");
  TPasteData data;
  ASSERT_TRUE(ReadPasteData(doc, clipboard, data, nullptr, 0, false));
  std::vector<TRunParagraph> pars;
  ASSERT_TRUE(ScanRunBuffer(data.Text.Bytes(), data.Text.GetLength(), pars));
  ASSERT_GE(pars.size(), 2u);
  EXPECT_EQ(pars[0].Format[paStyle], quote);
  EXPECT_EQ(pars[1].Format[paStyle], 0);
  // The document's own definition stays: the pasted one was bold.
  EXPECT_NE(doc.GetStyleList().GetStyle(quote)->CharFormat[caBold], 1);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(InsertServicesTest, DamagedPastedRtfGivesWhatWasReadAndAWarning) {
  TDocument doc(true);
  RtfOnClipboard clipboard("{\\rtf1\\ansi first paragraph\\par second {\\b broken");
  TPasteData data;
  ASSERT_TRUE(ReadPasteData(doc, clipboard, data, nullptr, 0, false));
  EXPECT_NE(data.Text.View().find("first paragraph"), std::string_view::npos);
  EXPECT_EQ(Shown, std::vector<int32_t>{MsgBadDocument});
}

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
  SaveTextToFile(junk, std::string(300, '\x5a'));
  TDocument doc(true);

  auto picture = LoadPictureFile(doc, bmp, 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width, doc.LayoutToTwips(40));
  EXPECT_EQ(picture->Height, doc.LayoutToTwips(20));
  ASSERT_TRUE(picture->Image);
  EXPECT_EQ(picture->Image->Kind, TStoredKind::Bitmap);
  EXPECT_FALSE(picture->Image->StoredData.empty());
  for (int kind = 0; kind < PictureKindCount; ++kind) {
    EXPECT_FALSE(LoadPictureFile(doc, junk, kind)) << kind;
    if (kind != 0) {
      EXPECT_FALSE(LoadPictureFile(doc, bmp, kind)) << kind;
    }
  }
}

TEST_F(InsertServicesTest, InsertPictureFileTriesEveryLoaderAndReportsAFileNoneReads) {
  const std::string dir = qmtest::MakeTempSubdir("insert_picture_file");
  const std::string misnamed = WriteBmp(dir + "/picture.dat", 16, 16);
  const std::string junk = dir + "/junk.png";
  SaveTextToFile(junk, std::string(300, '\x5a'));
  struct Case {
    std::string File;
    int Kind;
    size_t Objects;
    std::vector<int32_t> Messages;
  } cases[] = {
      {misnamed, PictureKindByExtension, 1, {}},
      {misnamed, 5, 1, {}},  // said to be PNG: the other loaders are tried
      {junk, PictureKindByExtension, 0, {MsgPictureError}},
      {dir + "/absent.bmp", 0, 0, {MsgCannotOpenFile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    Shown.clear();
    TDocument doc(false);
    InsertPictureFile(doc, c.File, c.Kind);
    EXPECT_EQ(doc.GetObjectManager().Objects().size(), c.Objects);
    EXPECT_EQ(Shown, c.Messages);
  }
}

}  // namespace
