// GIF pictures: TGIFImage reads GIF 87a and 89a files with all their frames and writes them back,
// reducing true-colour bitmaps to 256 colours.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "formats/bitmap.h"

// "No colour": a transparent or background colour that is not set.
constexpr TColorRef clNone = 0x1FFFFFFF;

struct TGIFColorMap {
  int32_t Count = 0;
  std::array<std::array<uint8_t, 3>, 256> Colors{};  // red, green, blue

  TColorRef Color(int index) const { return RGBColor(Colors[size_t(index)][0], Colors[size_t(index)][1], Colors[size_t(index)][2]); }
  // The first entry equal to the colour, -1 when none.
  int IndexOf(TColorRef color) const;
};

// The image-wide data that copies of an image share.
struct TGIFData {
  uint8_t AspectRatio = 0;
  int GlobalBits = 1;       // 1-8
  int ColorResolution = 8;  // 1-8
  TGIFColorMap GlobalColors;  // Count 0: no global table
  std::string Comment;        // the comments after the last image, "\r\n\r\n" between two
};

// A frame's coded data, shared by copies of the frame.
struct TGIFItem {
  // The LZW minimum code size byte and the data sub-blocks with their terminator, as in the file;
  // empty until read or encoded.
  TMemoryStream ImageData;
  int BitsPerPixel = 8;  // 1-8
  TGIFColorMap Colors;
  int Width = 0, Height = 0;
  uint8_t Packed = 0;  // the image descriptor's packed byte
};

enum class TExtensionKind { ekGraphicControl = 0, ekPlainText = 1, ekApplication = 2, ekComment = 3 };

class TExtension {
 public:
  explicit TExtension(TExtensionKind kind) : Kind(kind) {}
  uint8_t Label() const;

  TExtensionKind Kind;
  // Graphic control: the packed byte (bit 0 transparency, bits 2-4 disposal), the delay in
  // hundredths of a second and the transparent index.
  uint8_t Packed = 0;
  uint16_t Delay = 0;
  uint8_t TransparentIndex = 0;
  // Plain text: its 12 fixed bytes; application: the 8-byte identifier and 3-byte code.
  std::vector<uint8_t> Fixed;
  // One string a data sub-block: comment text, plain text, application data.
  std::vector<std::string> Data;
};

class TGIFImage;

class TGIFFrame {
 public:
  explicit TGIFFrame(TGIFImage* owner);
  TGIFFrame(const TGIFFrame&) = delete;
  TGIFFrame& operator=(const TGIFFrame&) = delete;

  // The frame's pixels, decoded from its image data on first use. A frame that cannot be decoded
  // (pixel depth, size past the cap, more pixels than its data can code) raises the silent abort.
  TBitmap& Bitmap();
  bool HasBitmap() const { return bitmap_ != nullptr; }
  // A copy of the graphic: palette bitmaps keep their format; a transparent bitmap gives the
  // frame its transparent colour.
  void Assign(const TBitmap& source);
  // Copies everything but the owner, sharing the coded data.
  void Assign(const TGIFFrame& source);
  // Makes the image data from the bitmap (see Encode in gif.cpp).
  void Encode();

  TGIFImage* Owner;
  std::shared_ptr<TGIFItem> Item;
  int Left = 0, Top = 0;
  bool Interlaced = false;
  bool Corrupted = false;
  bool Grayscale = false;
  bool LocalColors = false;
  TColorRef TransparentColor = clNone;
  int Delay = 0;  // milliseconds
  int Disposal = 0;
  std::vector<TExtension> Extensions;

 private:
  std::unique_ptr<TBitmap> bitmap_;
};

class TGIFImage : public TGraphic {
 public:
  // An empty, transparent image.
  TGIFImage();
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // Reads from the stream's position to its end. A bad file raises the silent abort; truncated
  // data and bad codes only mark their frame Corrupted.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // The form-streaming form: a u32 size, then the GIF bytes.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);

  int Width() const override;
  int Height() const override;
  bool GetEmpty() const;
  bool GetTransparent() const;
  const std::vector<TPaletteEntry>* GetPalette();

  void Clear();
  // Null resets; another image is shared; a bitmap becomes the only frame.
  void Assign(const TGIFImage* source);
  void Assign(const TGIFFrame& source);
  void Assign(const TBitmap& source);
  // The current frame's bitmap, and its transparent colour matched to the nearest colour of the
  // bitmap's palette (or taken as it is for direct colour).
  void AssignTo(TBitmap& dest);
  void AssignTo(TGIFImage& dest) { dest.Assign(this); }
  // Same shared data.
  bool Equals(const TGIFImage& other) const { return data_ == other.data_; }

  // A new frame with a copy of the bitmap becomes the current one; returns its index.
  int AddFrame(const TBitmap& bitmap);
  // The current frame's bitmap (frame 0 when the index is out of range; an empty frame is made
  // when there is none).
  TBitmap& GetBitmap();
  TColorRef GetTransparentColor() const;

  int FrameCount() const { return int(frames_.size()); }
  TGIFFrame& Frame(int index) { return *frames_.at(size_t(index)); }
  TGIFData& Data() { return *data_; }
  const TGIFData& Data() const { return *data_; }

  bool Transparent = true;
  int Version = 0;  // 0 none, 1 "87a", 2 "89a"
  int FrameIndex = -1;
  int ScreenWidth = 0, ScreenHeight = 0;
  TColorRef BackgroundColor = clNone;
  bool Looping = false;
  int LoopCount = 1;

 private:
  friend class TGIFFrame;
  void ReadFrame(const uint8_t* p, size_t size, size_t& at, TGIFFrame& frame);
  TGIFFrame* Current() const;

  std::shared_ptr<TGIFData> data_;
  std::vector<std::unique_ptr<TGIFFrame>> frames_;
};

// The GIF LZW decoder over the image data of a frame: fills Width x Height palette indices, rows
// top-down Stride bytes apart (in interlaced order when asked), each masked to Bits. Returns false when the data
// were damaged or ended early; what could be decoded is kept. RowsWritten: how many rows, in
// the order they are stored, got pixels.
bool GifDecodePixels(const uint8_t* data, size_t size, int width, int height, int bits, bool interlaced,
                     uint8_t* pixels, size_t stride, int* rowsWritten = nullptr);
// The LZW image data (minimum code size byte, sub-blocks, terminator) of Width x Height indices
// of Depth (1, 4 or 8) bits.
std::vector<uint8_t> GifEncodePixels(const uint8_t* pixels, int width, int height, int depth);
// Reduces a true-colour bitmap to 8 bits a pixel with at most 256 colours, the most frequent
// ones; Grayscale gives 256 greys.
TBitmap GifReduceColors(const TBitmap& source, bool grayscale);
