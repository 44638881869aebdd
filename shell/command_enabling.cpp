/*
 * Decides, per command id, whether a command is enabled and which check state it shows, asking
 * everything of an ICommandContext. Plain ids are routed by numeric range to one rule per group,
 * and ids above 199999 are argument commands. Check states read the options, the target document
 * or, while the format brush is the tool, the brush's formats. The paste answer is cached on the
 * manager: ClipboardChanged marks it stale and the next CanPaste probes the clipboard.
 * TProgramCommandContext answers from the manager, its target document and optional Hooks.
 */
#include "shell/command_enabling.h"

#include "foundation/options.h"
#include "document/document.h"
#include "document/undo.h"
#include "document/view.h"
#include "shell/command_manager.h"

namespace {

// Both ends count: In(348, 345, 348) is true, In(349, 345, 348) false.
bool In(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }

bool OneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t i : ids)
    if (i == id) return true;
  return false;
}

// While the format brush is the mouse tool, several format commands are disabled and check states
// read the brush's formats instead of the document's.
bool BrushIsTool(ICommandContext& ctx) { return ctx.MouseTool() == mtFormatByTemplate; }

// Pasting needs a document and either pasteable clipboard data or a drop being examined; CanPaste
// may probe the clipboard first if its cached answer is stale.
bool PasteEnabled(ICommandContext& ctx) { return ctx.HasDocument() && (ctx.CanPaste() || ctx.ExaminingDrop()); }

// Bit 2 of the scroll-bar option is the one command 6081's check state shows; the scroll commands
// need it set, a document and nothing hidden.
bool VertScrollUsable(ICommandContext& ctx) {
  return ctx.HasDocument() && !ctx.HideAll() && (ctx.Options().View.ScrollBars & 2) != 0;
}

int32_t VisibleToolbars(ICommandContext& ctx) {
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (ctx.ToolbarVisible(i)) ++n;
  return n;
}

// Listed ids and the ranges 345-348 and 1000-1099 need no document; 750 also needs the document to
// be in preview, and every other file id just needs a document.
bool FileEnabled(ICommandContext& ctx, int32_t id) {
  if (OneOf(id, {100, 105, 120, 125, 340, 343, 351, 352, 360, 640, 641, 643, 650, 660}) || In(id, 345, 348) ||
      In(id, 1000, 1099))
    return true;
  if (id == 750) return ctx.HasDocument() && ctx.InPreview();
  return ctx.HasDocument();
}

// Each case adds its own condition on top of, or in place of, needing a document; ids not listed
// need only a document.
bool EditEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  switch (id) {
    case 3340:
    case 3420: return d && ctx.HasSelection();
    case 3360:
    case 3380:
    case 3400: return PasteEnabled(ctx);
    case 3440:
    case 3445: return d && ctx.HasSelection() && !ctx.IsPiggyBankDocument();
    // Clearing needs no document, only a bank that exists and holds something; a context with no
    // emptiness hook counts it as empty.
    case 3460: return ctx.PiggyBankExists() && !ctx.PiggyBankEmpty();
    // Pasting from the Zevara Vido goes into D, so it needs one.
    case 3480: return d && ctx.PiggyBankExists() && !ctx.PiggyBankEmpty() && !ctx.IsPiggyBankDocument();
    // Enabled only when both 9040 and 12040 are; each is routed back through IsPlainCommandEnabled
    // to the paragraph and font rules.
    case 3511: return IsPlainCommandEnabled(ctx, 9040) && IsPlainCommandEnabled(ctx, 12040);
    // The clipart gallery inserts into D: without one the item would do nothing.
    case 3605: return d && ctx.ClipartFolderExists();
    case 3840:
    case 3880: return d && ctx.CanUndo();
    case 3860:
    case 3900: return d && ctx.CanRedo();
  }
  return d;
}

// Tests run in order, so an id in an earlier list takes that rule; 6400, 7000, 7020 and 7040 stay
// enabled without a document.
bool ViewEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  if (In(id, 6040, 6043) || OneOf(id, {6220, 6240, 6250, 6260, 6261, 6263, 6270, 6280})) return !ctx.HideAll();
  if (OneOf(id, {6060, 6080, 6081, 6100, 6140})) return d && !ctx.HideAll();
  // Scrolling up is possible once the position is above 0.
  if (OneOf(id, {6086, 6088, 6090})) return VertScrollUsable(ctx) && ctx.VertScroll().Position > 0;
  if (OneOf(id, {6087, 6089, 6091})) {
    if (!VertScrollUsable(ctx)) return false;
    const TVertScrollInfo s = ctx.VertScroll();
    // With Maximum 1000 and PageSize 300, positions up to 699 can still scroll down and 700 is the
    // bottom.
    return s.Position < s.Maximum - s.PageSize;
  }
  // Hiding toolbars needs at least one of the four shown; showing them needs at least one hidden.
  if (id == 6265) return !ctx.HideAll() && VisibleToolbars(ctx) >= 1;
  if (id == 6266) return !ctx.HideAll() && VisibleToolbars(ctx) <= 3;
  if (OneOf(id, {6400, 7000, 7020, 7040})) return true;
  return d;
}

