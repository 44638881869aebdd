// The program started for real, offscreen, inside a test: the same start-up steps as the program
// up to its message loop, then the test drives it through commands and input, then the same
// shut-down. Message boxes and dialogs answer from scripts; the clock, the event sounds and the
// URL opener are recorders.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "foundation/services.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/font_format.h"
#include "dialogs/par_format.h"
#include "shell/commands/command_manager.h"
#include "shell/startup/message_box.h"
#include "shell/startup/startup.h"
#include "tests/support/scripted_dialogs.h"

class TDocument;
class TDocumentForm;
class TMainForm;

namespace e2e {

class TFakeClock : public ICommandClock {
 public:
  uint32_t Ticks = 1000;
  TDateTimeValue Time{2026, 12, 15, 14, 5, 9, 0, 2};
  uint32_t TickCount() override { return Ticks; }
  TDateTimeValue Now() override { return Time; }
};

class TRecordingUrlOpener : public sysfiles::IUrlOpener {
 public:
  std::vector<std::string> Opened;
  bool OpenUrl(const std::string& url) override {
    Opened.push_back(url);
    return true;
  }
};

class TAppHarness {
 public:
  // Args as on the command line (settings are neither read nor written unless the test asks).
  explicit TAppHarness(std::vector<std::string> args);
  ~TAppHarness();
  TAppHarness(const TAppHarness&) = delete;
  TAppHarness& operator=(const TAppHarness&) = delete;

  TMainForm& MainWindow();
  TCommandManager& Commands();
  TDocument* ActiveDocument();
  int DocumentCount();

  // Input. TypeText types as the document window types a character; Key sends a key press to
  // the active document window's text area (virtual-key code, shift byte 1 Shift, 2 Alt, 4 Ctrl).
  void Execute(int32_t command);
  void ExecuteWithArg(int32_t command, const TCommandArg& arg);
  void TypeText(const std::string& text);
  void Key(int virtualKey, uint8_t shift = 0);
  // Types UTF-8 text as key presses that carry it, the way the keyboard delivers characters.
  void TypeKeys(const std::string& utf8);
  void Select(int32_t startPar, int32_t startPos, int32_t endPar, int32_t endPos);
  void SetCaret(int32_t par, int32_t pos);
  // Lets queued events run.
  void ProcessEvents();
  // Lets events run for a while of real time, for those the display and the program's timers
  // send later.
  void ProcessEventsFor(int milliseconds);
  // The window that shows a document; null if none does.
  TDocumentForm* FormOf(const TDocument* doc);

  // Read-outs: the active document's paragraphs (characters without their marks, joined by
  // "/"), the character format at a place, the message log, the event log.
  std::string DocumentText();
  TCharFormatAttrs CharFormatAt(int32_t par, int32_t pos);
  // The boxes' texts as they would read, for a test whose point is the wording and for failure
  // output; the others check MessageNumbers() and Boxes.Boxes' arguments.
  std::vector<std::string> Messages() const;
  std::vector<int32_t> MessageNumbers() const { return Boxes.Numbers(); }
  const std::vector<int32_t>& Events() const { return EventLog; }

 private:
  static bool EnsureApp();
  // The application before the scripts: the dialog services it installs lie under them.
  bool AppMade_ = EnsureApp();
  // A box that bypassed the dialog services writes to standard error, never waits on screen.
  TScopedOverride<IMessageBoxService*> Headless_{MessageBoxServices().Default, nullptr};

 public:
  // Message boxes by number and arguments; answers from the script (None when it runs out).
  TScriptedDialogs Boxes;
  // For each box, whether the main window was on screen when it came up.
  std::vector<bool> MainWindowShownAtBox;
  // Dialogs: by form name, what the dialog does (false: cancelled). Unscripted dialogs cancel;
  // every request is logged by form name.
  std::function<bool(TDialogRequest&)> Dialogs;
  // Scripts Dialogs so that the save dialog chooses File (in the 1-based filter FilterIndex when
  // it is above 0) and every other dialog cancels.
  void AnswerSaveDialog(const std::string& file, int32_t filterIndex = 0);
  std::vector<std::string> DialogLog;
  // The paragraph, font and tabs dialogs run their real models; these play the user on them and
  // answer OK or Cancel (none: Cancel). Each showing is logged by form name.
  std::function<bool(TParFormatModel&)> ParFormatUser;
  std::function<bool(TFontFormatModel&)> FontFormatUser;
  std::function<bool(TEditTabsModel&)> EditTabsUser;
  std::function<bool(TTabPositionModel&)> TabPositionUser;
  // The paragraph, font, tabs and style dialogs show their real forms from now on.
  void UseRealFormatDialogs() { FormatDialogs_.Restore(); }
  // The file dialogs shown, as each started (title, filter, folder, proposed name, recent folders
  // and the one of them preselected, -1 for none).
  struct TShownFileDialog {
    std::string Form, Title, Filter, InitialFolder, FileName;
    int32_t FilterIndex = 0;
    std::vector<std::string> RecentFolders;
    int RecentSelected = -1;
  };
  std::vector<TShownFileDialog> FileDialogs;
  TFakeClock Clock;
  TRecordingUrlOpener Urls;
  std::vector<int32_t> EventLog;

 private:
  TStartupRegistry Registry_;
  TOverrideGroup FormatDialogs_;
  // The fake opener in place of the desktop's, from the start-up step that installs that one.
  TOverrideGroup Desktop_;
  // The clock, the event log and the dialog script in the command services, and the boxes' view of
  // the main window, for the harness's life.
  TOverrideGroup Commands_;
  bool Finished_ = false;
};

// The command line of a test run that neither reads nor writes settings and shows no splash,
// opening File when it is given.
inline std::vector<std::string> ArgsFor(const std::string& file) {
  std::vector<std::string> args = {"-dls", "-dss", "-nsp"};
  if (!file.empty()) args.push_back(file);
  return args;
}

// A private, writable copy of a corpus file (the program locks the files it opens, and tests run
// side by side); empty when the corpus is absent.
std::string CorpusFile(const std::string& relative);

}  // namespace e2e
