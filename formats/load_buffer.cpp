#include "formats/load_buffer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

#include "platform/file_system.h"

namespace {
uint8_t* SharedBlock = nullptr;
bool SharedBlockInUse = false;
}  // namespace

int64_t TFileLoadSource::Read(uint8_t* dest, int64_t max) {
  int64_t total = 0;
  while (total < max) {
    ssize_t n = sysfiles::FileSystem().Read(Fd_, dest + total, static_cast<size_t>(max - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

bool TFileLoadSource::Seek(int64_t offset) { return sysfiles::FileSystem().Seek(Fd_, offset, SEEK_SET) == offset; }

TLoadBuffer::TLoadBuffer() {
  if (!SharedBlockInUse) {
    // Allocated on first use and kept for the program's lifetime.
    if (!SharedBlock) SharedBlock = new uint8_t[LoadBufferCapacity];
    SharedBlockInUse = true;
    Shared_ = true;
    Block_ = SharedBlock;
  } else {
    Block_ = new uint8_t[LoadBufferCapacity];
  }
  Block_[0] = 0;
  Data_ = Block_;
}

TLoadBuffer::~TLoadBuffer() {
  if (Shared_)
    SharedBlockInUse = false;
  else
    delete[] Block_;
}

void TLoadBuffer::AttachSource(ILoadSource* source, int64_t dataSize) {
  Source_ = source;
  FromMemory_ = false;
  DataSize_ = dataSize < 0 ? 0 : dataSize;
  Data_ = Block_;
  FileOffset_ = 0;
  Count_ = Pos_ = 0;
}

void TLoadBuffer::AttachMemory(const uint8_t* data, int64_t size) {
  Source_ = nullptr;
  FromMemory_ = true;
  // A reader addresses the data with int positions; a block beyond that is cut (2 GB of clipboard).
  if (size < 0 || !data) size = 0;
  if (size > INT32_MAX) size = INT32_MAX;
  Data_ = data ? data : Block_;
  DataSize_ = size;
  FileOffset_ = 0;
  Count_ = static_cast<int>(size);
  Pos_ = 0;
}

bool TLoadBuffer::ReadInto(uint8_t* dest, int64_t want, int64_t& got) {
  for (;;) {
    got = Source_ ? Source_->Read(dest, want) : -1;
    if (got == want) return true;
    // A short read before the known end is an error too: the file shrank under us.
    if (!OnReadError_ || !OnReadError_()) return false;
    if (!Source_ || !Source_->Seek(FileOffset_ + Count_)) return false;
  }
}

bool TLoadBuffer::FirstFill() {
  if (FromMemory_) return true;
  FileOffset_ = 0;
  Count_ = Pos_ = 0;
  int64_t want = DataSize_ < LoadTailLimit ? DataSize_ : LoadBlockSize;
  int64_t got = 0;
  if (want > 0 && !ReadInto(Block_, want, got)) return false;
  Count_ = static_cast<int>(want);
  Block_[Count_] = 0;
  if (OnProgress_) OnProgress_(FileOffset_);
  return true;
}

bool TLoadBuffer::Restart() {
  if (FromMemory_) {
    Pos_ = 0;
    return true;
  }
  if (!Source_ || !Source_->Seek(0)) return false;
  FileOffset_ = 0;
  Count_ = Pos_ = 0;
  int64_t want = DataSize_ < LoadTailLimit ? DataSize_ : LoadBlockSize;
  int64_t got = 0;
  if (want > 0 && !ReadInto(Block_, want, got)) return false;
  Count_ = static_cast<int>(want);
  Block_[Count_] = 0;
  if (Hook_ && Count_ > 0) Hook_(Block_, Count_, 0);
  if (OnProgress_) OnProgress_(FileOffset_);
  return true;
}

bool TLoadBuffer::FillInputBuffer() {
  if (FromMemory_) return true;
  int left = Count_ - Pos_;
  int64_t rest = DataSize_ - (FileOffset_ + Count_);
  if (left >= LoadRefillThreshold || rest <= 0) return true;
  // Keep the unread bytes (at most 31) at the start, then read the next block after them. The
  // capacity holds the largest kept part plus the largest read plus the zero byte.
  std::memmove(Block_, Block_ + Pos_, static_cast<size_t>(left));
  FileOffset_ += Pos_;
  Count_ = left;
  Pos_ = 0;
  int64_t want = rest < LoadTailLimit ? rest : LoadBlockSize;
  int64_t got = 0;
  if (!ReadInto(Block_ + left, want, got)) {
    Block_[Count_] = 0;
    return false;
  }
  if (Hook_) Hook_(Block_ + left, static_cast<int>(want), FileOffset_ + left);
  Count_ = left + static_cast<int>(want);
  Block_[Count_] = 0;
  if (OnProgress_) OnProgress_(FileOffset_);
  return true;
}
