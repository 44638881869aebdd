/*
 * Supplies the engine's insert and paste hooks: InstallInsertServices stores loaders that read a
 * document from a file or memory, RTF writers that fill a string, and picture loading. A picture
 * file is read whole, dispatched by kind to a decoder, and becomes a TDocPicture sized in twips
 * from its pixels or metafile extents. Bitmaps other than PNG and JPEG are re-encoded as PNG. A
 * decoder's thrown or null failure becomes a null picture with a reason, and a file's kind is
 * guessed from its first 64 bytes.
 */
#include "formats/insert_services.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "platform/file_system.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/streams.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "formats/bitmap.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/gif.h"
#include "formats/icon_files.h"
#include "formats/jpeg.h"
#include "formats/metafile.h"
#include "formats/pcx.h"
#include "formats/picture_codecs.h"
#include "formats/png.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"
#include "formats/targa.h"

namespace {

// The numbers callers pass as Kind; LoadPictureBytes and PictureKindBySignature use the same
// values.
enum : int { pkBmp = 0, pkEmf = 1, pkWmf = 2, pkJpg = 3, pkGif = 4, pkPng = 5, pkPcx = 6, pkTga = 7, pkIco = 8, pkCur = 9, pkAni = 10 };

// The most pixels a picture file may decode to.
constexpr int64_t MaxPicturePixels = int64_t(1) << 28;

std::unique_ptr<TDocPicture> NewPicture(TDocument& doc, int32_t widthPx, int32_t heightPx) {
  auto picture = std::make_unique<TDocPicture>(&doc);
  picture->Image = std::make_unique<TDocObjectImage>(picture.get());
  picture->Width = doc.LayoutToTwips(widthPx);
  picture->Height = doc.LayoutToTwips(heightPx);
  return picture;
}

bool Plausible(const TBitmap& b) {
  // The product is taken in 64 bits, so two large sides cannot overflow before the cap is checked.
  return b.Width() > 0 && b.Height() > 0 && int64_t(b.Width()) * b.Height() <= MaxPicturePixels;
}

template <class TImage>
std::unique_ptr<TDocObject> DecodedAsPng(TDocument& doc, const std::string& bytes) {
  TBytesViewStream in(bytes.data(), bytes.size());
  TImage image;
  image.LoadFromStream(in);
  if (!Plausible(image)) return nullptr;
  auto picture = NewPicture(doc, image.Width(), image.Height());
  picture->Image->Kind = TStoredKind::Bitmap;
  picture->Image->StoredData = EncodePicturePng(image);
  if (picture->Image->StoredData.empty()) return nullptr;
  return picture;
}

// PNG and JPEG files are kept as they came; only their size is read from them.
template <class TImage>
std::unique_ptr<TDocObject> KeptAsItCame(TDocument& doc, const std::string& bytes, bool jpeg) {
  TBytesViewStream in(bytes.data(), bytes.size());
  TImage image;
  // The full decode checks the file and gives its size. The decoded pixels are then dropped and
  // the original bytes stored, with Jpeg telling the two formats apart.
  image.LoadFromStream(in);
  if (!Plausible(image)) return nullptr;
  auto picture = NewPicture(doc, image.Width(), image.Height());
  picture->Image->Kind = TStoredKind::Bitmap;
  picture->Image->Jpeg = jpeg;
  picture->Image->StoredData.assign(bytes.begin(), bytes.end());
  return picture;
}

// The shared tail of GIF, icon and cursor loading: size check, then PNG encoding.
std::unique_ptr<TDocObject> AsPng(TDocument& doc, const TBitmap& image) {
  if (!Plausible(image)) return nullptr;
  auto picture = NewPicture(doc, image.Width(), image.Height());
  picture->Image->Kind = TStoredKind::Bitmap;
  picture->Image->StoredData = EncodePicturePng(image);
  if (picture->Image->StoredData.empty()) return nullptr;
  return picture;
}

// The first frame. Its transparent pixels show white, as they would through a metafile made of
// the frame, so the picture keeps the look without a metafile of its own.
std::unique_ptr<TDocObject> Gif(TDocument& doc, const std::string& bytes) {
  TBytesViewStream in(bytes.data(), bytes.size());
  TGIFImage gif;
  gif.LoadFromStream(in);
  if (gif.FrameCount() == 0) return nullptr;
  TBitmap frame;
  gif.AssignTo(frame);
  if (!Plausible(frame)) return nullptr;
  // Transparency counts only when both the image and the frame's bitmap have it. The key is read
  // before the switch to 24 bits, and matching pixels are painted white after it.
  const bool transparent = gif.GetTransparent() && frame.Transparent;
  const TColorRef key = frame.TransparentColor;
  frame.SetPixelFormat(TPixelFormat::pf24bit);
  if (transparent)
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x)
        if (frame.Pixel(x, y) == key) frame.SetPixel(x, y, 0xFFFFFF);
  // Cleared so the PNG is stored with every pixel opaque.
  frame.Transparent = false;
  return AsPng(doc, frame);
}

