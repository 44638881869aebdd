/*
 * Lists, reads and writes clipboard or dropped data for the editor through MIME types. Open maps
 * each offered MIME type to one format number, keeping the type in a parallel list, and for a URI
 * list decides between a file list, a web link and plain text. The read calls (ReadText,
 * ReadPicture, FileList, GetTextLocale) look the type up from that listing, so they need an Open
 * since the last SetDataSource. CopyRange and SetText build MIME items for the backend. QueryExit
 * asks the closing questions, and InstallClipboardHooks wires one manager into the engine's hook
 * tables.
 */
#include "editor/clipboard_manager.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/codepage.h"
#include "foundation/compression.h"
#include "foundation/dialog_services.h"
#include "foundation/flexible_string.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/service_bitmap.h"
#include "foundation/streams.h"
#include "document/clippy_bank_paste.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "formats/bitmap.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/insert_services.h"
#include "formats/jpeg.h"
#include "formats/picture_codecs.h"
#include "formats/rtf_writer.h"
#include "formats/text_writer.h"
#include "editor/clippy_bank.h"

// Null until start-up assigns it.
TClipboardManager* ClipboardManager = nullptr;

namespace {

// Picture kinds of LoadPictureBytes.
enum : int { pkBmp = 0, pkEmf = 1, pkJpg = 3, pkGif = 4, pkPng = 5 };

// The picture types read, best first, with their loaders.
struct TImageType {
  const char* Type;
  int Kind;
};
// ReadPicture tries the offered image types in this order, so PNG is preferred over BMP, JPEG and
// GIF when several are offered.
constexpr TImageType ImageTypes[] = {
    {mime::Png, pkPng}, {mime::Bmp, pkBmp}, {"image/x-bmp", pkBmp}, {mime::Jpeg, pkJpg}, {"image/gif", pkGif}};

// A language of each single-byte page, for text from other programs that the system's page cannot hold.
struct TPageLanguage {
  int32_t Page;
  uint32_t Locale;
};
// ReadLocale walks this list in order; on a tie in unmappable characters the earlier entry wins.
constexpr TPageLanguage PageLanguages[] = {{1251, 0x0419}, {1250, 0x0405}, {1253, 0x0408}, {1254, 0x041F},
                                           {1257, 0x0425}, {1255, 0x040D}, {1256, 0x0401}, {1258, 0x042A},
                                           {874, 0x041E},  {1252, 0x0409}};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsRtfType(const std::string& t) {
  return t == mime::Rtf || t == mime::AppRtf || t == mime::RichText || t == "text/x-rtf";
}
bool IsTextType(const std::string& t) {
  // Types are lowered before this test, and the "text/plain;" prefix accepts any parameters such
  // as a charset.
  return t == mime::Plain || t.rfind("text/plain;", 0) == 0 || t == mime::Utf8String || t == "STRING" || t == "TEXT";
}
bool IsImageType(const std::string& t) {
  for (const TImageType& i : ImageTypes)
    if (t == i.Type) return true;
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of a file URL; empty for anything else (remote files are never fetched).
std::string LocalPath(std::string_view url) {
  // At least six characters are needed: "file:" and one more.
  if (url.size() < 6 || Lower(std::string(url.substr(0, 5))) != "file:") return {};
  std::string_view rest = url.substr(5);
  // With "//" a host part follows; only an empty host or "localhost" is accepted, and the path
  // keeps its leading slash.
  if (rest.rfind("//", 0) == 0) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string host = Lower(std::string(rest.substr(0, slash)));
    if (!host.empty() && host != "localhost") return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return {};
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A "%" followed by two hex digits becomes one byte, so "%20" adds a space; a "%" without two
    // hex digits is copied as it stands.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
      if (hi >= 0 && lo >= 0) {
        const char c = char(hi * 16 + lo);
        // An encoded zero byte would end the path early for any C API, so the whole URL is
        // refused.
        if (c == 0) return {};
        path += c;
        i += 2;
        continue;
      }
    }
    // Only a literal "?" or "#" ends the path; an encoded "%3F" stays part of the name.
    if (rest[i] == '?' || rest[i] == '#') break;
    path += rest[i];
  }
  return path;
}

