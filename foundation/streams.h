// Byte streams: the small read/write/seek interface that codecs and readers work over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Raised by ReadBuffer and WriteBuffer when a stream gives or takes fewer bytes than asked.
class EStreamError : public EQuillmarError {
 public:
  explicit EStreamError(const std::string& text) : EQuillmarError(text) {}
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Read and Write move at most Count bytes and return how many they moved (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  // A writer that knows how many bytes it is about to write says so first, so that a stream in
  // memory takes its block once instead of growing by doubling. Only a hint: it writes nothing.
  virtual void Reserve(int64_t) {}

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Bytes from the position to the end (0 when the stream cannot tell or is past its end).
  int64_t Remaining();

  // All or nothing: a short transfer raises EStreamError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies Count bytes from Source (all of it from its start when Count is 0); returns the count.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : Data_(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(Data_.size()); }
  void Reserve(int64_t count) override;

  void SetSize(int64_t size);
  void Clear();
  uint8_t* Memory() { return Data_.data(); }
  const uint8_t* Memory() const { return Data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return Data_; }
  std::vector<uint8_t>& Bytes() { return Data_; }

 private:
  std::vector<uint8_t> Data_;
  int64_t Pos_ = 0;
};

// A read-only stream over bytes owned by the caller, who keeps them alive while it is used.
class TBytesViewStream : public TStream {
 public:
  TBytesViewStream(const void* data, size_t size) : Data_(static_cast<const uint8_t*>(data)), Size_(size) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(Size_); }

 private:
  const uint8_t* Data_;
  size_t Size_;
  int64_t Pos_ = 0;
};