// Icons are drawn over white; cursors over the button face, as the desktop shows them.
std::unique_ptr<TDocObject> Icon(TDocument& doc, const std::string& bytes) {
  TBitmap image;
  ReadIconFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), TIconFileKind::Icon, TColorRef(0xFFFFFF), image);
  return AsPng(doc, image);
}

std::unique_ptr<TDocObject> Cursor(TDocument& doc, const std::string& bytes, TIconFileKind kind) {
  TCursorImage image;
  // WhiteBackground is left false here, so cursors are drawn over the button face.
  image.LoadFromData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kind == TIconFileKind::AnimatedCursor);
  return AsPng(doc, image);
}

std::unique_ptr<TDocObject> Metafile(TDocument& doc, const std::string& bytes, bool win) {
  std::vector<uint8_t> bits(bytes.begin(), bytes.end());
  TMetafileInfo info;
  // The data must be of the requested kind: asking for a Windows metafile refuses an enhanced one,
  // and the reverse.
  if (!ReadMetafileInfo(bits, win, info) || info.Enhanced == win) return nullptr;
  auto picture = NewPicture(doc, info.Width, info.Height);
  picture->Image->Kind = TStoredKind::Metafile;
  picture->Image->IsWinMetafile = win;
  // The extents are the picture's twips size, the same as its Width and Height.
  picture->Image->MetafilePict.XExt = picture->Width;
  picture->Image->MetafilePict.YExt = picture->Height;
  picture->Image->StoredData = std::move(bits);
  return picture;
}

TLoadResult LoadFromFile(TDocument& doc, const std::string& fileName, int32_t format, std::string& error) {
  TDocOpeningOptions options;
  options.FileName = fileName;
  options.Format = format;
  const bool read = LoadDocument(doc, options);
  // The copy is read: it keeps no file open, so the other window's lock is not held a moment longer.
  CloseDocumentFile(doc);
  // The file was closed before this check, so a failed load releases it too.
  if (!read) return TLoadResult::Failed;
  // The loader has told the user already.
  error.clear();
  // Data the loader had to drop makes the result Damaged rather than Read.
  return doc.HasState(dsDataLost) ? TLoadResult::Damaged : TLoadResult::Read;
}

TLoadResult LoadFromMemory(TDocument& doc, std::string_view data, bool rtf, std::string& error) {
  error.clear();
  if (rtf) {
    // A successful read that still leaves text in Error counts as Damaged.
    if (!ReadRtfFromMemory(doc, data, &error)) return TLoadResult::Failed;
    doc.Format = dfRTF;
    return error.empty() ? TLoadResult::Read : TLoadResult::Damaged;
  }
  TDocOpeningOptions options;
  options.FromMemory = true;
  // Anything not RTF is read straight from the buffer as plain ANSI text.
  options.Format = dfAnsiText;
  options.Data = data.data();
  options.DataSize = int64_t(data.size());
  if (!LoadDocument(doc, options)) return TLoadResult::Failed;
  doc.Format = dfAnsiText;
  return TLoadResult::Read;
}

bool WriteRtfToMemory(TDocument& doc, std::string& rtf) {
  TFlexibleString target;
  TDocSavingOptions options;
  options.ToMemory = true;
  options.Range = WholeDocumentRange(doc);
  options.Format = dfRTF;
  options.Target = &target;
  options.Flags = dsoKeepModified;
  // A nonzero result is failure, and Rtf is then left untouched.
  if (WriteDocument(doc, options) != 0) return false;
  rtf = target.ToString();
  return true;
}

bool WriteRtfRangeToMemory(TDocument& doc, const TTextRange& range, std::string& rtf) {
  TFlexibleString target;
  TDocSavingOptions options;
  options.ToMemory = true;
  // The range's paragraph and position pairs are copied as they are.
  options.Range.StartPos = {range.Start.Par, range.Start.Pos};
  options.Range.EndPos = {range.End.Par, range.End.Pos};
  options.Format = dfRTF;
  options.Target = &target;
  options.Flags = dsoKeepModified;
  if (WriteDocument(doc, options) != 0) return false;
  rtf = target.ToString();
  return true;
}

}  // namespace

std::unique_ptr<TDocObject> LoadPictureFile(TDocument& doc, const std::string& fileName, int kind, std::string* why) {
  std::string bytes;
  int error = 0;
  // Files over MaxInsertFileSize are refused before any decoding. EFBIG gets its own message, and
  // any other error the system's text for its number.
  if (!ReadFileBytes(fileName, bytes, MaxInsertFileSize, &error)) {
    if (why) *why = error == EFBIG ? "the file is too large for a picture" : std::strerror(error);
    return nullptr;
  }
  return LoadPictureBytes(doc, bytes, kind, why);
}

