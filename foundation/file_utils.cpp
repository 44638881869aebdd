#include "foundation/file_utils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> DirectoryStack;

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string NormalPath(const std::string& p) {
  if (p.empty()) return p;
  std::error_code ec;
  fs::path a = fs::absolute(fs::path(p), ec);
  if (ec) a = fs::path(p);
  std::string s = a.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string GetCurrentDirUpper() {
  std::error_code ec;
  std::string dir = fs::current_path(ec).string();
  return ec ? std::string() : WithSlash(dir);
}

void PushCurrentDir() { DirectoryStack.push_back(GetCurrentDirUpper()); }

void PopCurrentDir() {
  if (DirectoryStack.empty()) return;
  std::string dir = DirectoryStack.back();
  DirectoryStack.pop_back();
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    // The folder went away meanwhile; the current directory stays as it is.
  }
}

bool CanEnterFolder(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), X_OK) == 0;
}

bool SamePathText(const std::string& a, const std::string& b) { return NormalPath(a) == NormalPath(b); }

bool IsFileInFolder(const std::string& fileName, const std::string& folder) {
  const size_t slash = fileName.rfind('/');
  const std::string part = slash == std::string::npos ? GetCurrentDirUpper() : fileName.substr(0, slash + 1);
  return SamePathText(part.empty() ? "/" : part, folder);
}

bool IsFileInCurrentDir(const std::string& fileName) { return IsFileInFolder(fileName, GetCurrentDirUpper()); }

std::string RemoveFileExt(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName;
  return fileName.substr(0, dot);
}

std::string ExpandLongPathName(const std::string& path) { return path.empty() ? path : NormalPath(path); }

int64_t GetFileSizeByName(const std::string& fileName) {
  // Non-blocking, so that a named pipe in place of the file does not wait for a writer.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  int64_t size = (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<int64_t>(st.st_size) : -1;
  ::close(fd);
  return size;
}

std::string FitPathToWidth(const std::string& fileName, bool fullPaths, int maxWidth,
                           const std::function<int(const std::string&)>& textWidth) {
  if (!fullPaths && IsFileInCurrentDir(fileName)) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  }
  const std::string full = ExpandLongPathName(fileName);
  if (textWidth(full) < maxWidth) return full;
  // Root "/", then the first folder, the middle folders and the file name.
  if (full.size() < 2 || full[0] != '/') return full;
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= full.size()) {
    size_t slash = full.find('/', start);
    if (slash == std::string::npos) slash = full.size();
    parts.push_back(full.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.size() <= 2) return full;
  const std::string first = "/" + parts.front() + "/";
  const std::string last = parts.back();
  std::vector<std::string> middle(parts.begin() + 1, parts.end() - 1);
  auto join = [&](bool ellipsis) {
    std::string s = first + (ellipsis ? ".../" : "");
    for (const auto& m : middle) s += m + "/";
    return s + last;
  };
  size_t dropped = 0;
  while (!middle.empty() && textWidth(join(false)) >= maxWidth) {
    middle.erase(middle.begin());
    ++dropped;
  }
  return dropped ? join(true) : full;
}

bool WriteFileAtomically(const std::string& fileName, std::string_view bytes, std::string* error, unsigned mode) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Write through a symbolic link to the file it names, so the link itself survives.
  std::string target = fileName;
  char resolved[PATH_MAX];
  struct stat lst {};
  if (::lstat(fileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && ::realpath(fileName.c_str(), resolved))
    target = resolved;
  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return fail(target + ": not a regular file");
  const std::string temp = target + ".tmp~";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  hadOld ? (old.st_mode & 07777) : mode);
  if (fd < 0) return fail(temp + ": " + std::strerror(errno));
  // Keep the old file's permissions even when the umask would narrow them (best effort).
  if (hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) errno = 0;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    if (ok) savedErrno = errno;
    ::unlink(temp.c_str());
    return fail(target + ": " + std::strerror(savedErrno));
  }
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes) {
  bytes.clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  bytes = s.str();
  return true;
}

void SaveTextToFile(const std::string& fileName, std::string_view text) {
  std::string why;
  if (!WriteFileAtomically(fileName, text, &why)) throw EFileWriteError(why);
}

bool RewindFile(int handle) { return ::lseek(handle, 0, SEEK_SET) == 0; }

std::string GetTempDir() { return sysfiles::PrivateTempFolder(); }

sysfiles::TDriveType GetPathDriveType(const std::string& path) {
  return sysfiles::GetPathDriveType(ExpandLongPathName(path));
}

bool IsRemovableOrCdDrive(const std::string& path) {
  const auto t = GetPathDriveType(path);
  return t == sysfiles::TDriveType::Removable || t == sysfiles::TDriveType::CdRom;
}

