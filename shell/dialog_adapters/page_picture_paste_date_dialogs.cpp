/*
 * Connects a group of dialog requests to their dialog functions. Each entry reads its alternative
 * from the request through As<>, copies the fields into the dialog's own record and shows the
 * dialog. On OK it writes the result back into the request, and several entries also store the
 * user's choice in the command manager's options. Options() returns null when there is no command
 * manager, and each entry that stores a choice checks for that first. InstallSmallDialogViews
 * points the dialogs' Show services and the format palette's services at Qt forms and at small
 * lambdas over the command manager. RegisterSmallDialogSteps adds the start-up steps for the
 * properties-on-save hook and for freeing the palette.
 */
#include "shell/dialog_adapters/page_picture_paste_date_dialogs.h"

#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/view.h"
#include "formats/document_save.h"
#include "editor/clipboard_manager.h"
#include "editor/command_ids.h"
#include "dialogs/activate_window.h"
#include "dialogs/date_time.h"
#include "dialogs/doc_properties.h"
#include "dialogs/format_palette.h"
#include "dialogs/page_format.h"
#include "dialogs/page_numbering.h"
#include "dialogs/paste_special.h"
#include "dialogs/picture_size.h"
#include "dialogs/qt/activate_window_form.h"
#include "dialogs/qt/date_time_form.h"
#include "dialogs/qt/doc_properties_form.h"
#include "dialogs/qt/format_palette_form.h"
#include "dialogs/qt/page_format_form.h"
#include "dialogs/qt/page_numbering_form.h"
#include "dialogs/qt/paste_special_form.h"
#include "dialogs/qt/picture_size_form.h"
#include "dialogs/qt/scale_font_form.h"
#include "dialogs/scale_font.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/date_time_format.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"

namespace {

// Null when there is no command manager; each caller then skips storing its choice and keeps
// going.
TOptions* Options() {
  TCommandManager* cm = GetCommandManager();
  return cm ? &cm->Options() : nullptr;
}

}  // namespace

// There is nothing to confirm, so the entry always answers true.
bool ShowFormatPaletteWindow(TDialogRequest&) {
  ShowFormatPalette();
  return true;
}

// The palette is shown before the format is added. After that, the palette's ShowWindow service is
// called when one is set; InstallSmallDialogViews sets it to ShowFormatPaletteForm.
void AddPickedFormat(const TCharFormatAttrs& format) {
  ShowFormatPalette();
  GetFormatPalette().AddFormat(format);
  if (const auto& show = FormatPaletteServices().ShowWindow) show(GetFormatPalette());
}

// The object's geometry maps field for field onto the picture-size record (width, height, X scale,
// Y scale). On Cancel the geometry is left as it was.
bool ShowObjectFormatDialog(TDialogRequest& request) {
  TObjectGeometry& geometry = request.As<dlg::TObjectFormat>().Geometry;
  TPictureSize size{geometry.Width, geometry.Height, geometry.ScaleX, geometry.ScaleY};
  if (!ShowPictureSizeDialog(size)) return false;
  geometry = {size.Width, size.Height, size.ScaleX, size.ScaleY};
  return true;
}

bool ShowPasteSpecialRequest(TDialogRequest& request) {
  // The offer is handed over as a function rather than a value, so the dialog decides when the
  // clipboard is read. Without a clipboard manager the offer is empty: no formats and CanPaste at
  // its default. Formats keep the order of PastableClipboardFormats, and only the ones the
  // clipboard holds are listed. Open and Close bracket every query.
  auto offer = [] {
    TClipboardOffer o;
    if (!ClipboardManager) return o;
    ClipboardManager->Open();
    for (const TPastableClipboardFormatInfo& f : PastableClipboardFormats())
      if (ClipboardManager->HasFormat(f.Format)) o.Formats.push_back({f.Format, f.Name});
    o.CanPaste = ClipboardManager->CanPaste();
    ClipboardManager->Close();
    return o;
  };
  // The same field carries the format preselected in the dialog and the format the user picked.
  int32_t& format = request.As<dlg::TPasteSpecial>().Format;
  if (!ShowPasteSpecialDialog(offer, format)) return false;
  // The picked format is stored for the next time only on OK.
  if (TOptions* o = Options()) o->Internal.PasteSpec_Fmt = format;
  return true;
}

