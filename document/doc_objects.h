// Pictures and embedded objects in the text. A picture or object tag holds the id its document's
// object manager gave the object (never a pointer). Picture data is kept "stored" (bytes: a PNG,
// a JPEG, or metafile bits, compressed past a document-wide total) and made "live" (a decoded
// bitmap or a playable metafile) only while painted; the program-wide picture cache bounds how
// many pictures are live at once.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

class TDocument;
class TDocObject;

// A Windows metafile's placement record, for stored bytes that are 16-bit metafile bits.
struct TMetafilePict {
  int32_t MappingMode = 8;  // anisotropic
  int32_t XExt = 0, YExt = 0;
};

// What the stored bytes are.
enum class TStoredKind : uint8_t {
  Metafile = 0,  // enhanced or (IsWinMetafile) Windows metafile bits
  Bitmap = 1,    // a PNG-coded bitmap
};

// The decoded form of a picture while it is live: a bitmap or a playable metafile. Made by the
// picture codecs from the stored bytes.
class TLivePicture {
 public:
  virtual ~TLivePicture() = default;
  virtual int32_t Width() const = 0;   // pixels (a metafile: its frame in its own units)
  virtual int32_t Height() const = 0;
  // The bytes the live form occupies.
  virtual int64_t LiveSize() const = 0;
  // Drawn stretched onto Dst; on paper a metafile is played into a bitmap of the layout size
  // first (white background) and that is stretched, as the screen would show it.
  virtual void Draw(ICanvas& canvas, const TRect& dst, bool printing) const = 0;
  // The stored form of this picture, made when it had none (a metafile: its enhanced bits; a
  // bitmap: PNG bytes). Empty when it cannot be made.
  virtual std::vector<uint8_t> MakeStoredBytes() const = 0;
};

// The codecs the image needs from the picture formats below the document (filled in at start-up
// by the formats library; see foundation/services.h).
struct TPictureCodecs {
  // Stored bytes (already decompressed) to a live picture; null when they do not decode.
  std::function<std::unique_ptr<TLivePicture>(const class TDocObjectImage& image, const std::vector<uint8_t>& bytes)>
      MakeLive;
};
TPictureCodecs& PictureCodecs();

// The program-wide picture cache's limits: live pictures and their bytes.
inline constexpr int32_t PictureCacheLimit = 96;
inline constexpr int64_t PictureCacheByteLimit = 0x800000;

// The program-wide picture cache: how many pictures are live and what they take (the document
// dispatcher's; tests may put one of their own in its place).
struct TPictureCache {
  int32_t LiveCount = 0;
  int64_t LiveBytes = 0;
  int32_t CountLimit = PictureCacheLimit;
  int64_t ByteLimit = PictureCacheByteLimit;
  bool Forcing = false;                // a paint makes its picture live even when the cache is full
  TDocObject* LastPainted = nullptr;   // the picture being painted, or painted last
  // No room for one more live picture.
  bool IsFull() const { return LiveCount >= CountLimit || LiveBytes >= ByteLimit; }
  // Past the limits: a forced paint went beyond them.
  bool IsOver() const { return LiveCount > CountLimit || LiveBytes > ByteLimit; }
};
// Called before Picture goes live: true when it is live already or the cache has room; else the
// least used live picture of every document other than Picture is packed, unless Picture is not
// the one being painted and that candidate was used no less (false: Picture stays packed).
bool ReleaseLeastUsedPicture(TPictureCache& cache, TDocObject* picture);
struct TPictureCacheServices {
  std::function<TPictureCache&()> Cache;
  // ReleaseLeastUsedPicture on the current cache.
  std::function<bool(TDocObject* picture)> ReleaseLeastUsedPicture;
};
// By default a cache of its own and a release that looks through every object manager alive.
TPictureCacheServices& PictureCacheServices();
TPictureCache& CurrentPictureCache();

// One paint request, also the parameter of TDocObject::Paint.
enum class TRepaintFlags : uint32_t {
  None = 0,
  InSelection = 1,
  Selected = 2,  // the selected object: handles drawn
  Inverted = 4,
  Printing = 8,
};

struct TObjectRepaintCommand {
  TDocObject* Object = nullptr;
  ICanvas* DC = nullptr;
  TRect Rect;
  int32_t Zoom = 100;
  int32_t Page = 0;
  int32_t Paragraph = 0;
  int32_t Line = 0;
  uint32_t Flags = 0;  // TRepaintFlags bits
};

class TDocObjectImage {
 public:
  explicit TDocObjectImage(TDocObject* owner);
  ~TDocObjectImage();
  TDocObjectImage(const TDocObjectImage&) = delete;
  TDocObjectImage& operator=(const TDocObjectImage&) = delete;

  // Any failure leaves the image as it was.
  void SetStored(bool stored);
  void UpdateLiveSize();
  int64_t GetMemorySize() const;
  void Paint(const TObjectRepaintCommand& request);