// Plain text as programs on this system expect it: lines end in LF alone.
std::string WithLfLineEnds(std::string text) {
  size_t out = 0;
  // Compacts in place: a CR is dropped only when an LF follows it, so a lone CR stays; "a\r\nb\r"
  // becomes "a\nb\r".
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[out++] = text[i];
  text.resize(out);
  return text;
}

// Rounds up to whole mebibytes: 1 byte gives "1", 1048577 bytes give "2".
std::string MegaBytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }


// The bytes of one type, refused (with a message) when they are too many to paste.
std::optional<std::string> Fetch(const IMimeSource& source, const std::string& type, int64_t limit) {
  std::optional<std::string> data = source.Data(type);
  // A missing type returns nullopt silently; only an oversized one shows the message, so callers
  // cannot tell the two apart.
  if (data && int64_t(data->size()) > limit) {
    ShowMsgBox(MsgPasteTooLarge, {MegaBytes(int64_t(data->size()))}, TMsgKind::Error);
    return std::nullopt;
  }
  return data;
}

// A picture's stored bytes as they are, decompressed.
std::vector<uint8_t> StoredBytes(const TDocObjectImage& image) {
  // A live picture may have given up its stored form.
  if (image.StoredData.empty()) return image.Live ? image.Live->MakeStoredBytes() : std::vector<uint8_t>();
  // Uncompressed stored data is returned as a copy.
  if (!image.Compressed) return image.StoredData;
  return ZDecompressBuffer(image.StoredData.data(), image.StoredData.size(), size_t(image.UncompressedSize));
}

// A metafile played at its size on the screen over white, as PNG: what other programs can read of
// it. Empty when it cannot be played.
std::string MetafileAsPng(const TDocObject& object, const std::vector<uint8_t>& bytes) {
  // Without a screen device that makes bitmaps no PNG is produced, and the caller then offers only
  // the EMF.
  if (!HasScreenDevice() || !GetScreenDC().Bitmaps) return {};
  // The object's size times its scale percent, divided by 15; Width 3000 at ScaleX 50 gives 100
  // pixels. Each side is at least 1.
  int64_t w = std::max<int64_t>(1, int64_t(object.Width) * object.ScaleX / 100 / 15);
  int64_t h = std::max<int64_t>(1, int64_t(object.Height) * object.ScaleY / 100 / 15);
  // Both sides are halved together until the area fits, keeping the shape roughly: 8000 by 6000
  // becomes 4000 by 3000, and so on.
  while (w * h > MaxMetafileRenderPixels) {
    w = std::max<int64_t>(1, w / 2);
    h = std::max<int64_t>(1, h / 2);
  }
  std::unique_ptr<TLivePicture> live;
  try {
    // A metafile the loader throws on, or returns null for, just yields no PNG.
    live = MakeLivePicture(*object.Image, bytes);
  } catch (const std::exception&) {
    return {};
  }
  if (!live) return {};
  std::unique_ptr<ICanvas> canvas = GetScreenDC().Bitmaps->CreateBitmap(int32_t(w), int32_t(h));
  if (!canvas) return {};
  const TRect all{0, 0, int32_t(w), int32_t(h)};
  // White first, so transparent parts of the metafile come out white in the PNG.
  canvas->FillRect(all, RGBColor(255, 255, 255));
  live->Draw(*canvas, all, false);
  const TImageData pixels = canvas->Snapshot();
  if (pixels.Width <= 0 || pixels.Height <= 0) return {};
  TBitmap bitmap(pixels.Width, pixels.Height, TPixelFormat::pf24bit);
  for (int32_t y = 0; y < pixels.Height; ++y)
    for (int32_t x = 0; x < pixels.Width; ++x) {
      // Snapshot pixels are row-major ARGB words; the alpha byte is dropped and red, green and
      // blue are taken from bits 16, 8 and 0.
      const uint32_t argb = pixels.Pixels[size_t(y) * size_t(pixels.Width) + size_t(x)];
      bitmap.SetPixel(x, y, RGBColor(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)));
    }
  const std::vector<uint8_t> png = EncodePicturePng(bitmap);
  return std::string(png.begin(), png.end());
}