std::unique_ptr<TDocObject> LoadPictureBytes(TDocument& doc, const std::string& bytes, int kind, std::string* why) {
  // What a decoder that gives no reason of its own is taken to mean.
  const char* const NotOfTheKind = "its data are damaged or not of a kind this program reads";
  std::unique_ptr<TDocObject> picture;
  // Handlers run from most to least specific; placed first, the std::exception handler would also
  // take any of the others derived from it.
  try {
    switch (kind) {
      case pkBmp: picture = DecodedAsPng<TBitmap>(doc, bytes); break;
      case pkPcx: picture = DecodedAsPng<TPCXImage>(doc, bytes); break;
      case pkTga: picture = DecodedAsPng<TTargaImage>(doc, bytes); break;
      case pkPng: picture = KeptAsItCame<TPNGImage>(doc, bytes, false); break;
      case pkJpg: picture = KeptAsItCame<TJPEGImage>(doc, bytes, true); break;
      case pkEmf: picture = Metafile(doc, bytes, false); break;
      case pkWmf: picture = Metafile(doc, bytes, true); break;
      case pkGif: picture = Gif(doc, bytes); break;
      case pkIco: picture = Icon(doc, bytes); break;
      case pkCur: picture = Cursor(doc, bytes, TIconFileKind::Cursor); break;
      case pkAni: picture = Cursor(doc, bytes, TIconFileKind::AnimatedCursor); break;
      default: break;
    }
  } catch (const ERefusedData& e) {
    // A refusal that carries a reason for the user is passed on unchanged.
    if (why) *why = e.what();
    return nullptr;
  } catch (const EAbort&) {
    // The silent abort has no reason of its own, so the generic one stands in.
    if (why) *why = NotOfTheKind;
    return nullptr;
  } catch (const std::bad_alloc&) {
    if (why) *why = OutOfMemoryText;
    return nullptr;
  } catch (const std::exception& e) {
    // Every other decoder's refusal of a bad file, with its own words where it has any.
    if (why) *why = *e.what() ? e.what() : NotOfTheKind;
    return nullptr;
  }
  // An unknown kind, or a decoder that returned null, also gets the generic reason.
  if (!picture && why) *why = NotOfTheKind;
  return picture;
}

namespace {

// The first Count bytes of a regular file (fewer when it is shorter); false when it cannot be read.
bool ReadFileHead(const std::string& fileName, std::string& head, size_t count) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int fd = fs.OpenRegular(fileName, false);
  // Failing to open is the only false result. A failed read only ends the head early, at the bytes
  // read so far.
  if (fd < 0) return false;
  head.assign(count, '\0');
  size_t done = 0;
  while (done < count) {
    const ssize_t r = fs.Read(fd, head.data() + done, count - done);
    // An interrupted read is retried; end of file or any other error stops the loop.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  fs.Close(fd);
  head.resize(done);
  return true;
}

}  // namespace

int PictureKindBySignature(const uint8_t* h, size_t n) {
  // Each check needs its bytes present: is(40, ...) on a 30-byte head is false, with no read past
  // the end.
  auto is = [&](size_t at, const char* sig, size_t len) { return n >= at + len && std::memcmp(h + at, sig, len) == 0; };
  if (is(0, "\x89PNG\r\n\x1A\n", 8)) return pkPng;
  if (is(0, "GIF87a", 6) || is(0, "GIF89a", 6)) return pkGif;
  if (is(0, "\xFF\xD8\xFF", 3)) return pkJpg;
  if (is(0, "BM", 2) && n >= 14) return pkBmp;
  // EMF needs one marker at the start and another at offset 40, so at least 44 bytes of head.
  if (is(0, "\x01\x00\x00\x00", 4) && is(40, " EMF", 4)) return pkEmf;
  // Any one of these three leading patterns counts as WMF.
  if (is(0, "\xD7\xCD\xC6\x9A", 4) || is(0, "\x01\x00\x09\x00\x00\x03", 6) || is(0, "\x02\x00\x09\x00\x00\x03", 6))
    return pkWmf;
  if (is(0, "RIFF", 4) && is(8, "ACON", 4)) return pkAni;
  // An icon or cursor directory: reserved 0, type 1 or 2, at least one image.
  if (n >= 6 && h[0] == 0 && h[1] == 0 && h[3] == 0 && (h[2] == 1 || h[2] == 2) && (h[4] | h[5]) != 0)
    return h[2] == 1 ? pkIco : pkCur;
  return -1;
}

void InstallInsertServices() {
  TInsertServices& s = InsertServices();
  s.LoadFile = LoadFromFile;
  s.LoadMemory = LoadFromMemory;
  s.WriteRtf = WriteRtfToMemory;
  s.WriteRtfRange = WriteRtfRangeToMemory;
  // Adapts the reference Why to LoadPictureFile's optional pointer.
  s.LoadPicture = [](TDocument& doc, const std::string& fileName, int kind, std::string& why) {
    return LoadPictureFile(doc, fileName, kind, &why);
  };
  s.PictureKindOfFile = [](const std::string& fileName) {
    std::string head;
    // 64 bytes cover every signature checked, the farthest ending at byte 44; a file that cannot
    // be opened gives -1.
    if (!ReadFileHead(fileName, head, 64)) return -1;
    return PictureKindBySignature(reinterpret_cast<const uint8_t*>(head.data()), head.size());
  };
}