  // The stored bytes; compressed (zlib) when Compressed, with UncompressedSize.
  std::vector<uint8_t> StoredData;
  bool Stored = true;
  int64_t LiveSize = 0;
  uint32_t UseCount = 0;
  std::unique_ptr<TLivePicture> Live;
  TMetafilePict MetafilePict;
  bool IsWinMetafile = false;
  bool Compressed = false;
  int64_t UncompressedSize = 0;
  // The picture came as JPEG: StoredData holds the JPEG file, kept for writing back as it came.
  bool Jpeg = false;
  TStoredKind Kind = TStoredKind::Metafile;
  TDocObject* Owner = nullptr;
  // The live form is counted in the picture cache; the stored bytes are in the manager's total of
  // uncompressed stored metafiles.
  bool CountedLive = false;
  bool InMetafileTotal = false;

  // The bytes a reader found, exactly as they came (before any compression), and the picture
  // control words they came with, so that a document read and written back keeps them byte for
  // byte. Empty when the picture was made here.
  std::vector<uint8_t> OriginalBytes;
  std::string OriginalKind;  // "pngblip", "jpegblip", "emfblip", "wmetafile", "dibitmap", "wbitmap"
};

class TDocObject {
 public:
  explicit TDocObject(TDocument* document);
  virtual ~TDocObject();
  TDocObject(const TDocObject&) = delete;
  TDocObject& operator=(const TDocObject&) = delete;

  virtual void Paint(const TObjectRepaintCommand& request);
  virtual int64_t GetMemorySize() const;
  virtual bool IsOLEObject() const { return false; }

  TDocument* Document = nullptr;
  int32_t Id = 0;                 // the manager's id, the value of the object's tag
  int32_t Width = 0, Height = 0;  // twips, unscaled
  int32_t ScaleX = 100, ScaleY = 100;
  // Cropping, as the picture came (twips), kept for writing back.
  int32_t CropLeft = 0, CropTop = 0, CropRight = 0, CropBottom = 0;
  std::unique_ptr<TDocObjectImage> Image;
};

class TDocPicture : public TDocObject {
 public:
  using TDocObject::TDocObject;
};

class TDocOLEObject : public TDocObject {
 public:
  using TDocObject::TDocObject;
  int64_t GetMemorySize() const override;
  bool IsOLEObject() const override { return true; }

  // The object's class and its data block as the reader found them.
  std::string ClassName;
  std::string ObjectName;
  std::vector<uint8_t> Data;
  // The object's own size (twips) and scale, apart from its result picture's.
  int32_t ObjectWidth = 0, ObjectHeight = 0;
  int32_t ObjectScaleX = 100, ObjectScaleY = 100;
  // The object destination's control words other than those above, in order, for writing back.
  std::string ObjectControls;
};

class TObjectManager {
 public:
  explicit TObjectManager(TDocument* document);
  ~TObjectManager();
  TObjectManager(const TObjectManager&) = delete;
  TObjectManager& operator=(const TObjectManager&) = delete;

  // Takes ownership and gives the object its id.
  int32_t AddObject(std::unique_ptr<TDocObject> object);
  void DeleteObject(TDocObject* object);
  // Gives the object up without freeing it (another manager takes it over); null when not here.
  std::unique_ptr<TDocObject> ReleaseObject(TDocObject* object);
  TDocObject* Find(int32_t id) const;
  const std::vector<std::unique_ptr<TDocObject>>& Objects() const { return Objects_; }

  void QueueRepaint(const TObjectRepaintCommand& request);
  void RunRepaints();
  void DropRepaintsFromParagraph(int32_t parIndex);
  void DropRepaintsForLine(int32_t parIndex, int32_t lineIndex);
  void ClearRepaints();
  const std::vector<TObjectRepaintCommand>& Repaints() const { return Repaints_; }
  TDocObject* FindLeastRecentlyUsedLive(const TDocObject* except) const;

  // The uncompressed stored metafile bytes of this document's objects, kept as objects come and go.
  int64_t StoredMetafileBytes() const { return StoredMetafileBytes_; }
  // The image's uncompressed stored bytes leave the total (freed or compressed).
  void LeaveMetafileTotal(TDocObjectImage& image);
  // Every manager alive, for the default picture cache.
  static const std::vector<TObjectManager*>& Managers();

 private:
  TDocument* Document_;
  std::vector<std::unique_ptr<TDocObject>> Objects_;
  std::vector<TObjectRepaintCommand> Repaints_;
  int32_t NextId_ = 1;
  int64_t StoredMetafileBytes_ = 0;
};

// Past this many uncompressed stored metafile bytes in one document, new ones are compressed.
inline constexpr int64_t StoredMetafileLimit = 4194304;

// Measuring and painting of picture and object tags through the document's object manager: fills
// the document and paint environments' hooks.
void InstallObjectHooks();

// The PNG filter mode for packing a bitmap: 2 for a deep bitmap of more than 2500 pixels, else 3.
int32_t ChoosePngFilterMode(int32_t bitsPerPixel, int32_t width, int32_t height);
// Eight 6 x 6 handles and a one-pixel frame, inverted.
void DrawSelectionHandles(ICanvas& canvas, const TRect& r);
