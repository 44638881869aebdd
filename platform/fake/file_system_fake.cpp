#include "platform/fake/file_system_fake.h"

namespace sysfiles {

namespace {
int Failed(int err) {
  errno = err;
  return -1;
}
}  // namespace

int TFakeFileSystem::OpenRegular(const std::string& path, bool forWriting) {
  if (DeniedPaths.count(path) || (forWriting && ReadOnlyPaths.count(path))) return Failed(EACCES);
  const int fd = Real.OpenRegular(path, forWriting);
  if (fd >= 0) Open[fd] = forWriting;
  return fd;
}

int TFakeFileSystem::CreateExclusive(const std::string& path, unsigned mode) {
  Created.push_back(path);
  if (BeforeCreate) BeforeCreate(path);
  if (DenyCreate || DeniedPaths.count(path)) return Failed(EACCES);
  const int fd = Real.CreateExclusive(path, mode);
  if (fd >= 0) Open[fd] = true;
  return fd;
}

ssize_t TFakeFileSystem::Read(int fd, void* dest, size_t count) {
  if (ReadError) return Failed(ReadError);
  return Real.Read(fd, dest, count);
}

ssize_t TFakeFileSystem::ReadAt(int fd, void* dest, size_t count, int64_t offset) {
  if (ReadError) return Failed(ReadError);
  return Real.ReadAt(fd, dest, count, offset);
}

ssize_t TFakeFileSystem::Write(int fd, const void* src, size_t count) {
  if (ShortWrites && count > ShortWrites) count = ShortWrites;
  if (NoSpaceAfter >= 0) {
    if (BytesWritten >= NoSpaceAfter) return Failed(ENOSPC);
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), NoSpaceAfter - BytesWritten));
  }
  const ssize_t n = Real.Write(fd, src, count);
  if (n > 0) BytesWritten += n;
  return n;
}

int64_t TFakeFileSystem::Seek(int fd, int64_t offset, int whence) { return Real.Seek(fd, offset, whence); }

int TFakeFileSystem::Sync(int fd) {
  if (SyncError) return Failed(SyncError);
  return Real.Sync(fd);
}

int TFakeFileSystem::Close(int fd) {
  auto it = Open.find(fd);
  const bool writing = it != Open.end() && it->second;
  if (it != Open.end()) Open.erase(it);
  const int r = Real.Close(fd);
  if (writing && CloseError) return Failed(CloseError);
  return r;
}

int TFakeFileSystem::Info(int fd, TFileInfo& info) { return Real.Info(fd, info); }

int TFakeFileSystem::Info(const std::string& path, TFileInfo& info, bool followLinks) {
  const int r = Real.Info(path, info, followLinks);
  if (r == 0 && info.Kind != TFileKind::Missing) {
    auto it = Owners.find(path);
    if (it != Owners.end()) info.Owner = it->second;
  }
  return r;
}

int TFakeFileSystem::SetMode(int fd, unsigned mode) { return Real.SetMode(fd, mode); }
int TFakeFileSystem::Lock(int fd, bool exclusive) { return Real.Lock(fd, exclusive); }

int TFakeFileSystem::Rename(const std::string& from, const std::string& to) {
  ++Renames;
  if (RenameError) return Failed(RenameError);
  return Real.Rename(from, to);
}

int TFakeFileSystem::Unlink(const std::string& path) { return Real.Unlink(path); }
bool TFakeFileSystem::ResolvePath(const std::string& path, std::string& resolved) {
  return Real.ResolvePath(path, resolved);
}
bool TFakeFileSystem::ListFolder(const std::string& dir, std::vector<std::string>& names) {
  return Real.ListFolder(dir, names);
}
int TFakeFileSystem::SyncFolder(const std::string& dir) { return Real.SyncFolder(dir); }
uint32_t TFakeFileSystem::CurrentUser() { return Real.CurrentUser(); }

}  // namespace sysfiles
