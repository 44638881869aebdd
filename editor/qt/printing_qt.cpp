// The print devices: our own PDF writer, its file streamed into a printer's queue or written to
// a file.
#include "editor/qt/printing_qt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/printers.h"
#include "platform/qt/pdf_canvas_qt.h"
#include "foundation/colors.h"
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

// While the pages go out the program goes on showing itself: its windows are painted (the other
// documents in the screen's colours) and the main window, which the run disables, shows that it
// is busy, while every key, click and close request given to any window meanwhile is dropped
// rather than kept for afterwards. Events are let through only between pages, never while one
// is painted, and while the print system is waited for.
class TPrintPump : public QObject {
 public:
  // Lets the events queued meanwhile through, at most every BreatheMs.
  void Breathe() {
    if (sysclock::MonotonicMilliseconds() - Last_ < BreatheMs) return;
    Pump([] { return true; });
  }

  // Runs Work on a thread of its own and lets the events through until it is done: a queue that
  // holds a job, or a print system that is slow to answer, does not hold the program.
  template <class F>
  auto Await(F&& work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    std::thread worker([&] {
      try {
        result.emplace(work());
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
      if (dispatcher) dispatcher->wakeUp();
    });
    Pump([&done] { return done.load(); });
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::Drop:
        event->accept();
        return true;
      case QEvent::Close:
        if (watched->isWidgetType()) {
          event->ignore();
          return true;
        }
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int BreatheMs = 50;

  // Handles events until Done says so (at least once), with the screen's colours for the while.
  template <class TDone>
  void Pump(TDone&& done) {
    if (Pumping_ || !qApp || QThread::currentThread() != qApp->thread()) {
      while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
    Pumping_ = true;
    const bool preview = ColorManager && &ColorManager->GetCurrentPalette() == &ColorManager->GetPreviewPalette();
    if (preview) ColorManager->UseScreenPalette();
    qApp->installEventFilter(this);
    // A wake-up lost between the last look and the wait costs at most this long.
    QTimer heartbeat;
    heartbeat.start(20);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    heartbeat.stop();
    qApp->removeEventFilter(this);
    if (preview) ColorManager->UsePreviewPalette();
    Last_ = sysclock::MonotonicMilliseconds();
    Pumping_ = false;
  }

  bool Pumping_ = false;
  int64_t Last_ = sysclock::MonotonicMilliseconds();
};

// The document of a job goes to the print system from a thread of its own as the pages are
// painted; the painting waits for it only between pages, once it is more than a few parts behind.
class TJobSender {
 public:
  TJobSender(IPrinterJob& job, TPrintPump& pump) : Job_(job), Pump_(pump), Thread_([this] { Run(); }) {}
  ~TJobSender() { Stop(); }
  TJobSender(const TJobSender&) = delete;
  TJobSender& operator=(const TJobSender&) = delete;

  // Queues bytes to send; false once the job has failed.
  bool Send(std::string_view bytes) {
    std::lock_guard lock(Mutex_);
    if (Failed_) return false;
    Queue_.emplace_back(bytes);
    Queued_ += bytes.size();
    Wake_.notify_all();
    return true;
  }
  bool Failed() const {
    std::lock_guard lock(Mutex_);
    return Failed_;
  }
  // Between pages: waits, letting the events through, while the queue is far behind.
  void CatchUp() {
    {
      std::lock_guard lock(Mutex_);
      if (Failed_ || Queued_ <= MaxQueuedBytes) return;
    }
    Pump_.Await([this] {
      std::unique_lock lock(Mutex_);
      Wake_.wait(lock, [this] { return Failed_ || Queued_ <= MaxQueuedBytes; });
      return true;
    });
  }
  // Sends the rest and ends the document; true when the queue took the job.
  bool Finish() {
    EndWorker(Finishing_);
    return !Failed_ && Finished_;
  }
  // Gives the job up: what is queued is not sent, and the job is not ended.
  void Stop() {
    if (Thread_.joinable()) EndWorker(Stopping_);
  }

 private:
  // Raises Flag for the worker and waits, with the events handled, until it has ended.
  void EndWorker(bool& flag) {
    {
      std::lock_guard lock(Mutex_);
      flag = true;
      Wake_.notify_all();
    }
    Pump_.Await([this] {
      Thread_.join();
      return true;
    });
  }
  static constexpr size_t MaxQueuedBytes = size_t(32) << 20;

  void Run() {
    for (;;) {
      std::string part;
      {
        std::unique_lock lock(Mutex_);
        Wake_.wait(lock, [this] { return Stopping_ || Finishing_ || !Queue_.empty(); });
        if (Stopping_) return;
        if (Queue_.empty()) break;  // finishing
        part = std::move(Queue_.front());
        Queue_.pop_front();
      }
      const bool sent = Job_.Write(part);
      std::lock_guard lock(Mutex_);
      Queued_ -= part.size();
      Wake_.notify_all();
      if (!sent) {
        Failed_ = true;
        return;
      }
    }
    const bool finished = Job_.Finish();
    std::lock_guard lock(Mutex_);
    Finished_ = finished;
    Failed_ = !finished;
  }

  IPrinterJob& Job_;
  TPrintPump& Pump_;
  mutable std::mutex Mutex_;
  std::condition_variable Wake_;
  std::deque<std::string> Queue_;
  size_t Queued_ = 0;
  bool Failed_ = false, Finishing_ = false, Finished_ = false, Stopping_ = false;
  std::thread Thread_;
};

// A job streamed into a printer's queue: it is started before the first page is painted, so a
// printer that is missing or refuses jobs is known at once, and each part of the file goes to
// the queue as soon as its pages are compressed. The queue holds the job once the file is whole.
// A paper chosen under Properties is the pages' paper, the document's page painted on it as on a
// printer's sheet of that size.
class TPrinterJobDevice : public IPrintDevice {
 public:
  TPrinterJobDevice(const TPrintChoices& c, const TDocument& doc, IPrinters& printers)
      : Printers_(printers), Printer_(c.PrinterName), Info_(InfoOf(doc)) {
    const TPageParams& pp = doc.GetPageParams();
    const bool landscape = IsLandscapePage(pp);
    // The paper as it is fed, short side first, to a tenth of a millimetre as the page settings
    // give it (hundredths of a millimetre for the print system).
    auto hundredthsMm = [](int32_t twips) { return int32_t(std::lround(twips * 254.0 / 1440.0)) * 10; };
    if (c.PaperWidth > 0 && c.PaperLength > 0) {
      Options_.PaperWidth = c.PaperWidth;
      Options_.PaperLength = c.PaperLength;
      const double shortPt = c.PaperWidth * 72.0 / 2540.0, longPt = c.PaperLength * 72.0 / 2540.0;
      WidthPt_ = landscape ? longPt : shortPt;
      HeightPt_ = landscape ? shortPt : longPt;
    } else {
      Options_.PaperWidth = hundredthsMm(std::min(pp.PaperWidth, pp.PaperHeight));
      Options_.PaperLength = hundredthsMm(std::max(pp.PaperWidth, pp.PaperHeight));
      WidthPt_ = pp.PaperWidth / 20.0;
      HeightPt_ = pp.PaperHeight / 20.0;
    }
    Options_.Landscape = landscape;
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
    const TPrinterStatus status = Pump_.Await([this] { return Printers_.Status(Printer_); });
    Paused_ = status.State == TPrinterState::Paused;
    PauseReason_ = status.Message;
    Options_.Title = name;
    Job_ = Pump_.Await([this] { return Printers_.StartJob(Printer_, Options_, Error_); });
    if (!Job_) {
      if (Error_.Fault == TPrinterFault::None) Error_.Fault = TPrinterFault::Failed;
      return nullptr;
    }
    Sender_ = std::make_unique<TJobSender>(*Job_, Pump_);
    Canvas_ = std::make_unique<TPdfCanvas>(WidthPt_, HeightPt_, PdfDpi);
    Canvas_->StreamTo([sender = Sender_.get()](std::string_view bytes) { return sender->Send(bytes); });
    Sent_ = false;
    return Canvas_.get();
  }
  void NewPage() override {
    if (Sender_) Sender_->CatchUp();
    Pump_.Breathe();
    if (Canvas_) Canvas_->NewPage();
  }
  void EndJob() override {
    if (!Canvas_ || !Job_ || !Sender_) return;
    const std::string rest = Canvas_->Finish(Info_);
    Canvas_.reset();
    if (!rest.empty()) Sender_->Send(rest);
    const bool sent = Sender_->Finish();
    Sender_.reset();
    if (!sent) Error_ = Job_->Error();
    if (Error_.Fault == TPrinterFault::None && Job_->Error().Fault != TPrinterFault::None) Error_ = Job_->Error();
    if (!sent && Error_.Fault == TPrinterFault::None) Error_.Fault = TPrinterFault::Failed;
    Sent_ = Error_.Fault == TPrinterFault::None;
    Job_.reset();
  }
  void AbortJob() override {
    Canvas_.reset();
    Sender_.reset();
    if (Job_) Job_->Cancel();
    Job_.reset();
  }
  bool JobFailed() const override {
    return Error_.Fault != TPrinterFault::None || (Sender_ && Sender_->Failed()) ||
           (Job_ && !Sender_ && Job_->Error().Fault != TPrinterFault::None);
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
      case TPrinterFault::Unreachable:
        // The system's words for a print service gone away ("Bad file descriptor") tell the user
        // nothing the message does not.
        n.Message = MsgPrinterUnreachable;
        n.Args = {Printer_};
        return n;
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
  TPrintPump Pump_;
  std::unique_ptr<IPrinterJob> Job_;
  std::unique_ptr<TJobSender> Sender_;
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
    Pump_.Breathe();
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
  TPrintPump Pump_;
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
