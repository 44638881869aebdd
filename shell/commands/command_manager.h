// The command manager: every menu item, tool button, hot key and program request becomes a
// command id, which runs here against the target document through the handler of its group.
// What a command needs from the main window, the dispatcher, the clipboard and the dialogs comes
// through ICommandHost, so that the handlers run headless in tests.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/canvas.h"
#include "document/formats.h"
#include "document/operations.h"
#include "document/tabs.h"
#include "document/zoom_anchor.h"
#include "editor/command_ids.h"
#include "editor/editor_host.h"
#include "shell/commands/date_time_format.h"
#include "shell/commands/dialog_requests.h"

class QObject;
class TDocument;
struct TOptions;

enum TCommandGroup : uint8_t { cgNone, cgFile, cgEdit, cgView, cgParagraph, cgFont, cgPicture, cgWindow, cgHelp };
// The group of a plain id; cgNone for ids in no range (submenu heads, separators, argument ids).
TCommandGroup CommandGroupOf(int32_t id);

// The main window's run-time flags that commands read and set.
enum TMainFormState : uint16_t {
  mfsStarting = 0x1,
  mfsUIUpdatePending = 0x2,
  mfsBrushKeepsFormat = 0x4,
  mfsStatusTimerOn = 0x8,
  mfsToolbarsStale = 0x10,
  mfsMouseMoveResend = 0x20,
  mfsInTray = 0x40,
  mfsClosing = 0x80,
  mfsEndingSession = 0x100,
  mfsClosingAllDocs = 0x200,
  mfsReplacingBlankDoc = 0x400,
  mfsSafeCopyTimerOn = 0x800,
  mfsShowTipsPending = 0x1000,
  mfsDocBarRebuildPending = 0x2000,
};

// Arguments of the argument commands. A command given an argument of another kind does nothing.
struct TZoomPresetArg {
  uint16_t Percent = 100;
  uint8_t Kind = 0;  // TZoomKind; 0: Percent
};
struct TRelativeZoomArg {
  bool Increase = true;
  std::optional<TZoomAnchor> Anchor;  // what the zoom keeps in place (none: the view's own choice)
  int32_t Step = 10;
};
using TCommandArg = std::variant<std::monostate, std::string, int32_t, TZoomPresetArg, TRelativeZoomArg, TConversionParams>;

// A dialog or window that a command opens. The handler fills what the dialog starts with; the
// dialog (the real one, or a test's script) fills what it chose and answers true for OK.
struct TDialogRequest {
  int32_t Command = 0;
  // Which dialog, with the fields it starts with and fills (shell/commands/dialog_requests.h).
  TDialogKind Kind;
  TDocument* Document = nullptr;
  int32_t HelpContext = 0;
  const char* Form() const { return DialogName(Kind); }
  // The fields of the dialog the request names; As throws std::bad_variant_access for another.
  template <class TKind>
  TKind& As() { return std::get<TKind>(Kind); }
  template <class TKind>
  TKind* If() { return std::get_if<TKind>(&Kind); }
  // The choice of a file dialog's kind; null for any other.
  dlg::TFileChoice* FileChoice() {
    return std::visit(
        [](auto& k) -> dlg::TFileChoice* {
          if constexpr (std::is_base_of_v<dlg::TFileChoice, std::decay_t<decltype(k)>>) return &k;
          else return nullptr;
        },
        Kind);
  }
};

// Collecting documents and the clipboard, as the clipboard manager and the Zevara Vido provide them.
class IClipboardCommands {
 public:
  virtual ~IClipboardCommands() = default;
  // The range onto the system clipboard; false when writing it failed.
  virtual bool Copy(TDocument& doc, const TTextRange& range, uint32_t flags) = 0;
  // The range appended to the Zevara Vido; false when nothing was appended.
  virtual bool AppendToClippyBank(TDocument& doc, const TTextRange& range) = 0;
  virtual bool ClippyBankExists() = 0;
  virtual void ClearClippyBank() = 0;
};

