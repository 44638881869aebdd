/*
 * File and path helpers built on the platform file-system interface: normalising and comparing
 * paths, fitting paths into a display width, reading and writing whole files, temporary files, and
 * reading link and shortcut files down to a checked target. Temporary names share one pattern, the
 * prefix Quillm, a counter and an extension chosen by kind, which DeleteOwnTempFiles uses to find
 * them later. Non-file addresses from shortcuts and callers pass through CheckedAddress, which
 * lets only web, FTP and mail addresses through and strips mail attachments, before
 * OpenWebOrMailAddress hands them to the system's opener. A stack of working directories lets
 * callers restore the current directory after changing it.
 */
#include "foundation/file_utils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_system.h"
#include "platform/files.h"
#include "foundation/dialog_services.h"
#include "foundation/message_numbers.h"

namespace {

// PushCurrentDir fills this and PopCurrentDir empties it in reverse order; an entry is empty when
// the current directory could not be read.
std::vector<std::string> DirectoryStack;

std::string WithSlash(std::string dir) {
  // An empty name stays empty rather than becoming the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Relative paths are made absolute against the current directory, then normalised purely as text
// without following links. Trailing slashes go, except for a lone "/". With current directory
// /home/u, "docs/../a/" gives "/home/u/a".
std::string NormalPath(const std::string& p) {
  if (p.empty()) return p;
  std::error_code ec;
  std::filesystem::path a = std::filesystem::absolute(std::filesystem::path(p), ec);
  if (ec) a = std::filesystem::path(p);
  std::string s = a.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// This handles ASCII only and ignores the locale, so comparisons give the same answer everywhere.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
  return true;
}

}  // namespace

std::string GetCurrentDirUpper() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  // The result is empty when the directory cannot be read, and otherwise ends in a slash, such as
  // "/home/u/".
  return ec ? std::string() : WithSlash(dir);
}

void PushCurrentDir() { DirectoryStack.push_back(GetCurrentDirUpper()); }

void PopCurrentDir() {
  // A pop with nothing pushed does nothing.
  if (DirectoryStack.empty()) return;
  std::string dir = DirectoryStack.back();
  DirectoryStack.pop_back();
  if (!sysfiles::ChangeWorkingFolder(dir)) {
    // The folder went away meanwhile; the current directory stays as it is.
  }
}

bool CanEnterFolder(const std::string& folder) {
  if (folder.empty()) return false;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  sysfiles::TFileInfo info;
  // The path must exist as a folder and grant search permission (X_OK); a plain file of that name
  // fails.
  return fs.Info(folder, info, true) == 0 && info.Kind == sysfiles::TFileKind::Folder && fs.Access(folder, X_OK) == 0;
}

// Only the normalised text is compared, so two names that reach the same folder through a link
// still differ.
bool SamePathText(const std::string& a, const std::string& b) { return NormalPath(a) == NormalPath(b); }

bool IsFileInFolder(const std::string& fileName, const std::string& folder) {
  const size_t slash = fileName.rfind('/');
  // The folder part keeps its trailing slash, which the normalisation removes, and a bare name is
  // taken to lie in the current directory. For example, "/home/u/x.txt" against "/home/u" compares
  // "/home/u" with "/home/u" and is true.
  const std::string part = slash == std::string::npos ? GetCurrentDirUpper() : fileName.substr(0, slash + 1);
  return SamePathText(part.empty() ? "/" : part, folder);
}

bool IsFileInCurrentDir(const std::string& fileName) { return IsFileInFolder(fileName, GetCurrentDirUpper()); }

std::string RemoveFileExt(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder, so "dir.v/file" comes back whole, while
  // "a.tar.gz" loses only ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName;
  return fileName.substr(0, dot);
}

std::string ExpandLongPathName(const std::string& path) { return path.empty() ? path : NormalPath(path); }

int64_t GetFileSizeByName(const std::string& fileName) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  // The result is -1 when the file cannot be opened or its size read; the descriptor is closed
  // either way.
  const int fd = fs.OpenRegular(fileName, false);
  if (fd < 0) return -1;
  sysfiles::TFileInfo info;
  const int64_t size = fs.Info(fd, info) == 0 ? info.Size : -1;
  fs.Close(fd);
  return size;
}