// The copied picture's formats: PNG for every program, the file as it came (JPEG) or the
// metafile bits for our own windows.
void AddPictureItems(const TDocObject& object, std::vector<TMimeItem>& items) {
  if (!object.Image) return;
  const TDocObjectImage& image = *object.Image;
  const std::vector<uint8_t> bytes = StoredBytes(image);
  if (bytes.empty()) return;
  const std::string raw(bytes.begin(), bytes.end());
  // Stored bitmap bytes that are not JPEG go out unchanged under the PNG type.
  if (image.Kind == TStoredKind::Bitmap && !image.Jpeg) {
    items.push_back({mime::Png, raw});
    return;
  }
  // A JPEG is also decoded and re-encoded as PNG, so readers without JPEG support get a picture;
  // the PNG comes first in the list.
  if (image.Kind == TStoredKind::Bitmap) {
    TJPEGImage jpeg;
    TBytesViewStream in(raw.data(), raw.size());
    try {
      jpeg.LoadFromStream(in);
      const std::vector<uint8_t> png = EncodePicturePng(jpeg);
      if (!png.empty()) items.push_back({mime::Png, std::string(png.begin(), png.end())});
    } catch (const std::exception&) {
    }
    // The JPEG bytes are added even when the PNG conversion threw.
    items.push_back({mime::Jpeg, raw});
    return;
  }
  // Only enhanced metafiles are offered as EMF; a Windows metafile goes out as PNG alone, or not
  // at all if it cannot be played.
  if (!image.IsWinMetafile) items.push_back({mime::Emf, raw});
  if (std::string png = MetafileAsPng(object, bytes); !png.empty()) items.push_back({mime::Png, std::move(png)});
}

// The items of a URI list: its lines without their line ends, trailing blanks and comments.
std::vector<std::string> SplitUriList(std::string_view data) {
  std::vector<std::string> items;
  size_t start = 0;
  // Splits on LF; a trailing CR and spaces are trimmed, and empty lines and lines starting with
  // "#" are skipped.
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && line[0] != '#') items.emplace_back(line);
  }
  return items;
}

}  // namespace

const std::vector<TPastableClipboardFormatInfo>& PastableClipboardFormats() {
  // Built once on first call, so the message texts are those loaded at that time.
  static const std::vector<TPastableClipboardFormatInfo> formats = {
      {cfText, LoadMsg(msgPlainText)},        {cfUnicodeText, LoadMsg(msgPlainUnicodeText)}, {cfRichText, LoadMsg(msgRichTextFormat3342)},
      {cfEnhMetafile, LoadMsg(msgMetafile)}, {cfBitmap, LoadMsg(msgBitmap)},
  };
  return formats;
}

TClipboardServices& ClipboardServices() {
  static TClipboardServices services;
  return services;
}

TClipboardManager::TClipboardManager(IClipboardBackend& backend) : Backend_(backend) {}

TClipboardManager::~TClipboardManager() = default;

const IMimeSource& TClipboardManager::Source() const {
  // A set drop source hides the clipboard for every read until SetDataSource(nullptr).
  return DataSource_ ? *DataSource_ : static_cast<const IMimeSource&>(Backend_);
}

void TClipboardManager::SetDataSource(const IMimeSource* source) {
  // Marks the manager closed so the next Open lists the new source's formats instead of returning
  // early.
  DataSource_ = source;
  IsOpen_ = false;
}

void TClipboardManager::Add(int32_t format, const std::string& type) {
  // The first offered type of a format wins; later types mapping to the same format are ignored.
  if (HasFormat(format)) return;
  Formats_.push_back(format);
  Types_.push_back(type);
}

