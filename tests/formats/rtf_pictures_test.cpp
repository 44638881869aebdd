// Pictures and embedded objects in RTF: every kind read into the object model, written back with
// the bytes and words it came with, and bad picture data ending cleanly.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/compression.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/bmp.h"
#include "formats/document_loading.h"
#include "formats/document_save.h"
#include "formats/jpeg.h"
#include "formats/load_buffer.h"
#include "formats/png.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_writer.h"
#include "tests/formats/png_test_support.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds a file's bytes to the load buffer in blocks, as a file on disk would.
class TStringSource : public ILoadSource {
 public:
  // Keeps a reference to the string, so the string must outlive the source. ReadAsFile holds its
  // argument for the whole read.
  explicit TStringSource(const std::string& s) : S_(s) {}
  int64_t Read(uint8_t* dest, int64_t max) override {
    // Copies at most what is left after Pos_. At the end it returns 0, which tells the load buffer
    // the data are finished.
    const int64_t n = std::min<int64_t>(max, static_cast<int64_t>(S_.size()) - Pos_);
    std::memcpy(dest, S_.data() + Pos_, static_cast<size_t>(n));
    Pos_ += n;
    return n;
  }
  // Accepts any offset and always reports success. The next Read then starts from that position.
  bool Seek(int64_t offset) override {
    Pos_ = offset;
    return true;
  }

 private:
  const std::string& S_;
  int64_t Pos_ = 0;
};

// Two lowercase digits per byte with no separators: {0x89, 0x50} gives "8950". This is the form
// the tests both write into RTF and search for in written RTF.
std::string Hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) s += {d[c >> 4], d[c & 15]};
  return s;
}

// What a picture or object is, as far as reading and writing must keep it.
struct TPictureFacts {
  bool Ole = false;
  std::string Kind;
  Bytes Data;  // the bytes as they came (the stored bytes where those are they)
  int32_t Width = 0, Height = 0, ScaleX = 0, ScaleY = 0;
  int32_t Crop[4] = {};
  std::string ClassName, ObjectName, Controls;
  Bytes ObjectData;
  // Compares every field, so a round trip that loses any kind word, size, crop value, class or
  // byte of data fails. PrintTo prints only a summary for gtest's messages.
  bool operator==(const TPictureFacts& o) const {
    return Ole == o.Ole && Kind == o.Kind && Data == o.Data && Width == o.Width && Height == o.Height &&
           ScaleX == o.ScaleX && ScaleY == o.ScaleY && std::equal(Crop, Crop + 4, o.Crop) &&
           ClassName == o.ClassName && ObjectName == o.ObjectName && Controls == o.Controls &&
           ObjectData == o.ObjectData;
  }
};

void PrintTo(const TPictureFacts& f, std::ostream* os) {
  *os << (f.Ole ? "object " : "picture ") << f.Kind << " " << f.Data.size() << " bytes " << f.Width << "x"
      << f.Height << " class '" << f.ClassName << "'";
}

