/*
 * Adapts the main window and the document dispatcher to three interfaces that lower layers call
 * through. TDispatcherForMainForm forwards nearly every call to TDocDispatcher. TMainEditorHost
 * lets document windows run commands, read the format brush, toolbar images, view flags and status
 * bar. TMainCommandHost lets commands reach documents, windows, states, saving and opening. Each
 * adapter keeps only a reference to the object it wraps, so that object must outlive it, and both
 * hosts close documents through CloseDocumentOf.
 */
#include "shell/main_window/main_form_hosts.h"

#include <algorithm>

#include <QImage>

#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/options.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/painting.h"
#include "document/view.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "editor/qt/document_form.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/command_names.h"
#include "shell/dialog_adapters/page_picture_paste_date_dialogs.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/document_windows.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_manager.h"

namespace {
// A document window closed from inside: the Zevara Vido's is only hidden, a document's is closed
// by the dispatcher, and a window the dispatcher does not know of goes by itself.
void CloseDocumentOf(TMainForm& main, TDocument& doc) {
  // The checks run in this order, so the dispatcher's own close runs only for a document it
  // indexes; any other window falls back to DocumentWindows().CloseForm.
  if (main.IsClippyBankDocument(doc)) main.HideClippyBank();
  else if (main.Dispatcher().IndexOfDocument(&doc) >= 0) main.Dispatcher().CloseDocument(doc, true);
  else main.DocumentWindows().CloseForm(doc);
}
}  // namespace

// The main window's view of the document dispatcher.
class TDispatcherForMainForm : public IMainFormDispatcher {
 public:
  // Held by reference, not owned: the dispatcher must outlive this adapter.
  explicit TDispatcherForMainForm(TDocDispatcher& dispatcher) : D_(dispatcher) {}
  void SaveSafeCopies() override { D_.SaveSafeCopies(); }
  bool ApplyViewFlags(TDocument* doc) override { return D_.ApplyViewFlags(doc); }
  void SelectColorPalette(TDocument& doc) override { SelectDocumentPalette(doc); }
  // Decided by the file name's folder alone, not by anything in the document.
  bool IsTemplate(TDocument& doc) override { return D_.IsInTemplatesFolder(doc.FileName); }
  bool InSensitiveOperation() override { return D_.InSensitiveOperation(); }
  TDocument* SensitiveDocument() override { return D_.SensitiveDocument(); }
  void ResetSensitiveDepth() override { D_.ResetSensitiveDepth(); }
  bool SaveDocumentAs(TDocument& doc, const std::string& fileName) override {
    // Only srSaved counts as success; any other save result reports false.
    return ::SaveDocumentAs(doc, fileName, false, std::string()) == srSaved;
  }
  bool CloseDocumentNow(TDocument& doc) override {
    // Unlike CloseDocumentOf, an unlisted document is left open and false tells the caller nothing
    // happened.
    if (D_.IndexOfDocument(&doc) < 0) return false;
    D_.CloseDocument(doc, true);
    return true;
  }
  void DropFiles(const std::vector<std::string>& files) override { D_.DropFilesAsDocuments(files); }

 private:
  TDocDispatcher& D_;
};

// What the document windows ask of the main window (and, until it exists, of the dispatcher).
class TMainEditorHost : public IEditorHost {
  // The commands run while it lives target Doc; the target before it comes back after.
  struct TTargetScope {
    // Saving the previous override lets scopes nest; the destructor restores it even when the
    // command throws. For example, ExecuteCommandFor(doc, c) makes both IsEnabled and Execute see
    // doc, and then the earlier target returns.
    TTargetScope(TCommandManager& commands, TDocument& doc) : Commands(commands), Saved(commands.TargetOverride) {
      commands.TargetOverride = &doc;
    }
    ~TTargetScope() { Commands.TargetOverride = Saved; }
    TCommandManager& Commands;
    TDocument* Saved;
  };