void TClipboardManager::Open() {
  if (IsOpen_) return;
  // A fresh listing discards the old formats and forces the text language to be found again.
  Formats_.clear();
  Types_.clear();
  LocaleRead_ = false;
  for (const std::string& offered : Source().Formats()) {
    const std::string t = Lower(offered);
    // The offered type is kept in its original case for reading; only the comparison uses the
    // lowered copy.
    if (IsRtfType(t)) Add(cfRichText, offered);
    else if (IsTextType(t)) Add(cfUnicodeText, offered);
    else if (IsImageType(t)) Add(cfBitmap, offered);
    else if (t == mime::Emf) Add(cfEnhMetafile, offered);
    else if (t == mime::RectangularMarker) Add(cfRectangularSelection, offered);
    else if (t == mime::NotWholeWordsMarker) Add(cfNotWholeWords, offered);
    else if (t == mime::UriList) Add(cfHDrop, offered);
  }
  WebLink_.clear();
  if (HasFormat(cfHDrop)) {
    // Only local files make a file list. File managers also give the paths as plain text, which
    // must not be pasted in place of the files. A browser's link is one web address, which goes
    // in as a link; its plain text is the same address.
    IsOpen_ = true;
    const bool files = !FileList().empty();
    // A web link is only taken from a drop; from the clipboard a URI list without local files is
    // simply removed.
    if (!files && DataSource_) WebLink_ = DroppedWebAddress();
    const bool link = !WebLink_.empty();
    // One pass: with a link, cfHDrop is renamed in place to cfFileGroupDescriptor keeping its MIME
    // type; cfHDrop without files is removed; plain text is removed when files or a link exist. A
    // drop of one https item and its text thus lists only cfFileGroupDescriptor.
    for (size_t i = 0; i < Formats_.size();) {
      if (Formats_[i] == cfHDrop && link) {
        Formats_[i] = cfFileGroupDescriptor;
        ++i;
      } else if ((Formats_[i] == cfHDrop && !files) || (Formats_[i] == cfUnicodeText && (files || link))) {
        Formats_.erase(Formats_.begin() + ptrdiff_t(i));
        Types_.erase(Types_.begin() + ptrdiff_t(i));
      } else {
        ++i;
      }
    }
  }
  IsOpen_ = true;
}

void TClipboardManager::Close() { IsOpen_ = false; }

bool TClipboardManager::HasFormat(int32_t format) const {
  return std::find(Formats_.begin(), Formats_.end(), format) != Formats_.end();
}

const std::string* TClipboardManager::TypeOf(int32_t format) const {
  for (size_t i = 0; i < Formats_.size(); ++i)
    if (Formats_[i] == format) return &Types_[i];
  return nullptr;
}

// The sources list only what they can give.
bool TClipboardManager::IsFormatAvailable(int32_t format) const { return HasFormat(format); }

TPasteKind TClipboardManager::GetPasteKind() const {
  // RTF wins wherever it sits in the list; otherwise the first text-like or picture-like format in
  // source order decides.
  if (IsFormatAvailable(cfRichText)) return pkRTF;
  for (int32_t f : Formats_) {
    if (f == cfText || f == cfUnicodeText || f == cfFileGroupDescriptor) return pkText;
    if (f == cfBitmap || f == cfMetafilePict || f == cfDib || f == cfEnhMetafile) return pkPicture;
  }
  return pkNone;
}

int32_t TClipboardManager::GetFirstTextFormat() const {
  for (int32_t f : Formats_)
    if (f == cfText || f == cfUnicodeText || f == cfFileGroupDescriptor) return f;
  return -1;
}

int32_t TClipboardManager::GetPreferredPasteFormat() const {
  switch (GetPasteKind()) {
    case pkText: return GetFirstTextFormat();
    case pkRTF: return cfRichText;
    default: break;
  }
  // With no picture format listed, a clipboard read (no drop source) still asks for an EMF, while
  // a drop falls to DIB, then metafile picture.
  if (HasFormat(cfBitmap)) return cfBitmap;
  if (HasFormat(cfEnhMetafile) || !DataSource_) return cfEnhMetafile;
  if (HasFormat(cfDib)) return cfDib;
  return cfMetafilePict;
}

