// Writing documents into a zip archive (write only): each file deflated at level 9 through zlib,
// its name in the OEM code page when that page holds it, else in UTF-8 with flag bit 11, names
// made unique. The archive is written to a temporary file in the target's folder and renamed
// over the target only when it is complete, so a failed archive leaves nothing half-written.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"

inline constexpr int MessageZipLimit = msgDocumentCannotBePut;

// What the zip writer needs from the program around it (see foundation/services.h). Its errors
// (messages 230, 240, 250 and 497, each naming a file) are error boxes of the dialog services.
struct TZipServices {
  // Progress of one file: the text (message 495) and its size, each step's position, the end.
  std::function<void(const std::string& text, int64_t range)> ProgressStart;
  std::function<void(int64_t position)> ProgressStep;
  std::function<void()> ProgressEnd;
};
TZipServices& ZipServices();

// The classic format's limits: sizes and offsets in 32 bits, the entry count in 16.
struct TZipLimits {
  uint64_t MaxBytes = 0xFFFFFFFFu;
  int MaxEntries = 0xFFFF;
};

class TZipFile {
 public:
  explicit TZipFile(const TZipServices& services = ZipServices(), TZipLimits limits = {});
  // An archive still open is abandoned: its temporary file goes, the target stays as it was.
  ~TZipFile();
  TZipFile(const TZipFile&) = delete;
  TZipFile& operator=(const TZipFile&) = delete;

  // Starts a new archive that will replace FileName; false when it cannot be created.
  bool CreateArchive(const std::string& fileName);
  // Adds the source file under NameInArchive (its last path component; made unique). False, with
  // the archive marked as failed, when the source cannot be read (message 240), the archive
  // cannot be written (message 250) or the file passes the format's limits (message 497).
  bool AddFile(const std::string& sourceFile, const std::string& nameInArchive);
  // Writes the directory and puts the archive in place; false, leaving the target untouched,
  // when that fails or when any file could not be added.
  bool CloseArchive();

  int EntryCount() const { return Entries_; }
  // The names as the archive stores them, in UTF-8.
  const std::vector<std::string>& StoredNames() const { return Names_; }
  // The code page of names that need no UTF-8; the system's OEM page unless changed.
  int OemCodePage;

 private:
  bool WriteBytes(const void* data, size_t count);
  bool WriteAt(int64_t offset, const void* data, size_t count);
  bool WriteFailed();
  bool LimitPassed(const std::string& name);
  void Abandon();
  std::string UniqueName(const std::string& name) const;

  const TZipServices& Services_;
  TZipLimits Limits_;
  std::string FileName_;
  std::string TempName_;
  int Fd_ = -1;
  int64_t Offset_ = 0;
  int Entries_ = 0;
  bool Failed_ = false;
  std::string Directory_;
  std::vector<std::string> Names_;
};

// The DOS date (high 16 bits) and time (low 16 bits) of a time in seconds since 1970, in local
// time; clamped to the years 1980-2107 the format can hold.
uint32_t DosDateTime(int64_t unixSeconds);