 public:
  explicit TMainEditorHost(TMainForm& main) : Main_(main) {}
  void PickFormat(const TCharFormatAttrs& format) override { AddPickedFormat(format); }
  bool ExecuteCommand(int32_t command) override {
    TCommandManager& commands = Main_.Commands();
    // A disabled command still stamps the command time, then reports false without running.
    if (!commands.IsEnabled(command)) {
      commands.StampCommandTime();
      return false;
    }
    commands.Execute(command);
    return true;
  }
  bool ExecuteCommandFor(TDocument& doc, int32_t command) override {
    const TTargetScope target(Main_.Commands(), doc);
    return ExecuteCommand(command);
  }
  bool ExecuteCommandWithArg(int32_t command, int32_t arg) override {
    TCommandManager& commands = Main_.Commands();
    if (!commands.IsEnabled(command)) {
      commands.StampCommandTime();
      return false;
    }
    commands.ExecuteWithArg(command, arg);
    return true;
  }
  bool ExecuteCommandWithArgFor(TDocument& doc, int32_t command, int32_t arg) override {
    const TTargetScope target(Main_.Commands(), doc);
    return ExecuteCommandWithArg(command, arg);
  }
  void StampCommandTime() override { Main_.Commands().StampCommandTime(); }
  int32_t FindHotKeyCommand(uint32_t hotKey) override { return Main_.Commands().FindHotKeyCommand(hotKey); }
  bool IsChordPrefix(uint32_t hotKey) override { return Main_.Commands().IsChordPrefix(hotKey); }
  // Reads the manager's brush and paragraph clipboard without changing them.
  bool FormatBrushFormats(TCharFormatAttrs& charFormat, TParFormatAttrs& parFormat) override {
    const TCommandManager& cm = Main_.Commands();
    // With no brush both outputs stay untouched; with one, the paragraph format comes from the
    // clipboard or is cleared, never left stale.
    if (!cm.Brush.Present) return false;
    charFormat = cm.Brush.CharFormat;
    if (cm.ParFormatClipboard.HasContent) parFormat = cm.ParFormatClipboard.ParFormat;
    else ClearParFormatAttrs(parFormat);
    return true;
  }
  void ZoomAbout(bool zoomIn, const TZoomAnchor& anchor, int32_t step) override {
    TCommandManager& commands = Main_.Commands();
    // Same gate as ExecuteCommand: disabled means only the time stamp.
    if (!commands.IsEnabled(cmd::RelativeZoom)) {
      commands.StampCommandTime();
      return;
    }
    commands.ExecuteWithArg(cmd::RelativeZoom, TRelativeZoomArg{zoomIn, anchor, step});
  }
  // The toolbars' image of the command at 16 x 16; none for a command the toolbar images lack.
  TImageData CommandImage(int32_t command) override {
    // An empty TImageData comes back when there is no toolbar manager or the command has no image.
    TToolbarManager* toolbars = GetToolbarManager();
    if (!toolbars) return {};
    const TToolbarButtonImages& images = toolbars->GetButtonImages();
    if (images.IndexOfCommand(command) < 0) return {};
    // Converting to ARGB32 makes each pixel one 32-bit word, so a row can be copied as uint32_t
    // values.
    const QImage q = images.GetCommandBitmap(command).convertToFormat(QImage::Format_ARGB32);
    TImageData image;
    image.Width = q.width();
    image.Height = q.height();
    image.Pixels.resize(size_t(image.Width) * size_t(image.Height));
    // Copied row by row because a scan line may be padded past width; a 16 x 16 image gives 256
    // pixels, row y starting at y * 16.
    for (int y = 0; y < q.height(); ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(q.constScanLine(y));
      std::copy(line, line + q.width(), image.Pixels.begin() + ptrdiff_t(y) * image.Width);
    }
    return image;
  }
  std::string CommandHint(int32_t command) override { return GetHint(command, true); }
  uint8_t MouseTool() override { return Main_.Commands().MouseTool; }
  void InvalidateUI() override { Main_.InvalidateUI(); }
  // The window's messages last as long as the mode they describe.
  void ShowStatusMessage(const std::string& text) override { Main_.ShowStatusMessage(text, false); }
  // The message is cleared before the mode switches, so panels show without the old text.
  void StatusBarNormal() override {
    Main_.ClearStatusMessage();
    Main_.SetStatusBarMode(sbmPanels);
  }
  void SaveStatusBar() override { Main_.SaveStatusBar(); }
  void RestoreStatusBar() override { Main_.RestoreStatusBar(); }
  void PopupMenu(const std::vector<std::string>& names, TPoint p) override { Main_.PopupMenus(names, QPoint(p.X, p.Y)); }
  bool IsTerminating() override { return Main_.IsTerminating(); }
  // Without OptionsHolder the flags keep their default values.
  TViewFlags ViewFlags() override {
    TViewFlags flags;
    if (OptionsHolder) {
      const TViewOptions& v = OptionsHolder->Options.View;
      flags.MarginBorders = v.MarginBorders;
      flags.Ruler = v.Ruler;
      flags.ScrollBars = v.ScrollBars;
      flags.DocBtnBar = v.DocBtnBar;
      flags.StatusBar = v.StatusBar;
      flags.MouseMode = v.MouseMode;
    }
    return flags;
  }
  bool HideAll() override { return Main_.IsHideAll(); }
  bool SaveDocument(TDocument& doc) override { return ::SaveDocument(doc) == srSaved; }
  void CloseDocument(TDocument& doc, bool) override { CloseDocumentOf(Main_, doc); }
  void FireEvent(int32_t event) override {
    // An unset FireEvent service makes this a no-op.
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  }
  // Typing sounds: a key's own sound only when the scheme has one, none when the user turned
  // typing sounds off.
  bool EventHasSound(int32_t event) override { return SoundManager && SoundManager->HasSound(event); }
  // With no SoundManager both answers are false.
  bool IsEventDisabled(int32_t event) override { return SoundManager && SoundManager->Settings.IsDisabled(event); }