bool ParagraphEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  if (id == 9040) return d && ctx.ParFormatClipboardFull();
  if (OneOf(id, {9100, 9120, 9140, 9160, 9240, 9243, 9246, 9260, 9300, 9310})) return d && !BrushIsTool(ctx);
  return d;
}

bool FontOrPictureEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  if (id == 12040) return d && ctx.BrushCharFormatPresent();
  if (OneOf(id, {12220, 12240, 12260, 12280, 12300, 12320, 12340, 12360, 12380, 12400}))
    return d && !BrushIsTool(ctx);
  return d;
}

bool WindowEnabled(ICommandContext& ctx, int32_t id) {
  const bool d = ctx.HasDocument();
  if (id == 90060) return d && ctx.SomeWindowNotMinimized();
  if (id == 90080) return d && ctx.SomeWindowMinimizedByAll();
  // Nine slots, one per open document: with three documents 90105-90107 are enabled and
  // 90108-90113 are not; these need no separate document check.
  if (In(id, 90105, 90113)) return id - 90105 < ctx.DocumentCount();
  if (id == 90120 || id == 90140) return true;
  // The command for the state the window is in now is disabled: with WindowState 1, 90161 is off
  // and 90160 and 90162 are on.
  if (In(id, 90160, 90162)) return d && ctx.WindowState() != id - 90160;
  return d;
}

// The formats the check states read: the brush's while it is the tool, else D's.
struct TExaminedFormats {
  TCharFormatAttrs Char;
  TParFormatAttrs Par;
};
// Brush first: while it is the tool its formats win even when a document is open; with neither,
// both sets are cleared.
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
  // ValueNotSet gives ccsMixed; a bold slot of 1 under the v != 0 test gives ccsChecked, 0 gives
  // ccsUnchecked.
  return value == ValueNotSet ? ccsMixed : State(pred(value));
}

// The zoom kind each of 6170-6175 selects.
constexpr uint8_t ZoomPresetKinds[6] = {zkPageWidth, zkTextWidth, zkWholePage, zkOnePage, zkTwoPages, zkPercent};

bool ToolbarFlag(ICommandContext& ctx, int32_t id) {
  switch (id) {
    case 6240: return ctx.FlatButtons();
    case 6250: return ctx.LargeButtons();
    case 6270: return ctx.DropDownMenus();
    default: return ctx.ComboBoxHints();
  }
}

}  // namespace

// Ids are routed by group range; font and picture commands share one rule, and an id outside every
// range stays enabled.
bool IsPlainCommandEnabled(ICommandContext& ctx, int32_t id) {
  if (In(id, 100, 2999)) return FileEnabled(ctx, id);
  if (In(id, 3000, 5999)) return EditEnabled(ctx, id);
  if (In(id, 6000, 8999)) return ViewEnabled(ctx, id);
  if (In(id, 9000, 11999)) return ParagraphEnabled(ctx, id);
  if (In(id, 12000, 17999)) return FontOrPictureEnabled(ctx, id);
  if (In(id, 90000, 92999)) return WindowEnabled(ctx, id);
  return true;  // help, submenu heads, named separators and ids in no group
}

// The two always-enabled ranges are tested first, then 203500 and 209050 before the 203000-217999
// range that would otherwise decide them.
bool IsArgCommandEnabled(ICommandContext& ctx, int32_t id) {
  if (In(id, 200000, 202999) || In(id, 218000, 223999)) return true;
  if (id == 203500) return PasteEnabled(ctx);
  if (id == 209050) return ctx.HasDocument() && !BrushIsTool(ctx);
  if (In(id, 203000, 217999)) return ctx.HasDocument();
  return true;
}

bool IsEnabled(ICommandContext& ctx, int32_t id) {
  return id > 199999 ? IsArgCommandEnabled(ctx, id) : IsPlainCommandEnabled(ctx, id);
}

