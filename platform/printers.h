// The system's printers and the jobs sent to them: the names on offer, the default one, a
// printer's state, and a PDF document streamed into a printer's queue. No toolkit types.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TPrinterState : uint8_t {
  Ready,
  Busy,     // printing another job
  Paused,   // stopped by its administrator: jobs wait in the queue
  Missing,  // no such printer (any more)
};

struct TPrinterStatus {
  TPrinterState State = TPrinterState::Missing;
  bool Accepting = false;  // the queue takes new jobs
  // The printer's own words for its state ("out of paper"); may be empty.
  std::string Message;
};

// What went wrong with a job, for the message that names the printer.
enum class TPrinterFault : uint8_t {
  None,
  Missing,  // the printer is not there, or went away while the job was sent
  Refused,  // the printer's queue does not take jobs
  Failed,   // anything else the print system reported
};

struct TPrinterError {
  TPrinterFault Fault = TPrinterFault::None;
  std::string Reason;  // the print system's words, UTF-8
};

// What the printer is asked to do with the document beyond printing it once.
struct TPrinterJobOptions {
  std::string Title;  // the job's name in the queue, UTF-8
  int32_t Copies = 1;
  // Copies in page order (1 2 3, 1 2 3) rather than each page repeated (1 1, 2 2, 3 3).
  bool Collate = false;
};

// One job in a printer's queue, its document sent in parts.
class IPrinterJob {
 public:
  virtual ~IPrinterJob() = default;
  // Sends the next bytes of the document; false once the job has failed (Error says why).
  virtual bool Write(std::string_view data) = 0;
  // Ends the document: the job is then the queue's. False when it failed.
  virtual bool Finish() = 0;
  // Takes the job out of the queue (a run that failed before its document was whole).
  virtual void Cancel() = 0;
  virtual const TPrinterError& Error() const = 0;
};

class IPrinters {
 public:
  virtual ~IPrinters() = default;
  // The names of the printers on offer (UTF-8), and the default one (empty: none).
  virtual std::vector<std::string> Names() = 0;
  virtual std::string DefaultName() = 0;
  virtual TPrinterStatus Status(const std::string& printer) = 0;
  // A new job for a PDF document on Printer; null, with Error filled, when it cannot be made.
  virtual std::unique_ptr<IPrinterJob> StartJob(const std::string& printer, const TPrinterJobOptions& options,
                                                TPrinterError& error) = 0;
};
