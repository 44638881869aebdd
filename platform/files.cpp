// Plain POSIX side of the file and folder services.
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <limits.h>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace sysfiles {
namespace {

// An empty folder stays empty rather than becoming "/", so callers that need a root must supply it
// themselves.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Only an absolute value counts: an unset, empty or relative variable (such as "tmp") gives
// Fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v == '/') ? std::string(v) : fallback;
}

// Gives an empty string both when the file cannot be opened and when it is empty; callers cannot
// tell the two apart.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// mountinfo escapes blanks, tabs, newlines and backslashes in paths as octal "\ooo".
std::string UnescapeMountPath(std::string_view s) {
  // An escape needs a backslash and three octal digits, so "\040" becomes 0*64 + 4*8 + 0 = 32, a
  // blank. A backslash followed by anything else is copied as it is.
  auto octal = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '7'; };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Runs of blanks separate fields, so no empty field is ever produced.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> f;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) f.push_back(line.substr(i, j - i));
    i = j;
  }
  return f;
}

// The match must end at a path boundary: "/home" covers "/home" and "/home/a" but not "/homework".
// The root mount covers every absolute path.
bool PathUnder(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// A missing or unreadable flag file reads as not set.
bool SysFlagSet(const std::string& file) {
  std::string v = ReadWholeFile(file);
  return !v.empty() && v[0] == '1';
}


// A folder is private when it is a real folder (not a link), ours, and closed to group and others.
// Otherwise the reason it is not.
std::string WhyNotPrivate(const std::string& dir) {
  // lstat is used, so a link to a private folder is rejected rather than followed.
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "it is a link, not a folder";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if ((st.st_mode & 077) != 0) return "other users may enter it";
  return {};
}

// Empty when the folder is there and private; otherwise why not.
std::string MakePrivateFolder(const std::string& dir) {
  // A folder that already exists (EEXIST) is accepted here and then judged by its owner and mode,
  // so a folder someone else planted is refused.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  return WhyNotPrivate(dir);
}

}  // namespace

// The path is only compared as text against the mount points, so the caller must pass an absolute
// path; anything else is NoRootDir.
TDriveType DriveTypeFromMountTable(const std::string& path, std::string_view mountInfo, const std::string& sysRoot) {
  if (path.empty() || path[0] != '/') return TDriveType::NoRootDir;
  std::string bestMount, bestType, bestDev, bestSource;
  size_t pos = 0;
  while (pos < mountInfo.size()) {
    size_t end = mountInfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountInfo.size();
    std::string_view line = mountInfo.substr(pos, end - pos);
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    auto f = SplitFields(line);
    // The separator is searched for from the seventh field on, past the six fixed fields. Dash 0
    // means the line has no separator, and a separator with no filesystem type after it is skipped
    // too.
    size_t dash = 0;
    for (size_t i = 6; i < f.size(); ++i)
      if (f[i] == "-") { dash = i; break; }
    if (dash == 0 || dash + 1 >= f.size()) continue;
    std::string mountPoint = UnescapeMountPath(f[4]);
    if (!PathUnder(path, mountPoint)) continue;
    // Later lines mount over earlier ones at the same point, so ">=" keeps the last.
    if (mountPoint.size() >= bestMount.size()) {
      bestMount = mountPoint;
      bestDev = std::string(f[2]);
      bestType = std::string(f[dash + 1]);
      bestSource = dash + 2 < f.size() ? std::string(f[dash + 2]) : std::string();
    }
  }
  if (bestMount.empty()) return TDriveType::Unknown;
  if (bestType == "iso9660" || bestType == "udf") return TDriveType::CdRom;
  if (bestType == "nfs" || bestType == "nfs4" || bestType == "cifs" || bestType == "smb3" || bestType == "smbfs" ||
      bestType == "fuse.sshfs" || bestType == "9p" || bestType == "afs")
    return TDriveType::Remote;
  if (bestType == "tmpfs" || bestType == "ramfs") return TDriveType::RamDisk;
  // A partition's own folder has no "removable" flag; its parent disk's folder does.
  const std::string devDir = sysRoot + "/dev/block/" + bestDev;
  if (SysFlagSet(devDir + "/removable") || SysFlagSet(devDir + "/../removable")) return TDriveType::Removable;
  // USB sticks often report removable 0; their device path still runs through a USB bus.
  char resolved[PATH_MAX];
  // realpath resolves the sysfs device link to its full device path, which names the bus it hangs
  // on.
  if (realpath(devDir.c_str(), resolved) && std::string(resolved).find("/usb") != std::string::npos)
    return TDriveType::Removable;
  return TDriveType::Fixed;
}

TDriveType GetPathDriveType(const std::string& path) {
  return DriveTypeFromMountTable(path, ReadWholeFile("/proc/self/mountinfo"), "/sys");
}