// Time as the commands see it: a millisecond tick for the idle clock and the local date and time.
class ICommandClock {
 public:
  virtual ~ICommandClock() = default;
  virtual uint32_t TickCount() = 0;
  virtual TDateTimeValue Now() = 0;
};
// The system's clock.
ICommandClock& SystemCommandClock();

// What the commands need from the main window and the document dispatcher. The defaults do
// nothing, so that a host implements what exists of it.
class ICommandHost {
 public:
  virtual ~ICommandHost() = default;
  virtual TDocument* ActiveDocument() = 0;
  virtual std::vector<TDocument*> Documents() { return {}; }
  virtual void FireEvent(int32_t event) {}
  // Whether the user left typing sounds on, which the breaks follow as the typed keys do.
  virtual bool IsTypingSoundEnabled() { return true; }
  virtual void UpdateUI() {}
  virtual void InvalidateUI() {}
  virtual void RefreshToolbars() {}
  virtual IClipboardCommands* Clipboard() { return nullptr; }
  // The main window.
  virtual uint16_t States() { return States_; }
  virtual void SetStates(uint16_t states) { States_ = states; }
  virtual bool OverwriteMode() { return Overwrite_; }
  virtual void SetOverwriteMode(bool on) { Overwrite_ = on; }
  virtual bool HideAll() { return false; }
  // The main window takes input: no modal dialog or box is up and no print run holds it.
  virtual bool MainWindowEnabled() { return true; }
  virtual void CloseMainWindow() {}
  // Whether the mouse is over Doc's window, and the window's cursor refreshed for a new tool.
  virtual void RefreshMouseCursor(TDocument&) {}
  // The dispatcher: a new document of a format, opening a file in a format, closing and saving.
  virtual bool NewDocument(int32_t format) { return false; }
  virtual bool OpenDocument(const std::string& fileName, int32_t format) { return false; }
  virtual bool CanOpenMore() { return true; }
  virtual bool QueryCloseDocument(TDocument&) { return true; }
  virtual void CloseDocument(TDocument&) {}
  virtual bool SaveDocument(TDocument&, bool askName) { return false; }
  // Window arrangement: 0 cascade, 1 tile horizontally, 2 tile vertically.
  virtual void ArrangeWindows(int kind) {}
  virtual void ActivateDocument(int32_t index) {}
  virtual void SetDocumentWindowState(TDocument&, int32_t state) {}
  // An address already checked to be a web or mail address.
  virtual void OpenAddress(const std::string& address) {}
  // The view options changed: every document window takes them.
  virtual void ApplyViewOptions() {}
  // The document's window zooms about the middle of its text area as the magnifying glass does
  // with Ctrl held; false when the document has no window.
  virtual bool MagnifyAtCentre(TDocument&, bool zoomIn) { return false; }

 private:
  uint16_t States_ = 0;
  bool Overwrite_ = false;
};

// The format brush: the character format it carries (the paragraph part lives in the
// paragraph-format clipboard).
struct TFormatBrushState {
  TCharFormatAttrs CharFormat{};
  bool Present = false;
};
// The paragraph-format clipboard of the copy and paste paragraph-format commands and the brush.
struct TParFormatHolder {
  bool HasContent = false;
  TParFormatAttrs ParFormat{};
  bool HasTabs = false;  // the copied paragraph had a tab table of its own
  TTabTable Tabs;
};

// Ids whose controls edit the brush's format while the brush is the mouse tool.
bool IsBrushCommand(int32_t id);
// The character typed by 3000 + i.
extern const uint8_t SpecialCommandChars[21];

class TCommandManager {
 public:
  explicit TCommandManager(ICommandHost& host, ICommandClock& clock = SystemCommandClock());
  TCommandManager(const TCommandManager&) = delete;
  TCommandManager& operator=(const TCommandManager&) = delete;

  void Execute(int32_t commandId);
  void ExecuteWithArg(int32_t commandId, const TCommandArg& arg);
  // The click of a menu item or tool button: runs the sender's "tag" (a QAction's data or the
  // object's "tag" property).
  void CommandClick(QObject* sender);
  TDocument* GetTargetDocument();

