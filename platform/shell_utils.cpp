/*
 * Builds desktop-entry launchers, reads key and button state through the installed desktop
 * services, and runs external programs without a shell. CreateShortcut derives the launcher's file
 * and display name, requires a folder owned by the effective user, builds the text with
 * DesktopEntryText, and writes it with the local ReplaceFile. DesktopEntryText splits the argument
 * tail and quotes each piece with DesktopExecArgument, then escapes whole values with
 * DesktopStringValue. UserTemplatesFolder asks xdg-user-dir through RunProgramForOutput.
 */
#include "platform/shell_utils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace {

// DEL and every byte below a space count, so tabs, carriage returns and line breaks are all
// refused.
bool HasControlChar(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A command-line tail split as the shell of the original platform splits it: blanks separate,
// double quotes group and are dropped.
std::vector<std::string> SplitArguments(std::string_view tail) {
  std::vector<std::string> args;
  std::string current;
  // Started lets a quote pair make an argument even when empty: the tail a "b c" "" gives a, b c
  // and an empty argument. Runs of blanks give nothing, and only a space separates, not a tab.
  bool inQuotes = false, started = false;
  for (char c : tail) {
    if (c == '"') {
      inQuotes = !inQuotes;
      started = true;
    } else if (c == ' ' && !inQuotes) {
      if (started) args.push_back(current);
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) args.push_back(current);
  return args;
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  return ::strncasecmp(s.data() + s.size() - end.size(), end.data(), end.size()) == 0;
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing slash; a path without a slash gives an empty folder, which
  // CreateShortcut refuses.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes Text beside Target under a fresh name and renames it over Target.
bool ReplaceFile(const std::string& target, const std::string& text, mode_t mode) {
  // The temporary file lies in the target's folder, so the rename replaces the target in one step
  // on the same file system.
  const std::string temp = target + ".new" + std::to_string(::getpid());
  // O_EXCL fails when the temporary name already exists, and O_NOFOLLOW refuses a symbolic link
  // there.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes ends the loop as a failure instead of retrying forever.
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  // The data reaches the disk before the rename, and the final mode replaces the 0600 used at
  // creation.
  ok = ok && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
  // The descriptor is closed even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace

// One argument of an Exec line: quoted when it holds a reserved character, with the characters
// that stay special inside quotes escaped; a percent sign is doubled so it is no field code.
std::string DesktopExecArgument(std::string_view arg) {
  static constexpr std::string_view Reserved = " \t\"'\\><~|&;$*?#()`";
  // An empty argument is quoted so that it stays an argument.
  bool quote = arg.empty();
  for (char c : arg) quote = quote || Reserved.find(c) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    // Inside quotes these four stay special and get a backslash: a$b becomes "a\$b".
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A string value of a desktop entry: a backslash is written as two.
std::string DesktopStringValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    // Only the backslash is doubled, so the Exec value "a\$b" is written as "a\\$b".
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}


TShellUtilServices& ShellUtilServices() {
  static TShellUtilServices services;
  return services;
}

bool IsKeyDown(int virtualKey) {
  IShellServices* desktop = ShellUtilServices().Desktop;
  // With no desktop installed, every key reads as up.
  return desktop && desktop->KeyDown(virtualKey);
}

uint8_t GetAsyncShiftState() {
  uint8_t state = 0;
  // Shift held with the left button gives 1 | 8 = 9.
  if (IsKeyDown(VK_SHIFT)) state |= ssShift;
  if (IsKeyDown(VK_CONTROL)) state |= ssCtrl;
  if (IsKeyDown(VK_LBUTTON)) state |= ssLeft;
  if (IsKeyDown(VK_RBUTTON)) state |= ssRight;
  return state;
}

std::string GetWindowsDir() {
  const std::string program = sysfiles::ProgramDataFolder();
  // An unknown program folder gives an empty string rather than a bare relative "data/".
  return program.empty() ? std::string() : program + "data/";
}

std::optional<std::string> DesktopEntryText(const std::string& name, const std::string& targetPath,
                                            const std::string& arguments, const std::string& workingDir) {
  // A line break would start a key of its own (another Exec line, say).
  for (const std::string* s : {&name, &targetPath, &arguments, &workingDir})
    if (HasControlChar(*s)) return std::nullopt;
  // The target is the first word of Exec, and each split argument follows after a space.
  std::string exec = DesktopExecArgument(targetPath);
  for (const std::string& arg : SplitArguments(arguments)) exec += ' ' + DesktopExecArgument(arg);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + DesktopStringValue(name) + "\n";
  text += "Exec=" + DesktopStringValue(exec) + "\n";
  if (!workingDir.empty()) text += "Path=" + DesktopStringValue(workingDir) + "\n";
  text += "Terminal=false\n";
  return text;
}

bool CreateShortcut(const std::string& linkFile, const std::string& targetPath, const std::string& arguments,
                    const std::string& workingDir) {
  std::string file = linkFile;
  // Both suffixes compare without case: "/home/u/App.LNK" becomes "/home/u/App.desktop".
  if (EndsWithNoCase(file, ".lnk")) file.resize(file.size() - 4);
  if (!EndsWithNoCase(file, ".desktop")) file += ".desktop";
  const std::string folder = FolderPart(file);
  const size_t nameStart = folder.size();
  // The name lies between the folder and the eight characters of ".desktop": "/home/u/App.desktop"
  // gives "App", and "/home/u/.desktop" gives an empty name and fails.
  const std::string name = file.substr(nameStart, file.size() - nameStart - 8);
  if (folder.empty() || name.empty()) return false;
  // Only into a folder of this user: never a launcher in a system-wide place.
  struct stat st {};
  // The folder must exist, be a directory and belong to the effective user.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const std::optional<std::string> text = DesktopEntryText(name, targetPath, arguments, workingDir);
  // Desktops start only launchers that are marked executable.
  return text && ReplaceFile(file, *text, 0755);
}

bool RunProgramAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  // The pointers refer to the caller's strings, which outlive the call; posix_spawnp takes
  // non-const pointers.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks Argv[0] up on PATH, and the child gets this process's environment.
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Only a normal exit with status 0 counts; a child ended by a signal fails.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunProgramForOutput(const std::vector<std::string>& argv, std::string& output) {
  output.clear();
  if (argv.empty()) return false;
  int pipeEnds[2];
  // Both ends are close-on-exec; the dup2 onto standard output gives the child an inheritable copy
  // of the write end only.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (started) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // End of file or a read error ends the loop; output past 64 KiB is read but dropped, so the
      // child never blocks on a full pipe.
      if (n <= 0) break;
      // A folder's name is short; a tool that writes on and on is not read to its end.
      if (output.size() < (1u << 16)) output.append(buffer, size_t(n));
    }
  }
  ::close(pipeEnds[0]);
  // The pipe is closed before this return even when the spawn failed.
  if (!started) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string UserTemplatesFolder() {
  std::string folder;
  if (!RunProgramForOutput({"xdg-user-dir", "TEMPLATES"}, folder)) return {};
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  // Only an absolute path on one line is taken.
  if (folder.empty() || folder[0] != '/' || folder.find('\n') != std::string::npos) return {};
  if (folder.back() != '/') folder += '/';
  // The home folder is compared after the trailing slash has been added.
  return folder == sysfiles::HomeFolder() ? std::string() : folder;
}