std::string FitPathToWidth(const std::string& fileName, bool fullPaths, int maxWidth,
                           const std::function<int(const std::string&)>& textWidth) {
  // Without full paths, a file in the current directory is shown by its name alone.
  if (!fullPaths && IsFileInCurrentDir(fileName)) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  }
  const std::string full = ExpandLongPathName(fileName);
  // A path narrower than the limit is shown whole; only wider ones are shortened below.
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
  // With no middle folder there is nothing to drop.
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
  // Middle folders are dropped from the front until the rest fits or none is left. If
  // "/home/u/docs/work/a.txt" is one folder too wide, "u" goes and the result is
  // "/home/.../docs/work/a.txt"; if all go, it is "/home/.../a.txt".
  while (!middle.empty() && textWidth(join(false)) >= maxWidth) {
    middle.erase(middle.begin());
    ++dropped;
  }
  // The ellipsis appears only when at least one folder was dropped.
  return dropped ? join(true) : full;
}

bool WriteFileAtomically(const std::string& fileName, std::string_view bytes, std::string* error, unsigned mode,
                         int* keepOpen) {
  return sysfiles::ReplaceFile(fileName, bytes, mode, error, keepOpen);
}

void ZeroFillFile(const std::string& name) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const int fd = fs.OpenRegular(name, true);
  if (fd < 0) return;
  // The current length is found by seeking to the end; a failed seek gives a negative size, and
  // then nothing is written.
  const int64_t size = fs.Seek(fd, 0, SEEK_END);
  fs.Seek(fd, 0, SEEK_SET);
  static const char zeros[16384] = {};
  int64_t done = 0;
  // The existing length is overwritten in blocks of up to 16 KiB. A failed or zero-length write
  // stops early, and the data are synced before closing.
  while (done < size) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(sizeof zeros, size - done));
    const ssize_t w = fs.Write(fd, zeros, n);
    if (w <= 0) break;
    done += w;
  }
  fs.Sync(fd);
  fs.Close(fd);
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes, int64_t maxSize, int* error) {
  bytes.clear();
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  // Every failure clears Bytes and reports its errno through Error when one is given.
  auto fail = [&](int err) {
    if (error) *error = err;
    bytes.clear();
    return false;
  };
  const int fd = fs.OpenRegular(fileName, false);
  if (fd < 0) return fail(errno);
  sysfiles::TFileInfo info;
  if (fs.Info(fd, info) != 0 || info.Size > maxSize) {
    // A file over the cap reports EFBIG, which tells it apart from a failed size query.
    const int err = info.Size > maxSize ? EFBIG : errno;
    fs.Close(fd);
    return fail(err);
  }
  // The size is a hint: a file that grows meanwhile is read to its end, up to the cap.
  bytes.reserve(static_cast<size_t>(info.Size));
  char block[65536];
  for (;;) {
    const ssize_t n = fs.Read(fd, block, sizeof block);
    // An interrupted read is retried.
    if (n < 0 && errno == EINTR) continue;
    // The cap is tested before appending, so Bytes never grows beyond maxSize, even when the file
    // grew after the size check.
    if (n < 0 || static_cast<int64_t>(bytes.size()) + n > maxSize) {
      const int err = n < 0 ? errno : EFBIG;
      fs.Close(fd);
      return fail(err);
    }
    // End of file is tested only after the error and cap checks, so a read that reaches it here
    // has succeeded.
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  fs.Close(fd);
  if (error) *error = 0;
  return true;
}

void SaveTextToFile(const std::string& fileName, std::string_view text) {
  std::string why;
  // The reason given by the atomic write becomes the exception's text.
  if (!WriteFileAtomically(fileName, text, &why)) throw EFileWriteError(why);
}

bool RewindFile(int handle) { return sysfiles::FileSystem().Seek(handle, 0, SEEK_SET) == 0; }

std::string GetTempDir() { return sysfiles::PrivateTempFolder(); }

sysfiles::TDriveType GetPathDriveType(const std::string& path) {
  return sysfiles::GetPathDriveType(ExpandLongPathName(path));
}

bool IsRemovableOrCdDrive(const std::string& path) {
  const auto t = GetPathDriveType(path);
  return t == sysfiles::TDriveType::Removable || t == sysfiles::TDriveType::CdRom;
}

// Only the desktop, documents and the two application-data folders are known; any other id gives
// an empty string. Trailing slashes are removed, except for the root.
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
  // "Clipart" is appended directly to the program folder's text; an unknown program folder gives
  // an empty result.
  return prog.empty() ? std::string() : prog + "Clipart";
}