 private:
  TMainForm& Main_;
};

// What the commands ask of the main window: its documents, windows and states; dialogs, the
// clipboard and events through the command services.
class TMainCommandHost : public ICommandHost {
 public:
  explicit TMainCommandHost(TMainForm& main) : Main_(main) {}
  TDocument* ActiveDocument() override { return Main_.ActiveDocument(); }
  // Listed in the dispatcher's index order, from 0 to GetDocumentCount() - 1.
  std::vector<TDocument*> Documents() override {
    TDocDispatcher& dispatcher = Main_.Dispatcher();
    std::vector<TDocument*> docs;
    for (int i = 0; i < dispatcher.GetDocumentCount(); ++i) docs.push_back(dispatcher.GetDocument(i));
    return docs;
  }
  void FireEvent(int32_t event) override {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  }
  // The opposite default to the editor host's: with no SoundManager typing sound counts as
  // enabled.
  bool IsTypingSoundEnabled() override { return !SoundManager || SoundManager->IsTypingSoundEnabled(); }
  IClipboardCommands* Clipboard() override { return CommandServices().Clipboard; }
  bool HideAll() override { return Main_.IsHideAll(); }
  bool MainWindowEnabled() override { return Main_.TakesInput(); }
  void CloseMainWindow() override { Main_.close(); }
  void UpdateUI() override { Main_.UpdateUI(); }
  void InvalidateUI() override { Main_.InvalidateUI(); }
  void ApplyViewOptions() override {
    Main_.ApplyViewOptions();
    Main_.InvalidateUI();
  }
  // False when the document has no window or its window is not live; otherwise it magnifies about
  // the text area's centre, as Ctrl with the wheel does.
  bool MagnifyAtCentre(TDocument& doc, bool zoomIn) override {
    TDocumentForm* form = FormOf(doc);
    if (!form || !form->IsLive()) return false;
    form->Input().MagnifyAt(TDocumentInput::CentreOfTextArea, 0, zoomIn, ksCtrl);
    return true;
  }
  uint16_t States() override { return Main_.States(); }
  void SetStates(uint16_t states) override { Main_.SetStates(states); }
  bool OverwriteMode() override { return Main_.OverwriteMode; }
  // The UI is invalidated so the overwrite indicator follows the flag.
  void SetOverwriteMode(bool on) override {
    Main_.OverwriteMode = on;
    Main_.InvalidateUI();
  }
  bool NewDocument(int32_t format) override { return Main_.Dispatcher().NewDocument(std::string(), format, 0); }
  bool OpenDocument(const std::string& fileName, int32_t) override {
    // With no CodingManager a fixed format derived from dfAnsiText is used instead of
    // autodetection; only orOpened counts as success.
    const int detect = CodingManager ? CodingManager->DocFormatAutodetect() : dfAnsiText + 2;
    return Main_.Dispatcher().OpenDocument(fileName, detect, 0) == orOpened;
  }
  // Silent: the commands say themselves that the limit is reached.
  bool CanOpenMore() override { return Main_.Dispatcher().GetDocumentCount() < MaxOpenDocuments; }
  // A document with no window may always be closed.
  bool QueryCloseDocument(TDocument& doc) override {
    TDocumentForm* form = FormOf(doc);
    return !form || form->FormCloseQuery();
  }
  void CloseDocument(TDocument& doc) override { CloseDocumentOf(Main_, doc); }
  bool SaveDocument(TDocument& doc, bool askName) override {
    // askName goes through the Save As path with an empty name; otherwise a plain save. Either way
    // only srSaved is true.
    return (askName ? SaveDocumentAs(doc, std::string(), true, std::string()) : ::SaveDocument(doc)) == srSaved;
  }
  void ArrangeWindows(int kind) override { Main_.DocumentWindows().ArrangeWindows(kind); }
  // The index is into Forms(), the windows' order, not the dispatcher's; an index outside it is
  // ignored.
  void ActivateDocument(int32_t index) override {
    const std::vector<TDocumentForm*> forms = Main_.Forms();
    if (index < 0 || size_t(index) >= forms.size()) return;
    Main_.ShowDocument(forms[size_t(index)]->Document());
  }
  void SetDocumentWindowState(TDocument& doc, int32_t state) override {
    TDocumentForm* form = FormOf(doc);
    if (!form) return;
    // State 1 minimizes, 2 maximizes, any other value restores the normal size.
    if (state == 1) form->showMinimized();
    else if (state == 2) form->showMaximized();
    else form->showNormal();
  }
  // A browser or mail program that cannot be started says so, as a dropped address does.
  void OpenAddress(const std::string& address) override {
    // A nonzero result is the message shown, with the address as its argument.
    if (const int failure = OpenWebOrMailAddress(address))
      ShowMsgBox(failure, {address}, TMsgKind::Error, TMsgButtons::Ok);
  }

 private:
  // Null when the document has no window; callers check before use.
  TDocumentForm* FormOf(TDocument& doc) { return Main_.DocumentWindows().FormOf(doc); }
  TMainForm& Main_;
};

// Each factory returns the adapter as an owning interface pointer, bound to the reference it is
// given.
std::unique_ptr<IMainFormDispatcher> MakeDispatcherForMainForm(TDocDispatcher& dispatcher) {
  return std::make_unique<TDispatcherForMainForm>(dispatcher);
}
std::unique_ptr<IEditorHost> MakeMainEditorHost(TMainForm& main) { return std::make_unique<TMainEditorHost>(main); }
std::unique_ptr<ICommandHost> MakeMainCommandHost(TMainForm& main) { return std::make_unique<TMainCommandHost>(main); }
