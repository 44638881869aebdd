// System-specific file and folder services: drive types from the mount table, the private
// temporary folder, the user's folders, the program's and the working folder, shared modules and
// opening addresses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sysfiles {

// The drive kinds of the Windows drive-type query, kept because settings choose their store by them.
enum class TDriveType { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

// Drive type of the file system that holds Path, found in the mount table of this process
// (/proc/self/mountinfo) and the block devices' "removable" flags under /sys.
TDriveType GetPathDriveType(const std::string& path);

// The same decision over a given mount table text and sysfs root, so it can be tested.
TDriveType DriveTypeFromMountTable(const std::string& path, std::string_view mountInfo, const std::string& sysRoot);

// Folder of the running program, ending in "/"; empty when the system does not tell.
std::string ProgramFolder();
// The folder that holds the program's shipped data (its data/ and help/ folders), ending in "/":
// the program's own folder when data/ lies beside it (the build tree, a portable copy), else the
// share/quillmar/ folder of the prefix it is installed under (<prefix>/bin/quillmar).
std::string ProgramDataFolder();

// The process's working folder as the system has it, without a "/" at the end; empty when it
// cannot be told (removed, or not readable).
std::string WorkingFolder();
// Makes Folder the process's working folder; false when it is empty or cannot be entered.
bool ChangeWorkingFolder(const std::string& folder);

// A shared module (a spell-check driver) loaded by absolute path, so that the loader searches
// none of its own folders; loading runs its code. Null when it cannot be loaded.
void* LoadModule(const std::string& path);
// The address the module exports under Name; null when it has none.
void* ModuleSymbol(void* module, const char* name);
void UnloadModule(void* module);

// Why no private temporary folder could be had: the first folder tried and what is wrong with it.
struct TFolderProblem {
  std::string Folder;
  std::string Reason;
};
// The per-user private temporary folder, ending in "/": made with mode 0700 when missing, and
// used only when it is a real folder owned by this user that no one else may enter. Empty when no
// such folder can be had, and then Problem (when given) says why.
std::string PrivateTempFolder(TFolderProblem* problem = nullptr);

// The user's folders, each ending in "/" (the home folder when the desktop names none).
std::string HomeFolder();
std::string DesktopFolder();
std::string DocumentsFolder();
// $XDG_CONFIG_HOME (or ~/.config), ending in "/".
std::string ConfigHomeFolder();
// $XDG_DATA_HOME (or ~/.local/share), ending in "/".
std::string DataHomeFolder();

// The logged-on user's name; empty when unknown.
std::string UserLoginName();
// The machine's physical memory in bytes; 0 when the system does not say.
int64_t PhysicalMemoryBytes();

// Hands an address to the desktop's handler. Callers pass only addresses already checked for an
// allowed scheme; the opener never runs a shell.
class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  virtual bool OpenUrl(const std::string& url) = 0;
  // OpenUrl, for a handler that may fail after it started: FailedLater then runs on the main
  // thread. An opener that knows the outcome at once answers by its result alone.
  virtual bool OpenUrlWatched(const std::string& url, const std::function<void()>& failedLater) {
    (void)failedLater;
    return OpenUrl(url);
  }
};

// What the program and tests put in place of the system's answers; tests replace a field with
// TScopedOverride (foundation/services.h).
struct TPlatformServices {
  // ProgramFolder() when not empty (tests and portable-mode checks); a missing "/" is added.
  std::string ProgramFolder;
  // The desktop's address handler, which the start-up installs; without one, every open fails.
  IUrlOpener* UrlOpener = nullptr;
};
TPlatformServices& PlatformServices();

// The program-wide opener, PlatformServices().UrlOpener.
IUrlOpener* GetUrlOpener();

}  // namespace sysfiles
