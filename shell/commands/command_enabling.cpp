/*
 * Decides, for each command id, whether the command is enabled and what check state it shows,
 * asking everything of an ICommandContext. Plain ids are routed by group range from the cmd bases
 * to one rule per group, and ids from cmdArgBase up are argument commands. Families of related
 * commands are matched through the command tables by membership or by index. Check states read the
 * options, the target document or, while the format brush is the mouse tool, the brush's formats.
 * The paste answer is cached on the manager behind PasteCheckPending; TProgramCommandContext
 * answers from the manager, its target document and optional Hooks.
 */
#include "shell/commands/command_enabling.h"

#include <optional>

#include "foundation/options.h"
#include "document/document.h"
#include "document/undo.h"
#include "document/view.h"
#include "editor/command_ids.h"
#include "shell/commands/command_manager.h"

namespace {

// Both ends count, so In(id, base, nextBase - 1) covers exactly one group.
bool In(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }

// A linear search of the listed ids.
bool OneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t i : ids)
    if (i == id) return true;
  return false;
}

// While the format brush is the mouse tool, several format commands are disabled and check states
// read the brush's formats.
bool BrushIsTool(ICommandContext& ctx) { return ctx.MouseTool() == mtFormatByTemplate; }

// Pasting needs a document and either pasteable clipboard data or a drop under examination;
// CanPaste may probe the clipboard if its answer is pending.
bool PasteEnabled(ICommandContext& ctx) { return ctx.HasDocument() && (ctx.CanPaste() || ctx.ExaminingDrop()); }

// Bit 2 of the scroll-bar option is the one VerScrollBar's check state shows; the vertical scroll
// commands need it, a document and nothing hidden.
bool VertScrollUsable(ICommandContext& ctx) {
  return ctx.HasDocument() && !ctx.HideAll() && (ctx.Options().View.ScrollBars & 2) != 0;
}

// Counts toolbars 0 to 3, the indexes ToolbarCommands maps to; the program's context reports none
// without a toolbar hook.
int32_t VisibleToolbars(ICommandContext& ctx) {
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (ctx.ToolbarVisible(i)) ++n;
  return n;
}

// The listed commands, the range from InsertedFilesRemoveObsolete to SaveFoldersRemoveAll and the
// new-document format commands need no document; GlassOrHand also needs preview.
bool FileEnabled(ICommandContext& ctx, int32_t id) {
  using namespace cmd;
  if (OneOf(id, {NewDoc, NewFromTemplate, OpenDoc, TemplateManager, RecentRemoveObsolete, RecentRemoveAll,
                 OpenFoldersRemoveObsolete, OpenFoldersRemoveAll, Exit, Settings, SoundSettings, FormatsAndTemplates,
                 FileAssociations, PersonalSettings}) ||
      In(id, InsertedFilesRemoveObsolete, SaveFoldersRemoveAll) ||
      NewDocFormatCommands.Contains(id))
    return true;
  if (id == GlassOrHand) return ctx.HasDocument() && ctx.InPreview();
  return ctx.HasDocument();
}

// Ids without a case need only a document.
bool EditEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  switch (id) {
    case cmd::Copy:
    case cmd::Cut: return d && ctx.HasSelection();
    case cmd::Paste:
    case cmd::PasteAsPlainText:
    case cmd::PasteSpecial: return PasteEnabled(ctx);
    case cmd::AppendToClippyBank:
    case cmd::CutToClippyBank: return d && ctx.HasSelection() && !ctx.IsClippyBankDocument();
    // Clearing needs no document, only a bank that exists and holds something; no emptiness hook
    // counts as empty.
    case cmd::ClearClippyBank: return ctx.ClippyBankExists() && !ctx.ClippyBankEmpty();
    // Pasting from the Zevara Vido goes into D, so it needs one.
    case cmd::PasteClippyBank: return d && ctx.ClippyBankExists() && !ctx.ClippyBankEmpty() && !ctx.IsClippyBankDocument();
    // Each half is routed back through IsPlainCommandEnabled, so PasteAllFormatting follows the
    // paragraph and font rules for the two format clipboards.
    case cmd::PasteAllFormatting:
      return IsPlainCommandEnabled(ctx, cmd::PasteParFormat) && IsPlainCommandEnabled(ctx, cmd::PasteFontFormat);
    // The clipart gallery inserts into D: without one the item would do nothing.
    case cmd::InsertClipart: return d && ctx.ClipartFolderExists();
    case cmd::Undo:
    case cmd::UndoAll: return d && ctx.CanUndo();
    case cmd::Redo:
    case cmd::RedoAll: return d && ctx.CanRedo();
  }
  return d;
}

