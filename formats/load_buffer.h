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
  explicit TFileLoadSource(int fd) : Fd_(fd) {}
  int64_t Read(uint8_t* dest, int64_t max) override;
  bool Seek(int64_t offset) override;

 private:
  int Fd_;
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

  void SetReadErrorHandler(ReadErrorHandler h) { OnReadError_ = std::move(h); }
  void SetBlockHook(BlockHook h) { Hook_ = std::move(h); }
  void SetProgressHandler(ProgressHandler h) { OnProgress_ = std::move(h); }
  // Limits the document data, e.g. to leave out an encrypted file's trailer.
  void SetDataSize(int64_t size) { DataSize_ = size; }
  int64_t DataSize() const { return DataSize_; }

  // The first block of a file, without the hook (the format is not known yet). False when the
  // read failed and the user cancelled.
  bool FirstFill();
  // Refills when fewer than 32 bytes are left after the read position and the data holds more.
  // False when a read failed and the user cancelled.
  bool FillInputBuffer();
  // Reads again from file offset 0 with the hook, after the format has been decided.
  bool Restart();

  const uint8_t* Data() const { return Data_; }
  const char* Chars() const { return reinterpret_cast<const char*>(Data_); }
  // Writable view of the block, for readers that decode in place; null for memory loads, whose
  // bytes belong to the caller.
  uint8_t* MutableData() { return FromMemory_ ? nullptr : Block_; }
  int Count() const { return Count_; }
  int Position() const { return Pos_; }
  int Left() const { return Count_ - Pos_; }
  void Advance(int n) { Pos_ = n > Left() ? Count_ : Pos_ + n; }
  void SetPosition(int p) { Pos_ = p < 0 ? 0 : p > Count_ ? Count_ : p; }
  // File offset of the buffer's first byte, and of the read position.
  int64_t FileOffset() const { return FileOffset_; }
  int64_t ReadOffset() const { return FileOffset_ + Pos_; }
  // True when the read position is at the end of the whole data.
  bool AtEnd() const { return Pos_ >= Count_ && FileOffset_ + Count_ >= DataSize_; }
  bool FromMemory() const { return FromMemory_; }
  bool UsesSharedBlock() const { return Shared_; }

 private:
  bool ReadInto(uint8_t* dest, int64_t want, int64_t& got);

  uint8_t* Block_ = nullptr;
  bool Shared_ = false;
  const uint8_t* Data_ = nullptr;
  ILoadSource* Source_ = nullptr;
  bool FromMemory_ = false;
  int64_t DataSize_ = 0;
  int64_t FileOffset_ = 0;
  int Count_ = 0;
  int Pos_ = 0;
  ReadErrorHandler OnReadError_;
  BlockHook Hook_;
  ProgressHandler OnProgress_;
};
