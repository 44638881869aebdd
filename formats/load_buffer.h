// The input buffer that every document reader reads through: one 64 KB block kept for the
// program's lifetime, refilled when fewer than 32 bytes are left after the read position, each
// new block converted (code page) or decrypted by a hook before a reader sees it.
#pragma once
#include <cstdint>
#include <functional>

inline constexpr int LoadBlockSize = 65536;
// A refill happens when fewer than this many bytes are left, so any token shorter than this is
// always wholly in the buffer.
inline constexpr int LoadRefillThreshold = 32;
// The rest of the file is read at once when it is shorter than this.
inline constexpr int LoadTailLimit = 65569;
// Up to 31 kept bytes plus the largest single read, plus the zero byte after the content.
inline constexpr int LoadBufferCapacity = (LoadRefillThreshold - 1) + (LoadTailLimit - 1) + 1;

// Where a file load gets its bytes from.
class ILoadSource {
 public:
  virtual ~ILoadSource() = default;
  // Reads up to Max bytes at the current position; the count read, or -1 on a read error.
  virtual int64_t Read(uint8_t* dest, int64_t max) = 0;
  // Moves to an absolute offset; false on failure.
  virtual bool Seek(int64_t offset) = 0;
};

// An open POSIX file descriptor (not owned).
class TFileLoadSource : public ILoadSource {
 public:
  explicit TFileLoadSource(int fd) : fd_(fd) {}
  int64_t Read(uint8_t* dest, int64_t max) override;
  bool Seek(int64_t offset) override;

 private:
  int fd_;
};

class TLoadBuffer {
 public:
  // Asked after a read error: true to retry, false to cancel the load.
  using ReadErrorHandler = std::function<bool()>;
  // Applied to each new block of a file load (not on the first fill while detecting).
  using BlockHook = std::function<void(uint8_t* block, int count, int64_t fileOffset)>;
  using ProgressHandler = std::function<void(int64_t fileOffset)>;

  // Takes the program-wide block unless another load holds it (a template loaded during a load);
  // then a block of its own is made for this load and freed with it.
  TLoadBuffer();
  ~TLoadBuffer();
  TLoadBuffer(const TLoadBuffer&) = delete;
  TLoadBuffer& operator=(const TLoadBuffer&) = delete;

  // A file load: DataSize is the number of bytes to read as document data from offset 0.
  void AttachSource(ILoadSource* source, int64_t dataSize);
  // A load from memory reads the caller's block in place; there is nothing to refill.
  void AttachMemory(const uint8_t* data, int64_t size);

  void SetReadErrorHandler(ReadErrorHandler h) { onReadError_ = std::move(h); }
  void SetBlockHook(BlockHook h) { hook_ = std::move(h); }
  void SetProgressHandler(ProgressHandler h) { onProgress_ = std::move(h); }
  // Limits the document data, e.g. to leave out an encrypted file's trailer.
  void SetDataSize(int64_t size) { dataSize_ = size; }
  int64_t DataSize() const { return dataSize_; }

  // The first block of a file, without the hook (the format is not known yet). False when the
  // read failed and the user cancelled.
  bool FirstFill();
  // Refills when fewer than 32 bytes are left after the read position and the data holds more.
  // False when a read failed and the user cancelled.
  bool FillInputBuffer();
  // Reads again from file offset 0 with the hook, after the format has been decided.
  bool Restart();

  const uint8_t* Data() const { return data_; }
  const char* Chars() const { return reinterpret_cast<const char*>(data_); }
  // Writable view of the block, for readers that decode in place; null for memory loads, whose
  // bytes belong to the caller.
  uint8_t* MutableData() { return fromMemory_ ? nullptr : block_; }
  int Count() const { return count_; }
  int Position() const { return pos_; }
  int Left() const { return count_ - pos_; }
  void Advance(int n) { pos_ = n > Left() ? count_ : pos_ + n; }
  void SetPosition(int p) { pos_ = p < 0 ? 0 : p > count_ ? count_ : p; }
  // File offset of the buffer's first byte, and of the read position.
  int64_t FileOffset() const { return fileOffset_; }
  int64_t ReadOffset() const { return fileOffset_ + pos_; }
  // True when the read position is at the end of the whole data.
  bool AtEnd() const { return pos_ >= count_ && fileOffset_ + count_ >= dataSize_; }
  bool FromMemory() const { return fromMemory_; }
  bool UsesSharedBlock() const { return shared_; }

 private:
  bool ReadInto(uint8_t* dest, int64_t want, int64_t& got);

  uint8_t* block_ = nullptr;
  bool shared_ = false;
  const uint8_t* data_ = nullptr;
  ILoadSource* source_ = nullptr;
  bool fromMemory_ = false;
  int64_t dataSize_ = 0;
  int64_t fileOffset_ = 0;
  int count_ = 0;
  int pos_ = 0;
  ReadErrorHandler onReadError_;
  BlockHook hook_;
  ProgressHandler onProgress_;
};