// Tests run in order; ViewClippyBank, HideAll, FullScreen and FormatPalette stay enabled even
// without a document.
bool ViewEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  using namespace cmd;
  // Toolbar and toolbar-style commands stay usable without a document, but not while everything is
  // hidden.
  if (ToolbarCommands.Contains(id) ||
      OneOf(id, {CustomiseToolbars, FlatButtons, LargeButtons, MainCommandSet, AlternativeCommandSet,
                 SwitchToolbarCommandSet, DropDownMenus, ComboBoxHints}))
    return !ctx.HideAll();
  if (OneOf(id, {Ruler, HorScrollBar, VerScrollBar, DocumentBar, StatusBarToggle})) return d && !ctx.HideAll();
  // Scrolling up is possible once the position is above 0.
  if (OneOf(id, {ScrollTop, ScrollLargeUp, ScrollSmallUp}))
    return VertScrollUsable(ctx) && ctx.VertScroll().Position > 0;
  if (OneOf(id, {ScrollBottom, ScrollLargeDown, ScrollSmallDown})) {
    if (!VertScrollUsable(ctx)) return false;
    const TVertScrollInfo s = ctx.VertScroll();
    // With Maximum 1000 and PageSize 300, position 699 can still scroll down; at 700 the page
    // reaches the end.
    return s.Position < s.Maximum - s.PageSize;
  }
  // HideToolbars needs one of the four shown; ShowToolbars needs at least one hidden.
  if (id == HideToolbars) return !ctx.HideAll() && VisibleToolbars(ctx) >= 1;
  if (id == ShowToolbars) return !ctx.HideAll() && VisibleToolbars(ctx) <= 3;
  if (OneOf(id, {ViewClippyBank, HideAll, FullScreen, FormatPalette})) return true;
  return d;
}

bool ParagraphEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  using namespace cmd;
  // PasteParFormat needs a filled paragraph-format clipboard; the listed paragraph commands are
  // disabled while the brush is the tool.
  if (id == PasteParFormat) return d && ctx.ParFormatClipboardFull();
  if (OneOf(id, {IncreaseLeftIndent, DecreaseLeftIndent, IncreaseOutdent, DecreaseOutdent, SpaceBefore, SpaceAfter,
                 SpaceBeforeAfter, DeformatPar, StyleList, UpdateStyle}))
    return d && !BrushIsTool(ctx);
  return d;
}

bool FontOrPictureEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  using namespace cmd;
  // PasteFontFormat needs the brush to hold a character format.
  if (id == PasteFontFormat) return d && ctx.BrushCharFormatPresent();
  if (OneOf(id, {ShrinkFontSize, GrowFontSize, ShrinkFontProportional, GrowFontProportional, ScaleFont,
                 DeformatFont, CompressText, ExpandText, OffsetUp, OffsetDown}))
    return d && !BrushIsTool(ctx);
  return d;
}

bool WindowEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  using namespace cmd;
  if (id == MinimizeAll) return d && ctx.SomeWindowNotMinimized();
  if (id == UndoMinimizeAll) return d && ctx.SomeWindowMinimizedByAll();
  // The slot's index must name an open document: with three documents slots 0-2 are enabled and
  // the rest are not, with or without a target document.
  if (const std::optional<int32_t> index = ShowDocumentCommands.IndexOf(id)) return *index < ctx.DocumentCount();
  if (id == ToTray || id == FromTray) return true;
  // The command for the window's current state is disabled: with WindowState 1 only the command at
  // index 1 is off.
  if (const std::optional<int32_t> state = WindowStateCommands.IndexOf(id)) return d && ctx.WindowState() != *state;
  return d;
}

