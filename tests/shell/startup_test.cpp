/*
 * Exercises the startup registry and the shell's own startup steps. RunEntryRoutine runs the
 * registered steps by phase and then by order key. The tests pin down that order, how Abort and
 * exceptions end a run, which phases still run afterwards, and which failures end the process
 * outright with a text naming the phase. Further tests drive RegisterShellStartupSteps against
 * fake instance channels and overridden services, and check that a normal exit deletes temporary
 * files only when no other instance is listed. The rest cover InitConstants, the application title
 * and the settings error boxes.
 */
#include "shell/startup/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/desktop_integration.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "shell/startup/command_line.h"
#include "shell/startup/shell_steps.h"
#include "shell/startup/version_info.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// A subsystem of the test that records its steps as they run.
struct TRecorder {
  std::vector<std::string> Ran;
  // Wraps each step so that its name is recorded before the extra action runs; a step that throws
  // or aborts therefore still appears in Ran.
  void Add(TStartupRegistry& r, TStartupPhase phase, int order, const std::string& name,
           std::function<void()> extra = {}) {
    // The step captures this, so the recorder must outlive RunEntryRoutine; the name and the extra
    // action are copied into the step.
    r.Add(phase, order, name, [this, name, extra] {
      Ran.push_back(name);
      if (extra) extra();
    });
  }
};

TEST(Startup, StepsRunByPhaseAndOrderKeyWhateverOrderTheyWereAddedIn) {
  TStartupRegistry r;
  TRecorder rec;
  using P = TStartupPhase;
  // The steps are added out of order. The expected list shows the phases running EarlySetUp, Run,
  // FinalFreeing, Cleanup, and two steps with the same order key keeping the order they were added
  // in.
  rec.Add(r, P::Cleanup, startup_order::DeleteOwnTempFiles, "temp files");
  rec.Add(r, P::FinalFreeing, startup_order::DoneConstants, "DoneConstants");
  rec.Add(r, P::FinalFreeing, startup_order::ToolbarManager, "toolbars");
  rec.Add(r, P::Run, startup_order::MessageLoop, "loop");
  rec.Add(r, P::Run, startup_order::SharedServices, "shared services");
  rec.Add(r, P::EarlySetUp, startup_order::VersionInfo, "version");
  rec.Add(r, P::EarlySetUp, startup_order::InitConstants, "constants");
  rec.Add(r, P::Run, startup_order::SharedServices, "shared services, second");
  TScriptedDialogs dialogs;
  EXPECT_EQ(RunEntryRoutine(r), 0);
  EXPECT_EQ(rec.Ran, (std::vector<std::string>{"constants", "version", "shared services", "shared services, second",
                                               "loop", "toolbars", "DoneConstants", "temp files"}));
  EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(Startup, SilentAbortSkipsTheRestOfTheRunButFreesEverything) {
  TStartupRegistry r;
  TRecorder rec;
  // Abort inside the run skips the main window, but FinalFreeing still runs, the exit code is 0
  // and no box is shown.
  rec.Add(r, TStartupPhase::Run, startup_order::HandOver, "hand-over", [] { Abort(); });
  rec.Add(r, TStartupPhase::Run, startup_order::MainWindow, "main window");
  rec.Add(r, TStartupPhase::FinalFreeing, startup_order::DoneConstants, "DoneConstants");
  TScriptedDialogs dialogs;
  EXPECT_EQ(RunEntryRoutine(r), 0);
  EXPECT_EQ(rec.Ran, (std::vector<std::string>{"hand-over", "DoneConstants"}));
  EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(Startup, OtherExceptionInTheRunShowsMessage430AndFails) {
  TStartupRegistry r;
  TRecorder rec;
  rec.Add(r, TStartupPhase::Run, startup_order::OptionsHolder, "options",
          [] { throw EQuillmarError("disk on fire"); });
  rec.Add(r, TStartupPhase::Run, startup_order::MessageLoop, "loop");
  rec.Add(r, TStartupPhase::FinalFreeing, startup_order::DoneConstants, "DoneConstants");
  rec.Add(r, TStartupPhase::Cleanup, startup_order::DeleteOwnTempFiles, "temp files", [] { throw 1; });
  TScriptedDialogs dialogs;
  EXPECT_EQ(RunEntryRoutine(r), 1);
  EXPECT_EQ(rec.Ran, (std::vector<std::string>{"options", "DoneConstants", "temp files"}));
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{430});
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"disk on fire"});
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
}

