// File access of the engine, readers and writers. Every open, read, write, flush, rename and
// delete below the shell goes through the IFileSystem that FileSystem() returns, so tests can
// make any step fail on purpose. The rule for overriding it: the program uses the real file
// system; a test installs its own for the lifetime of a TScopedFileSystem, which restores the
// previous one. Nothing else swaps it.
//
// Calls keep the POSIX convention: a descriptor or 0 on success, -1 with errno set on failure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sysfiles {

enum class TFileKind { Missing, Regular, Folder, Link, Other };

struct TFileInfo {
  TFileKind Kind = TFileKind::Missing;
  unsigned Mode = 0;  // permission bits (07777)
  uint32_t Owner = 0;
  uint32_t Group = 0;
  int64_t Size = 0;
  int64_t ModifiedSeconds = 0;  // since the epoch
  uint32_t Links = 0;           // names the file has (hard links)
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // Opens an existing regular file (never blocking on a FIFO or device, which are refused with
  // EINVAL, a folder with EISDIR), for reading, or for reading and writing.
  virtual int OpenRegular(const std::string& path, bool forWriting) = 0;
  // Creates a new file for reading and writing with the given mode; fails with EEXIST when any
  // entry, a symbolic link included, already has the name.
  virtual int CreateExclusive(const std::string& path, unsigned mode) = 0;
  virtual ssize_t Read(int fd, void* dest, size_t count) = 0;
  virtual ssize_t ReadAt(int fd, void* dest, size_t count, int64_t offset) = 0;
  virtual ssize_t Write(int fd, const void* src, size_t count) = 0;
  virtual int64_t Seek(int fd, int64_t offset, int whence) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Info(int fd, TFileInfo& info) = 0;
  // FollowLinks false describes a link itself. A missing path gives 0 with Kind Missing.
  virtual int Info(const std::string& path, TFileInfo& info, bool followLinks) = 0;
  virtual int SetMode(int fd, unsigned mode) = 0;
  // Cuts or extends an open file to Size bytes.
  virtual int Truncate(int fd, int64_t size) = 0;
  // An advisory lock over the whole file, bound to the open file rather than to the process;
  // never waits: EAGAIN or EACCES when another holds a conflicting one.
  virtual int Lock(int fd, bool exclusive) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // Makes one folder with Mode (less the umask); EEXIST when any entry has the name.
  virtual int MakeFolder(const std::string& path, unsigned mode) = 0;
  // Whether this user may use the path as Mode asks (R_OK, W_OK, X_OK, F_OK of <unistd.h>),
  // following links: 0 when it may.
  virtual int Access(const std::string& path, int mode) = 0;
  // The absolute path with every link resolved; false when it cannot be resolved.
  virtual bool ResolvePath(const std::string& path, std::string& resolved) = 0;
  // The text a symbolic link holds; false (errno set) when the path is no link or cannot be read.
  virtual bool ReadLink(const std::string& path, std::string& target) = 0;
  // Entry names of a folder, without "." and "..".
  virtual bool ListFolder(const std::string& dir, std::vector<std::string>& names) = 0;
  // Flushes a folder's entries (after a rename in it).
  virtual int SyncFolder(const std::string& dir) = 0;
  // The user id that owns what this process creates.
  virtual uint32_t CurrentUser() = 0;
};

IFileSystem& RealFileSystem();
// The file system in force: the real one unless a test installed another.
IFileSystem& FileSystem();

class TScopedFileSystem {
 public:
  explicit TScopedFileSystem(IFileSystem& fs);
  ~TScopedFileSystem();
  TScopedFileSystem(const TScopedFileSystem&) = delete;
  TScopedFileSystem& operator=(const TScopedFileSystem&) = delete;

 private:
  IFileSystem* Previous_;
};

// Makes Folder and every folder missing above it (0777 less the umask): true when Folder is a
// folder at the end, whether or not it was made now.
bool MakeFolders(IFileSystem& fs, const std::string& folder);

// Writes every byte, going on after short writes and interruptions; false with errno set.
bool WriteAll(IFileSystem& fs, int fd, std::string_view bytes);

// Replaces FileName with Bytes so that a reader sees either the old file or the whole new one.
// The bytes go to a temporary file made exclusively under a random name in the target's folder
// (mode 0600 until it is complete), flushed to disk, given the old file's mode (NewFileMode less
// the umask for a new file) and renamed over the target. A symbolic link at FileName is followed
// only when the user or the folder's owner owns it; otherwise the link itself is replaced.
// Temporary files left by a save of ours that was killed are removed on the way.
// Two cases are written in place instead: an existing file with more than one name (a rename
// would part its names), and one whose folder allows no new file beside it. The old contents are
// first copied to a private backup in the private temporary folder, then the file is rewritten
// and flushed, and only then is the backup removed; a failed write puts the old contents back,
// and when even that fails the backup stays and Error names it.
// KeepOpen (when given) receives the new file's descriptor, open for reading and writing and
// holding an exclusive lock; otherwise it is closed. Error receives the reason on failure, when
// the old file is as it was.
bool ReplaceFile(const std::string& fileName, std::string_view bytes, unsigned newFileMode, std::string* error,
                 int* keepOpen = nullptr);

// The name ReplaceFile writes to first: a hidden name in the target's folder beginning with this
// prefix for the target, a random part, and "~". Exposed for tests and for stale-file cleanup.
std::string TempNamePrefix(const std::string& target);
// The name of the private backup of an in-place write begins with this, inside the private
// temporary folder.
std::string InPlaceBackupPrefix(const std::string& target);
// Beside the backup, under its name and this suffix, the record of the write: the target's name
// and the sizes and hashes of its old and its new contents (InPlaceBackupRecord makes the text).
inline constexpr const char* InPlaceRecordSuffix = ".target";
std::string InPlaceBackupRecord(const std::string& target, std::string_view oldBytes, std::string_view newBytes);
// A 64-bit hash of bytes (FNV-1a), for telling contents apart.
uint64_t ContentHash(std::string_view bytes);

// While ReplaceFile writes its temporary file, a record in the private temporary folder names the
// target: its name begins with this prefix for the target, then a random part and "~"; it holds
// SaveRecordText. Exposed for tests.
inline constexpr const char* SaveRecordMarker = ".qmsaving-";
std::string SaveRecordPrefix(const std::string& target);
std::string SaveRecordText(const std::string& target);
// At start-up: removes the temporary copies that saves of this user left beside their targets
// when they were killed, found through their records; a record whose save still runs (it holds
// the record) or whose copy is too new to tell from a live save's stays for a later start.
void RemoveKilledSaveCopies();

// An in-place write that was killed midway: its file, its backup and its record.
struct TInterruptedSave {
  std::string Target;
  std::string Backup;
  std::string Record;
};
// The backups of in-place writes of this user that no running save holds, as a start-up finds
// them: a file holding neither its old nor its new contents is damaged, and its save is returned;
// every other backup (the file whole, gone, or never touched) is removed with its record.
std::vector<TInterruptedSave> FindInterruptedSaves();
// Puts the backup's contents back into the file and removes the backup; false with Error set when
// the file cannot be written.
bool RestoreInterruptedSave(const TInterruptedSave& save, std::string* error);
// Removes the backup and its record.
void DiscardInterruptedSave(const TInterruptedSave& save);

}  // namespace sysfiles
