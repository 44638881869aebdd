// Whether a command may run now and whether it shows checked. The rules ask what they need of the
// program through ICommandContext, so that they run against a fake in tests; the program's own
// context reads the command manager, its host and the target document.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "document/formats.h"

class TCommandManager;
class TDocument;
struct TOptions;

enum TCommandCheckState : uint8_t { ccsChecked = 0, ccsUnchecked = 1, ccsMixed = 2 };

// The vertical scroll bar of the target document's window.
struct TVertScrollInfo {
  int32_t Position = 0;
  int32_t Maximum = 0;
  int32_t PageSize = 0;
};

// What the enabling and check-state rules ask of the program. "D" is the target document.
class ICommandContext {
 public:
  virtual ~ICommandContext() = default;

  // The target document.
  virtual bool HasDocument() = 0;
  virtual bool HasSelection() = 0;
  virtual bool InPreview() = 0;
  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
  virtual bool ShowsSpecialSymbols() = 0;
  virtual uint8_t ZoomKind() = 0;
  virtual int32_t ZoomPercent() = 0;
  virtual TVertScrollInfo VertScroll() = 0;
  virtual TCharFormatAttrs DocCharFormat() = 0;
  virtual TParFormatAttrs DocParFormat() = 0;
  // 0 normal, 1 minimised, 2 maximised.
  virtual int32_t WindowState() = 0;
  // The undo-name codes (message 3840 + code) of the operations Undo and Redo would take.
  virtual int32_t UndoNameCode() = 0;
  virtual int32_t RedoNameCode() = 0;

  // The clipboard: the cached answer (see RefreshCanPaste) and whether a drop is being examined.
  virtual bool CanPaste() = 0;
  virtual bool ExaminingDrop() = 0;

  // The Zevara Vido.
  virtual bool ClippyBankExists() = 0;
  virtual bool ClippyBankEmpty() = 0;
  virtual bool ClippyBankVisible() = 0;
  virtual bool IsClippyBankDocument() = 0;  // D is the Zevara Vido's own document

  // Mouse tool and format brush.
  virtual uint8_t MouseTool() = 0;
  virtual bool BrushCharFormatPresent() = 0;
  virtual TCharFormatAttrs BrushCharFormat() = 0;
  virtual bool ParFormatClipboardFull() = 0;
  virtual TParFormatAttrs ParFormatClipboard() = 0;

  // The main window.
  virtual bool HideAll() = 0;
  virtual bool FullScreen() = 0;
  virtual bool OverwriteMode() = 0;
  virtual int32_t DocumentCount() = 0;
  virtual bool SomeWindowNotMinimized() = 0;
  virtual bool SomeWindowMinimizedByAll() = 0;
  // Whether D's entry is among the first nine entries of the window menu.
  virtual bool DocumentInWindowList() = 0;

  // Toolbars: visibility in the current view mode (index 0-3) and their settings.
  virtual bool ToolbarVisible(int32_t index) = 0;
  virtual bool FlatButtons() = 0;
  virtual bool LargeButtons() = 0;
  virtual bool DropDownMenus() = 0;
  virtual bool ComboBoxHints() = 0;
  virtual bool AlternativeCommandSet() = 0;

  // Files and tables.
  virtual bool ClipartFolderExists() = 0;
  virtual bool InsertedPictureHistory() = 0;
  virtual bool CodePageTableLoaded() = 0;

  virtual const TOptions& Options() = 0;
};

bool IsPlainCommandEnabled(ICommandContext& ctx, int32_t id);
bool IsArgCommandEnabled(ICommandContext& ctx, int32_t id);
// Ids above 199999 are argument commands.
bool IsEnabled(ICommandContext& ctx, int32_t id);
TCommandCheckState GetCommandState(ICommandContext& ctx, int32_t id);
inline bool IsChecked(ICommandContext& ctx, int32_t id) { return GetCommandState(ctx, id) == ccsChecked; }

// ---- The paste-availability cache ----

// The system clipboard as the paste commands ask it.
class IClipboardProbe {
 public:
  virtual ~IClipboardProbe() = default;
  virtual bool Open() = 0;
  virtual bool CanPaste() = 0;  // between Open and Close
  virtual void Close() = 0;
};