// 6000 comes before the no-document guard, so without a document it shows the new-document
// special-symbols option instead of going unchecked.
TCommandCheckState GetCommandState(ICommandContext& ctx, int32_t id) {
  const TOptions& o = ctx.Options();
  if (id == 6000) return State(ctx.HasDocument() ? ctx.ShowsSpecialSymbols() : o.NewDoc.SpecSymbols);
  // Commands that need D show unchecked without one, whatever the option they show says.
  if (!ctx.HasDocument() && (id == 290 || In(id, 700, 706) || OneOf(id, {6020, 6060, 6080, 6081, 6100, 6130, 6140}) ||
                             In(id, 6120, 6125) || In(id, 6170, 6175) || In(id, 9000, 17999)))
    return ccsUnchecked;
  if (id == 290) return State(ctx.InPreview());
  // 700-706 select mouse tools 0-6: command 703 is checked while MouseTool is 3.
  if (In(id, 700, 706)) return State(ctx.MouseTool() == id - 700);
  switch (id) {
    case 6020: return State(o.View.MarginBorders);
    case 6060: return State(o.View.Ruler);
    case 6100: return State(o.View.DocBtnBar);
    case 6130: return State(o.View.FlatDocBtnBar);
    case 6140: return State(o.View.StatusBar);
    case 6080: return State((o.View.ScrollBars & 1) != 0);
    case 6081: return State((o.View.ScrollBars & 2) != 0);
    case 6240:
    case 6250:
    case 6270:
    case 6280: return State(ToolbarFlag(ctx, id));
    case 6260: return State(!ctx.AlternativeCommandSet());
    case 6261: return State(ctx.AlternativeCommandSet());
    case 6400: return State(ctx.PiggyBankExists() && ctx.PiggyBankVisible());
    case 7000: return State(ctx.HideAll());
    case 7020: return State(ctx.FullScreen());
  }
  if (In(id, 6040, 6043)) return State(ctx.ToolbarVisible(id - 6040));
  if (In(id, 6120, 6125)) return State(o.View.DocBtnBarAlign == id - 6120);
  if (In(id, 6170, 6175)) {
    const uint8_t kind = ZoomPresetKinds[id - 6170];
    // 6175 selects the percent kind and is checked only at exactly 100 percent; the other presets
    // are checked by kind alone.
    return State(ctx.ZoomKind() == kind && (kind != zkPercent || ctx.ZoomPercent() == 100));
  }

  const bool formatCommand = In(id, 9080, 9083) || OneOf(id, {9180, 9200, 9220, 9320, 12120, 12140, 12160, 12170,
                                                              12180, 12200});
  if (!formatCommand) return ccsUnchecked;
  const TExaminedFormats f = ExaminedFormats(ctx);
  // Alignment slot value v checks command 9080 + v, so a value of 2 checks 9082.
  if (In(id, 9080, 9083)) return SlotState(f.Par[paAlignment], [id](int32_t v) { return v == id - 9080; });
  if (id == 9180 || id == 9200 || id == 9220) {
    const int32_t multiple = f.Par[paLineSpacingMultiple], spacing = f.Par[paLineSpacing];
    if (multiple == ValueNotSet || spacing == ValueNotSet) return ccsMixed;
    // Both slots must be set; 9200 is checked only when the multiple flag is 1 and the spacing is
    // 360.
    const int32_t wanted = id == 9180 ? 240 : id == 9200 ? 360 : 480;
    return State(multiple == 1 && spacing == wanted);
  }
  if (id == 9320) return SlotState(f.Par[paBullet], [](int32_t v) { return v != 0; });
  switch (id) {
    case 12120: return SlotState(f.Char[caBold], [](int32_t v) { return v != 0; });
    case 12140: return SlotState(f.Char[caItalic], [](int32_t v) { return v != 0; });
    case 12160: return SlotState(f.Char[caUnderline], [](int32_t v) { return v != 0; });
    case 12170: return SlotState(f.Char[caStrike], [](int32_t v) { return v != 0; });
    case 12180: return SlotState(f.Char[caScript], [](int32_t v) { return v == 1; });
    // Only 12200 reaches the default: checked when the script slot is 2, while 12180 checks the
    // value 1.
    default: return SlotState(f.Char[caScript], [](int32_t v) { return v == 2; });
  }
}

// ---- The paste-availability cache ----

void RefreshCanPaste(TCommandManager& cm, IClipboardProbe* probe) {
  // Bit 0 of Flags marks the cached answer stale; while it is clear the cached CanPaste stands and
  // the clipboard is not touched.
  if (!(cm.Flags & 1)) return;
  // With no probe, pasting counts as impossible and the answer as fresh.
  if (!probe) {
    cm.CanPaste = false;
    cm.Flags &= uint8_t(~1);
    return;
  }
  // When the clipboard cannot be opened the flag stays set and the interface is invalidated, so a
  // later query tries again.
  if (!probe->Open()) {
    cm.Host().InvalidateUI();
    return;
  }
  // The answer is stored and the flag cleared before closing, so Close runs only after a
  // successful Open.
  cm.CanPaste = probe->CanPaste();
  cm.Flags &= uint8_t(~1);
  probe->Close();
}

