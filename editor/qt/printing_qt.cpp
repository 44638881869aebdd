// The print devices: our own PDF writer, its file streamed into a printer's queue or written to
// a file.
#include "editor/qt/printing_qt.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/printers.h"
#include "platform/qt/pdf_canvas_qt.h"
#include "foundation/file_utils.h"
#include "foundation/languages.h"
#include "foundation/services.h"
#include "document/document.h"

namespace {

constexpr int32_t PdfDpi = 1200;

// The PDF's information: the document's properties (kept in the system's code page), and its
// file's name for a title when it has none.
TPdfInfo InfoOf(const TDocument& doc) {
  auto text = [](const std::string& s) { return codepage::ToUtf8(s, SystemCodePage); };
  TPdfInfo info;
  info.Title = text(doc.Title);
  if (info.Title.empty()) info.Title = std::filesystem::path(doc.FileName).filename().string();
  info.Author = text(doc.Author);
  info.Subject = text(doc.Subject);
  info.Keywords = text(doc.Keywords);
  info.Creator = "Quillmar";
  return info;
}

// A job streamed into a printer's queue: it is started before the first page is painted, so a
// printer that is missing or refuses jobs is known at once, and each part of the file goes to
// the queue as soon as its pages are compressed. The queue holds the job once the file is whole.
class TPrinterJobDevice : public IPrintDevice {
 public:
  TPrinterJobDevice(const TPrintChoices& c, const TDocument& doc, IPrinters& printers)
      : Printers_(printers), Printer_(c.PrinterName), Info_(InfoOf(doc)) {
    const TPageParams& pp = doc.GetPageParams();
    WidthPt_ = pp.PaperWidth / 20.0;
    HeightPt_ = pp.PaperHeight / 20.0;
    // The paper as it is fed, short side first, to a tenth of a millimetre as the page settings
    // give it (hundredths of a millimetre for the print system).
    auto hundredthsMm = [](int32_t twips) { return int32_t(std::lround(twips * 254.0 / 1440.0)) * 10; };
    Options_.PaperWidth = hundredthsMm(std::min(pp.PaperWidth, pp.PaperHeight));
    Options_.PaperLength = hundredthsMm(std::max(pp.PaperWidth, pp.PaperHeight));
    Options_.Landscape = pp.Orientation == 1;
    Options_.Settings = c.PrinterSettings;
  }
  ~TPrinterJobDevice() override { AbortJob(); }

  bool OutputIsFile() const override { return false; }
  TPrinterMetrics Metrics() const override {
    TPrinterMetrics m;
    m.DpiX = m.DpiY = PdfDpi;
    m.PageWidth = int32_t(std::lround(WidthPt_ * PdfDpi / 72.0));
    return m;
  }
  ICanvas* BeginJob(const std::string& name) override {
    AbortJob();
    if (Error_.Fault != TPrinterFault::None) return nullptr;
    const TPrinterStatus status = Printers_.Status(Printer_);
    Paused_ = status.State == TPrinterState::Paused;
    PauseReason_ = status.Message;
    Options_.Title = name;
    Job_ = Printers_.StartJob(Printer_, Options_, Error_);
    if (!Job_) {
      if (Error_.Fault == TPrinterFault::None) Error_.Fault = TPrinterFault::Failed;
      return nullptr;
    }
    Canvas_ = std::make_unique<TPdfCanvas>(WidthPt_, HeightPt_, PdfDpi);
    Canvas_->StreamTo([job = Job_.get()](std::string_view bytes) { return job->Write(bytes); });
    Sent_ = false;
    return Canvas_.get();
  }
  void NewPage() override {
    if (Canvas_) Canvas_->NewPage();
  }
  void EndJob() override {
    if (!Canvas_ || !Job_) return;
    const std::string rest = Canvas_->Finish(Info_);
    Canvas_.reset();
    const bool sent = !rest.empty() ? Job_->Write(rest) : true;
    if (!sent || !Job_->Finish()) Error_ = Job_->Error();
    if (Error_.Fault == TPrinterFault::None && Job_->Error().Fault != TPrinterFault::None) Error_ = Job_->Error();
    Sent_ = Error_.Fault == TPrinterFault::None;
    Job_.reset();
  }
  void AbortJob() override {
    Canvas_.reset();
    if (Job_) Job_->Cancel();
    Job_.reset();
  }
  bool JobFailed() const override {
    return Error_.Fault != TPrinterFault::None || (Job_ && Job_->Error().Fault != TPrinterFault::None);
  }
  TNotice Notice() const override {
    TNotice n;
    const TPrinterError& e = Error_.Fault != TPrinterFault::None || !Job_ ? Error_ : Job_->Error();
    switch (e.Fault) {
      case TPrinterFault::None:
        if (Sent_ && Paused_) {
          n.Message = MsgPrinterPaused;
          n.Warning = true;
          n.Args = {Printer_, PauseReason_.empty() ? std::string("paused") : PauseReason_};
        }
        return n;
      case TPrinterFault::Missing: n.Message = MsgPrinterMissing; break;
      case TPrinterFault::Refused: n.Message = MsgPrinterRefused; break;
      case TPrinterFault::Failed: n.Message = MsgPrinterFailed; break;
    }
    n.Args = {Printer_, e.Reason};
    return n;
  }