void TClipboardManager::ReadLocale() const {
  // Cached until the next Open; mutable members let the const getters fill it.
  if (LocaleRead_) return;
  LocaleRead_ = true;
  // Defaults hold when there is no Unicode text, it is too large, or the system page holds every
  // character: the system page with language 0.
  TextCodePage_ = SystemCodePage;
  TextLocale_ = 0;
  const std::string* type = TypeOf(cfUnicodeText);
  if (!type) return;
  const std::optional<std::string> data = Source().Data(*type);
  if (!data || int64_t(data->size()) > MaxDataBytes) return;
  const std::u32string text = codepage::DecodeUtf8(*data);
  bool lossless = false;
  // Converts only to learn whether every character fits the system page; the bytes are thrown
  // away.
  codepage::FromUnicode(text, SystemCodePage, '?', &lossless);
  if (lossless) return;
  // The page that holds the most of the text, the first of the list on a tie.
  size_t best = SIZE_MAX;
  // The system page is skipped because it already failed; SIZE_MAX as the start makes the first
  // page always taken.
  for (const TPageLanguage& p : PageLanguages) {
    if (p.Page == SystemCodePage) continue;
    size_t missing = 0;
    uint8_t b;
    for (char32_t c : text)
      if (!codepage::CharToByte(c, p.Page, b)) ++missing;
    // Strictly fewer, so a tie keeps the earlier page: if two pages miss 3 each, the first of them
    // is chosen.
    if (missing < best) {
      best = missing;
      TextCodePage_ = p.Page;
      TextLocale_ = p.Locale;
    }
    // A page that holds everything cannot be beaten, so the search stops.
    if (missing == 0) break;
  }
}

uint32_t TClipboardManager::GetTextLocale() const {
  ReadLocale();
  return TextLocale_;
}

std::optional<std::string> TClipboardManager::ReadText(int32_t format) {
  // A dropped link is read as text in the chosen code page, unknown characters becoming "?".
  if (format == cfFileGroupDescriptor) {
    if (WebLink_.empty()) return std::nullopt;
    ReadLocale();
    return codepage::FromUtf8(WebLink_, TextCodePage_, '?');
  }
  // cfText is never listed by Open; it is read from the Unicode text's type and converted below.
  const std::string* type = TypeOf(format == cfText ? cfUnicodeText : format);
  if (!type) return std::nullopt;
  std::optional<std::string> data = Fetch(Source(), *type, MaxDataBytes);
  if (!data) return std::nullopt;
  // RTF is returned whole, zeros included.
  if (format == cfRichText) return data;
  // Plain text ends at its first zero, as the system's text always has.
  std::string_view utf8(*data);
  if (const size_t zero = utf8.find('\0'); zero != std::string_view::npos) utf8 = utf8.substr(0, zero);
  // Unicode text stays so: each letter finds a charset that holds it as it goes in.
  if (format == cfUnicodeText) return std::string(utf8);
  ReadLocale();
  bool lossless = true;
  // Characters the page lacks become "?" and are reported once per read with a beep and a status
  // message.
  std::string bytes = codepage::FromUtf8(utf8, TextCodePage_, '?', &lossless);
  if (!lossless) ReportReplacedChars();
  return bytes;
}

void TClipboardManager::ReportReplacedChars() {
  if (const auto& beep = EditEnvironment().MessageBeep) beep();
  if (const auto& show = ClipboardServices().ShowStatusMessage) show(LoadMsg(MsgPasteCharsReplaced));
}

std::unique_ptr<TDocObject> TClipboardManager::ReadPicture(TDocument& doc, int32_t format) {
  std::vector<std::pair<std::string, int>> tries;
  // A requested format not listed adds nothing, and an empty list returns null without a message.
  if (format == cfEnhMetafile && HasFormat(cfEnhMetafile)) tries.push_back({*TypeOf(cfEnhMetafile), pkEmf});
  if (format == cfBitmap || format == cfDib) {
    // Every offered type matching an image type, case ignored, is tried, in the table's order of
    // preference.
    const std::vector<std::string> offered = Source().Formats();
    for (const TImageType& i : ImageTypes)
      for (const std::string& o : offered)
        if (Lower(o) == i.Type) tries.push_back({o, i.Kind});
  }
  if (tries.empty()) return nullptr;
  for (const auto& [type, kind] : tries) {
    std::optional<std::string> bytes = Fetch(Source(), type, MaxDataBytes);
    // A type too large or no longer given stops the whole read, not just this try.
    if (!bytes) return nullptr;
    // A picture the loader cannot read moves on to the next type.
    if (auto picture = LoadPictureBytes(doc, *bytes, kind)) return picture;
  }
  // Reached only when every fetched type failed to load.
  ShowMsgBox(MsgPastePictureUnreadable, {}, TMsgKind::Error);
  return nullptr;
}