// The formats the check states read: the brush's while it is the tool, else D's.
struct TExaminedFormats {
  TCharFormatAttrs Char;
  TParFormatAttrs Par;
};
// Brush first: while it is the tool its formats win even with a document open; with neither, both
// sets are cleared.
TExaminedFormats ExaminedFormats(ICommandContext& ctx) {
  TExaminedFormats f;
  if (BrushIsTool(ctx)) {
    f.Char = ctx.BrushCharFormat();
    f.Par = ctx.ParFormatClipboard();
  } else if (ctx.HasDocument()) {
    f.Char = ctx.DocCharFormat();
    f.Par = ctx.DocParFormat();
  } else {
    ClearCharFormatAttrs(f.Char);
    ClearParFormatAttrs(f.Par);
  }
  return f;
}

TCommandCheckState State(bool checked) { return checked ? ccsChecked : ccsUnchecked; }

// Mixed for an open slot, else the condition on the slot's value.
template <typename Pred>
TCommandCheckState SlotState(int32_t value, Pred pred) {
  // ValueNotSet gives ccsMixed; otherwise the predicate decides, so a bold slot of 1 under v != 0
  // is ccsChecked.
  return value == ValueNotSet ? ccsMixed : State(pred(value));
}

// The zoom kind each of the zoom presets selects, from ZoomPageWidth on.
constexpr uint8_t ZoomPresetKinds[6] = {zkPageWidth, zkTextWidth, zkWholePage, zkOnePage, zkTwoPages, zkPercent};

// Any other id, ComboBoxHints in the only call, reads the combo-box hint flag.
bool ToolbarFlag(ICommandContext& ctx, int32_t id) {
  switch (id) {
    case cmd::FlatButtons: return ctx.FlatButtons();
    case cmd::LargeButtons: return ctx.LargeButtons();
    case cmd::DropDownMenus: return ctx.DropDownMenus();
    default: return ctx.ComboBoxHints();
  }
}

}  // namespace

// Each group spans from its base to the next base minus one; an id outside every range stays
// enabled.
bool IsPlainCommandEnabled(ICommandContext& ctx, int32_t id) {
  using namespace cmd;
  if (In(id, cmdFileBase, cmdEditBase - 1)) return FileEnabled(ctx, id);
  if (In(id, cmdEditBase, cmdViewBase - 1)) return EditEnabled(ctx, id);
  if (In(id, cmdViewBase, cmdParagraphBase - 1)) return ViewEnabled(ctx, id);
  if (In(id, cmdParagraphBase, cmdFontBase - 1)) return ParagraphEnabled(ctx, id);
  // The picture group shares the font group's rule.
  if (In(id, cmdFontBase, cmdPictureBase + 2999)) return FontOrPictureEnabled(ctx, id);
  if (In(id, cmdWindowBase, cmdWindowBase + 2999)) return WindowEnabled(ctx, id);
  return true;  // help, submenu heads, named separators and ids in no group
}

// PasteData and StyleByName are tested before the broad range below, so their own rules win over
// it.
bool IsArgCommandEnabled(ICommandContext& ctx, int32_t id) {
  using namespace cmd;
  // Argument commands keep their plain command's group: cmdArgBase + the group's base.
  if (In(id, cmdArgBase, cmdArgBase + cmdEditBase - 1) || In(id, cmdArgBase + 18000, cmdArgBase + 23999)) return true;
  if (id == PasteData) return PasteEnabled(ctx);
  if (id == StyleByName) return ctx.HasDocument() && !BrushIsTool(ctx);
  if (In(id, cmdArgBase + cmdEditBase, cmdArgBase + 17999)) return ctx.HasDocument();
  return true;
}

// Anything from cmdArgBase up is an argument command.
bool IsEnabled(ICommandContext& ctx, int32_t id) {
  return id >= cmd::cmdArgBase ? IsArgCommandEnabled(ctx, id) : IsPlainCommandEnabled(ctx, id);
}

