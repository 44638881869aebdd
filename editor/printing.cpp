/*
 * Turns the print dialog's choices into ordered page lists and paints them onto a print device.
 * PlanPrintJobs fixes which pages go out and in what order. PrintPages lays the source out,
 * switches it to the printer's resolution through a guard that restores it on every exit, and
 * paints each job. PrintChosen ties these together: it copies the selection when needed, gets the
 * device through PrintServices, disables the main window during the run and reports the outcome.
 * PrintServices and KeptPrinterSettings are function-local statics shared by the whole program.
 */
#include "editor/printing.h"

#include <algorithm>
#include <exception>

#include "platform/canvas.h"
#include "platform/cups/printers_cups.h"
#include "platform/heap.h"
#include "platform/message_box.h"
#include "platform/printers.h"
#include "foundation/colors.h"
#include "foundation/dialog_services.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/reformat_queue.h"
#include "document/unit_conversions.h"
#include "document/value_not_set.h"
#include "formats/document_save.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"

// Example: 10 pages, prPages 2 to 5, OddEven 1 and 2 copies gives indexes 1,3. Uncollated, that
// becomes one job 1,1,3,3. Collated, it becomes two jobs 1,3 and 1,3, or a single job 1,3,1,3 when
// oneJob is set.
std::vector<TPrintJob> PlanPrintJobs(const TPrintChoices& c, int32_t pageCount, bool oneJob) {
  int32_t first = 0, last = pageCount - 1;
  if (c.Range == prPages) {
    // The range is clipped to the document. FromPage after ToPage leaves first greater than last,
    // so there are no pages and no jobs.
    first = std::max(0, c.FromPage - 1);
    last = std::min(pageCount - 1, c.ToPage - 1);
  }
  TPrintJob pages;
  for (int32_t i = first; i <= last; ++i) {
    // Odd and even are places in the range: its first page is the first odd one.
    const bool odd = (i - first) % 2 == 0;
    if ((c.OddEven == 1 && !odd) || (c.OddEven == 2 && odd)) continue;
    pages.push_back(i);
  }
  if (c.RevOrder) std::reverse(pages.begin(), pages.end());
  // Zero or negative copies count as 1.
  const int32_t copies = std::clamp(c.Copies, 1, MaxPrintCopies);
  std::vector<TPrintJob> jobs;
  // An empty list means nothing to print; PrintChosen checks for this before it touches a device.
  if (pages.empty()) return jobs;
  if (c.Collate) {
    for (int32_t k = 0; k < copies; ++k) {
      // With oneJob, every copy after the first is appended to the first job.
      if (oneJob && !jobs.empty())
        jobs.front().insert(jobs.front().end(), pages.begin(), pages.end());
      else
        jobs.push_back(pages);
    }
  } else {
    TPrintJob job;
    job.reserve(pages.size() * size_t(copies));
    for (const int32_t page : pages) job.insert(job.end(), size_t(copies), page);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

namespace {

// Everything a print run changes in the source document and the program, given back on any exit.
class TPrintRunGuard {
 public:
  // The zoom is saved before anything changes so the destructor can put it back.
  explicit TPrintRunGuard(TDocument& doc) : Doc_(doc), Zoom_(doc.GetZoomPercent()) {
    Doc_.IncludeState(dsPrinting);
    Doc_.IncludeState(dsNoView);
    if (ColorManager) ColorManager->UsePreviewPalette();
  }
  ~TPrintRunGuard() {
    if (ColorManager) ColorManager->UseScreenPalette();
    // Two states are restored, matching the two IncludeState calls in the constructor.
    Doc_.RestoreStates(2);
    Doc_.ApplyZoom(Zoom_);
    // Cleared, as before every printed page, so the next painting selects its font again.
    if (FontManager) FontManager->FontSelected = false;
  }
  TPrintRunGuard(const TPrintRunGuard&) = delete;
  TPrintRunGuard& operator=(const TPrintRunGuard&) = delete;

 private:
  TDocument& Doc_;
  int32_t Zoom_;
};

}  // namespace

// Queued reformatting is flushed first so pagination counts every paragraph at its current layout.
void LayOutWhole(TDocument& doc) {
  if (TParReformatingManager* queue = doc.ReformatingManager()) queue->Flush();
  PaginateAll(doc);
}

// Jobs are planned before the guard switches zoom, and only from the page count of the fresh
// layout. A file device gets a single job so its file holds every copy.
bool PrintPages(TDocument& source, IPrintDevice& device, const TPrintChoices& choices, const std::string& jobName) {
  LayOutWhole(source);
  const std::vector<TPrintJob> jobs = PlanPrintJobs(choices, source.GetPageCount(), device.OutputIsFile());
  TPrintRunGuard guard(source);
  const TPrinterMetrics m = device.Metrics();
  // Clamped to 1 to avoid division by zero. Example: a 600 dpi printer over a 96 dpi layout gives
  // zoom 625.
  const int32_t screenDpi = std::max(1, source.GetLayoutDpi());
  source.ApplyZoom(units::MulDiv(m.DpiY, 100, screenDpi));
  source.SetPrinterResolution(m.DpiX, units::MulDiv(m.DpiX, 100, screenDpi));
  source.UpdatePageMetrics();
  const int32_t paper = source.GetPageParams().ZoomedPaperWidth;
  // Centres the paper across the device page: a page 5100 wide with paper 4960 gives offset 70.
  const int32_t offsetX = m.PageWidth > paper ? (m.PageWidth - paper) / 2 : 0;
  // Every page takes and frees large buffers for its stream; without this much of a long job's
  // time goes to growing and shrinking the heap through the kernel.
  const THeapRetentionScope heapHeld;

  for (const TPrintJob& job : jobs) {
    ICanvas* canvas = device.BeginJob(jobName);
    // Returning here still lets earlier jobs' guards end them and lets the run guard restore the
    // document.
    if (!canvas) return false;
    // Ends the job on every exit from this iteration. When an exception is unwinding through it,
    // the job is aborted instead, so a file device discards the half-painted output.
    struct TJobEnd {
      IPrintDevice& D;
      int Unwinding = std::uncaught_exceptions();
      ~TJobEnd() {
        if (std::uncaught_exceptions() > Unwinding)
          D.AbortJob();
        else
          D.EndJob();
      }
    } end{device};
    bool firstPage = true;
    for (const int32_t index : job) {
      // A job the device has lost (its printer went away) is not painted on.
      if (device.JobFailed()) break;
      // Indexes past the page count, or pages that cannot be fetched, are skipped. NewPage is
      // called only between painted pages, so no blank page starts the job.
      TPage* page = index < source.GetPageCount() ? GetPage(source, index) : nullptr;
      if (!page) continue;
      if (!firstPage) device.NewPage();
      firstPage = false;
      if (FontManager) FontManager->FontSelected = false;
      page->Paint(*canvas, offsetX - m.PhysicalLeft, ValueNotSet, -m.PhysicalTop);
    }
  }
  // False when the device lost the job or, for a file device, when writing the file failed in
  // EndJob.
  return !device.JobFailed();
}

// Null when there is no selection, when writing the RTF returns nonzero, or when reading it back
// fails.
std::unique_ptr<TDocument> MakeSelectionCopy(TDocument& doc) {
  if (!doc.HasSelection()) return nullptr;
  TFlexibleString rtf;
  TDocSavingOptions options;
  options.ToMemory = true;
  options.Range.StartPos = {doc.Selection.Start.Par, doc.Selection.Start.Pos};
  options.Range.EndPos = {doc.Selection.End.Par, doc.Selection.End.Pos};
  options.Format = dfRTF;
  options.Target = &rtf;
  options.Flags = dsoKeepModified;
  if (WriteDocument(doc, options) != 0) return nullptr;
  // Headless: the copy's last paragraph is not completed with a paragraph end of its own.
  auto copy = std::make_unique<TDocument>(TDocumentKind::Headless);
  const std::string data = rtf.ToString();
  if (!ReadRtfFromMemory(*copy, data)) return nullptr;
  // Takes the source's paper and margins so the copy paginates like the document.
  copy->SetPageParams(doc.GetPageParams(), TPageLinesMode::DropLines);
  copy->SetState(dsCaretTracking, false);
  copy->SetState(dsNoProgress, true);
  PaginateAll(*copy);
  return copy;
}

// Built on first use and shared by every caller.
TPrintServices& PrintServices() {
  static TPrintServices services;
  return services;
}

TPrinterSettingsKept& KeptPrinterSettings() {
  static TPrinterSettingsKept kept;
  return kept;
}

namespace {
constexpr int32_t MsgCannotInitPrinter = msgCannotInitializePrinter;
constexpr int32_t MsgNoPageToPrint = msgThereIsNoPage;
}  // namespace

// Falls back to CUPS when no Printers hook is installed.
IPrinters& PrintSystem() {
  const TPrintServices& s = PrintServices();
  return s.Printers ? s.Printers() : CupsPrinters();
}

void PrintChosen(TDocument& doc, const TPrintChoices& choices, IPrinters& printers) {
  TPrintServices& s = PrintServices();
  std::unique_ptr<TDocument> copy;
  if (choices.Range == prSelection) {
    copy = MakeSelectionCopy(doc);
    if (!copy) return;
  }
  // The copy is what gets painted, but the device and the job name are taken from doc.
  TDocument& source = copy ? *copy : doc;
  // Odd or even pages of a range may leave none: say so before a printer or file is touched.
  LayOutWhole(source);
  // oneJob does not change whether the plan is empty, so false serves here.
  if (PlanPrintJobs(choices, source.GetPageCount(), false).empty()) {
    ShowMsgBox(MsgNoPageToPrint, {}, TMsgKind::Warning);
    return;
  }
  std::unique_ptr<IPrintDevice> device = s.MakeDevice ? s.MakeDevice(choices, doc, printers) : nullptr;
  if (!device) {
    ShowMsgBox(MsgCannotInitPrinter, {}, TMsgKind::Error);
    return;
  }
  const std::string name = s.JobName ? s.JobName(doc) : doc.FileName;

  bool printed = false;
  {
    // Re-enables the main window and runs AfterPrinting even when PrintPages throws.
    struct TAfter {
      TPrintServices& S;
      TDocument& Doc;
      ~TAfter() {
        if (S.EnableMainWindow) S.EnableMainWindow(true);
        if (S.AfterPrinting) S.AfterPrinting(Doc);
      }
    } after{s, doc};
    if (s.EnableMainWindow) s.EnableMainWindow(false);
    printed = PrintPages(source, *device, choices, name);
  }
  // What went wrong is said once the program is back.
  const IPrintDevice::TNotice notice = device->Notice();
  if (notice.Message != 0) {
    std::vector<TFormatArg> args(notice.Args.begin(), notice.Args.end());
    TMsgBoxRequest request;
    request.Message = notice.Message;
    request.Args = args;
    request.Kind = notice.Warning ? TMsgKind::Warning : TMsgKind::Error;
    request.Utf8 = true;
    request.Lines = true;
    ShowMsgBox(request);
    return;
  }
  // Unprinted with a file that failed means a write failure, so the file is named. Any other
  // failure is reported as the printer failing.
  if (printed) return;
  // Painted, but the file could not be written: say which file, not that the printer failed.
  if (device->JobFailed() && choices.PrintToFile)
    ShowMsgBoxUtf8(msgCannotCreateFile, {choices.OutputFile}, TMsgKind::Error);
  else
    ShowMsgBox(MsgCannotInitPrinter, {}, TMsgKind::Error);
}