namespace {
// The table is indexed by temporary-file kind; kinds outside 0..4 use the first entry.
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
  // A name is only checked to be absent and is not created; CreateTempFile creates the file in the
  // same step. The result is empty when the temp folder is unknown or all million names exist.
  for (int n = 0; n < MaxTempNumber; ++n) {
    std::string name = dir + "Quillm" + std::to_string(n) + suffix;
    sysfiles::TFileInfo info;
    if (sysfiles::FileSystem().Info(name, info, false) == 0 && info.Kind == sysfiles::TFileKind::Missing) return name;
  }
  return {};
}

std::string MakeTempFileNameOfKind(int kind) { return MakeTempFileName(TempSuffixOfKind(kind)); }

int CreateTempFile(const std::string& suffix, std::string& name, TTempFileProblem* problem) {
  name.clear();
  sysfiles::TFolderProblem noFolder;
  const std::string dir = sysfiles::PrivateTempFolder(&noFolder);
  if (dir.empty()) {
    if (problem) *problem = {noFolder.Folder, noFolder.Reason};
    return -1;
  }
  for (int n = 0; n < MaxTempNumber; ++n) {
    const std::string candidate = dir + "Quillm" + std::to_string(n) + suffix;
    // Exclusive creation with owner-only permissions both claims the name and opens the file; the
    // caller owns the returned descriptor and the file.
    int fd = sysfiles::FileSystem().CreateExclusive(candidate, 0600);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    // An existing name moves the search on to the next counter. Any other error ends the search,
    // reporting the failing name and its reason.
    if (errno != EEXIST) {
      if (problem) *problem = {candidate, std::strerror(errno)};
      return -1;
    }
  }
  // This is reached only after all million counters were taken.
  if (problem) *problem = {dir, "every temporary file name in it is taken"};
  return -1;
}

int CreateTempFileOfKind(int kind, std::string& name, TTempFileProblem* problem) {
  return CreateTempFile(TempSuffixOfKind(kind), name, problem);
}

void DeleteOwnTempFiles() {
  const std::string dir = GetTempDir();
  if (dir.empty()) return;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  std::vector<std::string> names;
  if (!fs.ListFolder(dir, names)) return;
  for (const std::string& name : names) {
    // Only names with the program's temporary prefix are touched.
    if (name.compare(0, 6, "Quillm") != 0) continue;
    // A safe copy goes only with its document or when the user declines restoring it.
    const std::string safeCopy = TempSuffixOfKind(tfkSafeCopy);
    // The suffix test ignores case.
    if (name.size() >= safeCopy.size() &&
        StartsWithNoCase(std::string_view(name).substr(name.size() - safeCopy.size()), safeCopy))
      continue;
    const std::string path = dir + name;
    sysfiles::TFileInfo info;
    // Only regular files and links are unlinked; folders with the prefix are left in place.
    if (fs.Info(path, info, false) == 0 &&
        (info.Kind == sysfiles::TFileKind::Regular || info.Kind == sysfiles::TFileKind::Link))
      fs.Unlink(path);
  }
}

bool IsShortcutFile(const std::string& fileName) {
  // This matches ".lnk" in any case; a name of exactly ".lnk" also counts.
  return fileName.size() >= 4 && StartsWithNoCase(std::string_view(fileName).substr(fileName.size() - 4), ".lnk");
}

std::string ResolveShortcut(const std::string& fileName) {
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  sysfiles::TFileInfo info;
  std::string resolved;
  // Only a file that is itself a link is resolved. Otherwise, or when resolving fails, the name
  // comes back unchanged.
  if (fs.Info(fileName, info, false) != 0 || info.Kind != sysfiles::TFileKind::Link) return fileName;
  return fs.ResolvePath(fileName, resolved) ? resolved : fileName;
}

std::string GetInternetShortcutUrl(const std::string& fileName, const std::string* text) {
  std::string body;
  // When text is given, it is searched instead of the file.
  if (text) body = *text;
  else if (!ReadFileBytes(fileName, body)) return {};
  size_t pos = 0;
  while (pos <= body.size()) {
    size_t end = body.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = body.size();
    // Only a line starting with "URL=" in that exact case counts. With CRLF endings, the line feed
    // yields an empty line, which is skipped.
    if (body.compare(pos, 4, "URL=") == 0) return body.substr(pos + 4, end - pos - 4);
    pos = end + 1;
  }
  // Without a URL line, given text comes back unchanged and a file gives an empty result.
  return text ? *text : std::string();
}

