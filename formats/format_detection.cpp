#include "formats/format_detection.h"

#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "formats/codings.h"
#include "formats/word_storage.h"

namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr int FibProbeSize = 426;

// Just enough of a compound file to find one stream and read its start.
class TCompoundProbe {
 public:
  TCompoundProbe(const TReadAt& readAt, int64_t fileSize) : ReadAt_(readAt), FileSize_(fileSize) {}

  bool Open() {
    static const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (FileSize_ < 512 || !ReadAt_(0, Header_, 512) || std::memcmp(Header_, magic, 8) != 0) return false;
    int shift = byteorder::LoadLE16(Header_ + 0x1E);
    int miniShift = byteorder::LoadLE16(Header_ + 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6) return false;
    SectorSize_ = 1 << shift;
    MiniCutoff_ = byteorder::LoadLE32(Header_ + 0x38);
    // A chain can never be longer than the file has sectors; longer means a loop.
    MaxSteps_ = FileSize_ / SectorSize_ + 1;
    return true;
  }

  // Finds the stream's start sector and size; false when there is no such stream.
  bool FindStream(const char* name, uint32_t& start, uint64_t& size, uint32_t& rootStart, uint64_t& rootSize) {
    uint32_t sector = byteorder::LoadLE32(Header_ + 0x30);
    std::vector<uint8_t> buf(SectorSize_);
    bool haveRoot = false;
    for (int64_t steps = 0; sector < 0xFFFFFFFA && steps < MaxSteps_; ++steps) {
      if (!ReadSector(sector, buf.data())) return false;
      for (int e = 0; e < SectorSize_ / 128; ++e) {
        const uint8_t* d = buf.data() + e * 128;
        int type = d[0x42];
        uint64_t sz = byteorder::LoadLE32(d + 0x78);
        if (SectorSize_ == 4096) sz |= static_cast<uint64_t>(byteorder::LoadLE32(d + 0x7C)) << 32;
        if (type == 5 && !haveRoot) {
          rootStart = byteorder::LoadLE32(d + 0x74);
          rootSize = sz;
          haveRoot = true;
        }
        if (type == 2 && NameIs(d, name)) {
          start = byteorder::LoadLE32(d + 0x74);
          size = sz;
          return haveRoot || sz >= MiniCutoff_;
        }
      }
      if (!NextSector(sector, sector)) return false;
    }
    return false;
  }

  // Reads Count bytes from the start of a stream.
  bool ReadStreamStart(uint32_t start, uint64_t size, uint32_t rootStart, uint64_t rootSize, uint8_t* dest,
                       int count) {
    if (size < static_cast<uint64_t>(count)) return false;
    if (size >= MiniCutoff_) return ReadChain(start, SectorSize_, dest, count, false, 0, 0);
    // A small stream lives in 64-byte sectors inside the root entry's stream.
    if (rootSize < static_cast<uint64_t>(count)) return false;
    return ReadChain(start, 64, dest, count, true, rootStart, rootSize);
  }