// Refreshes Cm.CanPaste when the clipboard changed (Flags bit 0): the clipboard is asked once and
// the bit cleared; a clipboard that cannot be opened leaves CanPaste as it was, keeps the bit and
// marks the interface stale so that the next refresh tries again.
void RefreshCanPaste(TCommandManager& cm, IClipboardProbe* probe);
// The clipboard's content changed: the paste commands ask it again at the next refresh.
void ClipboardChanged(TCommandManager& cm);

// The platform's standard edit requests (cut, copy, paste, clear) that a window receives from
// outside the program's own keys and menus.
enum TClipboardRequest : uint8_t { crCut, crCopy, crPaste, crClear, crOther };
// Runs the request's command (3420, 3340, 3360, 3200) and answers true; false for crOther, which
// the caller handles itself.
bool HandleClipboardMessage(TCommandManager& cm, TClipboardRequest request);

// ---- The program's context ----

// What the program knows that neither the command manager nor its host holds. Each hook may be
// left empty; the rules then see the stated default.
struct TCommandContextHooks {
  std::function<bool()> FullScreen;                  // false
  std::function<bool()> ExaminingDrop;               // false
  std::function<bool()> ClippyBankEmpty;              // true
  std::function<bool()> ClippyBankVisible;            // false
  std::function<bool(TDocument*)> IsClippyBankDocument;  // false
  std::function<int32_t(TDocument*)> WindowState;    // 0
  std::function<bool()> SomeWindowNotMinimized;      // true when a document exists
  std::function<bool()> SomeWindowMinimizedByAll;    // false
  std::function<bool(TDocument*)> DocumentInWindowList;  // true
  std::function<bool(int32_t)> ToolbarVisible;       // false
  std::function<bool(int32_t)> ToolbarFlag;          // 6240/6250/6270/6280; false
  std::function<bool()> AlternativeCommandSet;       // false
  std::function<bool()> ClipartFolderExists;         // false
  std::function<bool()> InsertedPictureHistory;      // false
  std::function<bool()> CodePageTableLoaded;         // false
  IClipboardProbe* Clipboard = nullptr;              // none: nothing to paste
};

// The context of the running program over a command manager (its target document, host, brush,
// paste cache) and the hooks.
class TProgramCommandContext : public ICommandContext {
 public:
  explicit TProgramCommandContext(TCommandManager& cm) : Cm_(cm) {}
  TCommandContextHooks Hooks;

  bool HasDocument() override;
  bool HasSelection() override;
  bool InPreview() override;
  bool CanUndo() override;
  bool CanRedo() override;
  bool ShowsSpecialSymbols() override;
  uint8_t ZoomKind() override;
  int32_t ZoomPercent() override;
  TVertScrollInfo VertScroll() override;
  TCharFormatAttrs DocCharFormat() override;
  TParFormatAttrs DocParFormat() override;
  int32_t WindowState() override;
  int32_t UndoNameCode() override;
  int32_t RedoNameCode() override;
  bool CanPaste() override;
  bool ExaminingDrop() override;
  bool ClippyBankExists() override;
  bool ClippyBankEmpty() override;
  bool ClippyBankVisible() override;
  bool IsClippyBankDocument() override;
  uint8_t MouseTool() override;
  bool BrushCharFormatPresent() override;
  TCharFormatAttrs BrushCharFormat() override;
  bool ParFormatClipboardFull() override;
  TParFormatAttrs ParFormatClipboard() override;
  bool HideAll() override;
  bool FullScreen() override;
  bool OverwriteMode() override;
  int32_t DocumentCount() override;
  bool SomeWindowNotMinimized() override;
  bool SomeWindowMinimizedByAll() override;
  bool DocumentInWindowList() override;
  bool ToolbarVisible(int32_t index) override;
  bool FlatButtons() override;
  bool LargeButtons() override;
  bool DropDownMenus() override;
  bool ComboBoxHints() override;
  bool AlternativeCommandSet() override;
  bool ClipartFolderExists() override;
  bool InsertedPictureHistory() override;
  bool CodePageTableLoaded() override;
  const TOptions& Options() override;

  TCommandManager& Manager() { return Cm_; }

 private:
  TDocument* D();
  TCommandManager& Cm_;
};

// Makes Cm's IsEnabled follow the rules over Ctx (which must outlive Cm's use of it).
void AttachCommandEnabling(TCommandManager& cm, ICommandContext& ctx);
