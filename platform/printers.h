// The system's printers and the jobs sent to them: the names on offer, the default one, a
// printer's state and own settings, and a PDF document streamed into a printer's queue. No
// toolkit types.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TPrinterState : uint8_t {
  Ready,
  Busy,     // printing another job
  Paused,   // stopped by its administrator: jobs wait in the queue
  Missing,  // no such printer (any more)
  Unreachable,  // the print system does not answer: its queues are not known to be gone
};

struct TPrinterStatus {
  TPrinterState State = TPrinterState::Missing;
  bool Accepting = false;  // the queue takes new jobs
  // The printer's own words for its state ("out of paper"); may be empty.
  std::string Message;
  // What the queue says of itself (UTF-8, each may be empty): the printer's make and model,
  // where it stands and its description.
  std::string Model, Location, Comment;
};

// What went wrong with a job, for the message that names the printer.
enum class TPrinterFault : uint8_t {
  None,
  Missing,  // the printer is not there, or went away while the job was sent
  Refused,  // the printer's queue does not take jobs
  Failed,   // anything else the print system reported
  Unreachable,  // the print system could not be reached, or went away while the job was sent
};

struct TPrinterError {
  TPrinterFault Fault = TPrinterFault::None;
  std::string Reason;  // the print system's words, UTF-8
};

// One of a printer's own settings, as its queue offers it: paper size (media), two-sided
// printing (sides), print quality (print-quality) or colour (print-color-mode).
struct TPrinterSetting {
  std::string Name;   // the print system's name of the setting
  std::string Label;  // the queue's own words for it, UTF-8
  struct TChoice {
    std::string Value;  // as the print system names it (iso_a4_210x297mm, two-sided-long-edge, 5)
    std::string Label;  // UTF-8
    // A paper's size in hundredths of a millimetre, width no more than length; 0 for the other
    // settings and a paper of no fixed size.
    int32_t Width = 0, Length = 0;
    bool operator==(const TChoice&) const = default;
  };
  std::vector<TChoice> Choices;
  std::string Default;  // the queue's default value (empty: none said)
  bool operator==(const TPrinterSetting&) const = default;
};

// How the printer is to print the document. Copies are not among them: the program prints
// them itself, so a printer or queue that makes none still gives every copy.
struct TPrinterJobOptions {
  std::string Title;  // the job's name in the queue, UTF-8
  // The document's paper as it is fed, in hundredths of a millimetre (width no more than length),
  // named by its standard size when it is one; 0: the queue's own paper.
  int32_t PaperWidth = 0, PaperLength = 0;
  bool Landscape = false;
  // The queue's own settings the user chose (TPrinterSetting::Name, a choice's Value); a paper
  // size chosen there goes before the document's.
  std::vector<std::pair<std::string, std::string>> Settings;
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
  // The printer's own settings that a user may choose, in the order above (those it has);
  // empty when it offers none or cannot be asked.
  virtual std::vector<TPrinterSetting> Settings(const std::string& printer) = 0;
  // A new job for a PDF document on Printer; null, with Error filled, when it cannot be made.
  virtual std::unique_ptr<IPrinterJob> StartJob(const std::string& printer, const TPrinterJobOptions& options,
                                                TPrinterError& error) = 0;
};