TEST(Startup, FatalTextNamesThePhase) {
  // 0 names initializing and 1 names finalizing; the lines are joined with CRLF.
  EXPECT_EQ(FatalErrorText("boom", 0), "Exception with message\r\n\"boom\"\r\nraised when initializing");
  EXPECT_EQ(FatalErrorText("boom", 1), "Exception with message\r\n\"boom\"\r\nraised when finalizing");
}

void RunWithFailingStep(TStartupPhase phase) {
  TStartupRegistry r;
  r.Add(phase, 100, "failing", [] { throw std::runtime_error("broken step"); });
  // The later step and the cleanup step print markers to standard error. The death tests' patterns
  // require the fatal text to be followed by the end of output, so neither marker may appear after
  // it.
  r.Add(phase, 200, "later", [] { std::fprintf(stderr, "LATER STEP RAN\n"); });
  r.Add(TStartupPhase::Cleanup, 100, "cleanup", [] { std::fprintf(stderr, "CLEANUP RAN\n"); });
  // Without a display the program's boxes write their text to standard error, where the child's
  // text can be matched.
  TScopedOverride headless(MessageBoxServices().Default, nullptr);
  RunEntryRoutine(r);
  // An exit code of 0 here would fail the EXPECT_EXIT below, which expects 1.
  std::exit(0);  // not reached: the fatal box ends the process
}

TEST(StartupDeathTest, ExceptionInEarlySetUpEndsTheProcessNamingInitializing) {
  // The threadsafe style re-runs the test binary for the child process instead of forking the
  // current one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithFailingStep(TStartupPhase::EarlySetUp), testing::ExitedWithCode(1),
              "Exception with message\r\n\"broken step\"\r\nraised when initializing\n$");
}

TEST(StartupDeathTest, ExceptionInFinalFreeingEndsTheProcessNamingFinalizing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithFailingStep(TStartupPhase::FinalFreeing), testing::ExitedWithCode(1),
              "raised when finalizing\n$");
}

TEST(Startup, InitConstantsFillsTheRunsCommandLine) {
  TStartupState state;
  // Example: "a.rtf" with the directory "/home/u" becomes "/home/u/a.rtf", "-p" sets print mode,
  // and "-sn Work" is kept as the session switch's value.
  InitConstants(state, {"-p", "a.rtf", "-sn", "Work"}, "/home/u");
  EXPECT_EQ(state.Files, std::vector<std::string>{"/home/u/a.rtf"});
  EXPECT_EQ(state.Mode, smPrintFiles);
  EXPECT_EQ(state.CommandLine.GetSwitchValue(swSessionName, ""), "Work");
  EXPECT_EQ(OutOfMemoryText, "Out Of Memory");
  // DoneConstants empties the file list and the parsed switches.
  DoneConstants(state);
  EXPECT_TRUE(state.Files.empty());
  EXPECT_FALSE(state.CommandLine.HasSwitch(swPrint));
}

// The shell's own steps against a fake channel: which runs end early.
class TTrayChannel : public IInstanceChannel {
 public:
  bool Tray = true;
  std::vector<std::string> Log;
  // There is only one instance, "A", so the log holds just the code and the text.
  std::vector<TInstanceId> ListInstances() override { return {"A"}; }
  std::optional<uint8_t> Query(const TInstanceId&, uint8_t code, const std::string& text) override {
    Log.push_back(std::to_string(code) + (text.empty() ? "" : " " + text));
    // The state answer depends on Tray. Sessions match only for an empty name, and every other
    // code answers 1.
    if (code == iqGetState) return Tray ? InstanceStateInTray : InstanceStateNormal;
    if (code == iqSameSession) return text.empty() ? 1 : 0;
    return 1;
  }
};

