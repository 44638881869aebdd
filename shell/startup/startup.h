// The program's life: ordered start-up and shut-down steps that each subsystem adds as it lands,
// run in three guarded phases by the entry routine.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/startup/command_line.h"
#include "shell/startup/message_box.h"

class TMainForm;

enum class TStartupPhase {
  EarlySetUp,    // phase 1: an exception here is fatal ("initializing")
  Run,           // phase 2: start-up, the message loop and shut-down; the silent abort ends it quietly
  FinalFreeing,  // phase 3: an exception here is fatal ("finalizing")
  Cleanup,       // after phase 3: best effort, never fatal
};

// What start-up knows of its run, handed to every step: the command line, the files it names and
// the start mode they give, the session name, and the main window from the step that makes it to
// the one that frees it.
struct TStartupState {
  TStartupState();
  ~TStartupState();
  TStartupState(const TStartupState&) = delete;
  TStartupState& operator=(const TStartupState&) = delete;

  TCommandLine CommandLine;
  std::vector<std::string> Files;
  TStartMode Mode = smNoFiles;
  std::string SessionName;
  std::unique_ptr<TMainForm> MainWindow;
};

struct TStartupStep {
  TStartupPhase Phase;
  int Order;  // steps run by ascending key; equal keys keep the order they were added in
  std::string Name;
  std::function<void(TStartupState&)> Run;
};

// Order keys of the steps named by the start-up order, so that a subsystem's step lands in its place.
namespace startup_order {
// Phase 1.
constexpr int EventManager = 200, SoundManager = 210, InitConstants = 300, VersionInfo = 400,
              DocumentDefaults = 500, RulerBitmaps = 510, RtfTables = 520, WinWordDefaults = 530,
              ClipboardManager = 540, SpellCheckSettings = 550;
// Phase 2.
constexpr int RegistrationRuns = 100, TrayCheck = 200, SessionName = 300, HandOver = 400, Splash = 500,
              ProgramStartEvent = 600, SharedServices = 700, OptionsHolder = 800, ApplicationTitle = 900,
              ApplicationIcon = 1000, MainWindow = 1100, FindReplaceForm = 1110, DocDispatcher = 1120,
              CodingManager = 1130, LoadSettings = 1200, SessionCaption = 1300, ShowEarly = 1400,
              PrintModeSplashRelease = 1500, StartupDocuments = 1600, MinimizeToTray = 1700,
              StartupDone = 1800, SplashRelease = 1900, UpdateUI = 2000, MessageLoop = 2100,
              RemoveTrayIcon = 2200, SaveSettings = 2300, FreeTopLevel = 2400, FreeSharedServices = 2500,
              ProgramExitEvent = 2600;
// Phase 3.
constexpr int SpellCheckGlobals = 100, ToolbarManager = 200, EncryptionManager = 300, HelpManager = 400,
              HotKeyManager = 500, FreeRtfTables = 600, FreeRulerBitmaps = 700, TipsManager = 800,
              FreeDocumentDefaults = 900, CommandManager = 1000, DoneConstants = 1100,
              FreeSoundManager = 1200, FreeEventManager = 1300, Crc32Table = 1400;
// After phase 3.
constexpr int PendingUpdate = 100, DeleteOwnTempFiles = 200;
}  // namespace startup_order

// The steps of one run and the record they share.
class TStartupRegistry {
 public:
  void Add(TStartupPhase phase, int order, std::string name, std::function<void(TStartupState&)> run);
  // A step that needs nothing of the run's record.
  void Add(TStartupPhase phase, int order, std::string name, std::function<void()> run);
  // The steps of a phase in running order.
  std::vector<const TStartupStep*> StepsOf(TStartupPhase phase) const;
  void Clear() { Steps_.clear(); }
  TStartupState& State() { return State_; }
  void Run(const TStartupStep& step) { step.Run(State_); }

 private:
  std::vector<TStartupStep> Steps_;
  TStartupState State_;
};

// The program's own registry, filled before the entry routine runs.
TStartupRegistry& StartupRegistry();

// The fixed text of the fatal box: Phase 0 "initializing", 1 "finalizing".
std::string FatalErrorText(const std::string& message, int phase);

// Shows the fatal box (the bare error box) and ends the process at once with exit code 1, with no
// further clean-up.
[[noreturn]] void ShowFatalErrorAndHalt(const std::string& message, int phase);

// The text an exception carries (non-standard exceptions have none of their own).
std::string ExceptionMessage(std::exception_ptr e);

// Runs the three phases and the clean-up; returns the process exit code: 0 for a normal run or a
// silent abort, 1 after an exception in phase 2 (message 430 was shown). Fatal phases never return.
int RunEntryRoutine(TStartupRegistry& registry);

// The constants of the run: the message table, the command line of State (Params without the
// program name, made absolute against StartDir), its files and start mode, and the out-of-memory
// text. (The character tables of foundation/char_tables.h are constant data and need no start-up.)
void InitConstants(TStartupState& state, const std::vector<std::string>& params, const std::string& startDir);
void DoneConstants(TStartupState& state);

// ProgramFileName: the running program's full path.
extern std::string ProgramFileName;
std::string ReadProgramFileName();
