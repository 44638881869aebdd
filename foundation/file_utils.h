// Current directory, path tests, temporary files, drive types, user folders and addresses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "foundation/errors.h"

// Raised by SaveTextToFile when the file cannot be written; the old file is then untouched.
class EFileWriteError : public EQuillmarError {
 public:
  using EQuillmarError::EQuillmarError;
};

// The current directory, always ending in "/". Linux paths keep their letter case.
std::string GetCurrentDirUpper();
// Saves the current directory; PopCurrentDir makes the last saved one current again (nothing when
// none is saved).
void PushCurrentDir();
void PopCurrentDir();
// Whether Folder is a folder this user may enter; the current directory is not changed.
bool CanEnterFolder(const std::string& folder);

// Paths compare exactly (case-sensitive file systems) after both are made absolute and normal.
bool SamePathText(const std::string& a, const std::string& b);
bool IsFileInFolder(const std::string& fileName, const std::string& folder);
bool IsFileInCurrentDir(const std::string& fileName);
// FileName without its extension (the dot included); a dot in a folder name is no extension.
std::string RemoveFileExt(const std::string& fileName);
// The absolute, normalised form of Path; Path unchanged when it is empty.
std::string ExpandLongPathName(const std::string& path);
// Size in bytes, -1 when the file cannot be opened.
int64_t GetFileSizeByName(const std::string& fileName);

// Shortens a path for a caption: the bare name for a file in the current directory (unless
// fullPaths), else middle folders give way to ".../" until the text is narrower than maxWidth.
std::string FitPathToWidth(const std::string& fileName, bool fullPaths, int maxWidth,
                           const std::function<int(const std::string&)>& textWidth);

// Writes Bytes to a temporary file in the target's folder, flushes it and renames it over the
// target, so a failure leaves the old file whole (see sysfiles::ReplaceFile). Error (when given)
// receives the reason; KeepOpen (when given) the new file's locked descriptor.
bool WriteFileAtomically(const std::string& fileName, std::string_view bytes, std::string* error = nullptr,
                         unsigned mode = 0666, int* keepOpen = nullptr);
// The whole of a regular file, or false when it cannot be read; Error (when given) receives the
// errno: ENOENT when it does not exist, EFBIG when it is larger than MaxSize.
bool ReadFileBytes(const std::string& fileName, std::string& bytes, int64_t maxSize = INT64_MAX,
                   int* error = nullptr);
// Overwrites a file with zero bytes over its whole length (before it is deleted), so that what it
// held does not stay readable on the disk.
void ZeroFillFile(const std::string& fileName);
// Writes Text to the file, replacing it; raises EFileWriteError on failure.
void SaveTextToFile(const std::string& fileName, std::string_view text);
// Sets the file offset of an open descriptor to 0.
bool RewindFile(int handle);

// Folders and drives.
std::string GetTempDir();  // the private per-user temporary folder, ending in "/"; empty if none
sysfiles::TDriveType GetPathDriveType(const std::string& path);
bool IsRemovableOrCdDrive(const std::string& path);
// Folder ids of the shell's special folders that have a meaning here.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
// The folder's path without a trailing "/"; empty for an id with no counterpart.
std::string GetSpecialFolderPath(int csidl);
std::string GetClipartDir();  // the program's folder + "Clipart"

// Temporary files: "Quillm" + number + extension inside the private temporary folder.
enum TTempFileKind { tfkTmp = 0, tfkSafeCopy = 1, tfkRtf = 2, tfkBmp = 3, tfkHtm = 4 };
// The name for the smallest number whose file does not exist (not created); empty without a folder.
std::string MakeTempFileName(const std::string& suffix);
std::string MakeTempFileNameOfKind(int kind);
// Why a temporary file could not be made: the path that failed (the private folder, or the
// file's name inside it) and the reason.
struct TTempFileProblem {
  std::string Path;
  std::string Reason;
};
// Creates the file exclusively (never follows or reuses an existing name) and returns its open
// descriptor, -1 on failure; Name receives the path (empty on failure, when Problem says why).
int CreateTempFile(const std::string& suffix, std::string& name, TTempFileProblem* problem = nullptr);
int CreateTempFileOfKind(int kind, std::string& name, TTempFileProblem* problem = nullptr);
// Deletes the files of the private temporary folder whose names begin with "Quillm", except the
// safe copies: those belong to their documents, or wait for the next start's restore question.
void DeleteOwnTempFiles();

// Shell.
bool IsShortcutFile(const std::string& fileName);  // extension ".lnk", any case
// The target of a symbolic link; FileName itself when it is none or cannot be resolved.
std::string ResolveShortcut(const std::string& fileName);
// The rest of the first line beginning with "URL=" of Text, or of the file when Text is null.
std::string GetInternetShortcutUrl(const std::string& fileName, const std::string* text);
// What a shortcut file given to be opened points at: a desktop entry (".desktop"), an internet
// shortcut (".url") or a link (".lnk"). A desktop entry counts only as a Link: a program it
// would start is never run.
struct TShortcutTarget {
  enum class TKind : uint8_t {
    NotShortcut,  // open the file itself
    File,         // a local file: Target
    Address,      // a web or mail address for the desktop's opener: Target
    Refused,      // a shortcut to nothing we open (a program, another machine's file, no address)
  };
  TKind Kind = TKind::NotShortcut;
  std::string Target;
  std::string Reason;  // Refused: why, for the message that names the shortcut
};
TShortcutTarget ReadShortcutFile(const std::string& fileName);
// Opens a web or mail address through the desktop's handler. Only http, https, ftp and mailto
// addresses are opened ("www." and "ftp." gain their scheme), a mail address without its
// "attach"/"attachment" parameters; returns 0, or the number of the message to show with the
// address as its argument: msgAddressWasNotOpened for an address it refuses, else 920 when the
// mail program, 900 when the browser could not be started.
int OpenWebOrMailAddress(const std::string& address);
// The address that OpenWebOrMailAddress would hand over; empty when it is refused.
std::string CheckedAddress(const std::string& address, bool& isMail);

std::string GetWindowsUserName();