std::vector<std::string> TClipboardManager::FileList() const {
  std::vector<std::string> files;
  const std::string* type = TypeOf(cfHDrop);
  if (!type) return files;
  const std::optional<std::string> data = Source().Data(*type);
  // A list over the size limit gives no files and no message.
  if (!data || int64_t(data->size()) > MaxDataBytes) return files;
  for (const std::string& item : SplitUriList(*data)) {
    // Items that are not local file URLs are left out, so a list of web addresses gives an empty
    // result.
    std::string path = LocalPath(item);
    if (!path.empty()) files.push_back(std::move(path));
  }
  return files;
}

std::string TClipboardManager::DroppedWebAddress() const {
  const std::string* type = TypeOf(cfHDrop);
  if (!type) type = TypeOf(cfFileGroupDescriptor);
  if (!type) return {};
  const std::optional<std::string> data = Source().Data(*type);
  if (!data || int64_t(data->size()) > MaxDataBytes) return {};
  const std::vector<std::string> items = SplitUriList(*data);
  // More than one item is no link.
  if (items.size() != 1) return {};
  const std::string& address = items[0];
  const size_t colon = address.find(':');
  if (colon == std::string::npos) return {};
  const std::string scheme = Lower(address.substr(0, colon));
  // The scheme must be http or https, case ignored, followed by "//".
  if ((scheme != "http" && scheme != "https") || address.compare(colon + 1, 2, "//") != 0) return {};
  // An address is one word of printable characters.
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return {};
  return address;
}

void TClipboardManager::CopyRange(TDocument& doc, const TTextRange& range, uint32_t flags) {
  std::vector<TMimeItem> items;
  std::string rtf;
  const TInsertServices& s = InsertServices();
  // RTF is mandatory: without a writer, or when it fails, nothing is put on the clipboard.
  if (!s.WriteRtfRange || !s.WriteRtfRange(doc, range, rtf)) throw std::runtime_error("the range could not be written as RTF");
  items.push_back({mime::Rtf, rtf});
  // The same RTF goes under both RTF types so readers asking for either find it.
  items.push_back({mime::AppRtf, std::move(rtf)});
  // A lone object gets picture formats and no plain text; other ranges get plain text and no
  // picture.
  if (doc.IsSingleObjectRange(range)) {
    if (const TDocObject* object = doc.GetObjectAt(range.Start.Par, range.Start.Pos)) AddPictureItems(*object, items);
  } else {
    TFlexibleString target;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Range.StartPos = {range.Start.Par, range.Start.Pos};
    options.Range.EndPos = {range.End.Par, range.End.Pos};
    options.Format = dfAnsiText;
    options.Target = &target;
    // The range is written as UTF-8 without clearing the document's modified state.
    options.Flags = dsoKeepModified | dsoUtf8;
    if (WriteDocument(doc, options) != 0) throw std::runtime_error("the range could not be written as text");
    // Line ends become LF alone, as the plain text item expects.
    items.push_back({mime::Plain, WithLfLineEnds(target.ToString())});
  }
  // Each marker is a single byte 1; Open only checks the marker type is offered.
  if (flags & crfRectangular) items.push_back({mime::RectangularMarker, std::string(1, '\1')});
  if (flags & crfNotWholeWords) items.push_back({mime::NotWholeWordsMarker, std::string(1, '\1')});
  if (!Backend_.Set(items)) throw std::runtime_error("the clipboard did not take the data");
  // Set only after the backend took the data, so QueryExit sees the format of what is actually on
  // the clipboard.
  LastCopiedFormat = doc.Format;
}

bool TClipboardManager::SetText(const std::string& text, bool notWholeWords) {
  // An empty text leaves the clipboard as it was and counts as success.
  if (text.empty()) return true;
  std::vector<TMimeItem> items{{mime::Plain, WithLfLineEnds(codepage::ToUtf8(text, SystemCodePage))}};
  if (notWholeWords) items.push_back({mime::NotWholeWordsMarker, std::string(1, '\1')});
  return Backend_.Set(items);
}

TPiggyBank& TClipboardManager::GetClippyBank() {
  // Created on first use, so HasClippyBank stays false until something asks for it.
  if (!ClippyBank_) ClippyBank_ = std::make_unique<TPiggyBank>();
  return *ClippyBank_;
}

