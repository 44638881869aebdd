// The main window's toolbars: the manager made over the window's menus and commands, with what
// it asks of the window, and the enabling rules' view of the toolbars.
#include "shell/main_window/main_form.h"

#include <memory>

#include <QMenu>
#include <QMenuBar>

#include "platform/codepage.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "document/selection.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "editor/clipboard_manager.h"
#include "editor/qt/document_form.h"
#include "dialogs/find_replace.h"
#include "dialogs/format_palette.h"
#include "dialogs/qt/find_replace_form.h"
#include "shell/commands/command_enabling.h"
#include "shell/commands/menu_binding.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/main_form_menus.h"
#include "shell/startup/command_line.h"
#include "shell/toolbars/toolbar_manager.h"

// Hands the toolbar manager what it needs from the main window, and owns the brush palette the
// manager points at.
class TMainToolbarHost : public IToolbarHost {
 public:
  explicit TMainToolbarHost(TMainForm& form) : Form_(form) {}
  TDocument* ActiveDocument() override { return Form_.ActiveDocument(); }
  bool HideAll() override { return Form_.IsHideAll(); }
  bool ToolbarsStale() override { return Form_.HasState(mfsToolbarsStale); }
  void UpdateUI() override { Form_.UpdateUI(); }
  void InvalidateUI() override { Form_.InvalidateUI(); }
  void FocusActiveDocument() override { Form_.FocusActiveDocument(); }
  void FireEvent(int32_t event) override {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  }
  // Finds the menu-bar item bound to the command id and returns its submenu, or null when there is
  // none or the item has no submenu.
  QMenu* MainSubmenu(int32_t id) override {
    QAction* head = FindActionByCommand(Form_.menuBar(), id);
    QMenu* sub = head ? head->menu() : nullptr;
    if (!sub) return nullptr;
    // As when the user opens it: its items refresh and the lists inside fill.
    emit sub->aboutToShow();
    return sub;
  }
  // Filled by BuildMainToolbars. The manager's BrushPalette is a raw pointer into it, so this host
  // must outlive the manager; FreeMainToolbars deletes the manager before it resets the host.
  std::unique_ptr<IBrushPalette> Palette;
  void PopupToolbarMenu(int x, int y) override { Form_.PopupMenus({"TOOLBARMENU"}, QPoint(x, y)); }
  // The string arguments are converted one by one into format arguments through the vector's range
  // constructor.
  void ShowWarning(int32_t message, const std::vector<std::string>& args) override {
    std::vector<TFormatArg> formatArgs(args.begin(), args.end());
    ShowMsgBox(message, formatArgs, TMsgKind::Warning, TMsgButtons::Ok);
  }
  // Once the button images reload, every document form and the clippy bank form rebuild their page
  // buttons, and the find window rebuilds its glyphs, so none of them keep the old images.
  void ButtonImagesReloaded() override {
    for (TDocumentForm* form : Form_.Forms()) form->SetupPageButtons();
    UpdateFindReplaceGlyphs();
    if (TDocumentForm* clippyBank = Form_.ClippyBankForm()) clippyBank->SetupPageButtons();
  }

 private:
  TMainForm& Form_;
};

// The brush menu's styles: the formats of the program's palette.
class TPaletteForBrush : public IBrushPalette {
 public:
  explicit TPaletteForBrush(TMainForm& form) : Form_(form) {}
  int32_t StyleCount() override { return GetFormatPalette().Count(); }
  std::string StyleName(int32_t index) override { return GetFormatPalette().Name(index); }
  // True only while a brush is loaded and its character format equals the style's format. With no
  // brush loaded, no style counts as the brush style.
  bool IsBrushStyle(int32_t index) override {
    const TCommandManager& cm = Form_.Commands();
    const TCharFormatAttrs f = GetFormatPalette().CharFormat(index);
    return cm.Brush.Present && f == cm.Brush.CharFormat;
  }
  TPaletteSample Sample(int32_t index) override { return GetFormatPalette().Sample(index); }
  // An index outside 0..Count()-1 does nothing. With a selection and the brush tool off, the style
  // is pasted onto the selection at once and the tool stays off. Otherwise the format-by-template
  // tool is switched on (if it is not on already) and the brush is loaded for later clicks.
  void ApplyStyle(int32_t index) override {
    TCommandManager& cm = Form_.Commands();
    TFormatPalette& palette = GetFormatPalette();
    if (index < 0 || index >= palette.Count()) return;
    TDocument* doc = Form_.ActiveDocument();
    const bool brush = cm.MouseTool == mtFormatByTemplate;
    // Loads the palette's character format as the brush, and resets the paragraph clipboard to an
    // empty format with no tabs that still counts as holding content.
    auto takeStyle = [&] {
      cm.Brush.CharFormat = palette.CharFormat(index);
      cm.Brush.Present = true;
      ClearParFormatAttrs(cm.ParFormatClipboard.ParFormat);
      cm.ParFormatClipboard.HasTabs = false;
      cm.ParFormatClipboard.HasContent = true;
    };
    if (doc && doc->HasSelection() && !brush) {
      // Applied to the selection at once, which is then given up.
      takeStyle();
      cm.Execute(cmd::PasteFontFormat);
      doc->ClearSelection();
    } else {
      if (!brush) cm.Execute(cmd::FormatByTemplate);
      takeStyle();
    }
  }