  void StampCommandTime();
  bool IsIdleFor(uint32_t milliseconds);
  // The hot keys (shell/commands/hot_keys.h): the command of a key word (0 for none and for a chord
  // prefix), and whether a word starts a two-stroke chord.
  int32_t FindHotKeyCommand(uint32_t word) const;
  bool IsChordPrefix(uint32_t word) const;

  // Whether a command may run now; everything is allowed until the enabling rules are set.
  std::function<bool(int32_t commandId)> IsEnabled = [](int32_t) { return true; };
  // Where an exception out of a handler goes once the document is as it was; the program's
  // exception handling unless set.
  std::function<void(std::exception_ptr)> HandleException;
  // The locale of the date and time commands; the system's unless set.
  std::function<TDateLocale()> DateLocale;

  ICommandHost& Host() { return Host_; }
  ICommandClock& Clock() { return Clock_; }
  // The options the commands read (the program's, or defaults without them).
  TOptions& Options();

  uint32_t LastCommandTime = 0;
  int32_t LastCommand = 0;
  bool CanPaste = false;
  TDocument* TargetOverride = nullptr;
  bool PasteCheckPending = true;   // the clipboard changed: the paste commands ask it again
  bool SpellCheckRunning = false;  // the idle timer leaves the drivers loaded
  uint8_t MouseTool = mtNone;
  TFormatBrushState Brush;
  TParFormatHolder ParFormatClipboard;

 private:
  void Run(int32_t id, const TCommandArg* arg);
  void Dispatch(int32_t id, const TCommandArg* arg);

  ICommandHost& Host_;
  ICommandClock& Clock_;
  int Depth_ = 0;  // commands running, counting those run by other commands
};

// The program's command manager; null outside the main window's life (the main window makes it,
// since the commands act through it).
extern TCommandManager* CommandManager;
TCommandManager* GetCommandManager();

// What the main window gives its command host until the dialogs, the clipboard manager and the
// event manager exist: hooks the program or a test fills (none: the dialog is cancelled, no
// clipboard, no event, the system clock). ExecuteDialog answers the requests whose entry in the
// dialog table (shell/dialog_adapters/dialog_table.h) is empty: before start-up fills it, in tests.
struct TCommandServices {
  // Left empty by the program: every dialog of the program answers through its entry in the dialog table;
  // tests script theirs here.
  std::function<bool(TDialogRequest&)> ExecuteDialog;
  // Who hears an event of the program, each through a field of its own: a test's log first, then
  // the event manager (its start-up step installs it). Fired with neither: nothing happens.
  struct TEventListeners {
    std::function<void(int32_t event)> Log;
    std::function<void(int32_t event)> EventManager;
    void operator()(int32_t event) const {
      if (Log) Log(event);
      if (EventManager) EventManager(event);
    }
    explicit operator bool() const { return Log || EventManager; }
  } FireEvent;
  IClipboardCommands* Clipboard = nullptr;
  ICommandClock* Clock = nullptr;
};
TCommandServices& CommandServices();

// The group handlers (command_handlers_*.cpp). Each does nothing for an id it does not know.
namespace command_handlers {
void RunFile(TCommandManager& cm, int32_t id);
void RunEdit(TCommandManager& cm, int32_t id);
void RunView(TCommandManager& cm, int32_t id);
void RunParagraph(TCommandManager& cm, int32_t id);
void RunFont(TCommandManager& cm, int32_t id);
void RunPicture(TCommandManager& cm, int32_t id);
void RunWindow(TCommandManager& cm, int32_t id);
void RunHelp(TCommandManager& cm, int32_t id);
void RunWithArg(TCommandManager& cm, int32_t id, const TCommandArg& arg);

// Shared by the groups.
void ApplyParDelta(TCommandManager& cm, TDocument& doc, TParFormatAttrs delta);
void ApplyCharDelta(TCommandManager& cm, TDocument& doc, TCharFormatAttrs delta,
                    TFormatTextFlags flags = TFormatTextFlags::None);
void InsertDateTime(TCommandManager& cm, TDocument& doc, int32_t format);
void ChooseMouseTool(TCommandManager& cm, int32_t id);
}  // namespace command_handlers