TCommandCheckState GetCommandState(ICommandContext& ctx, int32_t id) {
  using namespace cmd;
  const TOptions& o = ctx.Options();
  // SpecialSymbols comes before the no-document guard, so without a document it shows the
  // new-document option instead of going unchecked.
  if (id == SpecialSymbols) return State(ctx.HasDocument() ? ctx.ShowsSpecialSymbols() : o.NewDoc.SpecSymbols);
  // Commands that need D show unchecked without one, whatever the option they show says.
  if (!ctx.HasDocument() &&
      (id == Preview || MouseToolCommands.Contains(id) ||
       OneOf(id,
             {PageMarginBorders, Ruler, HorScrollBar, VerScrollBar, DocumentBar, FlatDocumentBar, StatusBarToggle}) ||
       DocBarAlignCommands.Contains(id) || ZoomPresetCommands.Contains(id) ||
       In(id, cmdParagraphBase, cmdPictureBase + 2999)))
    return ccsUnchecked;
  if (id == Preview) return State(ctx.InPreview());
  // The command's index in MouseToolCommands is the tool it selects, checked while that tool is
  // active.
  if (const std::optional<int32_t> tool = MouseToolCommands.IndexOf(id)) return State(ctx.MouseTool() == *tool);
  switch (id) {
    case PageMarginBorders: return State(o.View.MarginBorders);
    case Ruler: return State(o.View.Ruler);
    case DocumentBar: return State(o.View.DocBtnBar);
    case FlatDocumentBar: return State(o.View.FlatDocBtnBar);
    case StatusBarToggle: return State(o.View.StatusBar);
    case HorScrollBar: return State((o.View.ScrollBars & 1) != 0);
    case VerScrollBar: return State((o.View.ScrollBars & 2) != 0);
    case FlatButtons:
    case LargeButtons:
    case DropDownMenus:
    case ComboBoxHints: return State(ToolbarFlag(ctx, id));
    case MainCommandSet: return State(!ctx.AlternativeCommandSet());
    case AlternativeCommandSet: return State(ctx.AlternativeCommandSet());
    case ViewClippyBank: return State(ctx.ClippyBankExists() && ctx.ClippyBankVisible());
    case HideAll: return State(ctx.HideAll());
    case FullScreen: return State(ctx.FullScreen());
  }
  // A toolbar command is checked while its toolbar is shown, a document-bar alignment command
  // while the option holds its index.
  if (const std::optional<int32_t> toolbar = ToolbarCommands.IndexOf(id)) return State(ctx.ToolbarVisible(*toolbar));
  if (const std::optional<int32_t> align = DocBarAlignCommands.IndexOf(id))
    return State(o.View.DocBtnBarAlign == *align);
  // The percent preset is checked only at exactly 100 percent; the other presets by kind alone.
  if (const std::optional<int32_t> preset = ZoomPresetCommands.IndexOf(id)) {
    const uint8_t kind = ZoomPresetKinds[*preset];
    return State(ctx.ZoomKind() == kind && (kind != zkPercent || ctx.ZoomPercent() == 100));
  }

  const bool formatCommand =
      AlignmentCommands.Contains(id) || OneOf(id, {LineSpacing1, LineSpacing15, LineSpacing2, Bullet, Bold, Italic,
                                                    Underline, Strikethrough, Superscript, Subscript});
  // Any other command not handled above shows unchecked.
  if (!formatCommand) return ccsUnchecked;
  const TExaminedFormats f = ExaminedFormats(ctx);
  // The command at index a of AlignmentCommands is checked when the alignment slot holds a.
  if (const std::optional<int32_t> alignment = AlignmentCommands.IndexOf(id))
    return SlotState(f.Par[paAlignment], [a = *alignment](int32_t v) { return v == a; });
  if (id == LineSpacing1 || id == LineSpacing15 || id == LineSpacing2) {
    const int32_t multiple = f.Par[paLineSpacingMultiple], spacing = f.Par[paLineSpacing];
    if (multiple == ValueNotSet || spacing == ValueNotSet) return ccsMixed;
    // Both slots must be set; LineSpacing15 is checked only when the multiple flag is 1 and the
    // spacing is 360.
    const int32_t wanted = id == LineSpacing1 ? 240 : id == LineSpacing15 ? 360 : 480;
    return State(multiple == 1 && spacing == wanted);
  }
  if (id == Bullet) return SlotState(f.Par[paBullet], [](int32_t v) { return v != 0; });
  switch (id) {
    case Bold: return SlotState(f.Char[caBold], [](int32_t v) { return v != 0; });
    case Italic: return SlotState(f.Char[caItalic], [](int32_t v) { return v != 0; });
    case Underline: return SlotState(f.Char[caUnderline], [](int32_t v) { return v != 0; });
    case Strikethrough: return SlotState(f.Char[caStrike], [](int32_t v) { return v != 0; });
    case Superscript: return SlotState(f.Char[caScript], [](int32_t v) { return v == 1; });
    // Only Subscript reaches the default: checked for a script value of 2, as Superscript is for
    // 1.
    default: return SlotState(f.Char[caScript], [](int32_t v) { return v == 2; });
  }
}

