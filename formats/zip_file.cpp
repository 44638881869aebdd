/*
 * Writes a zip archive of deflated files into a temporary file beside the target and renames it
 * over the target only when the archive is complete. CreateArchive resets the state and opens the
 * temporary file. Each AddFile writes a local header with zero CRC and sizes, streams the source
 * through deflate, patches the real values back into that header and appends a central record to
 * Directory_. CloseArchive writes the directory and end record, syncs, sets the mode and renames.
 * Any failure sets Failed_, which makes CloseArchive discard the temporary file; Abandon, also run
 * by the destructor, removes an unfinished one.
 */
#include "formats/zip_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include "platform/byte_order.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "foundation/compression.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/languages.h"
#include "foundation/messages.h"

namespace {

constexpr size_t ZipBlockSize = 16384;
// General-purpose flag bits 1–2 set to 2 mark maximum compression, matching the level 9 given to
// deflateInit2.
constexpr uint16_t FlagMaxCompression = 2;
// Flag bit 11 says the stored name is UTF-8 rather than OEM text.
constexpr uint16_t FlagUtf8Name = 0x0800;
constexpr uint16_t VersionNeeded = 20;
constexpr uint16_t MethodDeflate = 8;
// Fixed part of a central directory record, counted against MaxBytes before the record is
// appended.
constexpr size_t CentralHeaderSize = 46;

// A's and B's letters compared without regard to ASCII case, as archives are often unpacked onto
// file systems that ignore it.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, so "Doc.WRI" matches "doc.wri"; bytes above 127 must match
    // exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The last component of a name, with no way to reach outside the folder it is unpacked into.
std::string SafeBaseName(const std::string& name) {
  // "a/b/c.txt" keeps "c.txt"; a name ending in '/' leaves an empty base, which becomes
  // "Document".
  std::string base = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  for (char& c : base)
    if (c == '\\' || c == ':') c = '_';
  if (base.empty() || base == "." || base == "..") base = "Document";
  // Valid UTF-8 only: undecodable bytes become U+FFFD.
  return codepage::EncodeUtf8(codepage::DecodeUtf8(base));
}

// The archive's temporary file in the target's folder, under the prefix the file system layer
// cleans up after a killed save.
int CreateTempBeside(const std::string& target, std::string& name) {
  // Seeded once per process, so each call continues the same sequence.
  static std::mt19937_64 rng(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char part[24];
    // Twelve hex digits from 48 random bits, then '~'.
    std::snprintf(part, sizeof part, "%012llx~", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    name = sysfiles::TempNamePrefix(target) + part;
    const int fd = sysfiles::FileSystem().CreateExclusive(name, 0600);
    // Only a name collision is retried; any other error is returned at once, and 100 collisions
    // give -1.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

unsigned NewFileMode() {
  // The mask can only be read by setting it, so it is set to 0 and restored; a mask of 022 gives
  // mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

TZipServices& ZipServices() {
  // One shared instance for the whole process.
  static TZipServices services;
  return services;
}

uint32_t DosDateTime(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm lt{};
  // DOS dates start in 1980, so earlier times and failed conversions give 1980-01-01 00:00 (month
  // 1 and day 1 in the date half, zero time).
  if (!localtime_r(&t, &lt) || lt.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00
  // Year 207 after 1900 is 2107, the last the 7-bit year field holds (127 + 1980); later times
  // clamp to 2107-12-31 23:59:58.
  if (lt.tm_year > 207) return ((127u << 9) | (12u << 5) | 31u) << 16 | (23u << 11) | (59u << 5) | 29u;
  const uint32_t date = (static_cast<uint32_t>(lt.tm_year - 80) << 9) | (static_cast<uint32_t>(lt.tm_mon + 1) << 5) |
                        static_cast<uint32_t>(lt.tm_mday);
  const uint32_t time = (static_cast<uint32_t>(lt.tm_hour) << 11) | (static_cast<uint32_t>(lt.tm_min) << 5) |
                        static_cast<uint32_t>(lt.tm_sec / 2);
  return date << 16 | time;
}

TZipFile::TZipFile(const TZipServices& services, TZipLimits limits)
    : OemCodePage(SystemOemCodePage), Services_(services), Limits_(limits) {}

TZipFile::~TZipFile() { Abandon(); }

void TZipFile::Abandon() {
  if (Fd_ >= 0) sysfiles::FileSystem().Close(Fd_);
  Fd_ = -1;
  if (!TempName_.empty()) sysfiles::FileSystem().Unlink(TempName_);
  TempName_.clear();
}

bool TZipFile::CreateArchive(const std::string& fileName) {
  Abandon();
  FileName_ = fileName;
  Offset_ = 0;
  Entries_ = 0;
  Failed_ = false;
  Directory_.clear();
  Names_.clear();
  Fd_ = CreateTempBeside(fileName, TempName_);
  if (Fd_ < 0) {
    TempName_.clear();
    return false;
  }
  return true;
}

bool TZipFile::WriteBytes(const void* data, size_t count) {
  if (!sysfiles::WriteAll(sysfiles::FileSystem(), Fd_, std::string_view(static_cast<const char*>(data), count)))
    return false;
  // Offset_ is the end of the data written so far; it becomes each entry's local offset and the
  // directory offset.
  Offset_ += static_cast<int64_t>(count);
  return true;
}

bool TZipFile::WriteAt(int64_t offset, const void* data, size_t count) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  if (fs.Seek(Fd_, offset, SEEK_SET) != offset) return false;
  if (!sysfiles::WriteAll(fs, Fd_, std::string_view(static_cast<const char*>(data), count))) return false;
  // Seeking back to Offset_ lets the next WriteBytes continue at the end.
  return fs.Seek(Fd_, Offset_, SEEK_SET) == Offset_;
}

bool TZipFile::WriteFailed() {
  Failed_ = true;
  ShowMsgBox(msgErrorWritingFile, {FileName_}, TMsgKind::Error);
  return false;
}

bool TZipFile::LimitPassed(const std::string& name) {
  Failed_ = true;
  ShowMsgBox(MessageZipLimit, {name}, TMsgKind::Error);
  return false;
}

std::string TZipFile::UniqueName(const std::string& name) const {
  auto taken = [this](const std::string& n) {
    for (const std::string& s : Names_)
      if (SameName(s, n)) return true;
    return false;
  };
  if (!taken(name)) return name;
  // If "Report.doc" is taken, "Report (2).doc" is tried, then "Report (3).doc"; names differing
  // only in case count as taken.
  const std::string stem = RemoveFileExt(name);
  const std::string ext = name.substr(stem.size());
  for (int n = 2;; ++n) {
    std::string candidate = FormatString("%s (%d)%s", {stem, n, ext});
    if (!taken(candidate)) return candidate;
  }
}

bool TZipFile::AddFile(const std::string& sourceFile, const std::string& nameInArchive) {
  // Without an open archive nothing is written and Failed_ is left as it is.
  if (Fd_ < 0) return false;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int in = fs.OpenRegular(sourceFile, false);
  if (in < 0) {
    Failed_ = true;
    ShowMsgBox(msgCannotCreateFile, {sourceFile}, TMsgKind::Error);
    return false;
  }
  struct TCloser {
    int Fd;
    ~TCloser() { sysfiles::FileSystem().Close(Fd); }
  } closer{in};
  sysfiles::TFileInfo info;
  // A failed stat leaves zero time, size and mode; mode 0 makes the entry read-only below.
  if (fs.Info(in, info) != 0) info = {};

  const std::string name = UniqueName(SafeBaseName(nameInArchive));
  bool lossless = false;
  // The name is stored in the OEM code page when it converts without loss, otherwise as UTF-8 with
  // flag bit 11.
  const std::string oem = codepage::FromUtf8(name, OemCodePage, '?', &lossless);
  const std::string stored = lossless ? oem : name;
  // An offset of all ones is the marker of a zip64 record: no entry may start there.
  if (Entries_ >= Limits_.MaxEntries || static_cast<uint64_t>(Offset_) >= Limits_.MaxBytes || stored.size() > 0xFFFF ||
      Directory_.size() + CentralHeaderSize + stored.size() > Limits_.MaxBytes)
    return LimitPassed(name);

  const uint16_t flags = static_cast<uint16_t>(FlagMaxCompression | (lossless ? 0 : FlagUtf8Name));
  const uint32_t dosTime = DosDateTime(info.ModifiedSeconds);
  // DOS attributes: archive, and read-only when the owner may not write.
  const uint32_t attributes = 0x20u | ((info.Mode & 0200) ? 0u : 0x01u);
  // Taken before the header is written, so it points at the header's signature.
  const int64_t localOffset = Offset_;

  std::string local;
  byteorder::AppendLE32(local, 0x04034B50);
  byteorder::AppendLE16(local, VersionNeeded);
  byteorder::AppendLE16(local, flags);
  byteorder::AppendLE16(local, MethodDeflate);
  byteorder::AppendLE32(local, dosTime);
  // These twelve bytes start at offset 14 of the header (4+2+2+2+4), which WriteAt patches later.
  byteorder::AppendLE32(local, 0);  // CRC and sizes are patched in once known
  byteorder::AppendLE32(local, 0);
  byteorder::AppendLE32(local, 0);
  byteorder::AppendLE16(local, static_cast<uint16_t>(stored.size()));
  byteorder::AppendLE16(local, 0);
  local += stored;
  if (!WriteBytes(local.data(), local.size())) return WriteFailed();

  z_stream z{};
  // Negative window bits give raw deflate with no zlib header or trailer, as zip entries require.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    Failed_ = true;
    return false;
  }
  struct TDeflateEnd {
    z_stream* Z;
    ~TDeflateEnd() { deflateEnd(Z); }
  } deflateEnd_{&z};

  if (Services_.ProgressStart) Services_.ProgressStart(FormatMsg(msgZippingDocument, {name}), info.Size);
  struct TProgressEnd {
    const TZipServices& S;
    ~TProgressEnd() {
      if (S.ProgressEnd) S.ProgressEnd();
    }
  } progressEnd{Services_};

  std::vector<uint8_t> inBlock(ZipBlockSize), outBlock(ZipBlockSize);
  // The running CRC starts at all ones and is inverted once all input is read.
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t plainSize = 0, packedSize = 0;
  bool finished = false;
  while (!finished) {
    ssize_t n;
    do {
      n = fs.Read(in, inBlock.data(), inBlock.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      Failed_ = true;
      ShowMsgBox(msgErrorReadingFile, {sourceFile}, TMsgKind::Error);
      return false;
    }
    plainSize += static_cast<uint64_t>(n);
    if (plainSize > Limits_.MaxBytes) return LimitPassed(name);
    crc = UpdateCrc32(crc, inBlock.data(), static_cast<size_t>(n));
    z.next_in = inBlock.data();
    z.avail_in = static_cast<uInt>(n);
    // A read of zero bytes is end of file, so that pass asks deflate to finish.
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = outBlock.data();
      z.avail_out = static_cast<uInt>(outBlock.size());
      const int r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) {
        Failed_ = true;
        return false;
      }
      const size_t produced = outBlock.size() - z.avail_out;
      packedSize += produced;
      // Checked before writing, so the file never passes MaxBytes.
      if (packedSize > Limits_.MaxBytes || static_cast<uint64_t>(Offset_) + produced > Limits_.MaxBytes)
        return LimitPassed(name);
      if (produced > 0 && !WriteBytes(outBlock.data(), produced)) return WriteFailed();
      if (r == Z_STREAM_END) finished = true;
    } while (z.avail_out == 0 || (flush == Z_FINISH && !finished));
    if (Services_.ProgressStep) Services_.ProgressStep(static_cast<int64_t>(plainSize));
  }
  crc ^= 0xFFFFFFFFu;

  std::string sizes;
  byteorder::AppendLE32(sizes, crc);
  byteorder::AppendLE32(sizes, static_cast<uint32_t>(packedSize));
  byteorder::AppendLE32(sizes, static_cast<uint32_t>(plainSize));
  if (!WriteAt(localOffset + 14, sizes.data(), sizes.size())) return WriteFailed();

  std::string& d = Directory_;
  byteorder::AppendLE32(d, 0x02014B50);
  // Made by MS-DOS, so the external attributes are DOS attributes. A UTF-8 name says Unix: some
  // unzip programs take every MS-DOS name for OEM text whatever flag bit 11 says.
  byteorder::AppendLE16(d, lossless ? 0 : static_cast<uint16_t>(3 << 8 | VersionNeeded));
  byteorder::AppendLE16(d, VersionNeeded);
  byteorder::AppendLE16(d, flags);
  byteorder::AppendLE16(d, MethodDeflate);
  byteorder::AppendLE32(d, dosTime);
  d += sizes;
  byteorder::AppendLE16(d, static_cast<uint16_t>(stored.size()));
  byteorder::AppendLE16(d, 0);
  byteorder::AppendLE16(d, 0);
  byteorder::AppendLE16(d, 0);
  byteorder::AppendLE16(d, 0);  // internal attributes: bit 0 would claim a text file
  // For a Unix record the high half holds a Unix mode: 0100000 marks a regular file, plus the
  // permission bits.
  byteorder::AppendLE32(d, lossless ? attributes : attributes | (0100000u | (info.Mode & 0777)) << 16);
  byteorder::AppendLE32(d, static_cast<uint32_t>(localOffset));
  d += stored;
  ++Entries_;
  Names_.push_back(name);
  return true;
}

bool TZipFile::CloseArchive() {
  if (Fd_ < 0) return false;
  // After any failure in AddFile no end record is written and the temporary file is removed.
  bool ok = !Failed_;
  const uint64_t directoryOffset = static_cast<uint64_t>(Offset_);
  if (ok && (directoryOffset >= Limits_.MaxBytes || directoryOffset + Directory_.size() > Limits_.MaxBytes)) {
    ok = LimitPassed(FileName_);
  }
  if (ok) {
    std::string end;
    byteorder::AppendLE32(end, 0x06054B50);
    byteorder::AppendLE16(end, 0);
    byteorder::AppendLE16(end, 0);
    // Entries on this disk and in total; this writer makes a single-disk archive.
    byteorder::AppendLE16(end, static_cast<uint16_t>(Entries_));
    byteorder::AppendLE16(end, static_cast<uint16_t>(Entries_));
    byteorder::AppendLE32(end, static_cast<uint32_t>(Directory_.size()));
    byteorder::AppendLE32(end, static_cast<uint32_t>(directoryOffset));
    byteorder::AppendLE16(end, 0);
    Directory_ += end;
    if (!WriteBytes(Directory_.data(), Directory_.size())) ok = WriteFailed();
  }
  Directory_.clear();
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  if (ok) {
    // A replaced archive keeps its mode; a new one gets the usual mode of new files.
    sysfiles::TFileInfo old;
    const unsigned mode =
        fs.Info(FileName_, old, true) == 0 && old.Kind == sysfiles::TFileKind::Regular ? old.Mode & 0777 : NewFileMode();
    // Data is synced and the mode set before the rename, so the target never names an incomplete
    // file.
    if (fs.Sync(Fd_) != 0 || fs.SetMode(Fd_, mode) != 0) ok = WriteFailed();
  }
  const int fd = Fd_;
  // Cleared before closing so Abandon cannot close the descriptor a second time.
  Fd_ = -1;
  if (fs.Close(fd) != 0 && ok) ok = WriteFailed();
  // The target is replaced only after every write, sync and close succeeded.
  if (ok && fs.Rename(TempName_, FileName_) != 0) ok = WriteFailed();
  if (!ok) {
    fs.Unlink(TempName_);
    TempName_.clear();
    return false;
  }
  TempName_.clear();
  const size_t slash = FileName_.find_last_of('/');
  // The folder is synced so the rename itself persists; "/x.zip" gives "/", and a bare name gives
  // ".".
  fs.SyncFolder(slash == std::string::npos ? std::string(".") : FileName_.substr(0, slash == 0 ? 1 : slash));
  return true;
}