// The pictures and objects of the text, in text order.
std::vector<TPictureFacts> Pictures(TDocument& doc) {
  // Walks each paragraph's text bytes. A zero byte starts a format tag of FormatTagSize bytes, and
  // any other byte is skipped on its own. Only picture and OLE-object tags count, and their Value
  // is the id looked up in the object manager.
  std::vector<TPictureFacts> out;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const uint8_t* t = p.Text.Bytes();
    const int32_t n = p.Text.GetLength();
    for (int32_t k = 0; k < n;) {
      if (t[k] != 0) {
        ++k;
        continue;
      }
      const TFormatTag tag = TFormatTag::Read(t + k);
      k += FormatTagSize;
      if (tag.Kind != tagPicture && tag.Kind != tagOleObject) continue;
      const TDocObject* o = doc.GetObjectManager().Find(tag.Value);
      if (!o) {
        ADD_FAILURE() << "tag without object";
        continue;
      }
      TPictureFacts f;
      f.Ole = o->IsOLEObject();
      const TDocObjectImage& im = *o->Image;
      f.Kind = im.OriginalKind;
      // Prefers the bytes kept from the file, then the stored bytes, inflated when marked
      // compressed. Facts from a first read and from a reread then compare the bytes the file
      // carried, however each copy is stored.
      f.Data = !im.OriginalBytes.empty() ? im.OriginalBytes
               : im.Compressed ? ZDecompressBuffer(im.StoredData.data(), im.StoredData.size())
                               : im.StoredData;
      f.Width = o->Width, f.Height = o->Height, f.ScaleX = o->ScaleX, f.ScaleY = o->ScaleY;
      f.Crop[0] = o->CropLeft, f.Crop[1] = o->CropTop, f.Crop[2] = o->CropRight, f.Crop[3] = o->CropBottom;
      // Only objects fill the OLE fields. Pictures leave them empty, so they match on both sides
      // of a comparison.
      if (f.Ole) {
        const auto& ole = static_cast<const TDocOLEObject&>(*o);
        f.ClassName = ole.ClassName;
        f.ObjectName = ole.ObjectName;
        f.Controls = ole.ObjectControls;
        f.ObjectData = ole.Data;
      }
      out.push_back(std::move(f));
    }
  }
  return out;
}

class RtfPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitDocumentDefaults(0x0409); }

  // Reads from memory and passes the result and error out only when asked. The document is
  // validated even after a failed read, so a failure must still leave a consistent document.
  std::unique_ptr<TDocument> Read(const std::string& rtf, bool* ok = nullptr, std::string* error = nullptr) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    std::string err;
    const bool result = ReadRtfFromMemory(*doc, rtf, &err);
    if (ok) *ok = result;
    if (error) *error = err;
    EXPECT_EQ(ValidateDocument(*doc), "");
    return doc;
  }

  // Read as a file is: a failed picture drops the picture, not the read.
  std::unique_ptr<TDocument> ReadAsFile(const std::string& rtf, std::string* error = nullptr) {
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    TStringSource source(rtf);
    TLoadBuffer buffer;
    // The source is attached with its full size. FirstFill must succeed before ReadRtf can take
    // data from the buffer.
    buffer.AttachSource(&source, static_cast<int64_t>(rtf.size()));
    EXPECT_TRUE(buffer.FirstFill());
    TRtfSource src;
    src.Buffer = &buffer;
    TDocOpeningOptions opt;
    opt.FileName = "test.rtf";
    std::string err;
    // A file read is expected to succeed even when pictures inside it fail. Damage shows only in
    // err.
    EXPECT_TRUE(ReadRtf(*doc, src, opt, err));
    if (error) *error = err;
    EXPECT_EQ(ValidateDocument(*doc), "");
    return doc;
  }

  // Saves the whole document to a string in memory. WriteDocument returns 0 on success.
  static std::string Write(TDocument& doc) {
    TFlexibleString target;
    TDocSavingOptions o;
    o.ToMemory = true;
    o.Target = &target;
    o.Range = WholeDocumentRange(doc);
    EXPECT_EQ(WriteDocument(doc, o), 0);
    return target.ToString();
  }

  // The text after the header tables (whose style sheet a first read fills in).
  static std::string Body(const std::string& rtf) {
    // Everything from the first \pard on. Without a \pard the whole text is compared.
    const size_t at = rtf.find("\\pard");
    return at == std::string::npos ? rtf : rtf.substr(at);
  }

  // Write, read again: the same pictures; and writing that gives the same RTF.
  void ExpectRoundTrip(TDocument& doc, const std::string& what) {
    const std::string once = Write(doc);
    bool ok = false;
    std::string error;
    auto again = Read(once, &ok, &error);
    EXPECT_TRUE(ok) << what << ": " << error;
    // The reread pictures must equal the original's field for field, and the reread must not be
    // marked as having lost data.
    EXPECT_EQ(Pictures(*again), Pictures(doc)) << what;
    EXPECT_FALSE(again->HasState(dsDataLost)) << what;
    // A second write of the reread document must equal the first, apart from the header tables, so
    // writing is stable after one cycle.
    EXPECT_EQ(Body(Write(*again)), Body(once)) << what;
  }

  // Members are built in declaration order: the fake backend first, then the manager over it, then
  // the override. The override points the global FontManager at this manager for the life of the
  // test and undoes that when the fixture ends.
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Manager = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Manager.get()};
};