 private:
  static bool NameIs(const uint8_t* entry, const char* name) {
    int bytes = byteorder::LoadLE16(entry + 0x40);
    int len = static_cast<int>(std::strlen(name));
    if (bytes != (len + 1) * 2) return false;
    for (int i = 0; i < len; ++i) {
      uint16_t c = byteorder::LoadLE16(entry + 2 * i);
      auto lower = [](unsigned v) { return v >= 'A' && v <= 'Z' ? v + 32 : v; };
      if (lower(c) != lower(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  }

  bool ReadSector(uint32_t sector, uint8_t* dest) {
    int64_t off = (static_cast<int64_t>(sector) + 1) * SectorSize_;
    if (off + SectorSize_ > FileSize_) return false;
    return ReadAt_(off, dest, SectorSize_);
  }

  // The FAT sector that holds entry N, found through the header's table or the DIFAT chain.
  bool FatSectorOf(uint32_t index, uint32_t& fatSector) {
    if (index < 109) {
      fatSector = byteorder::LoadLE32(Header_ + 0x4C + 4 * index);
      return true;
    }
    index -= 109;
    uint32_t per = SectorSize_ / 4 - 1;
    uint32_t difat = byteorder::LoadLE32(Header_ + 0x44);
    std::vector<uint8_t> buf(SectorSize_);
    for (int64_t steps = 0; steps < MaxSteps_; ++steps) {
      if (difat >= 0xFFFFFFFA || !ReadSector(difat, buf.data())) return false;
      if (index < per) {
        fatSector = byteorder::LoadLE32(buf.data() + 4 * index);
        return true;
      }
      index -= per;
      difat = byteorder::LoadLE32(buf.data() + 4 * per);
    }
    return false;
  }

  bool NextSector(uint32_t sector, uint32_t& next) {
    uint32_t per = SectorSize_ / 4;
    uint32_t fatSector;
    if (!FatSectorOf(sector / per, fatSector) || fatSector >= 0xFFFFFFFA) return false;
    int64_t off = (static_cast<int64_t>(fatSector) + 1) * SectorSize_ + 4 * (sector % per);
    uint8_t b[4];
    if (off + 4 > FileSize_ || !ReadAt_(off, b, 4)) return false;
    next = byteorder::LoadLE32(b);
    return true;
  }

  bool NextMiniSector(uint32_t sector, uint32_t& next) {
    // The mini FAT is a chain of ordinary sectors.
    uint32_t per = SectorSize_ / 4;
    uint32_t s = byteorder::LoadLE32(Header_ + 0x3C);
    for (uint32_t i = 0; i < sector / per; ++i)
      if (s >= 0xFFFFFFFA || !NextSector(s, s) || i > MaxSteps_) return false;
    if (s >= 0xFFFFFFFA) return false;
    int64_t off = (static_cast<int64_t>(s) + 1) * SectorSize_ + 4 * (sector % per);
    uint8_t b[4];
    if (off + 4 > FileSize_ || !ReadAt_(off, b, 4)) return false;
    next = byteorder::LoadLE32(b);
    return true;
  }

  // Offset in the file of mini sector N: its place in the root stream, walked along that chain.
  bool MiniSectorOffset(uint32_t mini, uint32_t rootStart, uint64_t rootSize, int64_t& off) {
    uint64_t pos = static_cast<uint64_t>(mini) * 64;
    if (pos + 64 > rootSize) return false;
    uint32_t s = rootStart;
    for (uint64_t i = 0; i < pos / SectorSize_; ++i)
      if (s >= 0xFFFFFFFA || !NextSector(s, s) || static_cast<int64_t>(i) > MaxSteps_) return false;
    if (s >= 0xFFFFFFFA) return false;
    off = (static_cast<int64_t>(s) + 1) * SectorSize_ + static_cast<int64_t>(pos % SectorSize_);
    return off + 64 <= FileSize_;
  }

  bool ReadChain(uint32_t start, int unit, uint8_t* dest, int count, bool mini, uint32_t rootStart,
                 uint64_t rootSize) {
    uint32_t s = start;
    int done = 0;
    for (int64_t steps = 0; done < count; ++steps) {
      if (s >= 0xFFFFFFFA || s == EndOfChain || steps > MaxSteps_ * (mini ? 64 : 1)) return false;
      int take = count - done < unit ? count - done : unit;
      int64_t off;
      if (mini) {
        if (!MiniSectorOffset(s, rootStart, rootSize, off)) return false;
      } else {
        off = (static_cast<int64_t>(s) + 1) * SectorSize_;
        if (off + take > FileSize_) return false;
      }
      if (!ReadAt_(off, dest + done, take)) return false;
      done += take;
      if (done < count && !(mini ? NextMiniSector(s, s) : NextSector(s, s))) return false;
    }
    return true;
  }

  const TReadAt& ReadAt_;
  int64_t FileSize_;
  uint8_t Header_[512] = {};
  int SectorSize_ = 512;
  uint32_t MiniCutoff_ = 4096;
  int64_t MaxSteps_ = 0;
};

}  // namespace

TReadAt MakeMemoryReadAt(const uint8_t* data, int64_t size) {
  return [data, size](int64_t offset, void* dest, int count) {
    if (offset < 0 || count < 0 || offset > size || size - offset < count) return false;
    if (count > 0) std::memcpy(dest, data + offset, static_cast<size_t>(count));
    return true;
  };
}

bool ProbeWordStorage(const TReadAt& readAt, int64_t fileSize) {
  if (!readAt) return false;
  TCompoundProbe cf(readAt, fileSize);
  if (!cf.Open()) return false;
  uint32_t start = 0, rootStart = 0;
  uint64_t size = 0, rootSize = 0;
  if (!cf.FindStream("WordDocument", start, size, rootStart, rootSize)) return false;
  uint8_t fib[FibProbeSize];
  if (!cf.ReadStreamStart(start, size, rootStart, rootSize, fib, FibProbeSize)) return false;
  uint16_t ident = byteorder::LoadLE16(fib), nFib = byteorder::LoadLE16(fib + 2);
  return (ident == 0xA5DC || ident == 0xA5EC) && nFib > 100;
}

bool IsEarlyWordHead(const uint8_t* head, int count) {
  // Word for Windows 1.0 and 1.x (A59B, A59C) and 2.0 (A5DB); the file information block that
  // follows is 384 bytes or more.
  if (!head || count < 4) return false;
  const uint16_t ident = byteorder::LoadLE16(head);
  return ident == 0xA59B || ident == 0xA59C || ident == 0xA5DB;
}

bool CheckFormatSignature(int format, TFormatProbe& probe) {
  const uint8_t* h = probe.Head;
  int n = probe.HeadCount;
  switch (format) {
    case dfRTF:
      return probe.DataSize > 5 && n >= 5 && h[0] == '{' && h[1] == '\\' && (h[2] | 0x20) == 'r' &&
             (h[3] | 0x20) == 't' && (h[4] | 0x20) == 'f';
    case dfEncrypted:
      return probe.DataSize > 58 && n >= EncryptedFileTagLength &&
             std::memcmp(h, EncryptedFileTag, EncryptedFileTagLength) == 0;
    case dfWrite: {
      if (probe.DataSize <= 0 || probe.DataSize % 128 != 0 || n < 98) return false;
      uint16_t magic = byteorder::LoadLE16(h);
      // Word for MS-DOS files (no page count at 96) share the identifier and the layout.
      return (magic == 0xBE31 || magic == 0xBE32) && byteorder::LoadLE16(h + 4) == 0xAB00;
    }
    case dfWord:
      // Any compound file, and a document of the Word versions before them, goes to the Word reader,
      // which reads a Word document or says what the file is instead: shown as text it would only be
      // pages of noise.
      if (probe.WordProbeState == 0)
        probe.WordProbeState =
            (IsCompoundFileHead(h, n) || IsEarlyWordHead(h, n)) && probe.DataSize >= 512 ? 1 : 2;
      return probe.WordProbeState == 1;
    default:
      return format >= dfAnsiText;
  }
}

int DetectTextEncoding(const uint8_t* h, int n, bool complete) {
  if (n >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF) return teUtf8Bom;
  if (n >= 2 && h[0] == 0xFF && h[1] == 0xFE) return teUtf16LE;
  if (n >= 2 && h[0] == 0xFE && h[1] == 0xFF) return teUtf16BE;
  bool beyondAscii = false;
  for (int i = 0; i < n;) {
    const uint8_t c = h[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte, which rules out overlong forms,
    if (c >= 0xC2 && c <= 0xDF) {  // surrogates and values past U+10FFFF
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return teCoding;
    }
    for (int k = 1; k < len; ++k) {
      if (i + k >= n) return complete ? teCoding : teUtf8;  // cut off by the end of the block
      const uint8_t cc = h[i + k];
      if (k == 1 ? (cc < lo || cc > hi) : (cc & 0xC0) != 0x80) return teCoding;
    }
    beyondAscii = true;
    i += len;
  }
  return beyondAscii ? teUtf8 : teCoding;
}

namespace {
// The control codes text files hold: backspace (overstrike), tab, the line and page ends, shift
// out and in (ISO-2022), the end-of-file mark of DOS and escape (printer codes).
bool IsTextControl(uint32_t c) { return (c >= 8 && c <= 15) || c == 26 || c == 27; }

// Whether the bytes are whole UTF-16 or UTF-32 units of one byte order, each a character text
// holds; a unit cut off by the end of the block does not count against them.
bool ReadsAsWideText(const uint8_t* h, int n, int unit, bool bigEndian) {
  bool lowSurrogateDue = false;
  for (int i = 0; i + unit <= n; i += unit) {
    uint32_t c = 0;
    for (int k = 0; k < unit; ++k) c |= static_cast<uint32_t>(h[i + k]) << (8 * (bigEndian ? unit - 1 - k : k));
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (unit == 2 && lowSurrogateDue != low) return false;
    lowSurrogateDue = unit == 2 && high;
    if (unit == 4 && (high || low || c > 0x10FFFF)) return false;
    if ((c < 32 && !IsTextControl(c)) || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) return false;
  }
  return true;
}
}  // namespace

bool LooksLikeBinaryData(const uint8_t* h, int n) {
  if (!h || n <= 0 || ByteOrderMarkLength(DetectTextEncoding(h, n < 3 ? n : 3, false)) > 0) return false;
  // Text in a page of single bytes never holds NUL; archives, programs and the documents of
  // other programs hold them from their first bytes on.
  if (std::memchr(h, 0, static_cast<size_t>(n)) == nullptr) return false;
  for (int unit : {2, 4})
    for (bool bigEndian : {false, true})
      if (n >= unit && ReadsAsWideText(h, n, unit, bigEndian)) return false;
  return true;
}

int ByteOrderMarkLength(int encoding) {
  switch (encoding) {
    case teUtf8Bom: return 3;
    case teUtf16LE:
    case teUtf16BE: return 2;
    default: return 0;
  }
}

int DetectFormatBySignature(TFormatProbe& probe, const TCodingManager& codings) {
  for (int f : {dfRTF, dfEncrypted, dfWrite, dfWord})
    if (CheckFormatSignature(f, probe)) return f;
  if (DetectTextEncoding(probe.Head, probe.HeadCount, probe.HeadCount >= probe.DataSize) != teCoding) return dfAnsiText;
  int coding = codings.DetectCoding(probe.Head, probe.HeadCount, 0);
  return TCodingManager::CodingToFormat(coding);
}