 private:
  IPrinters& Printers_;
  std::string Printer_;
  TPdfInfo Info_;
  double WidthPt_ = 0, HeightPt_ = 0;
  TPrinterJobOptions Options_;
  std::unique_ptr<IPrinterJob> Job_;
  std::unique_ptr<TPdfCanvas> Canvas_;
  TPrinterError Error_;
  bool Paused_ = false, Sent_ = false;
  std::string PauseReason_;
};

// A PDF file written by our own writer: its pages' streams are compressed on several cores while
// the next pages are painted, which Qt's PDF engine cannot do. The file is replaced whole once
// the job ends, so a failed run leaves an earlier file as it was.
class TPdfFileDevice : public IPrintDevice {
 public:
  static constexpr int32_t Dpi = PdfDpi;

  TPdfFileDevice(const TPrintChoices& c, const TDocument& doc) : File_(c.OutputFile), Info_(InfoOf(doc)) {
    const TPageParams& pp = doc.GetPageParams();
    WidthPt_ = pp.PaperWidth / 20.0;
    HeightPt_ = pp.PaperHeight / 20.0;
  }
  ~TPdfFileDevice() override { EndJob(); }

  // The file can be made: its folder takes a new file, or the file is there to be rewritten.
  bool Valid() const {
    if (File_.empty() || WidthPt_ <= 0 || HeightPt_ <= 0) return false;
    const std::filesystem::path path(File_);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    sysfiles::IFileSystem& fs = sysfiles::FileSystem();
    return fs.Access(folder, W_OK | X_OK) == 0 || fs.Access(File_, W_OK) == 0;
  }

  bool OutputIsFile() const override { return true; }
  TPrinterMetrics Metrics() const override {
    TPrinterMetrics m;
    m.DpiX = m.DpiY = Dpi;
    m.PageWidth = int32_t(std::lround(WidthPt_ * Dpi / 72.0));
    return m;
  }
  ICanvas* BeginJob(const std::string&) override {
    EndJob();
    Canvas_ = std::make_unique<TPdfCanvas>(WidthPt_, HeightPt_, Dpi);
    return Canvas_.get();
  }
  void NewPage() override {
    if (Canvas_) Canvas_->NewPage();
  }
  void EndJob() override {
    if (!Canvas_) return;
    const std::string bytes = Canvas_->Finish(Info_);
    Canvas_.reset();
    if (!WriteFileAtomically(File_, bytes)) Failed_ = true;
  }
  void AbortJob() override { Canvas_.reset(); }
  bool JobFailed() const override { return Failed_; }

 private:
  std::string File_;
  TPdfInfo Info_;
  double WidthPt_ = 0, HeightPt_ = 0;
  std::unique_ptr<TPdfCanvas> Canvas_;
  bool Failed_ = false;
};

}  // namespace

std::unique_ptr<IPrintDevice> MakePrintDevice(const TPrintChoices& choices, const TDocument& doc, IPrinters& printers) {
  if (choices.PrintToFile) {
    auto file = std::make_unique<TPdfFileDevice>(choices, doc);
    if (!file->Valid()) return nullptr;
    return file;
  }
  if (choices.PrinterName.empty()) return nullptr;
  return std::make_unique<TPrinterJobDevice>(choices, doc, printers);
}

void InstallPrintDevices(TOverrideGroup& installed) { installed.Add(PrintServices().MakeDevice, MakePrintDevice); }
