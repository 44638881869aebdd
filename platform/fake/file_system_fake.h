// A file system for tests: the real one underneath, with failures on demand, so that failure
// tests behave the same for root (which permission bits do not stop) as for any other user.
#pragma once
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace sysfiles {

class TFakeFileSystem final : public IFileSystem {
 public:
  // Failures; zero or empty means none.
  int64_t NoSpaceAfter = -1;   // ENOSPC once this many bytes have been written in all
  size_t ShortWrites = 0;      // each write takes at most this many bytes
  int SyncError = 0;           // errno of every Sync
  int CloseError = 0;          // errno of closing a file opened for writing (it is closed all the same)
  int RenameError = 0;         // errno of every Rename
  int ReadError = 0;           // errno of every Read and ReadAt
  bool DenyCreate = false;            // creating any file gives EACCES
  std::set<std::string> DeniedPaths;  // opening or creating these gives EACCES
  std::set<std::string> ReadOnlyPaths;  // opening these for writing gives EACCES
  std::set<std::string> ReadOnlyFolders;  // creating a file or folder directly in these gives EACCES
  int FailingWrite = 0;        // the Write call of this number (from 1) fails with EIO
  // What a path's owner appears to be (to stand in for files of another user).
  std::map<std::string, uint32_t> Owners;
  // Runs before a file is created, with its name: lets a test plant something at that very name.
  std::function<void(const std::string& path)> BeforeCreate;
  // Runs before a file is flushed to disk: lets a test kill a save at that step.
  std::function<void(int fd)> BeforeSync;

  // What happened.
  int64_t BytesWritten = 0;
  int Writes = 0;  // Write calls
  std::vector<std::string> Created;  // names passed to CreateExclusive, in order
  std::vector<std::string> FoldersMade;  // names passed to MakeFolder, in order
  int Renames = 0;
  int OpenCount() const { return static_cast<int>(Open_.size()); }  // descriptors not closed yet

  int OpenRegular(const std::string& path, bool forWriting) override;
  int CreateExclusive(const std::string& path, unsigned mode) override;
  ssize_t Read(int fd, void* dest, size_t count) override;
  ssize_t ReadAt(int fd, void* dest, size_t count, int64_t offset) override;
  ssize_t Write(int fd, const void* src, size_t count) override;
  int64_t Seek(int fd, int64_t offset, int whence) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Info(int fd, TFileInfo& info) override;
  int Info(const std::string& path, TFileInfo& info, bool followLinks) override;
  int SetMode(int fd, unsigned mode) override;
  int Truncate(int fd, int64_t size) override;
  int Lock(int fd, bool exclusive) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int MakeFolder(const std::string& path, unsigned mode) override;
  int Access(const std::string& path, int mode) override;
  bool ResolvePath(const std::string& path, std::string& resolved) override;
  bool ReadLink(const std::string& path, std::string& target) override;
  bool ListFolder(const std::string& dir, std::vector<std::string>& names) override;
  int SyncFolder(const std::string& dir) override;
  uint32_t CurrentUser() override;

 private:
  IFileSystem& Real_ = RealFileSystem();
  std::map<int, bool> Open_;  // descriptor -> opened for writing
};

// Installs a fake file system for the lifetime of the object.
class TScopedFakeFileSystem {
 public:
  TScopedFakeFileSystem() : Scope_(Fs) {}
  TFakeFileSystem Fs;

 private:
  TScopedFileSystem Scope_;
};

}  // namespace sysfiles
