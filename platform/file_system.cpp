#include "platform/file_system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace sysfiles {
namespace {

TFileInfo InfoFromStat(const struct stat& st) {
  TFileInfo i;
  if (S_ISREG(st.st_mode)) i.Kind = TFileKind::Regular;
  else if (S_ISDIR(st.st_mode)) i.Kind = TFileKind::Folder;
  else if (S_ISLNK(st.st_mode)) i.Kind = TFileKind::Link;
  else i.Kind = TFileKind::Other;
  i.Mode = st.st_mode & 07777;
  i.Owner = st.st_uid;
  i.Group = st.st_gid;
  i.Size = st.st_size;
  i.ModifiedSeconds = st.st_mtim.tv_sec;
  i.Links = static_cast<uint32_t>(st.st_nlink);
  return i;
}

class TRealFileSystem final : public IFileSystem {
 public:
  int OpenRegular(const std::string& path, bool forWriting) override {
    // Non-blocking, so that a FIFO or device cannot hang the open; blocking again once checked.
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ::close(fd);
      errno = why;
      return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  int CreateExclusive(const std::string& path, unsigned mode) override {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }
  ssize_t Read(int fd, void* dest, size_t count) override { return ::read(fd, dest, count); }
  ssize_t ReadAt(int fd, void* dest, size_t count, int64_t offset) override {
    return ::pread(fd, dest, count, static_cast<off_t>(offset));
  }
  ssize_t Write(int fd, const void* src, size_t count) override { return ::write(fd, src, count); }
  int64_t Seek(int fd, int64_t offset, int whence) override { return ::lseek(fd, static_cast<off_t>(offset), whence); }
  int Sync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Info(int fd, TFileInfo& info) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    info = InfoFromStat(st);
    return 0;
  }
  int Info(const std::string& path, TFileInfo& info, bool followLinks) override {
    struct stat st {};
    const int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return -1;
      info = TFileInfo{};
      return 0;
    }
    info = InfoFromStat(st);
    return 0;
  }
  int SetMode(int fd, unsigned mode) override { return ::fchmod(fd, mode); }
  int Truncate(int fd, int64_t size) override { return ::ftruncate(fd, static_cast<off_t>(size)); }
  int Lock(int fd, bool exclusive) override {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
  }
  int Rename(const std::string& from, const std::string& to) override { return ::rename(from.c_str(), to.c_str()); }
  int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int MakeFolder(const std::string& path, unsigned mode) override { return ::mkdir(path.c_str(), mode); }
  int Access(const std::string& path, int mode) override { return ::access(path.c_str(), mode); }
  bool ResolvePath(const std::string& path, std::string& resolved) override {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return false;
    resolved = buf;
    return true;
  }
  bool ReadLink(const std::string& path, std::string& target) override {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    target.assign(buf, size_t(n));
    return true;
  }
  bool ListFolder(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (struct dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return true;
  }
  int SyncFolder(const std::string& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int r = ::fsync(fd);
    ::close(fd);
    return r;
  }
  uint32_t CurrentUser() override { return ::geteuid(); }
};

std::atomic<IFileSystem*> Current{nullptr};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The umask, read without changing it (changing it would race with other threads creating files).
unsigned CurrentUmask() {
  static const unsigned mask = [] {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, 6, "Umask:") == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022u;
  }();
  return mask;
}

std::string RandomPart() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned char raw[10];
  if (::getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
    // Without the kernel's generator the name is still unique enough; O_EXCL keeps it safe.
    static std::atomic<unsigned> counter{0};
    const unsigned long v = static_cast<unsigned long>(::getpid()) * 2654435761u ^
                            static_cast<unsigned long>(std::time(nullptr)) ^ counter++;
    std::memcpy(raw, &v, sizeof v < sizeof raw ? sizeof v : sizeof raw);
  }
  std::string s;
  for (unsigned char c : raw) s += digits[c % 36];
  return s;
}

// A temporary file whose save was killed is ours, old enough that its creator is not between
// creating and locking it, and no longer locked by a live save.
constexpr int64_t StaleAfterSeconds = 10;