namespace {

// Shortcut files are a few lines; anything larger is no shortcut we read.
constexpr int64_t MaxShortcutFileSize = 64 * 1024;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A local path from "file:///p", "file://localhost/p" or a plain absolute path; empty for any
// other machine's file, a bad escape or an escaped NUL.
std::string LocalPathOfUrl(const std::string& url) {
  std::string path;
  if (StartsWithNoCase(url, "file://localhost/")) path = url.substr(16);
  else if (StartsWithNoCase(url, "file:///")) path = url.substr(7);
  else if (StartsWithNoCase(url, "file:")) return {};
  else if (!url.empty() && url[0] == '/') return url;
  else return {};
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    const int hi = i + 2 < path.size() ? HexDigit(path[i + 1]) : -1;
    const int lo = i + 2 < path.size() ? HexDigit(path[i + 2]) : -1;
    // A "%" with fewer than two characters after it, a non-hex digit or %00 refuses the whole
    // address.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
    decoded += char(hi * 16 + lo);
    i += 2;
  }
  return decoded;
}

TShortcutTarget RefusedShortcut(std::string reason) {
  return {TShortcutTarget::TKind::Refused, {}, std::move(reason)};
}

TShortcutTarget TargetOfUrl(const std::string& urlIn) {
  size_t b = urlIn.find_first_not_of(" \t");
  size_t e = urlIn.find_last_not_of(" \t\r");
  // Leading blanks and tabs are trimmed, and so are trailing blanks, tabs and carriage returns.
  const std::string url = b == std::string::npos ? std::string() : urlIn.substr(b, e - b + 1);
  using K = TShortcutTarget::TKind;
  if (url.empty()) return RefusedShortcut("The shortcut names no address");
  if (StartsWithNoCase(url, "file:") || url[0] == '/') {
    const std::string path = LocalPathOfUrl(url);
    if (!path.empty()) return {K::File, path, {}};
    // A file URL naming a host other than localhost is refused with its own reason.
    const bool remote = StartsWithNoCase(url, "file://") && !StartsWithNoCase(url, "file:///") &&
                        !StartsWithNoCase(url, "file://localhost/");
    return RefusedShortcut(remote ? "The shortcut points at a file on another computer"
                                  : "The shortcut's file address is not valid");
  }
  bool isMail = false;
  // The check only decides whether the address is allowed; the target carries the trimmed address
  // itself.
  if (CheckedAddress(url, isMail).empty())
    return RefusedShortcut("The shortcut's address is of a kind that is not opened (only web, FTP, mail and local "
                           "file addresses are)");
  return {K::Address, url, {}};
}

// The keys Type and URL of the group "Desktop Entry" (localised keys such as "URL[de]" aside).
TShortcutTarget ReadDesktopEntry(const std::string& body) {
  bool inEntry = false;
  std::string type, url;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line[0] == '[') {
      // Only keys inside the "[Desktop Entry]" group count, and any other group header ends it. A
      // later key of the same name replaces an earlier one.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Keys lose trailing blanks and values lose leading blanks, so "Type = Link" reads as Type
    // with "Link".
    std::string key = line.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    if (key == "Type") type = value;
    else if (key == "URL") url = value;
  }
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  // Only type Link goes on to have its URL checked.
  if (type == "Application")
    return RefusedShortcut("The desktop entry starts a program, and programs are never started from documents");
  if (type.empty()) return RefusedShortcut("The desktop entry has no type, so it is no link to a file or address");
  if (type != "Link") return RefusedShortcut("The desktop entry is of type \"" + type + "\", not a link");
  return TargetOfUrl(url);
}

bool HasExtensionNoCase(const std::string& fileName, std::string_view ext) {
  const size_t slash = fileName.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // The extension must follow at least one character of the last path component, so "/x/.url" does
  // not match while "/x/a.url" does.
  return fileName.size() - start > ext.size() &&
         StartsWithNoCase(std::string_view(fileName).substr(fileName.size() - ext.size()), ext);
}

}  // namespace

TShortcutTarget ReadShortcutFile(const std::string& fileName) {
  using K = TShortcutTarget::TKind;
  if (IsShortcutFile(fileName)) {
    const std::string target = ResolveShortcut(fileName);
    // A .lnk that does not resolve gives the default, empty target.
    return target == fileName ? TShortcutTarget{} : TShortcutTarget{K::File, target, {}};
  }
  const bool desktop = HasExtensionNoCase(fileName, ".desktop");
  if (!desktop && !HasExtensionNoCase(fileName, ".url")) return {};
  sysfiles::TFileInfo info;
  // Anything other than an existing regular file gives the default target.
  if (sysfiles::FileSystem().Info(fileName, info, true) != 0 || info.Kind != sysfiles::TFileKind::Regular) return {};
  std::string body;
  int error = 0;
  // The size is checked before reading and the read is capped again, because the file can grow in
  // between.
  if (info.Size > MaxShortcutFileSize) return RefusedShortcut("The file is too large for a shortcut");
  if (!ReadFileBytes(fileName, body, MaxShortcutFileSize, &error))
    return RefusedShortcut(error == EFBIG ? "The file is too large for a shortcut" : std::strerror(error));
  if (desktop) return ReadDesktopEntry(body);
  // An internet shortcut: the first line beginning "URL="; a file without one points nowhere.
  for (size_t pos = 0; pos < body.size();) {
    size_t end = body.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = body.size();
    // The rest of the first "URL=" line is the address; later lines are ignored.
    if (body.compare(pos, 4, "URL=") == 0) return TargetOfUrl(body.substr(pos + 4, end - pos - 4));
    pos = end + 1;
  }
  return RefusedShortcut("The shortcut names no address");
}

