// A command context whose every answer is a field a test sets.
#pragma once
#include "foundation/options.h"
#include "shell/commands/command_enabling.h"

// Each query returns the field a test set. HasSelection, InPreview, CanUndo and CanRedo also need
// Doc, so while Doc is false they answer false whatever their own fields hold.
class TFakeCommandContext : public ICommandContext {
 public:
  // Clears the four format records, so a test that never sets them starts from cleared attributes.
  TFakeCommandContext() {
    ClearCharFormatAttrs(DocChar);
    ClearParFormatAttrs(DocPar);
    ClearCharFormatAttrs(BrushChar);
    ClearParFormatAttrs(ParClip);
  }

  bool Doc = false, Selection = false, Preview = false, Undo = false, Redo = false, SpecialSymbols = false;
  uint8_t Zoom = 0;
  // The zoom percent starts at 100, while Zoom and the other numbers start at 0.
  int32_t Percent = 100;
  TVertScrollInfo Scroll;
  TCharFormatAttrs DocChar;
  TParFormatAttrs DocPar;
  int32_t State = 0;
  int32_t UndoCode = 0, RedoCode = 0;
  bool Paste = false, Drop = false;
  // BankEmpty starts true, as does InWindowList, unlike the other flags.
  bool Bank = false, BankEmpty = true, BankVisible = false, BankDoc = false;
  uint8_t Tool = 0;
  bool BrushPresent = false;
  TCharFormatAttrs BrushChar;
  bool ParClipFull = false;
  TParFormatAttrs ParClip;
  bool Hidden = false, Full = false, Overwrite = false;
  int32_t Count = 0;
  bool NotMinimized = false, MinimizedByAll = false, InWindowList = true;
  // One flag for each toolbar index from 0 to 3.
  bool Toolbars[4] = {false, false, false, false};
  bool Flat = false, Large = false, DropDown = false, ComboHints = false, Alternative = false;
  bool Clipart = false, PictureHistory = false, CodePages = false;
  TOptions Opts;

  bool HasDocument() override { return Doc; }
  bool HasSelection() override { return Doc && Selection; }
  bool InPreview() override { return Doc && Preview; }
  bool CanUndo() override { return Doc && Undo; }
  bool CanRedo() override { return Doc && Redo; }
  bool ShowsSpecialSymbols() override { return SpecialSymbols; }
  uint8_t ZoomKind() override { return Zoom; }
  int32_t ZoomPercent() override { return Percent; }
  TVertScrollInfo VertScroll() override { return Scroll; }
  TCharFormatAttrs DocCharFormat() override { return DocChar; }
  TParFormatAttrs DocParFormat() override { return DocPar; }
  int32_t WindowState() override { return State; }
  int32_t UndoNameCode() override { return UndoCode; }
  int32_t RedoNameCode() override { return RedoCode; }
  bool CanPaste() override { return Paste; }
  bool ExaminingDrop() override { return Drop; }
  bool ClippyBankExists() override { return Bank; }
  bool ClippyBankEmpty() override { return BankEmpty; }
  bool ClippyBankVisible() override { return BankVisible; }
  bool IsClippyBankDocument() override { return BankDoc; }
  uint8_t MouseTool() override { return Tool; }
  bool BrushCharFormatPresent() override { return BrushPresent; }
  TCharFormatAttrs BrushCharFormat() override { return BrushChar; }
  bool ParFormatClipboardFull() override { return ParClipFull; }
  TParFormatAttrs ParFormatClipboard() override { return ParClip; }
  bool HideAll() override { return Hidden; }
  bool FullScreen() override { return Full; }
  bool OverwriteMode() override { return Overwrite; }
  int32_t DocumentCount() override { return Count; }
  bool SomeWindowNotMinimized() override { return NotMinimized; }
  bool SomeWindowMinimizedByAll() override { return MinimizedByAll; }
  bool DocumentInWindowList() override { return InWindowList; }
  // An index outside 0..3 answers false, for example ToolbarVisible(4) or ToolbarVisible(-1),
  // without reading past the array.
  bool ToolbarVisible(int32_t i) override { return i >= 0 && i < 4 && Toolbars[i]; }
  bool FlatButtons() override { return Flat; }
  bool LargeButtons() override { return Large; }
  bool DropDownMenus() override { return DropDown; }
  bool ComboBoxHints() override { return ComboHints; }
  bool AlternativeCommandSet() override { return Alternative; }
  bool ClipartFolderExists() override { return Clipart; }
  bool InsertedPictureHistory() override { return PictureHistory; }
  bool CodePageTableLoaded() override { return CodePages; }
  // Returns a reference, so a test's later changes to Opts show through a reference already taken.
  const TOptions& Options() override { return Opts; }
};