std::string ProgramFolder() {
  // A folder set in PlatformServices takes precedence over what the system reports.
  if (const std::string& set = PlatformServices().ProgramFolder; !set.empty()) return WithSlash(set);
  char buf[PATH_MAX];
  // One byte is held back in the buffer, and the length comes from readlink's result, because
  // readlink writes no terminating null.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  // The trailing "/" is kept, as ProgramFolder promises.
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string ProgramDataFolder() {
  const std::string program = ProgramFolder();
  if (program.empty()) return program;
  struct stat st {};
  // A data/ folder beside the program means the program's own folder serves as the data folder.
  if (::stat((program + "data").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return program;
  // For example, "/usr/bin/" becomes prefix "/usr/bin"; its last part is "bin", so the result is
  // "/usr/share/quillmar/" when that folder exists, and the program folder otherwise.
  std::string prefix = program.substr(0, program.size() - 1);
  const size_t slash = prefix.rfind('/');
  if (slash == std::string::npos || prefix.substr(slash + 1) != "bin") return program;
  const std::string installed = prefix.substr(0, slash + 1) + "share/quillmar/";
  return ::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? installed : program;
}

std::string WorkingFolder() {
  // getcwd with a null buffer and size 0 allocates a buffer of the needed length, which the
  // unique_ptr frees.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), free);
  return cwd ? std::string(cwd.get()) : std::string();
}

bool ChangeWorkingFolder(const std::string& folder) { return !folder.empty() && ::chdir(folder.c_str()) == 0; }

void* LoadModule(const std::string& path) {
  // A relative path is refused, so the dynamic loader never searches its own folders.
  if (path.empty() || path[0] != '/') return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name) { return module ? ::dlsym(module, name) : nullptr; }

void UnloadModule(void* module) {
  if (module) ::dlclose(module);
}

std::string PrivateTempFolder(TFolderProblem* problem) {
  // The folder name holds the effective user id, so each user gets a separate folder.
  const std::string name = "quillmar-" + std::to_string(geteuid());
  TFolderProblem first;
  // TMPDIR (or /tmp) is tried first, then XDG_RUNTIME_DIR; an unset runtime folder comes back
  // empty and is skipped.
  for (const std::string& base : {EnvOr("TMPDIR", "/tmp"), EnvOr("XDG_RUNTIME_DIR", std::string())}) {
    if (base.empty()) continue;
    const std::string dir = WithSlash(base) + name;
    const std::string why = MakePrivateFolder(dir);
    if (why.empty()) return dir + "/";
    // Only the first refusal is reported, even when later folders fail too.
    if (first.Folder.empty()) first = {dir, why};
  }
  if (problem) *problem = std::move(first);
  return {};
}

std::string HomeFolder() {
  std::string home = EnvOr("HOME", std::string());
  if (home.empty()) {
    // When HOME is unset or not absolute, the password database is asked; failing that, "/" is
    // used.
    if (struct passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return WithSlash(home.empty() ? std::string("/") : home);
}

std::string ConfigHomeFolder() { return WithSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + ".config")); }

std::string DataHomeFolder() { return WithSlash(EnvOr("XDG_DATA_HOME", HomeFolder() + ".local/share")); }

namespace {
// Reads one XDG_*_DIR entry of user-dirs.dirs ("$HOME/..." or an absolute path in quotes).
std::string UserDir(const char* key, const char* fallbackName) {
  const std::string home = HomeFolder();
  std::istringstream in(ReadWholeFile(ConfigHomeFolder() + "user-dirs.dirs"));
  std::string line;
  const std::string prefix = std::string(key) + "=\"";
  while (std::getline(in, line)) {
    // A line counts only when it starts with KEY=" and ends in a quote, so commented or
    // differently quoted lines are ignored.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
      continue;
    std::string v = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // For example, "$HOME/Desktop" becomes the home folder (which ends in "/") plus "Desktop", and
    // "$HOME" alone becomes the home folder.
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
    // A value that is still not absolute is skipped and the scan goes on.
    if (v.empty() || v[0] != '/') continue;
    return WithSlash(v);
  }
  struct stat st {};
  const std::string guess = home + fallbackName;
  // With no usable entry, the conventional folder under home is used when it exists, and otherwise
  // home itself.
  if (stat(guess.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return guess + "/";
  return home;
}
}  // namespace

std::string DesktopFolder() { return UserDir("XDG_DESKTOP_DIR", "Desktop"); }
std::string DocumentsFolder() { return UserDir("XDG_DOCUMENTS_DIR", "Documents"); }

int64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // The product is taken in 64 bits; an unknown page count or page size gives 0.
  return pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
}

std::string UserLoginName() {
  // The name is capped at 255 characters.
  if (struct passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return std::string(pw->pw_name).substr(0, 255);
  return {};
}

TPlatformServices& PlatformServices() {
  // One instance for the whole process, made on first use; every reader and override shares it.
  static TPlatformServices services;
  return services;
}

IUrlOpener* GetUrlOpener() { return PlatformServices().UrlOpener; }

}  // namespace sysfiles
