// The print device on Qt: a QPrinter on a CUPS printer or writing a PDF file.
#include "editor/printing.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/qt/canvas_qt.h"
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

}  // namespace

std::unique_ptr<IPrintDevice> MakeQtPrintDevice(const TPrintChoices& choices, const TDocument& doc) {
  if (!choices.PrintToFile && choices.PrinterName.empty()) return nullptr;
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