namespace {

// A query parameter's name with its %XX escapes decoded, in lower case, for comparing.
std::string DecodedParamName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Only a well-formed %XX is decoded; anything else is kept as it is and lower-cased.
    if (c == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
      c = static_cast<char>(std::stoi(std::string(name.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// A mail address from a document, the clipboard or a server's answer names no attachment: the
// mail helpers turn "attach" into a file of the user's sent with the mail. The program's own Email
// commands attach through their own arguments, never through the address. A "?" after the first
// one separates parameters as "&" does: some mail programs read it so.
std::string WithoutAttachments(const std::string& mailUrl) {
  const size_t query = mailUrl.find('?');
  if (query == std::string::npos) return mailUrl;
  std::string kept;
  size_t pos = query + 1;
  // Parameters are split at every "&" or "?" after the first "?". For
  // "mailto:name@host?subject=x&attach=f?Attach=g" only "subject=x" survives. An escaped name such
  // as "%61ttach" is matched too.
  while (pos <= mailUrl.size()) {
    size_t end = mailUrl.find_first_of("&?", pos);
    if (end == std::string::npos) end = mailUrl.size();
    const std::string_view param(mailUrl.data() + pos, end - pos);
    const std::string name = DecodedParamName(param.substr(0, param.find('=')));
    // Empty parameters are dropped; kept ones are rejoined with "?" first and "&" after.
    if (!param.empty() && name != "attach" && name != "attachment") {
      kept += kept.empty() ? '?' : '&';
      kept += param;
    }
    pos = end + 1;
  }
  return mailUrl.substr(0, query) + kept;
}

}  // namespace

std::string CheckedAddress(const std::string& address, bool& isMail) {
  // Trim blanks; refuse anything holding control characters or inner blanks.
  size_t b = address.find_first_not_of(" \t");
  size_t e = address.find_last_not_of(" \t");
  // isMail is set from any "@" before the checks, so it means something only when the result is
  // not empty.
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
    // A bare "mailto:" gives an empty result.
    return a.size() > 7 ? WithoutAttachments(a) : std::string();
  }
  // Any other scheme (file:, javascript:, a custom handler) is refused.
  const size_t colon = a.find(':');
  const size_t at = a.find('@');
  // A colon before any "@" marks another scheme and is refused. In "user@host:25" the colon comes
  // after the "@", so it is treated as mail.
  if (colon != std::string::npos && (at == std::string::npos || colon < at)) return {};
  if (at != std::string::npos) {
    isMail = true;
    // A bare "name@host" gets "MAILTO:" put in front.
    return WithoutAttachments("MAILTO:" + a);
  }
  if (StartsWithNoCase(a, "www.")) return "http://" + a;
  if (StartsWithNoCase(a, "ftp.")) return "ftp://" + a;
  return {};
}

int OpenWebOrMailAddress(const std::string& address) {
  bool isMail = false;
  const std::string url = CheckedAddress(address, isMail);
  // A refusal is the program's own, and says so: no browser or mail program was asked.
  if (url.empty()) return msgAddressWasNotOpened;
  // 0 means the opener accepted the address. Otherwise the failure's message number is returned,
  // also when no opener exists.
  const int failure = isMail ? msgErrorLaunchingMailClient : msgErrorLaunchingWebBrowser;
  sysfiles::IUrlOpener* opener = sysfiles::GetUrlOpener();
  // A handler that ends in failure after it started is reported when it ends.
  const auto failedLater = [failure] { ShowMsgBox(failure, {}, TMsgKind::Error, TMsgButtons::Ok); };
  return (opener && opener->OpenUrlWatched(url, failedLater)) ? 0 : failure;
}

// The system's login name of the current user.
std::string GetWindowsUserName() { return sysfiles::UserLoginName(); }
