#include "formats/load_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/file_system.h"

namespace {
uint8_t* SharedBlock = nullptr;
bool SharedBlockInUse = false;
}  // namespace

int64_t TFileLoadSource::Read(uint8_t* dest, int64_t max) {
  int64_t total = 0;
  while (total < max) {
    ssize_t n = sysfiles::FileSystem().Read(fd_, dest + total, static_cast<size_t>(max - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

bool TFileLoadSource::Seek(int64_t offset) { return sysfiles::FileSystem().Seek(fd_, offset, SEEK_SET) == offset; }

TLoadBuffer::TLoadBuffer() {
  if (!SharedBlockInUse) {
    // Allocated on first use and kept for the program's lifetime.
    if (!SharedBlock) SharedBlock = new uint8_t[LoadBufferCapacity];
    SharedBlockInUse = true;
    shared_ = true;
    block_ = SharedBlock;
  } else {
    block_ = new uint8_t[LoadBufferCapacity];
  }
  block_[0] = 0;
  data_ = block_;
}

TLoadBuffer::~TLoadBuffer() {
  if (shared_)
    SharedBlockInUse = false;
  else
    delete[] block_;
}

void TLoadBuffer::AttachSource(ILoadSource* source, int64_t dataSize) {
  source_ = source;
  fromMemory_ = false;
  dataSize_ = dataSize < 0 ? 0 : dataSize;
  data_ = block_;
  fileOffset_ = 0;
  count_ = pos_ = 0;
}

void TLoadBuffer::AttachMemory(const uint8_t* data, int64_t size) {
  source_ = nullptr;
  fromMemory_ = true;
  // A reader addresses the data with int positions; a block beyond that is cut (2 GB of clipboard).
  if (size < 0 || !data) size = 0;
  if (size > INT32_MAX) size = INT32_MAX;
  data_ = data ? data : block_;
  dataSize_ = size;
  fileOffset_ = 0;
  count_ = static_cast<int>(size);
  pos_ = 0;
}

bool TLoadBuffer::ReadInto(uint8_t* dest, int64_t want, int64_t& got) {
  for (;;) {
    got = source_ ? source_->Read(dest, want) : -1;
    if (got == want) return true;
    // A short read before the known end is an error too: the file shrank under us.
    if (!onReadError_ || !onReadError_()) return false;
    if (!source_ || !source_->Seek(fileOffset_ + count_)) return false;
  }
}

bool TLoadBuffer::FirstFill() {
  if (fromMemory_) return true;
  fileOffset_ = 0;
  count_ = pos_ = 0;
  int64_t want = dataSize_ < LoadTailLimit ? dataSize_ : LoadBlockSize;
  int64_t got = 0;
  if (want > 0 && !ReadInto(block_, want, got)) return false;
  count_ = static_cast<int>(want);
  block_[count_] = 0;
  if (onProgress_) onProgress_(fileOffset_);
  return true;
}

bool TLoadBuffer::Restart() {
  if (fromMemory_) {
    pos_ = 0;
    return true;
  }
  if (!source_ || !source_->Seek(0)) return false;
  fileOffset_ = 0;
  count_ = pos_ = 0;
  int64_t want = dataSize_ < LoadTailLimit ? dataSize_ : LoadBlockSize;
  int64_t got = 0;
  if (want > 0 && !ReadInto(block_, want, got)) return false;
  count_ = static_cast<int>(want);
  block_[count_] = 0;
  if (hook_ && count_ > 0) hook_(block_, count_, 0);
  if (onProgress_) onProgress_(fileOffset_);
  return true;
}

bool TLoadBuffer::FillInputBuffer() {
  if (fromMemory_) return true;
  int left = count_ - pos_;
  int64_t rest = dataSize_ - (fileOffset_ + count_);
  if (left >= LoadRefillThreshold || rest <= 0) return true;
  // Keep the unread bytes (at most 31) at the start, then read the next block after them. The
  // capacity holds the largest kept part plus the largest read plus the zero byte.
  std::memmove(block_, block_ + pos_, static_cast<size_t>(left));
  fileOffset_ += pos_;
  count_ = left;
  pos_ = 0;
  int64_t want = rest < LoadTailLimit ? rest : LoadBlockSize;
  int64_t got = 0;
  if (!ReadInto(block_ + left, want, got)) {
    block_[count_] = 0;
    return false;
  }
  if (hook_) hook_(block_ + left, static_cast<int>(want), fileOffset_ + left);
  count_ = left + static_cast<int>(want);
  block_[count_] = 0;
  if (onProgress_) onProgress_(fileOffset_);
  return true;
}
