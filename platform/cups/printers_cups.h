// The printers of the CUPS scheduler (the one CUPS_SERVER or the client configuration names),
// and PDF jobs streamed into their queues through libcups.
#pragma once
#include "platform/printers.h"

// The program's one connection to the print system.
IPrinters& CupsPrinters();