TEST(Startup, ShellStepsEndRegistrationTrayAndHandOverRuns) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Params;
    bool TrayInstance;
    bool GoesOn;
    std::vector<std::string> Queries;
  };
  // Association and spell-checker runs end before any query, even when files are given. A tray
  // start asks one question and ends only if a tray instance answers. Files go through the full
  // hand-over with "a.rtf" resolved against "/w", while a named session stops after the session
  // query and the run goes on.
  const std::vector<TCase> cases = {
      {"association run ends even with files", {"-assoc", "rtf", "a.rtf"}, false, false, {}},
      {"spell-checker run ends", {"-iscs", "x.qsc"}, false, false, {}},
      {"tray run with a tray instance ends", {"-st"}, true, false, {"5"}},
      {"tray run without one goes on", {"-st"}, false, true, {"5"}},
      {"files are handed over", {"a.rtf"}, false, false, {"2", "6", "5", "0", "3 /w/a.rtf"}},
      {"another session goes on", {"a.rtf", "-sn", "Work"}, false, true, {"2", "6 Work"}},
  };
  for (const TCase& c : cases) {
    TTrayChannel channel;
    channel.Tray = c.TrayInstance;
    // These overrides last for one iteration, so each case has its own channel and its own
    // association target.
    TScopedOverride installed(ShellServices().InstanceChannel, static_cast<IInstanceChannel*>(&channel));
    std::string associated;
    TScopedOverride associate(ShellServices().RegisterFileAssociations,
                              [&associated](const std::string& v) { associated = v; });
    TStartupRegistry r;
    RegisterShellStartupSteps(r, c.Params, "/w");
    bool reached = false;
    // Past the hand-over the run goes on; stop it there, before settings and windows.
    r.Add(TStartupPhase::Run, startup_order::Splash, "splash", [&reached] {
      reached = true;
      Abort();
    });
    EXPECT_EQ(RunEntryRoutine(r), 0) << c.Name;
    EXPECT_EQ(reached, c.GoesOn) << c.Name;
    EXPECT_EQ(channel.Log, c.Queries) << c.Name;
    if (c.Params[0] == "-assoc") {
      EXPECT_EQ(associated, "rtf");
    }
  }
  // Leaves the global InTray false for the tests that follow.
  InTray = false;
}

// An association run that must leave the user's list alone says so in a warning of its own and
// ends as a failed run, not with the exception box.
TEST(Startup, AnAssociationRunThatLeavesTheListAloneWarnsAndFails) {
  TScopedOverride associate(ShellServices().RegisterFileAssociations, [](const std::string&) {
    // The exception carries the two paths, and they reach the warning box as its arguments.
    throw desktop::TDesktopListRefused(desktop::MsgListLinkDangles,
                                       {"/h/.config/mimeapps.list", "/h/dotfiles/mimeapps.list"});
  });
  TStartupRegistry r;
  RegisterShellStartupSteps(r, {"-assoc", "rtf"}, "/w");
  TScriptedDialogs dialogs;
  EXPECT_EQ(RunEntryRoutine(r), 1);
  // No exception box (430): the warning alone.
  ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{desktop::MsgListLinkDangles});
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes[0].Args,
            (std::vector<std::string>{"/h/.config/mimeapps.list", "/h/dotfiles/mimeapps.list"}));
}

// The channel of a run that sees other instances, or none.
class TListChannel : public IInstanceChannel {
 public:
  std::vector<TInstanceId> Others;
  // Query never answers, so only the list decides; a listed but silent instance still counts as
  // another instance running.
  std::vector<TInstanceId> ListInstances() override { return Others; }
  std::optional<uint8_t> Query(const TInstanceId&, uint8_t, const std::string&) override { return std::nullopt; }
};

