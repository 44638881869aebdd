// The shell's own start-up and shut-down steps: constants, version, registration runs, the tray
// check, the session name and the hand-over to a running instance.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "shell/startup/single_instance.h"
#include "shell/startup/startup.h"

class IMailer;

struct TShellServices {
  // Jobs of the runs that only register something; filled by the parts that do the registering.
  // Left empty by the program: the desktop integration registers the associations; tests record theirs.
  std::function<void(const std::string& extensions)> RegisterFileAssociations;
  std::function<void(const std::string& fileName)> InstallSpellCheckSystem;
  // The hand-over tests' stand-in (quillmar_echo) for the dispatcher's reading of a named file and
  // its printing of a document, whichever path asks (start-up or another instance): a file it
  // reads (true) opens as an empty document of that name, and a document printed goes to it by
  // its name instead of to the print command.
  std::function<bool(const std::string& fileName, bool print)> StandInFiles;
  // The channel to other instances in place of the socket channel (tests); not owned.
  IInstanceChannel* InstanceChannel = nullptr;
  // The mail program in place of the desktop's (tests); not owned.
  IMailer* Mailer = nullptr;
};
TShellServices& ShellServices();

// Started into the system tray (switch SystemTray).
extern bool InTray;

// The run's channel to other instances; null when no private folder is available (the run is
// then simply a further instance).
IInstanceChannel* InstanceChannel();
// Leaves the endpoint at Path out of the channel's list (this instance's own, once it listens).
void SetOwnInstanceEndpoint(const std::string& path);
// True when some other instance of this version still runs (its endpoint answers to the system);
// the temporary-file clean-up at exit asks this after this instance stopped listening.
bool IsAnotherInstanceRunning();
// How the options holder reports a settings store it could not read (210) or save (820): an error
// box, with the reason on a line of its own.
void ShowOptionsError(int message, const std::string& argument);

// The application's title in UTF-8: message 100, with a session name (UTF-8, as the command line
// gives it) "<title> - <name>" (message 125).
std::string ApplicationTitle(const std::string& sessionName);

struct TSettingsSwitches;
// The switches that choose the settings store and the window state, from the run's command line.
TSettingsSwitches SettingsSwitchesFromCommandLine(const TCommandLine& commandLine);

void RegisterShellStartupSteps(TStartupRegistry& registry, std::vector<std::string> params, std::string startDir);