bool TClipboardManager::QueryExit() {
  // The bank is shown before asking, so the user sees what would be lost.
  if (ClippyBank_ && !ClippyBank_->IsEmpty()) {
    if (const auto& show = ClipboardServices().ShowClippyBank) show(*ClippyBank_);
    switch (ShowMsgBox(MsgClippyBankNotEmpty, {}, TMsgKind::Confirmation, TMsgButtons::YesNoCancel)) {
      case TMsgAnswer::Yes: {
        const auto& save = ClipboardServices().SaveDocument;
        // No save service, or a failed save, keeps the program open.
        if (!save || !save(ClippyBank_->Document())) return false;
        break;
      }
      case TMsgAnswer::No: break;
      default: return false;  // Cancel, or a box nobody could answer: nothing collected is lost
    }
  }
  // When the clipboard holds another program's data, no question about our own data is asked.
  if (!Backend_.HoldsOwnData()) return true;
  // For encrypted content Yes keeps it and goes on to the size check, No clears it and lets the
  // program close.
  if (LastCopiedFormat == dfEncrypted) {
    switch (ShowMsgBox(MsgEncryptedOnClipboard, {}, TMsgKind::Warning, TMsgButtons::YesNoCancel)) {
      case TMsgAnswer::Cancel: return false;
      case TMsgAnswer::No: Backend_.Clear(); return true;
      default: break;
    }
  }
  // The size as the system would count it: the text formats with their terminating zero.
  int64_t total = 0;
  // RTF and plain text each count one extra byte; EMF counts as is. RTF of 100000 and text of
  // 31000 bytes total 131002, under the limit, so no question.
  for (const char* type : {mime::Rtf, mime::Plain})
    if (std::optional<std::string> d = Backend_.Data(type)) total += int64_t(d->size()) + 1;
  if (std::optional<std::string> d = Backend_.Data(mime::Emf)) total += int64_t(d->size());
  // At or under the limit the program closes with the clipboard untouched.
  if (total <= LargeClipboardBytes) return true;
  switch (ShowMsgBox(MsgLargeClipboard, {}, TMsgKind::Confirmation, TMsgButtons::YesNoCancel)) {
    case TMsgAnswer::Cancel: return false;
    case TMsgAnswer::No: Backend_.Clear(); return true;
    default: return true;
  }
}

void InstallClipboardHooks(TClipboardManager* m) {
  TInsertServices& s = InsertServices();
  TEditEnvironment& env = EditEnvironment();
  TDocumentEnvironment& denv = DocumentEnvironment();
  // A null manager installs inert hooks: no paste source, no copy, language 0 and an empty bank.
  if (!m) {
    s.Clipboard = [] { return static_cast<IPasteSource*>(nullptr); };
    ClippyBankPasteHook() = nullptr;
    env.CopyResultText = nullptr;
    env.CopyRangeToClipboard = nullptr;
    env.ClipboardLanguage = [] { return 0; };
    denv.ClippyBankIsEmpty = [] { return true; };
    return;
  }
  s.Clipboard = [m] { return static_cast<IPasteSource*>(m); };
  // Nothing is pasted when no bank was ever made, nor when the target is the bank's own document.
  ClippyBankPasteHook() = [m](TDocument& doc, TDocUpdateInfo& update, TOperation* op) {
    if (m->HasClippyBank() && &m->GetClippyBank().Document() != &doc) m->GetClippyBank().PasteInto(doc, op, update);
  };
  // Result text always carries the not-whole-words marker.
  env.CopyResultText = [m](const std::string& text) { return m->SetText(text, true); };
  env.CopyRangeToClipboard = [m](TDocument& doc, const TTextRange& range, uint8_t markers) {
    try {
      // Only the rectangular marker is passed on, and any exception from the copy becomes false.
      m->CopyRange(doc, range, (markers & cmRectangular) ? uint32_t(crfRectangular) : 0u);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  // The locale is returned as an int32_t; 0 means the system page held the text.
  env.ClipboardLanguage = [m] { return int32_t(m->GetTextLocale()); };
  denv.ClippyBankIsEmpty = [m] { return !m->HasClippyBank() || m->GetClippyBank().IsEmpty(); };
}
