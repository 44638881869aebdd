// The RTF reader's pictures and embedded objects: the picture group with its kind, size, scale,
// crop and data (hex digits or binary runs), the shape-picture pair Word writes, and the object
// group with its class, name, data block and result picture. Every picture keeps the bytes and
// the kind words it came with, so that writing it back gives the same picture group.
#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "document/tags.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "formats/rtf_reader_internal.h"

namespace rtf_reading {

namespace {

enum class TPictKind { None, Emf, Wmf, Png, Jpeg, Dib, DeviceBitmap, Unsupported };

struct TPictWords {
  TPictKind Kind = TPictKind::None;
  std::string KindWords;  // the kind word with its parameter, and a device bitmap's layout words
  int32_t MappingMode = 8;
  int32_t PicW = 0, PicH = 0, GoalW = 0, GoalH = 0;
  int32_t ScaleX = 100, ScaleY = 100;
  int32_t Crop[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t BitsPixel = 1, Planes = 1, WidthBytes = 0;
};

std::string WordText(const TRtfToken& t) {
  // The letters and the parameter, without the delimiting blank.
  std::string s(t.Text, static_cast<size_t>(t.EndIndex));
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int32_t ClampScale(int32_t v) { return v <= 0 ? 100 : std::min(v, 1000); }
int32_t ClampTwips(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 1, MaxPictureTwips)); }

// The 16 colours of a 4-bit device bitmap (the standard VGA order).
constexpr uint8_t Vga16[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// A device bitmap's bits (rows top-down, WidthBytes apart) as a bitmap; false when the layout
// words do not describe the data. Such bitmaps carry no palette: 1 bit is black on white, 4 bits
// the standard 16 colours, 8 bits a grey ramp.
bool DeviceBitmapToBitmap(const TPictWords& w, const std::vector<uint8_t>& bytes, TBitmap& out) {
  const int64_t width = w.PicW, height = w.PicH, bits = w.BitsPixel;
  if (width <= 0 || height <= 0 || w.Planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const int64_t minRow = (width * bits + 7) / 8;
  const int64_t row = w.WidthBytes > 0 ? w.WidthBytes : (width * bits + 15) / 16 * 2;
  if (row < minRow || row * height > static_cast<int64_t>(bytes.size())) return false;
  const TPixelFormat pf = bits == 1 ? TPixelFormat::pf1bit
                          : bits == 4 ? TPixelFormat::pf4bit
                          : bits == 8 ? TPixelFormat::pf8bit
                                      : TPixelFormat::pf24bit;
  if (!TBitmap::SizeAllowed(width, height, pf)) return false;
  TBitmap bmp(static_cast<int>(width), static_cast<int>(height), pf);
  auto& pal = bmp.Palette();
  if (bits == 1) {
    pal = {TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}};
  } else if (bits == 4) {
    pal.resize(16);
    for (int i = 0; i < 16; ++i) pal[size_t(i)] = TPaletteEntry{Vga16[i][0], Vga16[i][1], Vga16[i][2], 0};
  } else if (bits == 8) {
    pal.resize(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = bytes.data() + size_t(y) * size_t(row);
    if (bits <= 8) {
      // Palette rows have the same bit layout as the bitmap's own rows.
      std::memcpy(bmp.ScanLine(y), src, static_cast<size_t>(minRow));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b;
      if (bits == 16) {
        const unsigned v = byteorder::LoadLE16(src + 2 * x);
        r = uint8_t(((v >> 10) & 31) * 255 / 31);
        g = uint8_t(((v >> 5) & 31) * 255 / 31);
        b = uint8_t((v & 31) * 255 / 31);
      } else {
        const uint8_t* px = src + size_t(x) * size_t(bits / 8);
        b = px[0], g = px[1], r = px[2];
      }
      bmp.SetPixel(x, y, RGBColor(r, g, b));
    }
  }
  out = std::move(bmp);
  return true;
}

std::vector<uint8_t> RtfPngBytesOf(const TBitmap& bmp) {
  TPNGImage png;
  png.Assign(bmp);
  TMemoryStream ms;
  png.SaveToStream(ms);
  return std::move(ms.Bytes());
}

// The pixel size a PNG's header gives, or 0 x 0.
void PngSize(const std::vector<uint8_t>& b, int64_t& w, int64_t& h) {
  w = h = 0;
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (b.size() < 24 || std::memcmp(b.data(), sig, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return;
  auto be = [&](size_t at) { return int64_t(byteorder::LoadBE32(b.data() + at)); };
  w = be(16);
  h = be(20);
}

// An enhanced metafile's frame (hundredths of a millimetre), or 0 x 0.
void EmfFrame(const std::vector<uint8_t>& b, int64_t& w, int64_t& h) {
  w = h = 0;
  if (b.size() < 40) return;
  auto le = [&](size_t at) { return byteorder::LoadLEInt32(b.data() + at); };
  if (le(0) != 1) return;
  w = int64_t(le(32)) - le(24);
  h = int64_t(le(36)) - le(28);
}

}  // namespace

void TRtfReader::ReadHexData(char c, THexData& data) {
  auto take = [&](uint8_t v) {
    if (data.High < 0) {
      data.High = v;
      return;
    }
    if (static_cast<int64_t>(data.Bytes.size()) >= MaxPictureBytes)
      data.TooLarge = true;
    else
      data.Bytes.push_back(static_cast<uint8_t>(data.High << 4 | v));
    data.High = -1;
  };
  const uint8_t first = chartables::HexDigitValues[static_cast<unsigned char>(c)];
  if (first > 15) return;  // any other character is skipped by itself
  data.Started = true;
  take(first);
  // The run of digits, line ends and blanks after it, in one go.
  while (P_ < E_) {
    const unsigned char ch = static_cast<unsigned char>(*P_);
    const uint8_t v = chartables::HexDigitValues[ch];
    if (v <= 15) {
      take(v);
    } else if (ch != '\r' && ch != '\n' && ch != ' ' && ch != '\t') {
      break;
    }
    ++P_;
  }
}

void TRtfReader::ReadBinary(int64_t n, THexData& data) {
  if (n <= 0) return;
  data.Started = true;
  if (data.High >= 0) data.Split = true;  // half a byte before binary data: no sound block
  if (static_cast<int64_t>(data.Bytes.size()) + n > MaxPictureBytes) {
    data.TooLarge = true;
    SkipBytes(n);
    return;
  }
  // The count is not trusted for allocating: the bytes come as the input holds them.
  while (n > 0) {
    if (!More()) {
      NoteDamage("Binary data runs past the end of the file");
      data.Truncated = true;
      return;
    }
    const int64_t chunk = std::min<int64_t>(n, E_ - P_);
    data.Bytes.insert(data.Bytes.end(), reinterpret_cast<const uint8_t*>(P_), reinterpret_cast<const uint8_t*>(P_ + chunk));
    P_ += chunk;
    n -= chunk;
  }
}

bool TRtfReader::ReadPicture(TDocObject& target, std::string& why, bool& hadData) {
  TPictWords w;
  THexData data;
  const bool closed = ScanGroup([&] { SkipGroup(); },
                                [&](const TRtfToken& t) {
                                  const int32_t v = ControlWordValue(t);
                                  auto kind = [&](TPictKind k) {
                                    w.Kind = k;
                                    w.KindWords = WordText(t);
                                  };
                                  switch (ValueActionOf(t)) {
                                    case vaEmf: kind(TPictKind::Emf); return;
                                    case vaWmf:
                                      kind(TPictKind::Wmf);
                                      w.MappingMode = ControlWordParamLength(t) == 0 ? 8 : v;
                                      return;
                                    case vaJpeg: kind(TPictKind::Jpeg); return;
                                    case vaPng: kind(TPictKind::Png); return;
                                    default: break;
                                  }
                                  if (IsWord(t, "picw")) w.PicW = v;
                                  else if (IsWord(t, "pich")) w.PicH = v;
                                  else if (IsWord(t, "picwgoal")) w.GoalW = v;
                                  else if (IsWord(t, "pichgoal")) w.GoalH = v;
                                  else if (IsWord(t, "picscalex")) w.ScaleX = ClampScale(v);
                                  else if (IsWord(t, "picscaley")) w.ScaleY = ClampScale(v);
                                  else if (IsWord(t, "piccropl")) w.Crop[0] = v;
                                  else if (IsWord(t, "piccropt")) w.Crop[1] = v;
                                  else if (IsWord(t, "piccropr")) w.Crop[2] = v;
                                  else if (IsWord(t, "piccropb")) w.Crop[3] = v;
                                  else if (IsWord(t, "dibitmap")) kind(TPictKind::Dib);
                                  else if (IsWord(t, "wbitmap")) kind(TPictKind::DeviceBitmap);
                                  else if (IsWord(t, "wbmbitspixel")) w.BitsPixel = v;
                                  else if (IsWord(t, "wbmplanes")) w.Planes = v;
                                  else if (IsWord(t, "wbmwidthbytes")) w.WidthBytes = v;
                                  else if (IsWord(t, "macpict") || IsWord(t, "pmmetafile")) kind(TPictKind::Unsupported);
                                  else if (IsWord(t, "bin")) ReadBinary(v, data);
                                },
                                [&](char c) { ReadHexData(c, data); });
  hadData = data.Started;
  if (w.Kind == TPictKind::None) {
    why = "A picture of no known kind";
    return false;
  }
  if (w.Kind == TPictKind::Unsupported) {
    why = "A picture of a kind the program does not read";
    return false;
  }
  if (!data.Started || data.Bytes.empty()) {
    why = "A picture without data";
    return false;
  }
  if (!closed || data.Truncated) {
    why = "The picture data is cut short";
    return false;
  }
  if (data.TooLarge) {
    why = "The picture data is too large";
    return false;
  }
  if (data.High >= 0 || data.Split) {
    why = "The picture data has an odd number of hex digits";
    return false;
  }

  TDocObjectImage& image = *target.Image;
  int64_t pixelsW = 0, pixelsH = 0;  // the picture's own pixel size, for a size the words leave out
  int64_t frameW = 0, frameH = 0;    // a metafile's frame in hundredths of a millimetre
  switch (w.Kind) {
    case TPictKind::Emf:
      image.Kind = TStoredKind::Metafile;
      image.IsWinMetafile = false;
      EmfFrame(data.Bytes, frameW, frameH);
      break;
    case TPictKind::Wmf:
      image.Kind = TStoredKind::Metafile;
      image.IsWinMetafile = true;
      image.MetafilePict.MappingMode = w.MappingMode;
      frameW = w.PicW;
      frameH = w.PicH;
      break;
    case TPictKind::Png:
      image.Kind = TStoredKind::Bitmap;
      PngSize(data.Bytes, pixelsW, pixelsH);
      break;
    case TPictKind::Jpeg: {
      // Decoded once to know that it is a picture at all (the decoder caps the pixels first);
      // the JPEG stream itself is what is kept.
      try {
        TJPEGImage jpeg;
        TBytesViewStream in(data.Bytes.data(), data.Bytes.size());
        jpeg.LoadFromStream(in);
        pixelsW = jpeg.Width();
        pixelsH = jpeg.Height();
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        why = std::string("The JPEG picture does not decode: ") + e.what();
        return false;
      }
      image.Kind = TStoredKind::Bitmap;
      image.Jpeg = true;
      break;
    }
    case TPictKind::Dib:
    case TPictKind::DeviceBitmap: {
      TBitmap bmp;
      bool ok = false;
      std::string refusal;
      try {
        if (w.Kind == TPictKind::Dib) {
          TBytesViewStream in(data.Bytes.data(), data.Bytes.size());
          ReadBitmapFile(in, bmp);
          ok = !bmp.Empty();
        } else {
          ok = DeviceBitmapToBitmap(w, data.Bytes, bmp);
        }
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const ERefusedData& e) {
        refusal = e.what();
      } catch (...) {
        ok = false;
      }
      if (!ok) {
        why = "The bitmap picture does not decode";
        if (!refusal.empty()) why += ": " + refusal;
        return false;
      }
      pixelsW = bmp.Width();
      pixelsH = bmp.Height();
      if (w.Kind == TPictKind::DeviceBitmap) {
        // Its layout lives in words, not in the data: keep them with the kind.
        w.KindWords += "\\wbmbitspixel" + std::to_string(w.BitsPixel) + "\\wbmplanes" + std::to_string(w.Planes) +
                       "\\wbmwidthbytes" + std::to_string(w.WidthBytes);
      }
      image.Kind = TStoredKind::Bitmap;
      image.StoredData = RtfPngBytesOf(bmp);
      image.OriginalBytes = std::move(data.Bytes);
      break;
    }
    default: break;
  }
  if (image.OriginalBytes.empty()) {
    // Metafiles may be compressed or replaced by their enhanced form as they go live and back, so
    // the bytes as they came are kept apart; PNG and JPEG streams stay the stored bytes as they are.
    if (image.Kind == TStoredKind::Metafile) image.OriginalBytes = data.Bytes;
    image.StoredData = std::move(data.Bytes);
  }
  image.OriginalKind = w.KindWords;
  // The size words as they came, written back with the picture.
  image.MetafilePict.XExt = std::max(0, w.PicW);
  image.MetafilePict.YExt = std::max(0, w.PicH);

  // The size in twips: the goal size; else the picture's own size, in hundredths of a
  // millimetre for a metafile and in pixels (at 96 a inch) for a bitmap; else an inch.
  auto twips = [&](int32_t goal, int32_t own, int64_t frame, int64_t pixels) -> int32_t {
    if (goal > 0) return ClampTwips(goal);
    const bool metafile = w.Kind == TPictKind::Emf || w.Kind == TPictKind::Wmf;
    if (own > 0 && w.Kind != TPictKind::DeviceBitmap) return ClampTwips(metafile ? (int64_t(own) * 1440 + 1270) / 2540 : int64_t(own) * 15);
    if (frame > 0) return ClampTwips((frame * 1440 + 1270) / 2540);
    if (pixels > 0) return ClampTwips(pixels * 15);
    return 1440;
  };
  target.Width = twips(w.GoalW, w.PicW, frameW, pixelsW);
  target.Height = twips(w.GoalH, w.PicH, frameH, pixelsH);
  target.ScaleX = w.ScaleX;
  target.ScaleY = w.ScaleY;
  auto crop = [](int32_t v) { return std::clamp(v, -MaxPictureTwips, MaxPictureTwips); };
  target.CropLeft = crop(w.Crop[0]);
  target.CropTop = crop(w.Crop[1]);
  target.CropRight = crop(w.Crop[2]);
  target.CropBottom = crop(w.Crop[3]);
  return true;
}

void TRtfReader::PlaceObject(std::unique_ptr<TDocObject> object, uint8_t tagKind) {
  const int32_t id = Doc_.GetObjectManager().AddObject(std::move(object));
  B_.AppendObjectTag(tagKind, id);
}

bool TRtfReader::ReadTextPicture(bool fatal) {
  auto picture = std::make_unique<TDocPicture>(&Doc_);
  std::string why;
  bool hadData = false;
  if (ReadPicture(*picture, why, hadData)) {
    PlaceObject(std::move(picture), tagPicture);
    return true;
  }
  if (Memory_ && fatal) throw ERtfError(why);
  if (hadData) Doc_.SetState(dsDataLost, true);
  return false;
}

void TRtfReader::ReadShapePicture() {
  // Its picture failing is no reason to end a read: the plain picture after it stands in.
  bool placed = false;
  ScanGroup(
      [&] {
        int action;
        if (FindNestedDestination(action) && action == daPict)
          placed = ReadTextPicture(false) || placed;
        else
          SkipGroupBody();
      },
      [&](const TRtfToken& t) {
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      },
      [](char) {});
  if (placed) {
    ShapeParagraphs_ = Doc_.GetParagraphCount();
    ShapeLength_ = B_.CurrentPlainLength();
  }
}

void TRtfReader::ReadDataBlock(std::vector<uint8_t>& out, bool& complete) {
  THexData data;
  const bool closed = ScanGroup([&] { SkipGroup(); },
                                [&](const TRtfToken& t) {
                                  if (IsWord(t, "bin")) ReadBinary(ControlWordValue(t), data);
                                },
                                [&](char c) { ReadHexData(c, data); });
  complete = closed && data.Complete();
  out = complete ? std::move(data.Bytes) : std::vector<uint8_t>();
}

bool TRtfReader::ReadResult(TDocObject& object) {
  // The first sound picture is the object's; Word gives a shape picture and its plain stand-in.
  bool picture = false;
  ScanGroup(
      [&] {
        TRtfToken t;
        bool ignorable;
        if (!EnterGroup(t, ignorable)) {
          if (!ignorable) return true;  // a plain group is walked into
          SkipGroupBody();
          return false;
        }
        if (IsWord(t, "shppict") || IsWord(t, "nonshppict")) return true;
        const int destination = FindDestination(t);
        if (destination < 0) {
          if (ignorable) SkipGroupBody();
          return !ignorable;
        }
        if (destination != daPict) {
          SkipGroupBody();
          return false;
        }
        if (picture) {
          SkipGroupBody();
          return false;
        }
        std::string why;
        bool hadData = false;
        picture = ReadPicture(object, why, hadData);
        if (!picture) {
          // What a failed picture left in the image is not kept.
          object.Image = std::make_unique<TDocObjectImage>(&object);
        }
        return false;
      },
      [&](const TRtfToken& t) {
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      },
      [](char) {});
  return picture;
}

void TRtfReader::ReadObject() {
  auto object = std::make_unique<TDocOLEObject>(&Doc_);
  bool picture = false, data = false, dataSound = true;
  ScanGroup(
      [&] {
        int action;
        if (!FindNestedDestination(action)) {
          SkipGroupBody();
          return;
        }
        switch (action) {
          case daObjClass:
            object->ClassName.clear();
            ReadGroupText(&object->ClassName);
            break;
          case daObjName:
            object->ObjectName.clear();
            ReadGroupText(&object->ObjectName);
            break;
          case daObjData: {
            bool complete = false;
            ReadDataBlock(object->Data, complete);
            data = true;
            dataSound = complete;
            break;
          }
          case daResult:
            if (picture)
              SkipGroupBody();
            else
              picture = ReadResult(*object);
            break;
          default: SkipGroupBody(); break;
        }
      },
      [&](const TRtfToken& t) {
        const int32_t v = ControlWordValue(t);
        if (IsWord(t, "objw")) {
          object->ObjectWidth = std::clamp(v, 0, MaxPictureTwips);
        } else if (IsWord(t, "objh")) {
          object->ObjectHeight = std::clamp(v, 0, MaxPictureTwips);
        } else if (IsWord(t, "objscalex")) {
          object->ObjectScaleX = ClampScale(v);
        } else if (IsWord(t, "objscaley")) {
          object->ObjectScaleY = ClampScale(v);
        } else if (IsWord(t, "bin")) {
          SkipBytes(v);
        } else if (object->ObjectControls.size() < 1024) {
          // The kind word and whatever else the object says of itself, written back in order.
          object->ObjectControls += '\\';
          object->ObjectControls += WordText(t);
        }
      },
      [](char) {});
  if (!picture) {
    if (Memory_) throw ERtfError("An embedded object without a picture");
    if (data) Doc_.SetState(dsDataLost, true);
    return;
  }
  if (!dataSound) {
    // The object's own data is damaged: what is left of it is its picture.
    Doc_.SetState(dsDataLost, true);
    auto plain = std::make_unique<TDocPicture>(&Doc_);
    plain->Width = object->Width;
    plain->Height = object->Height;
    plain->ScaleX = object->ScaleX;
    plain->ScaleY = object->ScaleY;
    plain->CropLeft = object->CropLeft;
    plain->CropTop = object->CropTop;
    plain->CropRight = object->CropRight;
    plain->CropBottom = object->CropBottom;
    plain->Image = std::move(object->Image);
    plain->Image->Owner = plain.get();
    PlaceObject(std::move(plain), tagPicture);
    return;
  }
  PlaceObject(std::move(object), tagOleObject);
}

}  // namespace rtf_reading