// Removes the temporary files of saves of Target that were killed; false when one of ours stays
// (a save may still be writing it, or it is too new to tell).
bool RemoveStaleTempFiles(IFileSystem& fs, const std::string& target) {
  const std::string dir = FolderOf(target);
  const std::string prefix = TempNamePrefix(target).substr(dir == "." ? 0 : dir.size() + (dir == "/" ? 0 : 1));
  std::vector<std::string> names;
  if (!fs.ListFolder(dir, names)) return true;
  const int64_t now = std::time(nullptr);
  bool cleared = true;
  for (const std::string& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0 || name.back() != '~') continue;
    const std::string path = (dir == "/" ? "/" : dir + "/") + name;
    TFileInfo info;
    if (fs.Info(path, info, false) != 0 || info.Kind != TFileKind::Regular || info.Owner != fs.CurrentUser())
      continue;
    const int fd = now - info.ModifiedSeconds < StaleAfterSeconds ? -1 : fs.OpenRegular(path, true);
    if (fd >= 0 && fs.Lock(fd, true) == 0 && fs.Unlink(path) == 0) {
      fs.Close(fd);
      continue;
    }
    if (fd >= 0) fs.Close(fd);
    cleared = false;
  }
  return cleared;
}

// The record a save keeps in the private temporary folder while it writes its temporary file
// beside the target: created exclusively and locked for as long as the save runs, so that a start
// finds the copy a killed save left, wherever its folder is.
struct TSaveRecord {
  std::string Path;
  int Fd = -1;

  void Drop(IFileSystem& fs) {
    if (Fd < 0) return;
    fs.Unlink(Path);
    fs.Close(Fd);
    Fd = -1;
  }
};

constexpr const char* SaveRecordHead = "Quillmar save 1\n";