// ---- The paste-availability cache ----

void RefreshCanPaste(TCommandManager& cm, IClipboardProbe* probe) {
  // Nothing to do while no check is pending: the cached CanPaste stands and the clipboard is not
  // touched.
  if (!cm.PasteCheckPending) return;
  // With no probe, pasting counts as impossible and the check as done.
  if (!probe) {
    cm.CanPaste = false;
    cm.PasteCheckPending = false;
    return;
  }
  // If the clipboard cannot be opened the check stays pending and the interface is invalidated, so
  // a later query tries again.
  if (!probe->Open()) {
    cm.Host().InvalidateUI();
    return;
  }
  // The answer is stored and the check cleared before closing; Close runs only after a successful
  // Open.
  cm.CanPaste = probe->CanPaste();
  cm.PasteCheckPending = false;
  probe->Close();
}

// Probes nothing itself: it marks the check pending and invalidates the interface, so the next
// enabling pass asks CanPaste.
void ClipboardChanged(TCommandManager& cm) {
  cm.PasteCheckPending = true;
  cm.Host().InvalidateUI();
}

// Runs the matching command through the manager; crOther returns false for the caller to handle,
// and a clear runs Delete.
bool HandleClipboardMessage(TCommandManager& cm, TClipboardRequest request) {
  int32_t id = 0;
  switch (request) {
    case crCut: id = cmd::Cut; break;
    case crCopy: id = cmd::Copy; break;
    case crPaste: id = cmd::Paste; break;
    case crClear: id = cmd::Delete; break;
    case crOther: return false;
  }
  cm.Execute(id);
  return true;
}

// ---- The program's context ----

TDocument* TProgramCommandContext::D() { return Cm_.GetTargetDocument(); }