// Both the command manager and the options are required: the clock comes from the first and the
// stored default formats from the second. Every sample is formatted from one reading of the clock,
// so all of them show the same moment. The locale comes from DateLocale when it is set and is
// default-constructed otherwise.
bool ShowDateTimeRequest(TDialogRequest& request) {
  TCommandManager* cm = GetCommandManager();
  TOptions* o = Options();
  if (!cm || !o) return false;
  const TDateTimeValue now = cm->Clock().Now();
  const TDateLocale locale = cm->DateLocale ? cm->DateLocale() : TDateLocale{};
  std::vector<std::string> samples;
  for (const char* format : DateTimeFormats) samples.push_back(FormatDateTime(format, now, locale));
  dlg::TDateTime& dialog = request.As<dlg::TDateTime>();
  // The dialog starts from the stored default date and time formats and from the request's
  // FormatIndex.
  TDateTimeChoice choice{o->Internal.DefDateFmt, o->Internal.DefTimeFmt, dialog.FormatIndex};
  if (!ShowDateTimeDialog(samples, choice)) return false;
  // On OK all three choices are stored narrowed to uint8_t. LastDateFmt also goes back into
  // FormatIndex for the command that made the request.
  o->Internal.DefDateFmt = uint8_t(choice.DefDateFmt);
  o->Internal.DefTimeFmt = uint8_t(choice.DefTimeFmt);
  o->Internal.LastDateFmt = uint8_t(choice.LastDateFmt);
  dialog.FormatIndex = choice.LastDateFmt;
  return true;
}

// Both values start at the request's percent. The dialog can change the last-used factor even when
// it is cancelled, so that factor is stored before the outcome is checked. Only on OK does the
// chosen percent go back into the request.
bool ShowScaleFontRequest(TDialogRequest& request) {
  int32_t& percent = request.As<dlg::TScaleFont>().Percent;
  int32_t chosen = percent;
  int32_t last = percent;
  const bool scaled = ShowScaleFontDialog(chosen, last);
  if (TOptions* o = Options()) o->Internal.LastFntScaleFactor = last;
  if (!scaled) return false;
  percent = chosen;
  return true;
}

// Without a document the entry returns false and shows nothing. On OK the properties are written
// back to the document and the host's UI is invalidated.
bool ShowDocPropertiesDialog(TDialogRequest& request) {
  if (!request.Document) return false;
  TDocumentProperties properties = GetDocumentProperties(*request.Document);
  if (!EditDocumentProperties(properties)) return false;
  SetDocumentProperties(*request.Document, properties);
  if (TCommandManager* cm = GetCommandManager()) cm->Host().InvalidateUI();
  return true;
}

bool ShowPageFormatDialog(TDialogRequest& request) {
  TOptions* o = Options();
  // The dialog opens on the remembered tab, or on tab 0 when there are no options.
  int page = o ? o->Internal.PageSetup_Tab : 0;
  const bool ok = EditPageSettings(request.As<dlg::TPageFormat>().Page, page);
  // The tab is stored whatever the outcome. Any value other than 1 is stored as 0, so a dialog
  // that returns 2 opens on tab 0 next time.
  if (o) o->Internal.PageSetup_Tab = uint8_t(page == 1 ? 1 : 0);
  return ok;
}

bool ShowPageNumberingDialog(TDialogRequest&) {
  TOptions* o = Options();
  // The dialog edits the options directly. Without options nothing is shown and the entry returns
  // false.
  return o && EditPageNumbering(*o);
}

// The states are checked in the order copy, read-only, restored, and only the first one that
// applies marks the name. A read-only copy therefore gets the copy message.
std::string DocumentCaption(const TDocument& doc) {
  // The message table's templates are plain ASCII; the name stays UTF-8.
  if (doc.HasState(dsOpenedAsCopy)) return FormatMsg(msgCopy, {doc.FileName});
  if (doc.HasState(dsReadOnly)) return FormatMsg(msgReadOnly, {doc.FileName});
  if (doc.HasState(dsRestoredFromSafeCopy)) return FormatMsg(msgRestored, {doc.FileName});
  return doc.FileName;
}