std::string GetSpecialFolderPath(int csidl) {
  std::string dir;
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: dir = sysfiles::DesktopFolder(); break;
    case CSIDL_PERSONAL: dir = sysfiles::DocumentsFolder(); break;
    case CSIDL_APPDATA: dir = sysfiles::ConfigHomeFolder(); break;
    case CSIDL_LOCAL_APPDATA: dir = sysfiles::DataHomeFolder(); break;
    default: return {};
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string GetClipartDir() {
  const std::string prog = sysfiles::ProgramFolder();
  return prog.empty() ? std::string() : prog + "Clipart";
}

namespace {
const char* const TempExtensions[] = {"tmp", "qad", "rtf", "bmp", "htm"};
constexpr int MaxTempNumber = 1000000;

std::string TempSuffixOfKind(int kind) {
  if (kind < 0 || kind > 4) kind = 0;
  return std::string(".") + TempExtensions[kind];
}
}  // namespace

std::string MakeTempFileName(const std::string& suffix) {
  const std::string dir = GetTempDir();
  if (dir.empty()) return {};
  for (int n = 0; n < MaxTempNumber; ++n) {
    std::string name = dir + "Quillm" + std::to_string(n) + suffix;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return {};
}

std::string MakeTempFileNameOfKind(int kind) { return MakeTempFileName(TempSuffixOfKind(kind)); }

int CreateTempFile(const std::string& suffix, std::string& name) {
  name.clear();
  const std::string dir = GetTempDir();
  if (dir.empty()) return -1;
  for (int n = 0; n < MaxTempNumber; ++n) {
    const std::string candidate = dir + "Quillm" + std::to_string(n) + suffix;
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int CreateTempFileOfKind(int kind, std::string& name) { return CreateTempFile(TempSuffixOfKind(kind), name); }

void DeleteOwnTempFiles() {
  const std::string dir = GetTempDir();
  if (dir.empty()) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, "Quillm", 6) != 0) continue;
    const std::string path = dir + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) ::unlink(path.c_str());
  }
  ::closedir(d);
}

bool IsShortcutFile(const std::string& fileName) {
  return fileName.size() >= 4 && StartsWithNoCase(std::string_view(fileName).substr(fileName.size() - 4), ".lnk");
}

std::string ResolveShortcut(const std::string& fileName) {
  struct stat st {};
  if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return fileName;
  char resolved[PATH_MAX];
  return ::realpath(fileName.c_str(), resolved) ? std::string(resolved) : fileName;
}

std::string GetInternetShortcutUrl(const std::string& fileName, const std::string* text) {
  std::string body;
  if (text) body = *text;
  else if (!ReadFileBytes(fileName, body)) return {};
  size_t pos = 0;
  while (pos <= body.size()) {
    size_t end = body.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = body.size();
    if (body.compare(pos, 4, "URL=") == 0) return body.substr(pos + 4, end - pos - 4);
    pos = end + 1;
  }
  return text ? *text : std::string();
}

std::string CheckedAddress(const std::string& address, bool& isMail) {
  // Trim blanks; refuse anything holding control characters or inner blanks.
  size_t b = address.find_first_not_of(" \t");
  size_t e = address.find_last_not_of(" \t");
  isMail = address.find('@') != std::string::npos;
  if (b == std::string::npos) return {};
  std::string a = address.substr(b, e - b + 1);
  for (unsigned char c : a)
    if (c < 0x20 || c == 0x7f || c == ' ') return {};
  if (StartsWithNoCase(a, "http://") || StartsWithNoCase(a, "https://") || StartsWithNoCase(a, "ftp://")) {
    isMail = false;
    return a;
  }
  if (StartsWithNoCase(a, "mailto:")) {
    isMail = true;
    return a.size() > 7 ? a : std::string();
  }
  // Any other scheme (file:, javascript:, a custom handler) is refused.
  const size_t colon = a.find(':');
  const size_t at = a.find('@');
  if (colon != std::string::npos && (at == std::string::npos || colon < at)) return {};
  if (at != std::string::npos) {
    isMail = true;
    return "MAILTO:" + a;
  }
  if (StartsWithNoCase(a, "www.")) return "http://" + a;
  if (StartsWithNoCase(a, "ftp.")) return "ftp://" + a;
  return {};
}

int OpenWebOrMailAddress(const std::string& address) {
  bool isMail = false;
  const std::string url = CheckedAddress(address, isMail);
  const int failure = isMail ? 920 : 900;
  if (url.empty()) return failure;
  sysfiles::IUrlOpener* opener = sysfiles::GetUrlOpener();
  return (opener && opener->OpenUrl(url)) ? 0 : failure;
}

std::string GetWindowsUserName() { return sysfiles::UserLoginName(); }
