// The file, view, window and help groups, the mouse tools, and the commands with an argument.
#include "shell/commands/command_handlers.h"

#include <algorithm>
#include <optional>
#include <string>

#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/font_manager.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/selection.h"
#include "document/styles.h"
#include "document/undo.h"
#include "document/view.h"
#include "formats/codings.h"
#include "editor/printing.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"

namespace command_handlers {

// Callbacks for the style manager. Confirm asks through a confirmation dialog under StyleByName
// and returns its result. Warn shows a warning box with no arguments. StyleByName in RunWithArg
// passes them to FindOrCreateStyle.
TStyleQuestions StyleBoxQuestions() {
  TStyleQuestions questions;
  questions.Confirm = [](const std::string& name) {
    TDialogRequest r{cmd::StyleByName, dlg::TConfirm{msgStyleWithNameIs, {name}}};
    return ExecuteDialogRequest(r);
  };
  questions.Warn = [](int32_t message) { ShowMsgBox(message, {}, TMsgKind::Warning); };
  return questions;
}

namespace {

constexpr int32_t MsgTooManyDocuments = msgTooManyOpenDocuments;
// The percent bounds for ZoomIn, ZoomOut, ZoomPreset and RelativeZoom.
constexpr int32_t MinZoom = 10, MaxZoom = 500;

// The view-flags block of the document's mode, into which a toggled view option is copied.
TViewFlags* ViewBlock(TDocument* doc) {
  // Without an options holder there is no block, and callers skip the copy.
  if (!OptionsHolder) return nullptr;
  return doc && doc->InPreviewMode() ? &OptionsHolder->PreviewFlags : &OptionsHolder->ViewFlags;
}

// Flips the option in the manager's view options, then copies the new value into the current
// mode's flag block and reapplies. A null flag, as FlatDocumentBar passes, skips the copy. The
// option is flipped even when there is no block.
void ToggleViewOption(TCommandManager& cm, TDocument* doc, bool TViewOptions::*option, bool TViewFlags::*flag) {
  TViewOptions& view = cm.Options().View;
  view.*option = !(view.*option);
  if (flag)
    if (TViewFlags* block = ViewBlock(doc)) block->*flag = view.*option;
  cm.Host().ApplyViewOptions();
}

void SetScrollBars(TCommandManager& cm, TDocument* doc, uint8_t toggleBit) {
  TViewOptions& view = cm.Options().View;
  // A two-bit mask; callers pass 1 for the horizontal bar and 2 for the vertical one. XOR flips
  // one bit and & 3 drops all others. Example: 3 with toggleBit 1 gives 2.
  view.ScrollBars = uint8_t((view.ScrollBars ^ toggleBit) & 3);
  if (TViewFlags* block = ViewBlock(doc)) block->ScrollBars = view.ScrollBars;
  cm.Host().ApplyViewOptions();
}

// The document's figures (or the selection's) in a box shown under a title of its own, which
// gives the program's title back when the box closes, or fails.
void ShowStatistics(TDocument& doc) {
  TDocStatistics st;
  doc.GetStatistics(st);
  std::string formatName;
  // The format's description is used only when the coding manager exists and the index is in
  // range. Otherwise the name stays empty.
  if (CodingManager && st.Format >= 0 && st.Format < CodingManager->FormatCount())
    formatName = CodingManager->GetFormat(st.Format).Description;
  const std::vector<std::string> texts = StatisticsArgs(st, formatName);
  const std::vector<TFormatArg> args(texts.begin(), texts.end());
  // The application title the box uses is overridden until title leaves scope, on any exit from
  // this function. The title text depends on whether there is a selection.
  TScopedOverride title(MessageBoxServices().ApplicationTitle,
                        [text = LoadMsg(doc.HasSelection() ? 6460 : 6440)] { return text; });
  TMsgBoxRequest box;
  box.Message = MsgStatistics;
  box.Args = args;
  box.Lines = true;
  box.Custom = true;
  ShowMsgBox(box);
}

// Page steps use the view's client height and small steps 16. ScrollBottom puts the extent's end
// at the window's bottom. The clamp stops any step past either end. A document without a view does
// nothing.
void ScrollVertically(TDocument& doc, int32_t id) {
  TDocumentView* v = doc.DocView;
  if (!v) return;
  TPoint p = v->ScrollPos;
  const int32_t page = v->ClientHeight();
  switch (id) {
    case cmd::ScrollTop: p.Y = 0; break;
    case cmd::ScrollBottom: p.Y = v->ViewExtent.Y - page; break;
    case cmd::ScrollLargeUp: p.Y -= page; break;
    case cmd::ScrollLargeDown: p.Y += page; break;
    case cmd::ScrollSmallUp: p.Y -= 16; break;
    case cmd::ScrollSmallDown: p.Y += 16; break;
  }
  v->ClampScrollPos(p);
  v->ScrollTo(p);
}

// Both helpers go through the view when the document has one, and otherwise change the document
// alone. The anchor is used only with a view.
void SetZoomKind(TDocument& doc, uint8_t kind) {
  if (doc.DocView) doc.DocView->SetZoomKind(TZoomKind(kind));
  else doc.SetZoomKind(TZoomKind(kind));
}
void ApplyZoom(TDocument& doc, int32_t percent, const std::optional<TZoomAnchor>& anchor = std::nullopt) {
  if (doc.DocView) doc.DocView->ApplyZoom(percent, anchor);
  else doc.ApplyZoom(percent);
}
// In preview the new zoom is stored as the preview's factor and kind.
void ZoomFollowsInPreview(TDocument& doc) {
  if (!OptionsHolder || !doc.InPreviewMode()) return;
  OptionsHolder->Preview.ZoomFactor = doc.GetZoomPercent();
  OptionsHolder->Preview.ZoomKind = doc.GetZoomKind();
}

// The preset of 6170-6175: each names the zoom kind it shows.
TZoomPresetArg ZoomPresetOf(int32_t id) {
  // Every preset carries 100, and ZoomPreset reads the percent only for zkPercent. Other ids fall
  // to 100 percent.
  switch (id) {
    case cmd::ZoomPageWidth: return {100, zkPageWidth};
    case cmd::ZoomTextWidth: return {100, zkTextWidth};
    case cmd::ZoomWholePage: return {100, zkWholePage};
    case cmd::ZoomOnePage: return {100, zkOnePage};
    case cmd::ZoomTwoPages: return {100, zkTwoPages};
    default: return {100, zkPercent};
  }
}

void CloseAll(TCommandManager& cm) {
  ICommandHost& host = cm.Host();
  // mfsClosingAllDocs is set for the whole run, and TClear's destructor clears it on every exit.
  host.SetStates(uint16_t(host.States() | mfsClosingAllDocs));
  struct TClear {
    ICommandHost& Host;
    ~TClear() { Host.SetStates(uint16_t(Host.States() & ~mfsClosingAllDocs)); }
  } clear{host};
  const std::vector<TDocument*> docs = host.Documents();
  // Every document is asked first. One refusal returns before any is closed.
  for (TDocument* doc : docs)
    if (!host.QueryCloseDocument(*doc)) return;
  // Documents close in reverse order over the copy taken before closing. evCloseDoc fires once,
  // and only if there were documents.
  for (auto it = docs.rbegin(); it != docs.rend(); ++it) host.CloseDocument(**it);
  host.UpdateUI();
  if (!docs.empty()) host.FireEvent(evCloseDoc);
}

void SaveAll(TCommandManager& cm) {
  bool saved = false;
  // The call comes before || so each document is saved even after another returns false. The event
  // fires once if any was saved.
  for (TDocument* doc : cm.Host().Documents()) saved = cm.Host().SaveDocument(*doc, false) || saved;
  if (saved) cm.Host().FireEvent(evSaveDoc);
}

void OpenInFolder(TCommandManager& cm, const std::string& folder) {
  ICommandHost& host = cm.Host();
  if (!host.CanOpenMore()) {
    ShowMsgBox(MsgTooManyDocuments, {}, TMsgKind::Warning);
    return;
  }
  const TLoadSaveOptions& ls = cm.Options().LoadSave;
  dlg::TExOpen open;
  // An empty folder falls back to the configured document folder when UseDocFolder is set.
  open.StartFolder = folder.empty() && ls.UseDocFolder ? ls.DocFolder : folder;
  if (!RunDialog(cm, cmd::OpenInFolder, open, nullptr)) return;
  for (const std::string& file : open.Files) {
    // Files open until the host can take no more, and the rest are skipped. The filter index
    // reaches the host one lower than the dialog gives it.
    if (!host.CanOpenMore()) break;
    if (host.OpenDocument(file, open.FilterIndex - 1)) host.FireEvent(evOpenDoc);
  }
  host.UpdateUI();
}

// Null when the argument holds another type, so each command ignores an argument of the wrong
// type.
template <class T>
const T* ArgAs(const TCommandArg& arg) {
  return std::get_if<T>(&arg);
}

// The three font commands with an argument: the brush's format with the brush, else the selection.
void FontArg(TCommandManager& cm, int32_t id, int slot, int32_t value) {
  // With the brush the value is stored even when unset, which clears that slot. Without it, an
  // unset value changes nothing.
  if (cm.MouseTool == mtFormatByTemplate && IsBrushCommand(id)) {
    cm.Brush.CharFormat[slot] = value;
    cm.Host().InvalidateUI();
    cm.Host().RefreshToolbars();
    return;
  }
  TDocument* d = cm.GetTargetDocument();
  if (!d || value == ValueNotSet) return;
  TCharFormatAttrs delta;
  ClearCharFormatAttrs(delta);
  delta[slot] = value;
  ApplyCharDelta(cm, *d, delta);
}

}  // namespace

void ChooseMouseTool(TCommandManager& cm, int32_t id) {
  ICommandHost& host = cm.Host();
  TDocument* d = cm.GetTargetDocument();
  const uint8_t old = cm.MouseTool;
  // FontColor while the brush is on only clears the brush's colour slot, and the tool stays
  // chosen.
  if (old == mtFormatByTemplate && id == cmd::FontColor) {
    if (cm.Brush.CharFormat[caColor] != ValueNotSet) {
      cm.Brush.CharFormat[caColor] = ValueNotSet;
      host.InvalidateUI();
      host.RefreshToolbars();
    }
    return;
  }
  uint8_t tool;
  // GlassOrHand alternates: anything but the glass gives the glass, and the glass gives the hand.
  if (id == cmd::GlassOrHand) tool = old != mtMagnifyingGlass ? mtMagnifyingGlass : mtEasyHand;
  else {
    // An id outside MouseToolCommands yields mtNone. Choosing the current tool again also turns
    // tools off.
    const uint8_t chosen = uint8_t(cmd::MouseToolCommands.IndexOf(id).value_or(mtNone));
    tool = chosen == old ? uint8_t(mtNone) : chosen;
  }

  if (tool == mtFormatByTemplate) {
    // The brush starts empty unless it already has content and mfsBrushKeepsFormat is set, which
    // Preview sets when entered with the brush on. Starting empty clears both format holders and
    // marks both as filled.
    if (!(cm.Brush.Present && (host.States() & mfsBrushKeepsFormat))) {
      ClearCharFormatAttrs(cm.Brush.CharFormat);
      cm.Brush.Present = true;
      ClearParFormatAttrs(cm.ParFormatClipboard.ParFormat);
      cm.ParFormatClipboard.HasTabs = false;
      cm.ParFormatClipboard.HasContent = true;
    }
    // The keep flag is cleared once it has been used for the active document.
    if (d && d == host.ActiveDocument()) host.SetStates(uint16_t(host.States() & ~mfsBrushKeepsFormat));
  }
  // With a selection, highlight or font colour applies at once through ApplyHighlight or
  // ApplyFontColor, under a matching undo name. MouseTool is set to none before Execute, so the
  // command does not take the brush path. The undo name goes back to -1 afterwards.
  if ((tool == mtHighlight || tool == mtFontColor) && d && d->HasSelection()) {
    // With a selection the colour applies at once and the tool is not kept.
    const bool highlight = tool == mtHighlight;
    tool = mtNone;
    cm.MouseTool = tool;
    d->NextUndoNameCode = highlight ? UndoNameCodeOf(msgHighlight) : UndoNameCodeOf(msgFontColor);
    cm.Execute(highlight ? cmd::ApplyHighlight : cmd::ApplyFontColor);
    d->NextUndoNameCode = -1;
    host.RefreshToolbars();
  }
  cm.MouseTool = tool;
  if (d) host.RefreshMouseCursor(*d);
  // The chosen tool is stored in the options and in the current mode's flag block.
  if (OptionsHolder) {
    OptionsHolder->Options.View.MouseMode = tool;
    if (TViewFlags* block = ViewBlock(d)) block->MouseMode = tool;
  }
  host.InvalidateUI();
  // Toolbars are refreshed only when the brush is switched on or off.
  if (old == mtFormatByTemplate || tool == mtFormatByTemplate) host.RefreshToolbars();
  // Leaving the format picker runs FormatPalette.
  if (old == mtFormatPicker && tool != mtFormatPicker) cm.Execute(cmd::FormatPalette);
}

void RunFile(TCommandManager& cm, int32_t id) {
  ICommandHost& host = cm.Host();
  TDocument* d = cm.GetTargetDocument();
  // The mouse-tool commands share this group and go to ChooseMouseTool.
  if (cmd::MouseToolCommands.Contains(id) || id == cmd::GlassOrHand) {
    ChooseMouseTool(cm, id);
    return;
  }
  // The index in NewDocFormatCommands is the format passed to NewDocument.
  if (const std::optional<int32_t> format = cmd::NewDocFormatCommands.IndexOf(id)) {
    if (host.NewDocument(*format)) host.FireEvent(evNewDoc);
    return;
  }
  switch (id) {
    case cmd::NewDoc:
      // With AlwaysShowTemplWnd, NewDoc shows the template list instead of creating the default
      // format.
      if (cm.Options().General.AlwaysShowTemplWnd) cm.Execute(cmd::NewFromTemplate);
      else if (host.NewDocument(cm.Options().General.DefDocTemplates.DefDocFmt)) host.FireEvent(evNewDoc);
      return;
    case cmd::NewFromTemplate:
      if (RunDialog(cm, id, dlg::TDocTemplateList{}, d, 2000)) host.FireEvent(evNewDoc);
      return;
    case cmd::OpenDoc: cm.ExecuteWithArg(cmd::OpenInFolder, std::string()); return;
    case cmd::TemplateManager:
      if (RunDialog(cm, id, dlg::TDocTemplateList{}, d, 5000)) host.FireEvent(evOpenDoc);
      return;
    case cmd::CloseAllDocs: CloseAll(cm); return;
    case cmd::SaveAllDocs: SaveAll(cm); return;
    case cmd::RecentRemoveObsolete:
    case cmd::RecentRemoveAll:
    case cmd::InsertedFilesRemoveObsolete:
    case cmd::InsertedFilesRemoveAll:
    case cmd::SaveFoldersRemoveObsolete:
    case cmd::SaveFoldersRemoveAll:
    case cmd::InsertedPicturesRemoveObsolete:
    case cmd::InsertedPicturesRemoveAll:
    case cmd::OpenFoldersRemoveObsolete:
    case cmd::OpenFoldersRemoveAll: RunDialog(cm, id, dlg::TCleanFileHistory{}, d); return;
    case cmd::Exit: host.CloseMainWindow(); return;
    case cmd::Settings: RunDialog(cm, id, dlg::TOptionsEditor{}, d); return;
    case cmd::SoundSettings: RunDialog(cm, id, dlg::TSoundSettings{}, d); return;
    case cmd::FormatsAndTemplates:
      RunDialog(cm, id, dlg::TDocFmtAssoc{}, d);
      host.UpdateUI();
      return;
    case cmd::FileAssociations: RunDialog(cm, id, dlg::TAssociate{}, d); return;
    case cmd::PersonalSettings: RunDialog(cm, id, dlg::TPersonalSettings{}, d); return;
    case cmd::SaveAsZip:
    case cmd::SaveAllAsZip: RunDialog(cm, id, dlg::TSaveAllAsZip{}, d); return;
    case cmd::EmailAllDocs:
      host.FireEvent(evEmailDoc);
      RunDialog(cm, id, dlg::TSendAllByMail{}, d);
      return;
    case cmd::EmailAllZipped: RunDialog(cm, id, dlg::TSendZipped{}, d); return;
    default: break;
  }
  // Every command from here needs a target document.
  if (!d) return;
  TDocument& doc = *d;
  switch (id) {
    case cmd::CloseDoc:
      // The document closes only if the host's query agrees.
      if (!host.QueryCloseDocument(doc)) return;
      host.CloseDocument(doc);
      host.FireEvent(evCloseDoc);
      break;
    case cmd::SaveDoc:
    case cmd::SaveDocAs:
      if (host.SaveDocument(doc, id == cmd::SaveDocAs)) host.FireEvent(evSaveDoc);
      break;
    case cmd::SaveAsTemplate:
      if (RunDialog(cm, id, dlg::TSaveAsTemplate{}, &doc)) host.FireEvent(evSaveDoc);
      break;
    case cmd::DocProperties: RunDialog(cm, id, dlg::TDocProperties{}, &doc); break;
    case cmd::PageSettings: {
      dlg::TPageFormat page{doc.GetPageParams()};
      if (!RunDialog(cm, id, page, &doc)) return;
      doc.ExecuteOperation(okChangePageSettings, TPageSettingsParams{page.Page});
      break;
    }
    case cmd::PrintDoc:
      host.FireEvent(evPrintDoc);
      PrintWithRememberedChoices(doc);
      break;
    case cmd::Preview: {
      const bool entering = !doc.InPreviewMode();
      // Entering preview with the brush on sets mfsBrushKeepsFormat, so the brush's format is not
      // cleared when ChooseMouseTool next picks the brush.
      if (entering && cm.MouseTool == mtFormatByTemplate) host.SetStates(uint16_t(host.States() | mfsBrushKeepsFormat));
      SetPreviewFromOptions(doc, entering);
      // The toolbars, the zoom box and the status bar follow the mode at once.
      host.UpdateUI();
      host.FireEvent(evPrintPreview);
      break;
    }
    case cmd::EmailDoc:
      host.FireEvent(evEmailDoc);
      RunDialog(cm, id, dlg::TSendByMail{}, &doc);
      break;
    case cmd::EmailZipped: RunDialog(cm, id, dlg::TSendZipped{}, &doc); break;
    case cmd::DocStatistics:
      host.FireEvent(evStatistics);
      ShowStatistics(doc);
      break;
    case cmd::PageNumbering: RunDialog(cm, id, dlg::TPageNumbering{}, &doc); break;
    case cmd::SpellCheck: {
      // SpellCheckRunning stays true for the dialog's run. TClear resets it on every exit.
      cm.SpellCheckRunning = true;
      struct TClear {
        bool& Running;
        ~TClear() { Running = false; }
      } clear{cm.SpellCheckRunning};
      RunDialog(cm, id, dlg::TSpellCheckDocument{}, &doc);
      break;
    }
    default: break;
  }
}

void RunView(TCommandManager& cm, int32_t id) {
  ICommandHost& host = cm.Host();
  TDocument* d = cm.GetTargetDocument();
  // Most commands end with UpdateUI. Unknown ids return without it, and HideAll and the
  // toolbar-set commands turn it off.
  bool updateUI = true;
  if (const std::optional<int32_t> align = cmd::DocBarAlignCommands.IndexOf(id)) {
    cm.Options().View.DocBtnBarAlign = uint8_t(*align);
    host.ApplyViewOptions();
  } else if (cmd::ZoomPresetCommands.Contains(id)) {
    cm.ExecuteWithArg(cmd::ZoomPreset, ZoomPresetOf(id));
  } else if (cmd::ToolbarCommands.Contains(id)) {
    RunDialog(cm, id, dlg::TToggleToolbar{}, d);
  } else {
    switch (id) {
      case cmd::SpecialSymbols:
        if (!d) return;
        // The symbols state is flipped per document. In preview it is also stored in the preview
        // options.
        d->SetState(dsShowSpecialSymbols, !d->HasState(dsShowSpecialSymbols));
        if (d->InPreviewMode() && OptionsHolder) OptionsHolder->Preview.SpecSymbols = d->HasState(dsShowSpecialSymbols);
        if (d->DocView) d->DocView->RepaintView();
        break;
      case cmd::PageMarginBorders:
        ToggleViewOption(cm, d, &TViewOptions::MarginBorders, &TViewFlags::MarginBorders);
        break;
      case cmd::Ruler: ToggleViewOption(cm, d, &TViewOptions::Ruler, &TViewFlags::Ruler); break;
      case cmd::DocumentBar: ToggleViewOption(cm, d, &TViewOptions::DocBtnBar, &TViewFlags::DocBtnBar); break;
      case cmd::FlatDocumentBar: ToggleViewOption(cm, d, &TViewOptions::FlatDocBtnBar, nullptr); break;
      case cmd::StatusBarToggle: ToggleViewOption(cm, d, &TViewOptions::StatusBar, &TViewFlags::StatusBar); break;
      case cmd::HorScrollBar: SetScrollBars(cm, d, 1); break;
      case cmd::VerScrollBar: SetScrollBars(cm, d, 2); break;
      case cmd::ScrollTop:
      case cmd::ScrollBottom:
      case cmd::ScrollLargeUp:
      case cmd::ScrollLargeDown:
      case cmd::ScrollSmallUp:
      case cmd::ScrollSmallDown:
        if (d) ScrollVertically(*d, id);
        break;
      case cmd::ZoomOut:
      case cmd::ZoomIn:
        // About the middle of the window, as the magnifying glass zooms with Ctrl held; a
        // document without a window only changes its zoom.
        if (d && !host.MagnifyAtCentre(*d, id == cmd::ZoomIn)) {
          // The fallback steps by 10 within 10..500. Example: 495 with ZoomIn gives 500, and at
          // 500 nothing changes, so the zoom kind stays as it was.
          const int32_t now = d->GetZoomPercent();
          const int32_t next = std::clamp(now + (id == cmd::ZoomIn ? 10 : -10), MinZoom, MaxZoom);
          if (next != now) {
            SetZoomKind(*d, zkPercent);
            ApplyZoom(*d, next);
            ZoomFollowsInPreview(*d);
          }
        }
        break;
      case cmd::ViewClippyBank: RunDialog(cm, id, dlg::TClippyBankShowHide{}, d); break;
      case cmd::HideAll:
        host.FireEvent(evHideAll);
        RunDialog(cm, id, dlg::THideAll{}, d);
        updateUI = false;
        break;
      case cmd::FullScreen: RunDialog(cm, id, dlg::TFullScreen{}, d); break;
      case cmd::FormatPalette: RunDialog(cm, id, dlg::TFormatPalette{}, d); break;
      case cmd::MainCommandSet:
      case cmd::AlternativeCommandSet:
      case cmd::SwitchToolbarCommandSet:
      case cmd::HideToolbars:
      case cmd::ShowToolbars:
        RunDialog(cm, id, dlg::TToolbarManager{}, d);
        updateUI = false;
        break;
      case cmd::FocusZoomBox:
      case cmd::CustomiseToolbars:
      case cmd::FlatButtons:
      case cmd::LargeButtons:
      case cmd::DropDownMenus:
      case cmd::ComboBoxHints: RunDialog(cm, id, dlg::TToolbarManager{}, d); break;
      default: return;
    }
  }
  if (updateUI) host.UpdateUI();
}

void RunWindow(TCommandManager& cm, int32_t id) {
  ICommandHost& host = cm.Host();
  TDocument* d = cm.GetTargetDocument();
  if (const std::optional<int32_t> index = cmd::ShowDocumentCommands.IndexOf(id)) {
    // An index past the open documents is ignored.
    if (*index < int32_t(host.Documents().size())) host.ActivateDocument(*index);
    return;
  }
  if (const std::optional<int32_t> state = cmd::WindowStateCommands.IndexOf(id)) {
    // Window-state commands need a document. The index in WindowStateCommands is passed as the
    // state.
    if (d) host.SetDocumentWindowState(*d, *state);
    return;
  }
  switch (id) {
    // Cascade, horizontal and vertical tiling pass 0, 1 and 2.
    case cmd::Cascade: host.ArrangeWindows(0); break;
    case cmd::TileHor: host.ArrangeWindows(1); break;
    case cmd::TileVer: host.ArrangeWindows(2); break;
    case cmd::MinimizeAll: RunDialog(cm, id, dlg::TMinimizeAll{}, d); break;
    case cmd::UndoMinimizeAll: RunDialog(cm, id, dlg::TUndoMinimizeAll{}, d); break;
    case cmd::ActivateWindow: RunDialog(cm, id, dlg::TActivateWindow{}, d); break;
    case cmd::ToTray: RunDialog(cm, id, dlg::TMinimizeToTray{}, d); break;
    case cmd::FromTray: RunDialog(cm, id, dlg::TRestoreFromTray{}, d); break;
    default: break;
  }
}

void RunHelp(TCommandManager& cm, int32_t id) {
  ICommandHost& host = cm.Host();
  TDocument* d = cm.GetTargetDocument();
  // A command with a web page message opens the address built from that text, if UrlToOpen returns
  // one.
  if (const std::optional<int32_t> message = cmd::WebPageAddressMessage(id)) {
    const std::string address = UrlToOpen(LoadMsg(*message));
    if (!address.empty()) host.OpenAddress(address);
    return;
  }
  if (id >= cmd::HelpTopicFirst && id <= cmd::HelpTopicLast) {
    // Help topics pass their own id as the last argument to RunDialog.
    RunDialog(cm, id, dlg::THelpTopic{}, d, id);
    return;
  }
  switch (id) {
    case cmd::HelpContents:
    case cmd::HelpIndex: RunDialog(cm, id, dlg::THelpContents{}, d); break;
    case cmd::Tips:
      // The pending tip flag is cleared whether or not the tips are shown.
      host.SetStates(uint16_t(host.States() & ~mfsShowTipsPending));
      // Never over a dialog or box the user has up: a pending showing is dropped then.
      if (!(host.States() & mfsInTray) && host.MainWindowEnabled()) RunDialog(cm, id, dlg::TAdvise{}, d);
      break;
    case cmd::UpdateCheck: {
      RunDialog(cm, id, dlg::TCheckForUpdates{}, d);
      const TDateTimeValue now = cm.Clock().Now();
      // The check day is stored after the dialog, whatever it returned.
      cm.Options().Internal.LastChkForUpd = DateToDayNumber(now.Year, now.Month, now.Day);
      break;
    }
    case cmd::About: RunDialog(cm, id, dlg::TAbout{}, d); break;
    default: break;
  }
}

void RunWithArg(TCommandManager& cm, int32_t id, const TCommandArg& arg) {
  ICommandHost& host = cm.Host();
  if (id == cmd::OpenInFolder) {
    if (const auto* folder = ArgAs<std::string>(arg)) OpenInFolder(cm, *folder);
    return;
  }
  if (id == cmd::OpenAddress) {
    // Text from a document: only web and mail addresses reach the desktop.
    if (const auto* text = ArgAs<std::string>(arg))
      if (const std::string address = UrlToOpen(*text); !address.empty()) host.OpenAddress(address);
    return;
  }
  // The three font commands run without a target document when the brush edits.
  if (id == cmd::FontName || id == cmd::FontSize || id == cmd::FontColorIndex) {
    const bool brush = cm.MouseTool == mtFormatByTemplate && IsBrushCommand(id);
    if (id == cmd::FontName) {
      const auto* name = ArgAs<std::string>(arg);
      if (!name) return;
      int32_t font = ValueNotSet;
      // An empty name, or one SetFontByName rejects, leaves the font unset. The brush then clears
      // its font slot, and the document case returns.
      if (!name->empty() && FontManager && !FontManager->SetFontByName(font, *name)) font = ValueNotSet;
      if (!brush && font == ValueNotSet) return;
      FontArg(cm, id, caFont, font);
    } else if (id == cmd::FontSize) {
      const auto* size = ArgAs<int32_t>(arg);
      if (!size) return;
      // An unset size is accepted only for the brush, where it clears the slot. Other sizes must
      // lie within 2..2000.
      if (*size == ValueNotSet ? !brush : (*size < 2 || *size > 2000)) return;
      FontArg(cm, id, caSize, *size);
    } else {
      const auto* color = ArgAs<int32_t>(arg);
      // -1 becomes unset, which clears the slot, and 0..16 pass through. Anything else is ignored.
      if (!color || *color < -1 || *color > 16) return;
      FontArg(cm, id, caColor, *color == -1 ? ValueNotSet : *color);
    }
    return;
  }
  TDocument* d = cm.GetTargetDocument();
  if (!d) return;
  TDocument& doc = *d;
  switch (id) {
    case cmd::PasteData:
      if (const auto* format = ArgAs<int32_t>(arg)) {
        doc.ExecuteOperation(okPaste, TPasteParams{false, *format});
        host.FireEvent(evPaste);
      }
      break;
    case cmd::LayoutConversion:
      if (const auto* conversion = ArgAs<TConversionParams>(arg)) {
        TConvertTextParams p;
        p.Mode = TConversionMode::KeyboardLayouts;
        p.Range = doc.Selection;
        p.Flags = TConvertTextFlags::KeepSelected;
        p.Conversion = *conversion;
        doc.ExecuteOperation(okConvertText, p);
      }
      break;
    case cmd::InsertPictureInFolder:
      if (const auto* folder = ArgAs<std::string>(arg)) {
        dlg::TOpenPicture open;
        open.StartFolder = *folder;
        if (!RunDialog(cm, id, open, &doc)) return;
        for (const std::string& file : open.Files) InsertPictureFile(doc, file, open.FilterIndex - 1);
      }
      break;
    case cmd::ZoomPreset:
      if (const auto* preset = ArgAs<TZoomPresetArg>(arg)) {
        // Kinds greater than zkOnePage are ignored.
        if (preset->Kind > zkOnePage) return;
        // A non-percent kind sets only the kind. zkPercent sets the kind and applies the clamped
        // percent.
        if (preset->Kind != zkPercent) {
          SetZoomKind(doc, preset->Kind);
        } else {
          SetZoomKind(doc, zkPercent);
          ApplyZoom(doc, std::clamp<int32_t>(preset->Percent, MinZoom, MaxZoom));
        }
        ZoomFollowsInPreview(doc);
        host.UpdateUI();
      }
      break;
    case cmd::RelativeZoom:
      if (const auto* rel = ArgAs<TRelativeZoomArg>(arg)) {
        // Only a positive step is used. Example: 100 with Increase and step 25 gives 125.
        if (rel->Step <= 0) return;
        const int32_t now = doc.GetZoomPercent();
        const int32_t next = std::clamp(now + (rel->Increase ? rel->Step : -rel->Step), MinZoom, MaxZoom);
        if (next != now) {
          SetZoomKind(doc, zkPercent);
          ApplyZoom(doc, next, rel->Anchor);
          ZoomFollowsInPreview(doc);
        }
        // The UI updates even when the zoom did not change.
        host.UpdateUI();
      }
      break;
    case cmd::StyleByName:
      if (const auto* name = ArgAs<std::string>(arg)) {
        auto info = std::make_shared<TFormatStyleListInfo>();
        // FindOrCreateStyle may confirm or warn through StyleBoxQuestions. When it returns false,
        // nothing is applied.
        if (!StyleManager().FindOrCreateStyle(doc.GetStyleList(), *name, *info, doc.CurrentParFormat,
                                              doc.CurrentCharFormat, StyleBoxQuestions()))
          return;
        doc.ExecuteOperation(okFormatStyleList, TFormatStyleListParams{doc.Selection, info});
      }
      break;
    case cmd::TabsAt:
      if (const auto* position = ArgAs<int32_t>(arg)) {
        // The position comes from the argument; the Tabs command passes it unset. The dialog is
        // filled from the selected paragraphs, the default interval and the current tab table.
        dlg::TEditTabs tabs{*position, {}};
        doc.GetSelectedParagraphs(tabs.Tabs.Range);
        tabs.Tabs.DefaultTabInterval = doc.GetTabManager().GetDefaultTabInterval();
        tabs.Tabs.TabTable = doc.CurrentParFormat[paTabTable];
        if (!RunDialog(cm, id, tabs, &doc)) return;
        doc.ExecuteOperation(okFormatTabs, tabs.Tabs);
      }
      break;
    default: break;
  }
}

}  // namespace command_handlers
