/*
 * Wraps the real file system: each call first checks the public failure settings and otherwise
 * forwards to the real one, so tests can inject errors by errno. Failures return -1 with errno
 * set, as the real calls do. Open_ tracks descriptors opened or created here and whether they are
 * for writing, so Close applies CloseError only to writing descriptors and OpenCount can report
 * leaks. Counters and name lists are updated before any failure check, so they include refused
 * calls.
 */
#include "platform/fake/file_system_fake.h"

#include <unistd.h>

namespace sysfiles {

namespace {
int Failed(int err) {
  errno = err;
  return -1;
}
}  // namespace

int TFakeFileSystem::OpenRegular(const std::string& path, bool forWriting) {
  // Both checks come before the real open, so a listed path fails even for a user whom the
  // permission bits would let through.
  if (DeniedPaths.count(path) || (forWriting && ReadOnlyPaths.count(path))) return Failed(EACCES);
  const int fd = Real_.OpenRegular(path, forWriting);
  if (fd >= 0) Open_[fd] = forWriting;
  return fd;
}

int TFakeFileSystem::CreateExclusive(const std::string& path, unsigned mode) {
  Created.push_back(path);
  // The hook runs before the refusal checks, so it sees a creation even when that creation is then
  // denied.
  if (BeforeCreate) BeforeCreate(path);
  // The folder is the text before the last slash, or "." for a bare name: "a/b/c" gives "a/b",
  // which must match a ReadOnlyFolders entry exactly.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (DenyCreate || DeniedPaths.count(path) || ReadOnlyFolders.count(folder)) return Failed(EACCES);
  const int fd = Real_.CreateExclusive(path, mode);
  if (fd >= 0) Open_[fd] = true;
  return fd;
}

ssize_t TFakeFileSystem::Read(int fd, void* dest, size_t count) {
  if (ReadError) return Failed(ReadError);
  return Real_.Read(fd, dest, count);
}

ssize_t TFakeFileSystem::ReadAt(int fd, void* dest, size_t count, int64_t offset) {
  if (ReadError) return Failed(ReadError);
  return Real_.ReadAt(fd, dest, count, offset);
}

ssize_t TFakeFileSystem::Write(int fd, const void* src, size_t count) {
  // Every call is counted before any check, so with FailingWrite 3 the third call fails with EIO
  // and later calls go through; the default of 0 never matches, because the counter is at least 1
  // here.
  if (++Writes == FailingWrite) return Failed(EIO);
  if (ShortWrites && count > ShortWrites) count = ShortWrites;
  // The ShortWrites clip applies first. With NoSpaceAfter 10 and 8 bytes already written, a 5-byte
  // write is cut to 2 bytes, and the next write fails with ENOSPC.
  if (NoSpaceAfter >= 0) {
    if (BytesWritten >= NoSpaceAfter) return Failed(ENOSPC);
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), NoSpaceAfter - BytesWritten));
  }
  const ssize_t n = Real_.Write(fd, src, count);
  // Only the bytes the real write accepted count toward the limit.
  if (n > 0) BytesWritten += n;
  return n;
}

int64_t TFakeFileSystem::Seek(int fd, int64_t offset, int whence) { return Real_.Seek(fd, offset, whence); }

int TFakeFileSystem::Sync(int fd) {
  if (BeforeSync) BeforeSync(fd);
  if (SyncError) return Failed(SyncError);
  return Real_.Sync(fd);
}

int TFakeFileSystem::Close(int fd) {
  // Descriptors not opened here are passed straight through. The real close always happens before
  // CloseError is reported, so the descriptor is released either way.
  auto it = Open_.find(fd);
  const bool writing = it != Open_.end() && it->second;
  if (it != Open_.end()) Open_.erase(it);
  const int r = Real_.Close(fd);
  if (writing && CloseError) return Failed(CloseError);
  return r;
}

int TFakeFileSystem::Info(int fd, TFileInfo& info) { return Real_.Info(fd, info); }

int TFakeFileSystem::Info(const std::string& path, TFileInfo& info, bool followLinks) {
  const int r = Real_.Info(path, info, followLinks);
  // The owner is replaced only for a path that exists, and it is looked up by the exact path
  // string given.
  if (r == 0 && info.Kind != TFileKind::Missing) {
    auto it = Owners.find(path);
    if (it != Owners.end()) info.Owner = it->second;
  }
  return r;
}

int TFakeFileSystem::SetMode(int fd, unsigned mode) { return Real_.SetMode(fd, mode); }
int TFakeFileSystem::Truncate(int fd, int64_t size) { return Real_.Truncate(fd, size); }
int TFakeFileSystem::Lock(int fd, bool exclusive) { return Real_.Lock(fd, exclusive); }

int TFakeFileSystem::Rename(const std::string& from, const std::string& to) {
  ++Renames;
  if (RenameError) return Failed(RenameError);
  return Real_.Rename(from, to);
}

int TFakeFileSystem::Unlink(const std::string& path) { return Real_.Unlink(path); }
int TFakeFileSystem::MakeFolder(const std::string& path, unsigned mode) {
  FoldersMade.push_back(path);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (DenyCreate || DeniedPaths.count(path) || ReadOnlyFolders.count(folder)) return Failed(EACCES);
  return Real_.MakeFolder(path, mode);
}
int TFakeFileSystem::Access(const std::string& path, int mode) {
  // What the fake refuses, it refuses here too, as permission bits would.
  if (DeniedPaths.count(path)) return Failed(EACCES);
  // ReadOnlyFolders is checked against the path itself here, so write access to such a folder is
  // refused, matching the refused creations inside it.
  if ((mode & W_OK) && (ReadOnlyPaths.count(path) || ReadOnlyFolders.count(path))) return Failed(EACCES);
  return Real_.Access(path, mode);
}
bool TFakeFileSystem::ResolvePath(const std::string& path, std::string& resolved) {
  return Real_.ResolvePath(path, resolved);
}
bool TFakeFileSystem::ReadLink(const std::string& path, std::string& target) {
  return Real_.ReadLink(path, target);
}
bool TFakeFileSystem::ListFolder(const std::string& dir, std::vector<std::string>& names) {
  return Real_.ListFolder(dir, names);
}
int TFakeFileSystem::SyncFolder(const std::string& dir) { return Real_.SyncFolder(dir); }
uint32_t TFakeFileSystem::CurrentUser() { return Real_.CurrentUser(); }

}  // namespace sysfiles
