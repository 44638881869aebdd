// PNG pictures: TPNGImage is a bitmap that reads and writes PNG streams through a list of chunks.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/compression.h"
#include "foundation/streams.h"
#include "formats/bitmap.h"

class TChunkList;
class TPNGImage;

using TChunkType = std::array<char, 4>;

// One chunk of a PNG file. Unregistered types read from a file are kept as plain chunks.
class TChunk {
 public:
  explicit TChunk(TChunkList* owner);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // Applies the data to the image after reading (nothing by default).
  virtual void Decode() {}
  // Copies data and type.
  virtual void Assign(const TChunk& source);
  // Writes length, type, data and CRC; descendants first rebuild their data from the image.
  virtual void SaveToStream(TStream& stream);

  std::string TypeName() const { return std::string(Type.data(), 4); }
  // The fourth letter in lower case: a chunk that editors may copy without knowing it.
  bool SafeToCopy() const { return (Type[3] & 0x20) != 0; }

  TMemoryStream Data;
  TChunkList* List;
  TChunkType Type{};

 protected:
  TPNGImage& Image() const;
  void WriteData(TStream& stream);
};

class TChunkIHDR : public TChunk {
 public:
  explicit TChunkIHDR(TChunkList* owner);
  void SaveToStream(TStream& stream) override;
  uint32_t Width() const;
  uint32_t Height() const;
  uint8_t BitDepth() const { return Data.Memory()[8]; }
  uint8_t ColorType() const { return Data.Memory()[9]; }
  uint8_t Interlace() const { return Data.Memory()[12]; }
  void Set(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace);
};

class TChunkPLTE : public TChunk {
 public:
  using TChunk::TChunk;
  void SaveToStream(TStream& stream) override;
};

class TChunkIDAT : public TChunk {
 public:
  using TChunk::TChunk;
  // Inflates the data and builds the bitmap from it.
  void Decode() override;
  void SaveToStream(TStream& stream) override;
};

class TChunkIEND : public TChunk {
 public:
  using TChunk::TChunk;
};

class TChunkGAMA : public TChunk {
 public:
  explicit TChunkGAMA(TChunkList* owner);
  void Decode() override;
  void Assign(const TChunk& source) override;
  // False for a gamma of 0, which is ignored.
  bool Valid();
  const std::array<uint8_t, 256>& DecodingTable();
  const std::array<uint8_t, 256>& EncodingTable();

 private:
  void Build();
  bool built_ = false, valid_ = false;
  std::array<uint8_t, 256> decoding_{}, encoding_{};
};

class TChunkTEXT : public TChunk {
 public:
  explicit TChunkTEXT(TChunkList* owner);
};

class TChunkTRNS : public TChunk {
 public:
  using TChunk::TChunk;
  void SaveToStream(TStream& stream) override;
};

// The registry of chunk classes: type to class and back.
struct TChunkClass {
  TChunkType Type;
  std::function<std::unique_ptr<TChunk>(TChunkList*)> Create;
  bool (*Is)(const TChunk&);
};
class TChunkClasses {
 public:
  static const std::vector<TChunkClass>& Items();
  // The registered class of a type, or null.
  static const TChunkClass* ByType(const TChunkType& type);
  // A new chunk of the type's class (a plain TChunk when unregistered), with its type set.
  static std::unique_ptr<TChunk> Create(TChunkList* owner, const TChunkType& type);
};

// The image's chunks in file order.
class TChunkList {
 public:
  explicit TChunkList(TPNGImage* image) : image_(image) {}
  int Count() const { return int(items_.size()); }
  // An index out of range raises the silent abort.
  TChunk& Item(int index) const;
  template <class T>
  T& Add() {
    return static_cast<T&>(Insert(Count(), std::make_unique<T>(this)));
  }
  TChunk& Insert(int index, std::unique_ptr<TChunk> chunk);
  void Move(int from, int to);
  void Remove(TChunk& chunk);
  void Delete(int index);
  // The index of the last chunk of exactly class T, -1 when none.
  template <class T>
  int IndexOfLast() const {
    for (int i = Count() - 1; i >= 0; --i) {
      const TChunk& c = *items_[size_t(i)];
      if (typeid(c) == typeid(T)) return i;
    }
    return -1;
  }
  template <class T>
  T* Last() const {
    int i = IndexOfLast<T>();
    return i < 0 ? nullptr : static_cast<T*>(items_[size_t(i)].get());
  }
  int IndexOf(const TChunk& chunk) const;
  // Reads one chunk at the stream's position and adds it; returns it.
  TChunk& ReadChunk(TStream& stream);
  void Clear() { items_.clear(); }
  TPNGImage& Image() const { return *image_; }

 private:
  TPNGImage* image_;
  std::vector<std::unique_ptr<TChunk>> items_;
};

enum TPNGFilter : uint8_t { pfNone = 0, pfSub = 1, pfUp = 2, pfAverage = 3, pfPaeth = 4 };
using TPNGFilters = uint8_t;  // a set: bit n for filter n
constexpr TPNGFilters FilterBit(TPNGFilter f) { return TPNGFilters(1u << f); }

class TPNGImage : public TBitmap {
 public:
  TPNGImage();
  TPNGImage(const TPNGImage&) = delete;
  TPNGImage& operator=(const TPNGImage&) = delete;

  // From another TPNGImage: its chunks, filters and interlace flag, then the bitmap. From any
  // other bitmap: the bitmap, and the default chunk set, since the old chunks describe another
  // picture.
  void Assign(const TBitmap& source) override;
  // A bad file raises the silent abort; damaged compressed data raises EZLibError.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  TPNGFilters Filters() const { return filters_; }
  // None is always added.
  void SetFilters(TPNGFilters filters) { filters_ = TPNGFilters(filters | FilterBit(pfNone)); }
  bool Interlaced = false;
  TChunkList Chunks;
  TZCompressionLevel CompressionLevel = TZCompressionLevel::zclDefault;

  // The alpha of each pixel (rows top-down, one byte a pixel) of a picture with an alpha channel,
  // for painting it over a background; empty for other pictures. Not written back.
  std::vector<uint8_t> Alpha;

  // Chunks made by the constructor and before every load: IHDR, an empty IDAT and IEND.
  void ResetChunks();

 private:
  TPNGFilters filters_ = FilterBit(pfNone) | FilterBit(pfSub) | FilterBit(pfAverage) | FilterBit(pfPaeth);
  friend class TChunkIDAT;
};