// Captions follow the host's document order. The selection starts at the active document's index,
// or at 0 when no document is active.
bool ShowActivateWindowDialog(TDialogRequest&) {
  TCommandManager* cm = GetCommandManager();
  if (!cm) return false;
  const std::vector<TDocument*> docs = cm->Host().Documents();
  std::vector<std::string> captions;
  int selected = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    captions.push_back(DocumentCaption(*docs[i]));
    if (docs[i] == cm->Host().ActiveDocument()) selected = int(i);
  }
  // The dialog returns the chosen index in selected, and that index is passed to ActivateDocument.
  if (!ActivateWindowDialog(captions, selected)) return false;
  cm->Host().ActivateDocument(selected);
  return true;
}

void InstallSmallDialogViews(TDialogViews& views) {
  InstallDialogView(views, PictureSizeDialogServices().Show, ShowObjectFormatForm);
  InstallDialogView(views, PasteSpecialDialogServices().Show, ShowPasteSpecialForm);
  InstallDialogView(views, DateTimeDialogServices().Show, ShowDateTimeForm);
  InstallDialogView(views, ScaleFontDialogServices().Show, ShowScaleFontForm);
  InstallDialogView(views, DocPropertiesDialogServices().Show, ShowDocPropertiesForm);
  InstallDialogView(views, PageFormatDialogServices().Show, ShowPageFormatForm);
  InstallDialogView(views, PageNumberingDialogServices().Show, ShowPageNumberingForm);
  // Repaints the view of every open document, skipping null documents and documents without a
  // view.
  InstallDialogView(views, PageNumberingDialogServices().RefreshAllDocuments, [] {
    TCommandManager* cm = GetCommandManager();
    if (!cm) return;
    for (TDocument* doc : cm->Host().Documents())
      if (doc && doc->DocView) doc->DocView->RepaintView();
  });
  InstallDialogView(views, ActivateWindowDialogServices().Show, ShowActivateWindowForm);
  TFormatPaletteServices& palette = FormatPaletteServices();
  InstallDialogView(views, palette.ShowWindow, ShowFormatPaletteForm);
  // The command-line pointer is captured by value, so the lambdas below read the switches each
  // time they are called.
  const TCommandLine* commandLine = views.CommandLine;
  InstallDialogView(views, palette.FileName, [commandLine] {
    // With no command line the path is built from an empty switch value.
    return PaletteFilePath(commandLine ? commandLine->GetSwitchValue(swFormatPaletteFileName, std::string()) : "");
  });
  // True only when there is a command line and it has the switch.
  InstallDialogView(views, palette.DontSaveSettings,
                    [commandLine] { return commandLine && commandLine->HasSwitch(swDontSaveSettings); });
  InstallDialogView(views, palette.StartFormatPicker, [] {
    if (TCommandManager* cm = GetCommandManager()) cm->Execute(cmd::FormatPicker);
  });
  // The font format dialog with undefined states allowed: a palette format holds only the
  // attributes it sets, and the user may take one back out.
  InstallDialogView(views, palette.EditCharFormat, [](TCharFormatAttrs& format) {
    TCommandManager* cm = GetCommandManager();
    TDialogRequest r{cmd::FontFormat, dlg::TFontFormat{format, true}, cm ? cm->Host().ActiveDocument() : nullptr};
    if (!ExecuteDialogRequest(r)) return false;
    format = r.As<dlg::TFontFormat>().Format;
    return true;
  });
}

void RegisterSmallDialogSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // The palette is the first of the program's top-level objects to go, written when it was used.
  // The first save of a document offers its properties; Cancel there cancels the save.
  registry.Add(P::Run, o::MainWindow + 8, "DocPropertiesOnSave", [] {
    // This hook is set as a run step ordered after the main window. Its answer is
    // ExecuteDialogRequest's, so a cancelled properties dialog returns false to the save.
    DocSaveServices().PropertiesDialog = [](TDocument& doc) {
      TDialogRequest r{cmd::DocProperties, dlg::TDocProperties{}, &doc};
      return ExecuteDialogRequest(r);
    };
  });
  registry.Add(P::Run, o::FreeTopLevel - 5, "FreeFormatPalette", [] {
    // The palette's form is freed before the palette it shows.
    FreeFormatPaletteForm();
    FreeFormatPalette();
  });
}
