// Printing a document or its selection page by page through the page painter onto a print
// device (PrintServices().MakeDevice), with the copies,
// collation, odd or even pages and reverse order the print dialog chose.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/message_numbers.h"

class ICanvas;
class IPrinters;
class TDocument;
struct TPrintDialogModel;

// Printer settings by name with the value chosen (media iso_a4_210x297mm, sides one-sided).
using TPrinterSettingValues = std::vector<std::pair<std::string, std::string>>;
// What the user chose under a printer's Properties, by printer name.
using TPrinterSettingsKept = std::map<std::string, TPrinterSettingValues>;

enum TPrintRange : uint8_t { prAll = 0, prPages = 1, prSelection = 2 };

// What the print dialog hands to a print run.
struct TPrintChoices {
  std::string PrinterName;  // empty: the system's default printer
  bool PrintToFile = false;
  std::string OutputFile;  // UTF-8; a PDF file when PrintToFile
  TPrintRange Range = prAll;
  int32_t FromPage = 1, ToPage = 1;  // 1-based, with prPages
  int32_t Copies = 1;
  bool Collate = false;
  uint8_t OddEven = 0;  // 0 every page, 1 odd pages only, 2 even pages only
  bool RevOrder = false;
  // The printer's own settings chosen under Properties.
  TPrinterSettingValues PrinterSettings;
  // The size of the paper chosen there, in hundredths of a millimetre, width no more than length;
  // 0: none is chosen, the pages go out on the document's paper.
  int32_t PaperWidth = 0, PaperLength = 0;
};

// The most copies one run prints, as many as the dialog's copies box holds digits for.
constexpr int32_t MaxPrintCopies = 9999;

// One print job: the page indexes (0-based) in the order they go onto paper.
using TPrintJob = std::vector<int32_t>;

// The jobs a run prints from a document of PageCount pages (of the selection's copy with
// prSelection). Odd and even count the pages' places in the range (from 2 to 5 the odd pages are
// 2 and 4). The program makes the copies, at most MaxPrintCopies: uncollated, each page printed
// that often in a row; collated, a job each, unless OneJob: output to a file is one job, since a
// second job would write the file again and lose the copies before it.
std::vector<TPrintJob> PlanPrintJobs(const TPrintChoices& choices, int32_t pageCount, bool oneJob);

// The device's measures in its own pixels.
struct TPrinterMetrics {
  int32_t DpiX = 0, DpiY = 0;
  int32_t PageWidth = 0;  // the physical page
  int32_t PhysicalLeft = 0, PhysicalTop = 0;  // where the device's drawing origin lies on the paper
};

// A printer or PDF output. BeginJob starts a job and returns the canvas its pages are painted on
// (null: the device cannot print); NewPage goes on to the next page of the job.
class IPrintDevice {
 public:
  virtual ~IPrintDevice() = default;
  virtual bool OutputIsFile() const = 0;
  virtual TPrinterMetrics Metrics() const = 0;
  virtual ICanvas* BeginJob(const std::string& name) = 0;
  virtual void NewPage() = 0;
  virtual void EndJob() = 0;
  // A job that was painted but could not be put out (a file that could not be written).
  virtual bool JobFailed() const { return false; }
  // Ends a job whose painting failed; a file device keeps the earlier file rather than write half.
  virtual void AbortJob() { EndJob(); }
  // What the user is to be told about the run: why a job failed, or that it waits in the queue of
  // a paused printer. Message 0: nothing.
  struct TNotice {
    int32_t Message = 0;
    bool Warning = false;
    std::vector<std::string> Args;  // UTF-8
  };
  virtual TNotice Notice() const { return {}; }
};

// The messages of a printer's faults, each with the printer's name and the print system's words.
constexpr int32_t MsgPrinterMissing = msgPrinterIsNotThere;
constexpr int32_t MsgPrinterRefused = msgPrinterDoesNotTake;
constexpr int32_t MsgPrinterPaused = msgPrinterIsPaused;
constexpr int32_t MsgPrinterFailed = msgDocumentCouldNotBePrinted;
constexpr int32_t MsgPrinterUnreachable = msgPrintServiceCouldNot;

// Paints the pages of Source onto Device as PlanPrintJobs orders them, every job named JobName.
// Source is laid out whole first; its states, zoom, palette and fonts are given back afterwards,
// also when painting fails (the failure then passes on). False when the device could not start a
// job or could not put one out.
bool PrintPages(TDocument& source, IPrintDevice& device, const TPrintChoices& choices, const std::string& jobName);

// A headless copy of Doc's selection with Doc's page settings, laid out for printing; null when
// the selection could not be written or read back.
std::unique_ptr<TDocument> MakeSelectionCopy(TDocument& doc);

// What PrintDocument needs from the program around it; tests replace the dialog and the device.
struct TPrintServices {
  // Runs the print dialog (dialogs/print_dialog.h) on the model; true on OK. The Qt dialog in
  // the program (installed at start-up, shell/dialog_adapters/dialog_table.h); none: the dialog
  // counts as cancelled.
  std::function<bool(TPrintDialogModel&)> ShowDialog;
  // The device for the chosen printer or file, a printer's queue on Printers; null when it cannot
  // be made. The program's own devices paint with the toolkit, so the widgets library installs
  // them at start-up (InstallPrintDevices, editor/qt/printing_qt.h); none: no device (message 2000).
  std::function<std::unique_ptr<IPrintDevice>(const TPrintChoices&, const TDocument&, IPrinters&)> MakeDevice;
  // The print system. None: CUPS.
  // Left empty by the program: CUPS is the print system; tests put theirs here.
  std::function<IPrinters&()> Printers;
  // The printer names on offer and the default one. None: the print system's.
  // Left empty by the program: the print system's names are the ones on offer.
  std::function<std::vector<std::string>()> PrinterNames;
  // Left empty by the program: the print system's default is the default.
  std::function<std::string()> DefaultPrinter;
  // The main window disabled while the pages go out (false) and enabled again (true); the main
  // window installs it.
  std::function<void(bool)> EnableMainWindow;
  // After the run, also when it failed: every document window repainted and the focus back in
  // the printed document's window.
  std::function<void(TDocument&)> AfterPrinting;
  // The job's name: the document window's caption (UTF-8). None: the document's file name.
  std::function<std::string(const TDocument&)> JobName;
};
TPrintServices& PrintServices();

// The printer settings chosen under Properties, kept for each printer while the program runs.
TPrinterSettingsKept& KeptPrinterSettings();

// The document's paragraphs laid out and its pages counted, as a print run needs them.
void LayOutWhole(TDocument& doc);
// The print system: PrintServices().Printers, else CUPS.
IPrinters& PrintSystem();

// What the print command does once the print dialog (dialogs/print_dialog.h) has chosen: prints
// the chosen pages of Doc, or of a copy of its selection, on Printers. Choices that leave no page
// to print give message 2010 and touch no printer or file; no printer gives message 2000, and a
// printer that is missing, refuses the job, fails or is paused says so by name (MsgPrinter...),
// as does a print service that cannot be reached; a selection that cannot be copied prints
// nothing. While the pages go out the main window is disabled; afterwards, also when printing
// fails, every document window is repainted and the printed one has the focus.
void PrintChosen(TDocument& doc, const TPrintChoices& choices, IPrinters& printers);
