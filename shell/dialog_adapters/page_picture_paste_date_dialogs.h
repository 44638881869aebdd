// The entries of the page dialogs (page settings, page numbering, document properties), the
// picture size, Paste Special, date and time, font scaling, the format palette and the window
// list: each turns its dialog's request into the dialog's call and back.
#pragma once

#include <string>

class TDocument;
struct TDialogRequest;
class TStartupRegistry;

bool ShowFormatPaletteWindow(TDialogRequest& request);
bool ShowObjectFormatDialog(TDialogRequest& request);
bool ShowPasteSpecialRequest(TDialogRequest& request);
bool ShowDateTimeRequest(TDialogRequest& request);
bool ShowScaleFontRequest(TDialogRequest& request);
bool ShowDocPropertiesDialog(TDialogRequest& request);
bool ShowPageFormatDialog(TDialogRequest& request);
bool ShowPageNumberingDialog(TDialogRequest& request);
bool ShowActivateWindowDialog(TDialogRequest& request);

// A document's window caption: its name, marked when it is a copy, read-only or restored.
std::string DocumentCaption(const TDocument& doc);

// The format picker's find: a new format of the palette, shown in its window.
struct TCharFormatAttrs;
void AddPickedFormat(const TCharFormatAttrs& format);

// Their views and the palette's services, for the run (shell/dialog_adapters/dialog_table.h).
struct TDialogViews;
void InstallSmallDialogViews(TDialogViews& views);
// Document properties asked on the first save, and the palette written and freed at exit.
void RegisterSmallDialogSteps(TStartupRegistry& registry);