TEST(Startup, ANormalExitDeletesTheProgramsTemporaryFilesUnlessAnotherInstanceRuns) {
  for (const bool another : {false, true}) {
    // Each pass points TMPDIR at its own fresh directory, so GetTempDir and the files made below
    // all land there.
    const std::string base = qmtest::MakeTempSubdir(another ? "exit-shared" : "exit-alone");
    const char* old = std::getenv("TMPDIR");
    const std::string keep = old ? old : "";
    setenv("TMPDIR", base.c_str(), 1);
    const std::string dir = GetTempDir();
    ASSERT_FALSE(dir.empty());
    std::string name, safeCopy;
    // Makes one plain temporary file and one safe copy of the program's own kinds, and below them
    // a foreign "Other.tmp" that the cleanup must leave alone.
    for (auto [kind, file] : {std::pair{tfkTmp, &name}, std::pair{tfkSafeCopy, &safeCopy}}) {
      const int fd = CreateTempFileOfKind(kind, *file);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    std::ofstream(dir + "Other.tmp") << "x";

    TListChannel channel;
    if (another) channel.Others = {"B"};
    {
      TScopedOverride installed(ShellServices().InstanceChannel, static_cast<IInstanceChannel*>(&channel));
      TStartupRegistry r;
      RegisterShellStartupSteps(r, {"-assoc", "rtf"}, "/w");  // a run that ends early still cleans up
      EXPECT_EQ(RunEntryRoutine(r), 0);
    }
    // Puts TMPDIR back as it was, or removes it if it was unset.
    if (old) setenv("TMPDIR", keep.c_str(), 1);
    else unsetenv("TMPDIR");

    // The plain temporary file is gone after a run alone, and it is kept while another instance is
    // listed.
    EXPECT_EQ(std::filesystem::exists(name), another) << name;
    // A safe copy is its document's, or waits for the next start's question.
    EXPECT_TRUE(std::filesystem::exists(safeCopy)) << safeCopy;
    EXPECT_TRUE(std::filesystem::exists(dir + "Other.tmp"));
  }
}

}  // namespace

namespace {

TEST(Startup, SubsystemStepLandsBetweenTheShellsOwnSteps) {
  TStartupRegistry r;
  // The file argument "x.rtf" is resolved against "/w".
  RegisterShellStartupSteps(r, {"-assoc", "rtf", "x.rtf"}, "/w");
  std::vector<std::string> seen;
  // A later subsystem's phase-1 step sees the constants and the version already made.
  r.Add(TStartupPhase::EarlySetUp, startup_order::DocumentDefaults, "document defaults",
        [&seen](TStartupState& state) {
          seen.push_back("defaults: " + ::VersionInfo.InstanceName + " " +
                         (state.Files.empty() ? std::string("-") : state.Files[0]));
        });
  // This runs in FinalFreeing before DoneConstants, so the file list is still filled; after the
  // run it is empty.
  r.Add(TStartupPhase::FinalFreeing, startup_order::FreeDocumentDefaults, "free defaults",
        [&seen](TStartupState& state) {
          seen.push_back(std::string("free defaults, constants ") + (state.Files.empty() ? "gone" : "kept"));
        });
  EXPECT_EQ(RunEntryRoutine(r), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"defaults: 1.x Ember Slate /w/x.rtf", "free defaults, constants kept"}));
  EXPECT_TRUE(r.State().Files.empty()) << "DoneConstants ran last";
}

}  // namespace

namespace {

TEST(Startup, ApplicationTitleCarriesTheSessionName) {
  // An empty session adds nothing to the title; a session name is appended as " - <name>".
  EXPECT_EQ(ApplicationTitle(""), "Quillmar 1.0");
  EXPECT_EQ(ApplicationTitle("Work"), "Quillmar 1.0 - <Work>");
  // The name's bytes pass through unchanged.
  EXPECT_EQ(ApplicationTitle("caf\xC3\xA9"), "Quillmar 1.0 - <caf\xC3\xA9>") << "the command line's UTF-8 as it is";
}

}  // namespace

namespace {

TEST(Startup, SettingsErrorsReachAnErrorBoxWithTheirReason) {
  TScriptedDialogs dialogs;
  // 210 takes the path as its argument, while 820's text goes into the box's Reason and leaves
  // Args empty.
  ShowOptionsError(210, "/p/Quillmar.ini");
  ShowOptionsError(820, "/c/registry.ini: No space left on device");
  ASSERT_EQ(dialogs.Numbers(), (std::vector<int32_t>{210, 820}));
  EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"/p/Quillmar.ini"});
  EXPECT_TRUE(dialogs.Boxes[1].Args.empty());
  EXPECT_EQ(dialogs.Boxes[1].Reason, "/c/registry.ini: No space left on device");
}

}  // namespace