// Best effort: a save without its record still goes on (its copy is then removed by the next save
// of the same file).
TSaveRecord MakeSaveRecord(IFileSystem& fs, const std::string& target) {
  TSaveRecord r;
  std::string absolute = target;
  if (absolute.empty() || absolute[0] != '/') {
    std::string folder;
    if (!fs.ResolvePath(FolderOf(target), folder)) return r;
    const size_t slash = target.rfind('/');
    absolute = (folder == "/" ? "/" : folder + "/") + target.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  const std::string prefix = SaveRecordPrefix(absolute);
  if (prefix.empty() || prefix[0] != '/') return r;
  for (int attempt = 0; attempt < 100 && r.Fd < 0; ++attempt) {
    r.Path = prefix + RandomPart() + "~";
    r.Fd = fs.CreateExclusive(r.Path, 0600);
    if (r.Fd < 0 && errno != EEXIST) break;
  }
  if (r.Fd < 0) return r;
  fs.Lock(r.Fd, true);
  if (!WriteAll(fs, r.Fd, SaveRecordText(absolute))) r.Drop(fs);
  return r;
}

// Bytes at the start of an open file, read to its end; false when a read fails.
bool ReadWhole(IFileSystem& fs, int fd, std::string& bytes) {
  bytes.clear();
  char block[65536];
  for (int64_t at = 0;;) {
    const ssize_t n = fs.ReadAt(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(block, static_cast<size_t>(n));
    at += n;
  }
}

// Puts Bytes in the open file from its start, cuts it after them and flushes it.
bool Overwrite(IFileSystem& fs, int fd, std::string_view bytes) {
  return fs.Seek(fd, 0, SEEK_SET) == 0 && WriteAll(fs, fd, bytes) &&
         fs.Truncate(fd, static_cast<int64_t>(bytes.size())) == 0 && fs.Sync(fd) == 0;
}

// Writes Bytes to a new private file created exclusively; false (errno set) when it cannot be made
// whole. Fd receives the open descriptor (closed by the caller), -1 when none was made.
bool WriteNewPrivateFile(IFileSystem& fs, const std::string& path, std::string_view bytes, int& fd) {
  fd = fs.CreateExclusive(path, 0600);
  if (fd < 0) return false;
  return WriteAll(fs, fd, bytes) && fs.Sync(fd) == 0;
}

// The in-place write of ReplaceFile (see there). Error is set on failure.
bool WriteInPlace(IFileSystem& fs, const std::string& target, std::string_view bytes, std::string& error,
                  int* keepOpen) {
  auto fail = [&](const std::string& what, int err) {
    error = what + ": " + std::strerror(err);
    return false;
  };
  const int fd = fs.OpenRegular(target, true);
  if (fd < 0) return fail(target, errno);
  std::string old;
  if (!ReadWhole(fs, fd, old)) {
    const int err = errno;
    fs.Close(fd);
    return fail(target, err);
  }
  // The backup first: without it a write that stops halfway would lose the old contents. It stays
  // locked while the file is rewritten, so that a start-up meanwhile leaves it alone.
  const std::string folder = PrivateTempFolder();
  std::string backup;
  int bfd = -1;
  for (int attempt = 0; attempt < 100 && bfd < 0 && !folder.empty(); ++attempt) {
    backup = InPlaceBackupPrefix(target) + RandomPart() + "~";
    bfd = fs.CreateExclusive(backup, 0600);
    if (bfd < 0 && errno != EEXIST) break;
  }
  if (bfd < 0) {
    const int err = folder.empty() ? ENOENT : errno;
    fs.Close(fd);
    return fail(target + " (no backup of the old contents could be made)", err);
  }
  fs.Lock(bfd, true);
  // Then the record of what the file is to hold, so that the next start can tell a file that a
  // killed write left damaged from one it left whole.
  const std::string record = backup + InPlaceRecordSuffix;
  int rfd = -1;
  const bool backedUp = WriteAll(fs, bfd, old) && fs.Sync(bfd) == 0 &&
                        WriteNewPrivateFile(fs, record, InPlaceBackupRecord(target, old, bytes), rfd);
  int err = backedUp ? 0 : errno;
  if (rfd >= 0 && fs.Close(rfd) != 0 && err == 0) err = errno;
  auto dropBackup = [&] {
    if (rfd >= 0) fs.Unlink(record);
    fs.Unlink(backup);
    fs.Close(bfd);
  };
  if (err != 0) {
    dropBackup();
    fs.Close(fd);
    return fail(target + " (no backup of the old contents could be made)", err);
  }

  if (!Overwrite(fs, fd, bytes)) {
    err = errno;
    const bool restored = Overwrite(fs, fd, old);
    fs.Close(fd);
    if (!restored) {
      fs.Close(bfd);
      return fail(target + " (its old contents are kept in " + backup + ")", err);
    }
    dropBackup();
    return fail(target, err);
  }
  // Flushed: the backup is no longer needed.
  dropBackup();
  if (keepOpen) {
    fs.Lock(fd, true);  // may be held by the old handle still; its owner takes it over
    *keepOpen = fd;
  } else if (fs.Close(fd) != 0) {
    // The contents are flushed already; a failing close loses nothing.
    errno = 0;
  }
  return true;
}

// A leftover in-place backup, old enough that its save is not between creating and locking it.
constexpr int64_t InterruptedAfterSeconds = StaleAfterSeconds;

bool ParseRecord(const std::string& text, TInterruptedSave& save, int64_t& oldSize, uint64_t& oldHash,
                 int64_t& newSize, uint64_t& newHash) {
  const std::string head = "Quillmar in-place save 1\n";
  if (text.compare(0, head.size(), head) != 0) return false;
  unsigned long long os = 0, oh = 0, ns = 0, nh = 0;
  int used = 0;
  if (std::sscanf(text.c_str() + head.size(), "%llu %llx\n%llu %llx\n%n", &os, &oh, &ns, &nh, &used) != 4 ||
      used <= 0)
    return false;
  save.Target = text.substr(head.size() + size_t(used));
  oldSize = int64_t(os), oldHash = oh, newSize = int64_t(ns), newHash = nh;
  return !save.Target.empty() && save.Target[0] == '/';
}

}  // namespace

uint64_t ContentHash(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string InPlaceBackupRecord(const std::string& target, std::string_view oldBytes, std::string_view newBytes) {
  char numbers[96];
  using U = unsigned long long;
  std::snprintf(numbers, sizeof numbers, "%llu %llx\n%llu %llx\n", U(oldBytes.size()), U(ContentHash(oldBytes)),
                U(newBytes.size()), U(ContentHash(newBytes)));
  return std::string("Quillmar in-place save 1\n") + numbers + target;
}

std::vector<TInterruptedSave> FindInterruptedSaves() {
  std::vector<TInterruptedSave> damaged;
  IFileSystem& fs = FileSystem();
  const std::string folder = PrivateTempFolder();
  std::vector<std::string> names;
  if (folder.empty() || !fs.ListFolder(folder, names)) return damaged;
  const int64_t now = std::time(nullptr);
  const std::string marker = ".qmbackup-";
  const std::string suffix = InPlaceRecordSuffix;
  for (const std::string& name : names) {
    if (name.find(marker) == std::string::npos) continue;
    const std::string path = folder + name;
    const bool isRecord =
        name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (isRecord) {
      // A record outlives its backup only when something else removed the backup.
      TFileInfo info;
      if (fs.Info(path.substr(0, path.size() - suffix.size()), info, false) != 0 || info.Kind == TFileKind::Missing) {
        if (fs.Info(path, info, false) == 0 && now - info.ModifiedSeconds >= InterruptedAfterSeconds) fs.Unlink(path);
      }
      continue;
    }
    if (name.back() != '~') continue;
    TFileInfo info;
    if (fs.Info(path, info, false) != 0 || info.Kind != TFileKind::Regular || info.Owner != fs.CurrentUser() ||
        now - info.ModifiedSeconds < InterruptedAfterSeconds)
      continue;
    const int bfd = fs.OpenRegular(path, true);
    if (bfd < 0) continue;
    // A save that is still running holds it.
    if (fs.Lock(bfd, true) != 0) {
      fs.Close(bfd);
      continue;
    }
    TInterruptedSave save;
    save.Backup = path;
    save.Record = path + suffix;
    std::string backupBytes, recordText;
    int64_t oldSize = 0, newSize = 0;
    uint64_t oldHash = 0, newHash = 0;
    bool keep = false;
    const int rfd = fs.OpenRegular(save.Record, false);
    // Without its record, or with a record cut short, the file was never touched; with a backup
    // that is not whole, neither.
    if (rfd >= 0 && ReadWhole(fs, rfd, recordText) &&
        ParseRecord(recordText, save, oldSize, oldHash, newSize, newHash) && ReadWhole(fs, bfd, backupBytes) &&
        int64_t(backupBytes.size()) == oldSize && ContentHash(backupBytes) == oldHash) {
      std::string current;
      const int tfd = fs.OpenRegular(save.Target, false);
      const int openError = tfd < 0 ? errno : 0;
      const bool read = tfd >= 0 && ReadWhole(fs, tfd, current);
      if (tfd >= 0) fs.Close(tfd);
      if (read) {
        const uint64_t h = ContentHash(current);
        const int64_t size = int64_t(current.size());
        const bool whole = (size == oldSize && h == oldHash) || (size == newSize && h == newHash);
        if (!whole) {
          damaged.push_back(save);
          keep = true;
        }
      } else {
        // A file that is gone needs no backup; one that cannot be read now is looked at again at a
        // later start.
        keep = openError != ENOENT;
      }
    }
    if (rfd >= 0) fs.Close(rfd);
    if (!keep) {
      fs.Unlink(save.Record);
      fs.Unlink(path);
    }
    fs.Close(bfd);
  }
  return damaged;
}

bool RestoreInterruptedSave(const TInterruptedSave& save, std::string* error) {
  IFileSystem& fs = FileSystem();
  const int bfd = fs.OpenRegular(save.Backup, false);
  std::string old;
  if (bfd < 0 || !ReadWhole(fs, bfd, old)) {
    const int err = errno;
    if (bfd >= 0) fs.Close(bfd);
    if (error) *error = save.Backup + ": " + std::strerror(err);
    return false;
  }
  fs.Close(bfd);
  if (!ReplaceFile(save.Target, old, 0644, error)) return false;
  DiscardInterruptedSave(save);
  return true;
}

void DiscardInterruptedSave(const TInterruptedSave& save) {
  IFileSystem& fs = FileSystem();
  fs.Unlink(save.Record);
  fs.Unlink(save.Backup);
}

IFileSystem& RealFileSystem() {
  static TRealFileSystem real;
  return real;
}

IFileSystem& FileSystem() {
  IFileSystem* fs = Current.load();
  return fs ? *fs : RealFileSystem();
}

TScopedFileSystem::TScopedFileSystem(IFileSystem& fs) : Previous_(Current.exchange(&fs)) {}
TScopedFileSystem::~TScopedFileSystem() { Current.store(Previous_); }

bool MakeFolders(IFileSystem& fs, const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  TFileInfo info;
  if (fs.Info(path, info, true) == 0 && info.Kind != TFileKind::Missing) return info.Kind == TFileKind::Folder;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(fs, path.substr(0, slash))) return false;
  // Another process may make it between the look and the making: that counts as made.
  if (fs.MakeFolder(path, 0777) != 0 && errno != EEXIST) return false;
  return fs.Info(path, info, true) == 0 && info.Kind == TFileKind::Folder;
}

bool WriteAll(IFileSystem& fs, int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string InPlaceBackupPrefix(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
  return PrivateTempFolder() + base + ".qmbackup-";
}

std::string TempNamePrefix(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string head = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // Long names are cut so that prefix, random part and "~" stay within a name's 255 bytes.
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
  return head + "." + base + ".qmsave-";
}

bool ReplaceFile(const std::string& fileName, std::string_view bytes, unsigned newFileMode, std::string* error,
                 int* keepOpen) {
  IFileSystem& fs = FileSystem();
  if (keepOpen) *keepOpen = -1;
  auto fail = [&](const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
  };
  if (fileName.empty() || fileName.back() == '/') return fail(fileName, EISDIR);

  // A link is followed only when the user or the owner of its folder made it: a link planted by
  // someone else in a shared folder must not redirect the save to a file of their choosing.
  std::string target = fileName;
  TFileInfo at;
  if (fs.Info(fileName, at, false) != 0) return fail(fileName, errno);
  if (at.Kind == TFileKind::Link) {
    TFileInfo folder;
    const bool trusted = at.Owner == fs.CurrentUser() ||
                         (fs.Info(FolderOf(fileName), folder, true) == 0 && at.Owner == folder.Owner);
    std::string resolved;
    if (trusted && fs.ResolvePath(fileName, resolved)) target = resolved;
  }
  TFileInfo old;
  if (fs.Info(target, old, target == fileName ? false : true) != 0) return fail(target, errno);
  const bool hadOld = old.Kind != TFileKind::Missing;
  if (hadOld && old.Kind != TFileKind::Regular && old.Kind != TFileKind::Link) return fail(target, EISDIR);

  RemoveStaleTempFiles(fs, target);

  // A rename would give the new contents to this name alone and leave the old file under the others.
  if (hadOld && old.Kind == TFileKind::Regular && old.Links > 1) {
    std::string why;
    if (WriteInPlace(fs, target, bytes, why, keepOpen)) return true;
    if (error) *error = why;
    return false;
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TempNamePrefix(target) + RandomPart() + "~";
    fd = fs.CreateExclusive(temp, 0600);
    if (fd < 0 && errno != EEXIST) {
      const int err = errno;
      // A folder we may not write into may still hold a file we may write.
      if (hadOld && old.Kind == TFileKind::Regular && (err == EACCES || err == EPERM)) {
        std::string why;
        if (WriteInPlace(fs, target, bytes, why, keepOpen)) return true;
        if (error) *error = why;
        return false;
      }
      return fail(target, err);
    }
  }
  if (fd < 0) return fail(target, EEXIST);
  // Locked at once, so that a concurrent cleanup can tell a live save from a killed one.
  fs.Lock(fd, true);
  TSaveRecord record = MakeSaveRecord(fs, target);

  const unsigned finalMode = (hadOld && old.Kind == TFileKind::Regular) ? old.Mode : (newFileMode & ~CurrentUmask() & 07777);
  int err = 0;
  if (!WriteAll(fs, fd, bytes) || fs.Sync(fd) != 0) err = errno;
  // Best effort: the mode is the old file's, whatever the umask says.
  if (err == 0 && fs.SetMode(fd, finalMode) != 0) errno = 0;
  if (err == 0 && !keepOpen) {
    if (fs.Close(fd) != 0) err = errno;
    fd = -1;
  }
  if (err == 0 && fs.Rename(temp, target) != 0) err = errno;
  if (err != 0) {
    if (fd >= 0) fs.Close(fd);
    fs.Unlink(temp);
    record.Drop(fs);
    return fail(target, err);
  }
  fs.SyncFolder(FolderOf(target));
  record.Drop(fs);
  if (keepOpen) *keepOpen = fd;
  return true;
}

std::string SaveRecordPrefix(const std::string& target) {
  const std::string folder = PrivateTempFolder();
  if (folder.empty()) return {};
  const size_t slash = target.rfind('/');
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
  return folder + base + SaveRecordMarker;
}

std::string SaveRecordText(const std::string& target) { return SaveRecordHead + target; }

void RemoveKilledSaveCopies() {
  IFileSystem& fs = FileSystem();
  const std::string folder = PrivateTempFolder();
  std::vector<std::string> names;
  if (folder.empty() || !fs.ListFolder(folder, names)) return;
  const int64_t now = std::time(nullptr);
  const std::string head = SaveRecordHead;
  for (const std::string& name : names) {
    if (name.find(SaveRecordMarker) == std::string::npos || name.back() != '~') continue;
    const std::string path = folder + name;
    TFileInfo info;
    if (fs.Info(path, info, false) != 0 || info.Kind != TFileKind::Regular || info.Owner != fs.CurrentUser() ||
        now - info.ModifiedSeconds < StaleAfterSeconds)
      continue;
    const int fd = fs.OpenRegular(path, true);
    if (fd < 0) continue;
    // A save that is still running holds its record.
    std::string text;
    if (fs.Lock(fd, true) == 0 && ReadWhole(fs, fd, text)) {
      const bool ours = text.compare(0, head.size(), head) == 0 && text.size() > head.size() + 1 &&
                        text[head.size()] == '/';
      // The record stays while a copy of ours is too new to be told from a live save's.
      if (!ours || RemoveStaleTempFiles(fs, text.substr(head.size()))) fs.Unlink(path);
    }
    fs.Close(fd);
  }
}

}  // namespace sysfiles