// ---- small pictures of every kind -----------------------------------------------------------------

TBitmap Checker(int w, int h) {
  // Cells where x + y is odd are red and the others blue, so (0,0) is blue. This gives every
  // tested size pixels of both colours.
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, (x + y) % 2 ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255));
  return b;
}

using pngtest::PngOf;

Bytes JpegOf(const TBitmap& b) {
  TJPEGImage jpeg;
  jpeg.Assign(b);
  TMemoryStream ms;
  jpeg.SaveToStream(ms);
  return ms.Bytes();
}

Bytes DibOf(const TBitmap& b) {
  TMemoryStream ms;
  WriteBitmapFile(ms, b);
  // Drops the 14-byte file header, leaving the info header and pixels that \dibitmap data carry.
  return Bytes(ms.Bytes().begin() + 14, ms.Bytes().end());  // without the file header
}

// An enhanced-metafile header whose frame is 2540 x 1270 hundredths of a millimetre.
Bytes EmfHeader() {
  // 88 zero bytes with record type 1 at 0, size 88 at 4, the frame's right and bottom at 32 and 36
  // (left and top stay 0), and the signature at 40. A frame of 2540 × 1270 hundredths of a
  // millimetre is 1 × 0.5 inch, which is 1440 × 720 twips, as the emf case expects.
  Bytes b(88, 0);
  auto put = [&](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put(0, 1);
  put(4, 88);
  put(32, 2540);
  put(36, 1270);
  std::memcpy(b.data() + 40, " EMF", 4);
  return b;
}

// Loads PNG bytes and converts them to a bitmap whose pixels the tests can compare.
TBitmap Decode(const Bytes& png) {
  TPNGImage img;
  TBytesViewStream in(png.data(), png.size());
  img.LoadFromStream(in);
  return TBitmap(img);
}

// Expected sizes are in twips. A goal size wins when given; otherwise a bitmap's pixel size counts
// 15 twips per pixel, so 4 × 3 gives 60 × 45 and 10 × 2 gives 150 × 30. A metafile's picw and pich
// are hundredths of a millimetre: 5080 is 2 inches, which is 2880.
TEST_F(RtfPicturesTest, EveryKindIsReadWithItsSizeAndBytesAndWrittenBackAsItCame) {
  const Bytes png = PngOf(Checker(4, 3)), jpeg = JpegOf(Checker(8, 8)), dib = DibOf(Checker(5, 2));
  const Bytes emf = EmfHeader(), wmf = {1, 0, 9, 0, 0, 3, 0x21, 0, 0, 0};
  // A 1-bit device bitmap of 10 x 2 pixels, rows 4 bytes apart.
  const Bytes ddb = {0xAA, 0xC0, 0, 0, 0x55, 0x40, 0, 0};
  struct Case {
    const char* Name;
    std::string Rtf;
    TStoredKind Kind;
    bool WinMetafile, Jpeg;
    int32_t Width, Height;
    std::string KindWords;
    Bytes Data;  // as they came
  };
  const Case cases[] = {
      {"png, goal size", "{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 " + Hex(png) + "}",
       TStoredKind::Bitmap, false, false, 600, 450, "pngblip", png},
      {"png, pixel size", "{\\pict\\pngblip\\picw4\\pich3 " + Hex(png) + "}", TStoredKind::Bitmap, false, false, 60,
       45, "pngblip", png},
      {"png, size from its header", "{\\pict\\pngblip " + Hex(png) + "}", TStoredKind::Bitmap, false, false, 60, 45,
       "pngblip", png},
      {"jpeg", "{\\pict\\jpegblip\\picwgoal120\\pichgoal120\n" + Hex(jpeg) + "\n}", TStoredKind::Bitmap, false, true,
       120, 120, "jpegblip", jpeg},
      {"jpeg as binary", "{\\pict\\jpegblip\\bin" + std::to_string(jpeg.size()) + " " +
                             std::string(jpeg.begin(), jpeg.end()) + "}",
       TStoredKind::Bitmap, false, true, 120, 120, "jpegblip", jpeg},
      {"emf, size from its frame", "{\\pict\\emfblip " + Hex(emf) + "}", TStoredKind::Metafile, false, false, 1440,
       720, "emfblip", emf},
      {"emf, hundredths of a millimetre", "{\\pict\\emfblip\\picw5080\\pich2540 " + Hex(emf) + "}",
       TStoredKind::Metafile, false, false, 2880, 1440, "emfblip", emf},
      {"wmf, lines broken anywhere", "{\\pict\\wmetafile8\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 0100\r\n09 00\n0003\r2100 0000}",
       TStoredKind::Metafile, true, false, 1440, 1440, "wmetafile8", wmf},
      {"dib", "{\\pict\\dibitmap0\\picw5\\pich2 " + Hex(dib) + "}", TStoredKind::Bitmap, false, false, 75, 30,
       "dibitmap0", dib},
      {"device bitmap", "{\\pict\\wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes4\\picw10\\pich2 " + Hex(ddb) + "}",
       TStoredKind::Bitmap, false, false, 150, 30, "wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes4", ddb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    bool ok = false;
    // The picture sits between two letters, so its place in the paragraph text can be checked.
    auto doc = Read("{\\rtf1 a" + c.Rtf + "b\\par}", &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(doc->HasState(dsDataLost));
    // In the plain text the picture shows as 0x06, and 0x02 ends the paragraph.
    EXPECT_EQ(doc->GetParagraph(0)->PlainText.View(), "a\x06" "b\x02");
    ASSERT_EQ(doc->GetObjectManager().Objects().size(), 1u);
    const TDocObject& o = *doc->GetObjectManager().Objects()[0];
    EXPECT_FALSE(o.IsOLEObject());
    EXPECT_EQ(o.Width, c.Width);
    EXPECT_EQ(o.Height, c.Height);
    EXPECT_EQ(o.Image->Kind, c.Kind);
    EXPECT_EQ(o.Image->IsWinMetafile, c.WinMetafile);
    EXPECT_EQ(o.Image->Jpeg, c.Jpeg);
    EXPECT_EQ(o.Image->OriginalKind, c.KindWords);
    const auto facts = Pictures(*doc);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].Data, c.Data);
    // For \wmetafile8 the mapping mode is 8, and picw (2540) becomes the metafile's X extent,
    // while the goal size decides the object's width.
    if (c.WinMetafile) {
      EXPECT_EQ(o.Image->MetafilePict.MappingMode, 8);
      EXPECT_EQ(o.Image->MetafilePict.XExt, 2540);
    }
    const std::string written = Write(*doc);
    // The written RTF must carry the same kind words and the same bytes in hex as the input.
    EXPECT_NE(written.find("\\" + c.KindWords), std::string::npos);
    EXPECT_NE(written.find(Hex(c.Data)), std::string::npos);
    ExpectRoundTrip(*doc, c.Name);
  }
}

// A DIB and a 24-bit device bitmap are both stored as PNG, and decoding that PNG must give back
// the original pixels exactly.
TEST_F(RtfPicturesTest, BitmapsWithoutPngAreStoredAsPngOfTheSamePixels) {
  const TBitmap pixels = Checker(5, 2);
  auto doc = Read("{\\rtf1{\\pict\\dibitmap0 " + Hex(DibOf(pixels)) + "}" +
                  "{\\pict\\wbitmap0\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes16\\picw5\\pich2 " +
                  // Device bitmap rows are top-down, blue, green, red, padded to 16 bytes.
                  [&] {
                    Bytes rows;
                    for (int y = 0; y < 2; ++y) {
                      for (int x = 0; x < 5; ++x) {
                        const TColorRef c = pixels.Pixel(x, y);
                        rows.insert(rows.end(), {BlueOf(c), GreenOf(c), RedOf(c)});
                      }
                      // Five pixels of 3 bytes make 15, and one padding byte makes the 16 that
                      // \wbmwidthbytes16 declares.
                      rows.push_back(0);
                    }
                    return Hex(rows);
                  }() +
                  "}}");
  ASSERT_EQ(doc->GetObjectManager().Objects().size(), 2u);
  for (const auto& o : doc->GetObjectManager().Objects()) {
    const TBitmap decoded = Decode(o->Image->StoredData);
    ASSERT_EQ(decoded.Width(), 5);
    ASSERT_EQ(decoded.Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(decoded.Pixel(x, y), pixels.Pixel(x, y)) << x << "," << y;
  }
}

TEST_F(RtfPicturesTest, ScaleAndCropAreKeptAndHugeSizesClamped) {
  // The data are only the 4 signature bytes of a PNG. The picture is still kept, because the goal
  // size, scale and crop come from the control words.
  auto doc = Read("{\\rtf1{\\pict\\pngblip\\picwgoal99999999\\pichgoal-5\\picscalex55\\picscaley0"
                  "\\piccropl10\\piccropt-20\\piccropr30\\piccropb40 89504e47}}");
  ASSERT_EQ(doc->GetObjectManager().Objects().size(), 1u);
  const TDocObject& o = *doc->GetObjectManager().Objects()[0];
  // A goal width of 99999999 is clamped to 31680 twips. The negative goal height still ends
  // positive, and \picscaley0 becomes 100.
  EXPECT_EQ(o.Width, 31680);
  EXPECT_GT(o.Height, 0);
  EXPECT_EQ(o.ScaleX, 55);
  EXPECT_EQ(o.ScaleY, 100);
  EXPECT_EQ(o.CropLeft, 10);
  // Crop values are kept as given, negative ones included.
  EXPECT_EQ(o.CropTop, -20);
  EXPECT_EQ(o.CropRight, 30);
  EXPECT_EQ(o.CropBottom, 40);
  ExpectRoundTrip(*doc, "scale and crop");
}

TEST_F(RtfPicturesTest, PicturesMadeHereAreWrittenFromTheirStoredBytes) {
  const Bytes png = PngOf(Checker(2, 2)), jpeg = JpegOf(Checker(8, 8)), emf = EmfHeader();
  const Bytes wmf = {1, 0, 9, 0, 0, 3, 0x21, 0, 0, 0};
  auto doc = Read("{\\rtf1{\\pict\\pngblip " + Hex(png) + "}{\\pict\\jpegblip " + Hex(jpeg) + "}{\\pict\\emfblip " +
                  Hex(emf) + "}{\\pict\\wmetafile8 " + Hex(wmf) + "}{\\pict\\dibitmap0 " + Hex(DibOf(Checker(2, 2))) +
                  "}}");
  ASSERT_EQ(doc->GetObjectManager().Objects().size(), 5u);
  // As if another part of the program had made them: no words or bytes from a file, and the
  // metafile kept compressed.
  for (const auto& o : doc->GetObjectManager().Objects()) {
    // With no kind words or file bytes left, the writer must choose the kind and write the bytes
    // from StoredData alone.
    o->Image->OriginalKind.clear();
    o->Image->OriginalBytes.clear();
  }
  TDocObjectImage& emfImage = *doc->GetObjectManager().Objects()[2]->Image;
  // The uncompressed size is recorded before StoredData is replaced by its compressed form. The
  // written EMF bytes must still match the original.
  emfImage.UncompressedSize = static_cast<int64_t>(emfImage.StoredData.size());
  emfImage.StoredData = ZCompressBuffer(emfImage.StoredData.data(), emfImage.StoredData.size());
  emfImage.Compressed = true;
  const std::string out = Write(*doc);
  // The DIB is stored as PNG, so the hex written for it is the stored PNG, not the DIB that was
  // read.
  const Bytes storedDib = doc->GetObjectManager().Objects()[4]->Image->StoredData;
  for (const char* expected : {"\\pngblip\\picw", "\\jpegblip\\picw", "\\emfblip\\picw", "\\wmetafile8\\picw"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected;
  for (const Bytes& b : {png, jpeg, emf, wmf, storedDib}) EXPECT_NE(out.find(" " + Hex(b) + "}"), std::string::npos);
  // picw and pich in hundredths of a millimetre of the twips size.
  EXPECT_NE(out.find("\\pngblip\\picw53\\pich53\\picwgoal30\\pichgoal30 "), std::string::npos);
  bool ok = false;
  auto again = Read(out, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(again->GetObjectManager().Objects().size(), 5u);
}

// ---- shape pictures and objects ---------------------------------------------------------------

TEST_F(RtfPicturesTest, ShapePictureIsTakenAndItsPlainStandInSkipped) {
  // The shape picture holds nested \picprop and \blipuid groups. These must be skipped without
  // ending the picture, whose data are the 4 bytes after them.
  const std::string shp = "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn a}{\\sv 1}}}\\pngblip{\\*\\blipuid 0123}89504e47}}";
  const std::string non = "{\\nonshppict{\\pict\\wmetafile8 01000900}}";
  struct Case {
    const char* Name;
    std::string Body;
    std::vector<std::string> Kinds;
  } cases[] = {
      {"pair", shp + non, {"pngblip"}},
      {"stand-in alone", non, {"wmetafile8"}},
      {"shape picture alone", shp, {"pngblip"}},
      {"stand-in after text is its own picture", shp + "x" + non, {"pngblip", "wmetafile8"}},
      {"shape picture of a kind not read", "{\\*\\shppict{\\pict\\macpict 0102}}" + non, {"wmetafile8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    bool ok = false;
    auto doc = Read("{\\rtf1 " + c.Body + "}", &ok);
    EXPECT_TRUE(ok);
    std::vector<std::string> kinds;
    for (const auto& f : Pictures(*doc)) kinds.push_back(f.Kind);
    EXPECT_EQ(kinds, c.Kinds);
    EXPECT_EQ(doc->GetObjectManager().Objects().size(), c.Kinds.size());
  }
}

TEST_F(RtfPicturesTest, ObjectsKeepClassDataAndResultPicture) {
  const std::string rtf =
      "{\\rtf1 a{\\object\\objemb\\objsetsize\\objw1531\\objh1002\\objscalex99{\\*\\objclass Word.Document.8}"
      "{\\*\\objname Doc 1}{\\*\\objdata 0102\r\n0304}{\\result {\\fs20 {\\*\\shppict{\\pict\\emfblip\\picwgoal1531"
      "\\pichgoal1002 " + Hex(EmfHeader()) + "}}{\\nonshppict{\\pict\\wmetafile8 01000900}}}}}b\\par}";
  bool ok = false;
  auto doc = Read(rtf, &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(doc->HasState(dsDataLost));
  // An object shows as 0x07 in the plain text, where a picture shows as 0x06.
  EXPECT_EQ(doc->GetParagraph(0)->PlainText.View(), "a\x07" "b\x02");
  const auto facts = Pictures(*doc);
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_TRUE(facts[0].Ole);
  EXPECT_EQ(facts[0].ClassName, "Word.Document.8");
  EXPECT_EQ(facts[0].ObjectName, "Doc 1");
  // The object data's hex digits are read across a line break.
  EXPECT_EQ(facts[0].ObjectData, (Bytes{1, 2, 3, 4}));
  // Control words that decide how the object is embedded are kept verbatim, to be written back in
  // the same order.
  EXPECT_EQ(facts[0].Controls, "\\objemb\\objsetsize");
  EXPECT_EQ(facts[0].Kind, "emfblip");
  // The object's width comes from the result picture's goal width.
  EXPECT_EQ(facts[0].Width, 1531);
  const auto& ole = static_cast<const TDocOLEObject&>(*doc->GetObjectManager().Objects()[0]);
  EXPECT_EQ(ole.ObjectWidth, 1531);
  EXPECT_EQ(ole.ObjectHeight, 1002);
  EXPECT_EQ(ole.ObjectScaleX, 99);
  const std::string out = Write(*doc);
  EXPECT_NE(out.find("{\\object\\objemb\\objsetsize\\objw1531\\objh1002\\objscalex99{\\*\\objclass Word.Document.8}"
                     "{\\*\\objname Doc 1}{\\*\\objdata 01020304}{\\result{\\pict\\emfblip"),
            std::string::npos)
      << out;
  ExpectRoundTrip(*doc, "object");
}

TEST_F(RtfPicturesTest, ObjectsWithoutSoundPictureOrDataAreDroppedOrKeptAsPicture) {
  struct Case {
    const char* Name;
    std::string Object;
    const char* Plain;  // the paragraph's plain text after reading as a file
    bool Lost;
  } cases[] = {
      {"no result", "{\\object\\objemb{\\*\\objdata 0102}}", "ab", true},
      {"result picture fails", "{\\object\\objemb{\\*\\objdata 01}{\\result{\\pict\\macpict 01}}}", "ab", true},
      {"second result picture ignored",
       "{\\object{\\*\\objdata 01}{\\result{\\pict\\pngblip 89}{\\pict\\pngblip 50}}}", "a\x07" "b", false},
      {"damaged data leaves the picture", "{\\object\\objemb{\\*\\objdata 012}{\\result{\\pict\\pngblip 89}}}",
       "a\x06" "b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = ReadAsFile("{\\rtf1 a" + c.Object + "b\\par}");
    EXPECT_EQ(doc->GetParagraph(0)->PlainText.View(), std::string(c.Plain) + "\x02");
    EXPECT_EQ(doc->HasState(dsDataLost), c.Lost);
    // Each case has one object at most between 'a' and 'b'. The object count is the plain text's
    // length minus those two letters, so it is 0 where the object was dropped.
    EXPECT_EQ(doc->GetObjectManager().Objects().size(), std::string_view(c.Plain).size() - 2);
  }
  bool ok = true;
  // Read from memory, an object with no result picture fails the whole read, where a file read
  // drops only the object.
  Read("{\\rtf1 a{\\object\\objemb{\\*\\objdata 0102}}b}", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(RtfPicturesTest, BulletTextTakesItsPicturesOutOfTheObjectManager) {
  // The picture and the 'x' before the \pn group become bullet text, not body text. Only 'y' stays
  // in the paragraph, and the picture must leave the object manager as well.
  auto doc = Read("{\\rtf1 {\\pict\\pngblip 89}x{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}y\\par}");
  EXPECT_EQ(doc->GetParagraph(0)->PlainText.View(), "y\x02");
  EXPECT_TRUE(doc->GetObjectManager().Objects().empty());
}

// ---- bad input --------------------------------------------------------------------------------------

TEST_F(RtfPicturesTest, BadPictureDataDropsThePictureAndNeverMore) {
  struct Case {
    const char* Name;
    std::string Rtf;
    size_t Pictures;       // read as a file
    bool Damage;           // the file read reports an error
    bool MemoryOk;         // a read from memory goes on (a failed picture ends it)
    const char* Says = nullptr;  // part of what a failed read from memory says, where the reason matters
  } cases[] = {
      {"truncated hex", "{\\rtf1 a{\\pict\\pngblip 89504e", 0, true, false},
      {"odd number of digits", "{\\rtf1 a{\\pict\\pngblip 89504}b}", 0, false, false},
      {"binary past the end", "{\\rtf1 a{\\pict\\pngblip\\bin99999999 ab}b}", 0, true, false},
      {"binary count past any cap", "{\\rtf1 a{\\pict\\pngblip\\bin2147483647 ab}b}", 0, true, false},
      {"negative binary count", "{\\rtf1 a{\\pict\\pngblip\\bin-5 89}b}", 1, false, true},
      {"no data", "{\\rtf1 a{\\pict\\pngblip\\picw10}b}", 0, false, false},
      {"no kind", "{\\rtf1 a{\\pict 0102}b}", 0, false, false},
      {"kind not read", "{\\rtf1 a{\\pict\\macpict 0102}b}", 0, false, false},
      {"jpeg that does not decode", "{\\rtf1 a{\\pict\\jpegblip ffd8ffe0}b}", 0, false, false},
      {"dib that does not decode", "{\\rtf1 a{\\pict\\dibitmap0 28000000ffffff7f}b}", 0, false, false,
       "does not decode: its data end before the picture does"},
      {"device bitmap larger than its data", "{\\rtf1 a{\\pict\\wbitmap0\\wbmbitspixel1\\wbmwidthbytes2\\picw16\\pich9 0102}b}", 0, false, false},
      {"device bitmap past the pixel cap", "{\\rtf1 a{\\pict\\wbitmap0\\wbmbitspixel1\\wbmwidthbytes0\\picw2000000000\\pich2000000000 0102}b}", 0, false, false},
      {"nested picture is skipped", "{\\rtf1 a{\\pict\\pngblip{\\pict\\jpegblip ffd8}8950}b}", 1, false, true},
      {"deep groups inside a picture", "{\\rtf1 a{\\pict\\pngblip 89" + std::string(5000, '{') + std::string(5000, '}') + "}b}", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    auto doc = ReadAsFile(c.Rtf, &error);
    EXPECT_EQ(doc->GetObjectManager().Objects().size(), c.Pictures);
    // Damage is reported exactly when the file read leaves an error message.
    EXPECT_EQ(!error.empty(), c.Damage) << error;
    EXPECT_EQ(Pictures(*doc).size(), c.Pictures);
    bool ok = false;
    std::string memoryError;
    auto mem = Read(c.Rtf, &ok, &memoryError);
    EXPECT_EQ(ok, c.MemoryOk);
    if (c.Says) {
      EXPECT_NE(memoryError.find(c.Says), std::string::npos) << memoryError;
    }
  }
}

// ---- files from other programs -------------------------------------------------------------------

TEST_F(RtfPicturesTest, CorpusPicturesSurviveReadingWritingAndReadingAgain) {
  // Skips the test when no corpus is present.
  QM_REQUIRE_CORPUS();
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(qmtest::CorpusDir())) {
    if (!e.is_regular_file() || e.path().extension() != ".rtf") continue;
    std::ifstream f(e.path(), std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only files that mention \pict are kept, so every file read here is expected to hold
    // pictures.
    if (s.find("\\pict") != std::string::npos) files.push_back(e.path());
  }
  // Sorted, so files run and report in the same order on every machine.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  size_t total = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    std::ifstream f(path, std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto doc = ReadAsFile(rtf);
    const auto pictures = Pictures(*doc);
    total += pictures.size();
    for (const auto& p : pictures) {
      // Every picture read from the corpus must have data and a positive size.
      EXPECT_FALSE(p.Data.empty());
      EXPECT_GT(p.Width, 0);
      EXPECT_GT(p.Height, 0);
    }
    const std::string once = Write(*doc);
    bool ok = false;
    std::string error;
    auto again = Read(once, &ok, &error);
    EXPECT_TRUE(ok) << error;
    // Pictures must be equal after writing and reading again. Files that failed partly still
    // round-trip whatever pictures they kept.
    EXPECT_EQ(Pictures(*again), pictures);
  }
  // Every file but those whose pictures all sit in headers brings some.
  EXPECT_GT(total, files.size());
}

}  // namespace
