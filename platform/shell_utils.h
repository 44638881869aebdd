// Shell utilities: desktop shortcuts, the state of keys and mouse buttons and
// the program's data folder. The desktop parts go through IShellServices, which the shell installs
// as the Qt backend at start-up and tests replace with a fake.
//
// Window animation is not here: the desktop's window manager animates minimising and restoring,
// and no program switches that for the whole desktop, so the main window moves its windows without
// suspending anything.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Virtual-key codes that the shell utilities name.
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
              VK_MENU = 0x12;

class IShellServices {
 public:
  virtual ~IShellServices() = default;
  // Whether the key or mouse button (a virtual-key code) is down now.
  virtual bool KeyDown(int virtualKey) = 0;
};

// The desktop of the run (see foundation/services.h), installed by the shell at start-up; not
// owned. None: no key is down.
struct TShellUtilServices {
  IShellServices* Desktop = nullptr;
};
TShellUtilServices& ShellUtilServices();

bool IsKeyDown(int virtualKey);

// Bits of GetAsyncShiftState.
enum TShiftStateBits : uint8_t { ssShift = 1, ssCtrl = 4, ssLeft = 8, ssRight = 16 };
// Shift, Ctrl and the left and right mouse buttons as they are now; Alt is not reported.
uint8_t GetAsyncShiftState();

// The program's read-only data folder (what the program keeps beside itself), ending in "/";
// empty when the program's folder is unknown.
std::string GetWindowsDir();

// Writes a launcher for TargetPath as a desktop entry at LinkFile (a ".lnk" name becomes
// ".desktop"), in the user's own folders only. Arguments is a command-line tail in which double
// quotes group blanks. False when the entry cannot be written or a text holds a line break.
bool CreateShortcut(const std::string& linkFile, const std::string& targetPath, const std::string& arguments,
                    const std::string& workingDir);

// Runs the program Argv[0] (found on PATH) with the arguments after it, without a shell, and waits
// for it: true when it ran and exited with 0.
bool RunProgramAndWait(const std::vector<std::string>& argv);
// The same, keeping what the program writes on its standard output.
bool RunProgramForOutput(const std::vector<std::string>& argv, std::string& output);
// The user's templates folder as xdg-user-dir names it, ending in "/"; empty when it names the
// home folder (the answer when the user has none) or cannot be asked.
std::string UserTemplatesFolder();

// One argument of a desktop entry's Exec line, quoted and escaped as the Desktop Entry rules ask.
std::string DesktopExecArgument(std::string_view arg);
// A string value of a desktop entry (a backslash doubled).
std::string DesktopStringValue(std::string_view s);

// The desktop entry text CreateShortcut writes; nothing when a text holds a line break.
std::optional<std::string> DesktopEntryText(const std::string& name, const std::string& targetPath,
                                            const std::string& arguments, const std::string& workingDir);
