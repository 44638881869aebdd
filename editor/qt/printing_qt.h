// The program's print devices: our own PDF, painted with the toolkit's glyph outlines, sent to a
// printer's queue or written to a file.
#pragma once
#include <memory>

#include "editor/printing.h"

class TOverrideGroup;

// Our PDF of the document's paper, streamed into the chosen printer's queue of Printers with its
// paper size, orientation and the settings chosen under Properties, or written to the chosen file.
// The PDF's title, author, subject and keywords are the document's properties. Null when no
// printer is chosen or the file cannot be made.
std::unique_ptr<IPrintDevice> MakePrintDevice(const TPrintChoices& choices, const TDocument& doc, IPrinters& printers);

// Start-up: PrintServices().MakeDevice makes these devices for the run, until Installed is restored.
void InstallPrintDevices(TOverrideGroup& installed);