// Probes nothing itself: it marks the answer stale and invalidates the interface, so the next
// enabling pass calls CanPaste, which refreshes it.
void ClipboardChanged(TCommandManager& cm) {
  cm.Flags |= 1;
  cm.Host().InvalidateUI();
}

// Maps the request to a command and runs it through the manager; crOther is left to the caller by
// returning false, and a clear runs 3200.
bool HandleClipboardMessage(TCommandManager& cm, TClipboardRequest request) {
  int32_t id = 0;
  switch (request) {
    case crCut: id = 3420; break;
    case crCopy: id = 3340; break;
    case crPaste: id = 3360; break;
    case crClear: id = 3200; break;
    case crOther: return false;
  }
  cm.Execute(id);
  return true;
}

// ---- The program's context ----

TDocument* TProgramCommandContext::D() { return Cm_.GetTargetDocument(); }

// Every accessor asks the manager for the target document again through D, so answers follow a
// change of target without any caching here.
bool TProgramCommandContext::HasDocument() { return D() != nullptr; }
bool TProgramCommandContext::HasSelection() { return D() && D()->HasSelection(); }
bool TProgramCommandContext::InPreview() { return D() && D()->InPreviewMode(); }
bool TProgramCommandContext::CanUndo() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanUndo();
}
bool TProgramCommandContext::CanRedo() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanRedo();
}
// The undo name is the operation at the current index and the redo name the one after it; 0 when
// there is none.
int32_t TProgramCommandContext::UndoNameCode() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanUndo() ? h->GetOperation(h->GetCurrent())->NameCode : 0;
}
int32_t TProgramCommandContext::RedoNameCode() {
  TOperationManager* h = D() ? D()->OperationManager() : nullptr;
  return h && h->CanRedo() ? h->GetOperation(h->GetCurrent() + 1)->NameCode : 0;
}
bool TProgramCommandContext::ShowsSpecialSymbols() { return D() && D()->HasState(dsShowSpecialSymbols); }
uint8_t TProgramCommandContext::ZoomKind() { return D() ? uint8_t(D()->GetZoomKind()) : uint8_t(zkPercent); }
int32_t TProgramCommandContext::ZoomPercent() { return D() ? D()->GetZoomPercent() : 100; }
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
int32_t TProgramCommandContext::WindowState() { return Hooks.WindowState ? Hooks.WindowState(D()) : 0; }
// Refreshes the cache first, so the probe runs here only when ClipboardChanged has marked it
// stale.
bool TProgramCommandContext::CanPaste() {
  RefreshCanPaste(Cm_, Hooks.Clipboard);
  return Cm_.CanPaste;
}
bool TProgramCommandContext::ExaminingDrop() { return Hooks.ExaminingDrop && Hooks.ExaminingDrop(); }
bool TProgramCommandContext::PiggyBankExists() {
  IClipboardCommands* c = Cm_.Host().Clipboard();
  return c && c->PiggyBankExists();
}
// A missing emptiness hook counts as empty, which disables 3460 and 3480.
bool TProgramCommandContext::PiggyBankEmpty() { return !Hooks.PiggyBankEmpty || Hooks.PiggyBankEmpty(); }
bool TProgramCommandContext::PiggyBankVisible() { return Hooks.PiggyBankVisible && Hooks.PiggyBankVisible(); }
bool TProgramCommandContext::IsPiggyBankDocument() {
  return Hooks.IsPiggyBankDocument && Hooks.IsPiggyBankDocument(D());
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
bool TProgramCommandContext::SomeWindowNotMinimized() {
  return Hooks.SomeWindowNotMinimized ? Hooks.SomeWindowNotMinimized() : HasDocument();
}
bool TProgramCommandContext::SomeWindowMinimizedByAll() {
  return Hooks.SomeWindowMinimizedByAll && Hooks.SomeWindowMinimizedByAll();
}
bool TProgramCommandContext::DocumentInWindowList() {
  return !Hooks.DocumentInWindowList || Hooks.DocumentInWindowList(D());
}
bool TProgramCommandContext::ToolbarVisible(int32_t index) {
  return Hooks.ToolbarVisible && Hooks.ToolbarVisible(index);
}
bool TProgramCommandContext::FlatButtons() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(6240); }
bool TProgramCommandContext::LargeButtons() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(6250); }
bool TProgramCommandContext::DropDownMenus() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(6270); }
bool TProgramCommandContext::ComboBoxHints() { return Hooks.ToolbarFlag && Hooks.ToolbarFlag(6280); }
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
