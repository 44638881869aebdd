/*
 * Keeps the ordered list of start-up and shut-down steps and runs it. Each step is stored with its
 * phase and order key. StepsOf takes one phase and stable-sorts it by key, so steps with equal
 * keys run in the order they were added. RunEntryRoutine treats an exception in EarlySetUp or
 * FinalFreeing as fatal, turns one in Run into the exit code, and ignores any in Cleanup. The file
 * also builds and frees the run's constants and reads the program's path.
 */
#include "shell/startup/startup.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/messages.h"
#include "shell/startup/command_line.h"

std::string ProgramFileName;

void TStartupRegistry::Add(TStartupPhase phase, int order, std::string name,
                           std::function<void(TStartupState&)> run) {
  Steps_.push_back({phase, order, std::move(name), std::move(run)});
}

void TStartupRegistry::Add(TStartupPhase phase, int order, std::string name, std::function<void()> run) {
  // Wraps the nullary step in a lambda that ignores the state, so every step is called the same
  // way.
  Steps_.push_back({phase, order, std::move(name), [run = std::move(run)](TStartupState&) { run(); }});
}

std::vector<const TStartupStep*> TStartupRegistry::StepsOf(TStartupPhase phase) const {
  std::vector<const TStartupStep*> steps;
  for (const TStartupStep& s : Steps_)
    if (s.Phase == phase) steps.push_back(&s);
  // Example: the keys LoadSettings + 5 = 1205 and SaveSettings - 5 = 2295 place those steps just
  // after 1200 and just before 2300. Two steps at 100 keep their adding order.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const TStartupStep* a, const TStartupStep* b) { return a->Order < b->Order; });
  return steps;
}

TStartupRegistry& StartupRegistry() {
  static TStartupRegistry registry;
  return registry;
}

std::string FatalErrorText(const std::string& message, int phase) {
  return "Exception with message\r\n\"" + message + "\"\r\nraised when " +
         (phase == 0 ? "initializing" : "finalizing");
}

void ShowFatalErrorAndHalt(const std::string& message, int phase) {
  // Its text is fixed, not the message table's, which may be gone or not yet loaded.
  ShowErrorBox(FatalErrorText(message, phase));
  // _Exit skips stream flushing and atexit handlers, so buffered output is flushed by hand first.
  std::fflush(stdout);
  std::fflush(stderr);
  // A fatal start-up or shut-down error is a failed run: say so to whoever started us.
  std::_Exit(1);
}

std::string ExceptionMessage(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "Unknown exception";
  }
}

namespace {

void RunFatalPhase(TStartupRegistry& registry, TStartupPhase phase, int fatalPhase) {
  for (const TStartupStep* step : registry.StepsOf(phase)) {
    try {
      registry.Run(*step);
    } catch (...) {
      // The first failing step ends the process; the later steps of the phase never run.
      ShowFatalErrorAndHalt(ExceptionMessage(std::current_exception()), fatalPhase);
    }
  }
}

}  // namespace

int RunEntryRoutine(TStartupRegistry& registry) {
  RunFatalPhase(registry, TStartupPhase::EarlySetUp, 0);

  int exitCode = 0;
  try {
    // The first exception stops the remaining Run steps. FinalFreeing below still runs whatever
    // the outcome.
    for (const TStartupStep* step : registry.StepsOf(TStartupPhase::Run)) registry.Run(*step);
  } catch (const EReportedFailure&) {
    // A registration run that could not do its work, which it said.
    exitCode = 1;
  } catch (const EAbort&) {
    // The normal early end of a run: files handed over, tray instance present, registration run.
  } catch (...) {
    ShowMsgBoxLines(msgException, {ExceptionMessage(std::current_exception())}, TMsgKind::Error);
    exitCode = 1;
  }

  RunFatalPhase(registry, TStartupPhase::FinalFreeing, 1);

  for (const TStartupStep* step : registry.StepsOf(TStartupPhase::Cleanup)) {
    try {
      registry.Run(*step);
    } catch (...) {
      // Clean-up is best effort; the run's result stands.
    }
  }
  return exitCode;
}

void InitConstants(TStartupState& state, const std::vector<std::string>& params, const std::string& startDir) {
  // Delete-then-new leaves exactly one manager even if a manager is already set.
  delete AnsiStrResManager;
  AnsiStrResManager = new TAnsiStrResManager({"StrMsg"});
  state.CommandLine.Parse(params, startDir);
  state.Files = state.CommandLine.Files();
  state.Mode = state.CommandLine.StartMode();
  // Only a non-empty loaded text replaces the existing out-of-memory text.
  if (std::string text = LoadMsg(msgOutOfMemory); !text.empty()) OutOfMemoryText = text;
}

void DoneConstants(TStartupState& state) {
  state.Files.clear();
  state.CommandLine = TCommandLine();
  delete AnsiStrResManager;
  AnsiStrResManager = nullptr;
}

std::string ReadProgramFileName() {
  char buf[PATH_MAX + 1];
  // readlink writes no terminator and returns -1 on failure. The returned length bounds the
  // string, and any result of 0 or less gives an empty name.
  const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}