// Each accessor asks the manager for the target document again through D, so answers follow a
// change of target.
bool TProgramCommandContext::HasDocument() { return D() != nullptr; }
bool TProgramCommandContext::HasSelection() { return D() && D()->HasSelection(); }
bool TProgramCommandContext::InPreview() { return D() && D()->InPreviewMode(); }
// No document or no operation manager means nothing to undo or redo.
bool TProgramCommandContext::CanUndo() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanUndo();
}
bool TProgramCommandContext::CanRedo() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanRedo();
}
// Undo names the operation at the current index, redo the one after it; 0 when there is none.
int32_t TProgramCommandContext::UndoNameCode() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanUndo() ? h->GetOperation(h->GetCurrent())->NameCode : 0;
}
int32_t TProgramCommandContext::RedoNameCode() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanRedo() ? h->GetOperation(h->GetCurrent() + 1)->NameCode : 0;
}
bool TProgramCommandContext::ShowsSpecialSymbols() { return D() && D()->HasState(dsShowSpecialSymbols); }
// Without a document the zoom reads as percent at 100.
uint8_t TProgramCommandContext::ZoomKind() { return D() ? uint8_t(D()->GetZoomKind()) : uint8_t(zkPercent); }
int32_t TProgramCommandContext::ZoomPercent() { return D() ? D()->GetZoomPercent() : 100; }
// All three values keep their defaults without a document or view.
TVertScrollInfo TProgramCommandContext::VertScroll() {
  TVertScrollInfo s;
  if (TDocumentView* v = D() ? D()->DocView : nullptr) {
    s.Position = v->ScrollPos.Y;
    s.Maximum = v->ViewExtent.Y;
    s.PageSize = v->ClientHeight();
  }
  return s;
}
TCharFormatAttrs TProgramCommandContext::DocCharFormat() { return D() ? D()->CurrentCharFormat : DefaultCharFormat; }
TParFormatAttrs TProgramCommandContext::DocParFormat() { return D() ? D()->CurrentParFormat : DefaultParFormat; }
// 0 without a hook; the hook gets the target document, which may be null.
int32_t TProgramCommandContext::WindowState() { return Hooks.WindowState ? Hooks.WindowState(D()) : 0; }
// Refreshes first, so the clipboard is probed here only when a check is pending.
bool TProgramCommandContext::CanPaste() {
  RefreshCanPaste(Cm_, Hooks.Clipboard);
  return Cm_.CanPaste;
}
bool TProgramCommandContext::ExaminingDrop() { return Hooks.ExaminingDrop && Hooks.ExaminingDrop(); }
bool TProgramCommandContext::ClippyBankExists() {
  IClipboardCommands* c = Cm_.Host().Clipboard();
  return c && c->ClippyBankExists();
}
// A missing emptiness hook counts as empty, disabling ClearClippyBank and PasteClippyBank.
bool TProgramCommandContext::ClippyBankEmpty() { return !Hooks.ClippyBankEmpty || Hooks.ClippyBankEmpty(); }
bool TProgramCommandContext::ClippyBankVisible() { return Hooks.ClippyBankVisible && Hooks.ClippyBankVisible(); }
bool TProgramCommandContext::IsClippyBankDocument() {
  return Hooks.IsClippyBankDocument && Hooks.IsClippyBankDocument(D());
}
uint8_t TProgramCommandContext::MouseTool() { return Cm_.MouseTool; }
bool TProgramCommandContext::BrushCharFormatPresent() { return Cm_.Brush.Present; }
TCharFormatAttrs TProgramCommandContext::BrushCharFormat() { return Cm_.Brush.CharFormat; }
bool TProgramCommandContext::ParFormatClipboardFull() { return Cm_.ParFormatClipboard.HasContent; }
TParFormatAttrs TProgramCommandContext::ParFormatClipboard() { return Cm_.ParFormatClipboard.ParFormat; }
bool TProgramCommandContext::HideAll() { return Cm_.Host().HideAll(); }
bool TProgramCommandContext::FullScreen() { return Hooks.FullScreen && Hooks.FullScreen(); }
bool TProgramCommandContext::OverwriteMode() { return Cm_.Host().OverwriteMode(); }
int32_t TProgramCommandContext::DocumentCount() { return int32_t(Cm_.Host().Documents().size()); }
// Without a hook, having a target document counts as a window not minimized.
bool TProgramCommandContext::SomeWindowNotMinimized() {
  return Hooks.SomeWindowNotMinimized ? Hooks.SomeWindowNotMinimized() : HasDocument();
}
bool TProgramCommandContext::SomeWindowMinimizedByAll() {
  return Hooks.SomeWindowMinimizedByAll && Hooks.SomeWindowMinimizedByAll();
}
// A missing hook counts the document as listed.
bool TProgramCommandContext::DocumentInWindowList() {
  return !Hooks.DocumentInWindowList || Hooks.DocumentInWindowList(D());
}
bool TProgramCommandContext::ToolbarVisible(int32_t index) {
  return Hooks.ToolbarVisible && Hooks.ToolbarVisible(index);
}
// The toolbar flag hook receives the command id the flag belongs to.
bool TProgramCommandContext::FlatButtons() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(cmd::FlatButtons); }
bool TProgramCommandContext::LargeButtons() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(cmd::LargeButtons); }
bool TProgramCommandContext::DropDownMenus() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(cmd::DropDownMenus); }
bool TProgramCommandContext::ComboBoxHints() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(cmd::ComboBoxHints); }
bool TProgramCommandContext::AlternativeCommandSet() {
  return Hooks.AlternativeCommandSet && Hooks.AlternativeCommandSet();
}
bool TProgramCommandContext::ClipartFolderExists() { return Hooks.ClipartFolderExists && Hooks.ClipartFolderExists(); }
bool TProgramCommandContext::InsertedPictureHistory() {
  return Hooks.InsertedPictureHistory && Hooks.InsertedPictureHistory();
}
bool TProgramCommandContext::CodePageTableLoaded() { return Hooks.CodePageTableLoaded && Hooks.CodePageTableLoaded(); }
const TOptions& TProgramCommandContext::Options() { return Cm_.Options(); }

// The installed function holds ctx by reference, so ctx must outlive the manager's use of
// IsEnabled.
void AttachCommandEnabling(TCommandManager& cm, ICommandContext& ctx) {
  cm.IsEnabled = [&ctx](int32_t id) { return IsEnabled(ctx, id); };
}