 private:
  TMainForm& Form_;
};

// Only live forms showing the active document get focus, and a text view that already has focus is
// left alone. With no active document, nothing happens.
void TMainForm::FocusActiveDocument() {
  TDocument* doc = ActiveDocument();
  if (!doc) return;
  for (TDocumentForm* form : Forms())
    if (&form->Document() == doc && form->IsLive() && !form->TextView().hasFocus()) form->TextView().setFocus();
}

// Needs the command context that BuildMainMenus made, and does nothing before it exists. The host
// is made before the manager because the manager keeps a reference to it.
void BuildMainToolbars(TMainForm& form) {
  TProgramCommandContext* ctx = MainCommandContext(form);
  if (!ctx) return;
  form.ToolbarHost_ = std::make_unique<TMainToolbarHost>(form);
  auto* manager = new TToolbarManager(form, form.Commands(), *ctx, *form.ToolbarHost_);
  form.Toolbars_ = manager;
  SetToolbarManager(manager);

  const TCommandLine& commandLine = form.Run_.CommandLine;
  const std::string file =
      ToolbarSettingsFilePath(commandLine.GetSwitchValue(swToolbarSettingsFileName, std::string()));
  // Reading settings may ask whether to restore the default toolbars. The file is remembered for
  // saving only when the don't-save switch is absent; otherwise SettingsFile stays unset.
  LoadToolbarSettingsAtStart(manager->Settings, file, commandLine.HasSwitch(swDontLoadSettings),
                             AskRestoreDefaultToolbars);
  if (!commandLine.HasSwitch(swDontSaveSettings)) manager->SettingsFile = file;

  // An index outside 0..ToolbarCount-1 reads as hidden. In preview view mode the toolbar's preview
  // visibility is asked instead.
  ctx->Hooks.ToolbarVisible = [manager](int32_t index) {
    return index >= 0 && index < ToolbarCount &&
           manager->Settings.IsVisibleIn(index, manager->ViewMode == TToolbarView::Preview);
  };
  // Any command id other than these four reads as false.
  ctx->Hooks.ToolbarFlag = [manager](int32_t id) {
    const TToolbarSettings& s = manager->Settings;
    switch (id) {
      case cmd::FlatButtons: return s.FlatButtons;
      case cmd::LargeButtons: return s.LargeButtons;
      case cmd::DropDownMenus: return s.DropDownMenus;
      case cmd::ComboBoxHints: return s.ComboBoxHints;
      default: return false;
    }
  };
  ctx->Hooks.AlternativeCommandSet = [manager] { return manager->CommandSet == TCommandSet::cstAlternative; };

  TDropDownSources& sources = manager->MenuSources;
  // The clipboard is opened around the queries and closed again, and the result lists each
  // pastable format with its name. It is empty when there is no clipboard manager.
  sources.PasteFormats = [] {
    std::vector<std::pair<int32_t, std::string>> formats;
    if (!ClipboardManager) return formats;
    ClipboardManager->Open();
    for (const TPastableClipboardFormatInfo& f : PastableClipboardFormats())
      if (ClipboardManager->IsFormatAvailable(f.Format)) formats.emplace_back(f.Format, f.Name);
    ClipboardManager->Close();
    return formats;
  };
  // The format Paste would take, which need not be the first one listed (rich text comes after
  // the plain text in the list).
  sources.DefaultPasteFormat = [] {
    // -1 when there is no clipboard manager or nothing can be pasted.
    if (!ClipboardManager) return -1;
    ClipboardManager->Open();
    const int32_t format = ClipboardManager->CanPaste() ? ClipboardManager->GetPreferredPasteFormat() : -1;
    ClipboardManager->Close();
    return format;
  };
  sources.KeyboardLayouts = [] {
    std::vector<std::string> names;
    if (!LayoutManager) return names;
    LayoutManager->Refresh();
    for (int i = 0; i < LayoutManager->GetCount(); ++i) {
      const TLayout& layout = LayoutManager->GetLayout(i);
      // A layout without a language name is listed by its layout name.
      names.push_back(layout.LanguageName.empty() ? layout.Name.Layout : layout.LanguageName);
    }
    return names;
  };
  // The find window's histories; a string chosen goes into its box and is searched for.
  auto findModel = []() -> TFindReplaceModel* { return FindReplaceForm() ? &FindReplaceForm()->Model() : nullptr; };
  // Each of these falls back to an empty list or string while no find window exists.
  sources.FindHistory = [findModel] { return findModel() ? findModel()->FindHistory : std::vector<std::string>{}; };
  sources.ReplaceHistory = [findModel] { return findModel() ? findModel()->ReplaceHistory : std::vector<std::string>{}; };
  sources.FindText = [findModel] { return findModel() ? findModel()->FindText : std::string(); };
  sources.ReplaceText = [findModel] { return findModel() ? findModel()->ReplaceText : std::string(); };
  // The folders and files the options keep, newest first.
  auto history = [](TFileList TOptionsHolder::*list) {
    return [list] { return OptionsHolder ? (OptionsHolder->*list).Items : std::vector<std::string>{}; };
  };
  sources.OpenFolders = history(&TOptionsHolder::OpenDocFiles);
  sources.SaveFolders = history(&TOptionsHolder::SaveDocAsFiles);
  sources.InsertedPictures = history(&TOptionsHolder::InsertPictureFiles);
  sources.InsertedFiles = history(&TOptionsHolder::InsertDocFiles);
  ctx->Hooks.InsertedPictureHistory = [] { return OptionsHolder && !OptionsHolder->InsertPictureFiles.Items.empty(); };
  TMainForm* f = &form;
  // For Find Next and Replace Next, the entry becomes the find or replace text, and the command
  // runs if it is enabled. Any other id needs an active document and an enabled command. An id
  // that is not handled returns without refreshing the UI.
  sources.ChooseEntry = [findModel, f](int32_t id, const std::string& entry) {
    TCommandManager& cm = f->Commands();
    if (id == cmd::FindNext || id == cmd::ReplaceNext) {
      TFindReplaceModel* model = findModel();
      if (!model) return;
      (id == cmd::FindNext ? model->FindText : model->ReplaceText) = entry;
      if (cm.IsEnabled(id)) cm.Execute(id);
      return;
    }
    TDocument* doc = f->ActiveDocument();
    if (!doc || !cm.IsEnabled(id)) return;
    switch (id) {
      case cmd::SaveDocAs:
        // The save event fires only when the document was actually saved.
        if (SaveDocumentAs(*doc, std::string(), true, entry) == srSaved) cm.Host().FireEvent(evSaveDoc);
        break;
      case cmd::SaveSelection: {
        TDialogRequest request{cmd::SaveSelection, dlg::TSaveSelectionAs{entry}, doc};
        ExecuteDialogRequest(request);
        break;
      }
      case cmd::InsertPicture: InsertPictureFile(*doc, entry, PictureKindByExtension); break;
      case cmd::InsertFile:
        // Without a coding manager, the inserted file is read as RTF instead of being detected.
        InsertFile(*doc, entry, CodingManager ? CodingManager->DocFormatAutodetect() : RtfDocFormat);
        break;
      default: return;
    }
    f->UpdateUI();
  };
  sources.CurrentKeyboardLayout = [] { return LayoutManager ? int32_t(LayoutManager->GetCurrentIndex()) : 0; };
  // The host owns the palette and the manager only borrows it.
  static_cast<TMainToolbarHost*>(form.ToolbarHost_.get())->Palette = std::make_unique<TPaletteForBrush>(form);
  manager->BrushPalette = static_cast<TMainToolbarHost*>(form.ToolbarHost_.get())->Palette.get();
  // A change of the caret's format that moves no caret (a typing format, a paragraph format, an
  // undo in place) still refreshes the buttons, boxes and menu checks.
  form.Installed_.Add(SelectionEnvironment().InvalidateUI, [f] { f->InvalidateUI(); });
  // Built last, once every hook and drop-down source the toolbars read is in place.
  manager->BuildToolbars();
}

// Does nothing if no toolbars were built.
void FreeMainToolbars(TMainForm& form) {
  if (!form.Toolbars_) return;
  if (TProgramCommandContext* ctx = MainCommandContext(form)) {
    // These hooks capture the manager, so they are cleared before it is deleted; leaving them set
    // would leave the context calling a deleted object.
    ctx->Hooks.ToolbarVisible = nullptr;
    ctx->Hooks.ToolbarFlag = nullptr;
    ctx->Hooks.AlternativeCommandSet = nullptr;
    ctx->Hooks.InsertedPictureHistory = nullptr;
  }
  // The global registration is dropped before deletion so nothing reaches the manager through it
  // afterwards.
  SetToolbarManager(nullptr);
  delete form.Toolbars_;
  form.Toolbars_ = nullptr;
  // The host goes last, since the manager held references to it and to its palette.
  form.ToolbarHost_.reset();
}
