// The print devices on Qt: a QPrinter on a CUPS printer, and our own PDF writer for a file.
#include "editor/printing.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/qt/canvas_qt.h"
#include "platform/qt/pdf_canvas_qt.h"
#include "foundation/file_utils.h"
#include "document/document.h"
#include "editor/print_dialog.h"

namespace {

class TQtPrintDevice : public IPrintDevice {
 public:
  TQtPrintDevice(const TPrintChoices& c, const TDocument& doc) : Printer_(QPrinter::HighResolution) {
    if (c.PrintToFile) {
      Printer_.setOutputFormat(QPrinter::PdfFormat);
      Printer_.setOutputFileName(QString::fromStdString(c.OutputFile));
    } else {
      Printer_.setPrinterName(QString::fromStdString(c.PrinterName));
    }
    // The pages are painted from the paper's corner, and every copy by us.
    Printer_.setFullPage(true);
    Printer_.setCopyCount(1);
    Printer_.setCollateCopies(false);
    const TPageParams& pp = doc.GetPageParams();
    const bool landscape = pp.PaperWidth > pp.PaperHeight;
    const double w = (landscape ? pp.PaperHeight : pp.PaperWidth) / 20.0;
    const double h = (landscape ? pp.PaperWidth : pp.PaperHeight) / 20.0;
    const QPageSize size(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    Printer_.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0)));
  }
  ~TQtPrintDevice() override { EndJob(); }

  bool Valid() const { return Printer_.isValid(); }

  bool OutputIsFile() const override { return Printer_.outputFormat() == QPrinter::PdfFormat; }
  TPrinterMetrics Metrics() const override {
    TPrinterMetrics m;
    m.DpiX = Printer_.logicalDpiX();
    m.DpiY = Printer_.logicalDpiY();
    const QRectF paper = Printer_.paperRect(QPrinter::DevicePixel);
    m.PageWidth = int32_t(paper.width());
    // With the full page the origin is the paper's corner.
    m.PhysicalLeft = m.PhysicalTop = 0;
    return m;
  }
  ICanvas* BeginJob(const std::string& name) override {
    EndJob();
    Printer_.setDocName(QString::fromStdString(name));
    Canvas_ = std::make_unique<TQtDeviceCanvas>(&Printer_);
    if (!Printer_.paintingActive()) {
      Canvas_.reset();
      return nullptr;
    }
    return Canvas_.get();
  }
  void NewPage() override {
    if (Canvas_) Canvas_->NewPage();
  }
  void EndJob() override {
    if (!Canvas_) return;
    Canvas_->Finish();
    Canvas_.reset();
  }

 private:
  QPrinter Printer_;
  std::unique_ptr<TQtDeviceCanvas> Canvas_;
};

// A PDF file written by our own writer: its pages' streams are compressed on several cores while
// the next pages are painted, which Qt's PDF engine cannot do. The file is replaced whole once
// the job ends, so a failed run leaves an earlier file as it was.
class TPdfFileDevice : public IPrintDevice {
 public:
  static constexpr int32_t Dpi = 1200;

  TPdfFileDevice(const TPrintChoices& c, const TDocument& doc) : File_(c.OutputFile) {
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
    return ::access(folder.c_str(), W_OK | X_OK) == 0 || ::access(File_.c_str(), W_OK) == 0;
  }

  bool OutputIsFile() const override { return true; }
  TPrinterMetrics Metrics() const override {
    TPrinterMetrics m;
    m.DpiX = m.DpiY = Dpi;
    m.PageWidth = int32_t(std::lround(WidthPt_ * Dpi / 72.0));
    return m;
  }
  ICanvas* BeginJob(const std::string& name) override {
    EndJob();
    Name_ = name;
    Canvas_ = std::make_unique<TPdfCanvas>(WidthPt_, HeightPt_, Dpi);
    return Canvas_.get();
  }
  void NewPage() override {
    if (Canvas_) Canvas_->NewPage();
  }
  void EndJob() override {
    if (!Canvas_) return;
    const std::string bytes = Canvas_->Finish(Name_);
    Canvas_.reset();
    if (!WriteFileAtomically(File_, bytes)) Failed_ = true;
  }
  void AbortJob() override { Canvas_.reset(); }
  bool JobFailed() const override { return Failed_; }

 private:
  std::string File_, Name_;
  double WidthPt_ = 0, HeightPt_ = 0;
  std::unique_ptr<TPdfCanvas> Canvas_;
  bool Failed_ = false;
};

}  // namespace

std::unique_ptr<IPrintDevice> MakeQtPrintDevice(const TPrintChoices& choices, const TDocument& doc) {
  if (choices.PrintToFile) {
    auto file = std::make_unique<TPdfFileDevice>(choices, doc);
    if (!file->Valid()) return nullptr;
    return file;
  }
  if (choices.PrinterName.empty()) return nullptr;
  auto device = std::make_unique<TQtPrintDevice>(choices, doc);
  if (!device->Valid()) return nullptr;
  return device;
}

std::vector<std::string> QtPrinterNames() {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  return names;
}

std::string QtDefaultPrinter() { return QPrinterInfo::defaultPrinterName().toStdString(); }
